// TAP files: the blocks the ROM's SAVE routine writes, one after the other, each with a 2-byte
// length field (see tapeblocks.h); no file header, no end marker, no timing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/bytes.h"
#include "model/spectrumfile.h"

namespace vc {

// Message of result code n at position n (0: none).
extern const char* const TapFileMessages[6];

// Reads the blocks of a TAP file after its FILE TYPE and FILE INFO blocks. Code 0, or 4 when the file
// ends inside a block (the blocks before stay).
int LoadTAPFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                int64_t fileSize, bool showErrors, TProgress* progress);

// Appends the TAP form of the document to out. Skipped is set when a block has no TAP form or lost
// its timing (a turbo or pure-data addition). Codes 0 to 5.
int SaveTAPFile(TSpectrumFile& doc, ByteWriter& out, bool& skipped, bool showErrors,
                TProgress* progress);

// Registers the TAP reader and writer with the load and save tables.
void RegisterTapFormat();

}  // namespace vc
