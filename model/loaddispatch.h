// The load dispatch's free routines; LoadFromStream, AddFileTypeBlock and AddFileTypeAndVersion are
// members of TSpectrumFile (model/spectrumfile.h) and live in loaddispatch.cpp too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/filetypes.h"

namespace vc {

// ".tap" is shared by TAP and Warajevo tapes. A Warajevo file starts with the offsets of its first
// and last block and an end marker of -1; both offsets must lie inside the file. Returns
// warajevotapefile for such a head, wendletapefile otherwise.
filetypes DetectTapeFileKind(std::string_view data);

// The kind LoadFromStream reads a file as: the kind of the name's extension, settled by the data
// where two kinds share an extension.
filetypes LoadedFileKind(std::string_view data, const std::string& fileName, int64_t size);

// The medium whose headers the header changer offers for a file kind: 1 tape, 2 +3 disk, 3 TR-DOS,
// 4 MGT, 5 Microdrive, 0 none (the numbering of THeaderMedium).
uint8_t MediumOfFileType(filetypes fileType);

// A CRC-32 as 8 upper-case hexadecimal digits; empty for 0 (the caller had none).
std::string CrcToText(uint32_t crc);

// The sizes that decide the kind behind an extension.
inline constexpr int64_t DskAsImgSize = 819200;       // 2 x 80 x 10 x 512: an MGT-style image
inline constexpr int64_t MicrodriveFileSize = 137923;  // 254 sectors of 543 bytes and the flag
inline constexpr int64_t MicrodriveSectorSize = 543;

// A cartridge image is whole sectors (at most 254) followed by its write-protect flag byte. A full
// cartridge is 137923 bytes; emulators also write shorter images of fewer sectors. An image whose
// flag byte is missing (a whole number of sectors, 137922 bytes for a full one) is refused.
bool IsMicrodriveImageSize(int64_t size);

}  // namespace vc
