// SevenUp sprite files (.sev): frames of coloured and transparent character maps.
//
//   offset  width  field (little-endian)
//   0       4      "Sev" and a 0 byte
//   4       1      version, major part (0)
//   5       1      version, minor part: 0, 6 or 8
//   6       2      kind: 1 coloured maps only, 2 a coloured and a transparent map per frame
//   8       2      frames - 1 (0..31)
//   10      2      width in pixels, 1..256
//   12      2      height in pixels, 1..192
//   14      ...    per frame the coloured map (w x h x 9 bytes: 8 pixel rows, then the attribute, per
//                  cell, cells row by row), for kind 2 then the transparent map (w x h x 8 bytes)
//
// w and h are the sizes in cells, rounded up. Version 0.0 files have kind 1 and one frame.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/bytes.h"
#include "model/spectrumfile.h"

namespace vc {

enum TSevResult : int {
    sevOk = 0,
    sevReadError = 1,
    sevUnexpectedEnd = 2,
    sevWrongVersion = 3,
    sevIllegalHeader = 4,
    sevMissingHeader = 5,
    sevMissingFormat = 6,
    sevDuplicateFormat = 7,
    sevIllegalOrder = 8,
    sevNoMaps = 9,
    sevFormatNotFirst = 10,
    sevWrongPixelSize = 11,
    sevTooManyMaps = 12,
    sevUnmatchedCounts = 13,
    sevWriteError = 14,
    sevInternalError = 15,
    sevFormatMismatch = 16,
};

// Message of code n at position n - 1.
extern const char* const SevFileMessages[16];

// With addFormatBlock the IMAGE FORMAT block (pixel width and height) comes before the maps; with
// addFileInformation the FILE TYPE, FILE INFO and version blocks first. Blocks added before an error
// stay.
int ReadSevFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText, bool showErrors,
                bool addFormatBlock, bool addFileInformation, int64_t size);
// A version 0.8 file from the IMAGE FORMAT block and the maps after it. Maps must match the format:
// their cell counts and data lengths, and with transparent maps each coloured map directly followed
// by its transparent one, so that the file reads back as the same frames. out is replaced; nothing
// is written on an error.
int WriteSevFile(const TSpectrumFile& doc, RawBytes& out, bool& blocksLeftOut, bool showErrors);

// The writer; .sev files are read through the picture reader (formats/screen/pictureformat.h).
void RegisterSevFormat();

}  // namespace vc
