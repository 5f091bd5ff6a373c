// SZX (ZX-State) snapshots: an 8-byte header ("ZXST", major, minor, machine id, flags) and chunks
// {id: 4 characters, zero-padded; size: u32; body}. One block per piece of machine state; memory
// and peripheral images are zlib streams where a chunk's flags say so. Read only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/bytes.h"
#include "model/spectrumfile.h"

namespace vc {

extern const char* const SzxMachineNames[17];

// Largest inflated size of one chunk part, and of all the parts of one file together.
constexpr size_t SzxMaxInflatedChunk = 64u * 1024 * 1024;
constexpr size_t SzxMaxInflatedTotal = 256u * 1024 * 1024;

// True when the header and every chunk were read; no messages (the caller reports a failed load).
bool LoadSZXFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                 TProgress* progress, int64_t fileSize);

void RegisterSzxFormat();

}  // namespace vc
