// Big-character fonts (.chx): up to 256 characters of 1..4 by 1..4 character cells.
//
//   offset  width  field
//   0       4      "CHX" and a 0 byte
//   4       1      version, 0
//   5       512    one little-endian offset per character code 0..255 (0: not defined)
//   517     ...    the definitions of the defined characters in ascending code order: kind (0
//                  coloured, 1 transparent), width and height in cells, then the cells (9 or 8 bytes
//                  each, row by row)
//
// The space character (32) must be defined. The reader takes the definitions one after another; it
// does not seek to the offsets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/bytes.h"
#include "model/spectrumfile.h"

namespace vc {

enum TChxResult : int {
    chxOk = 0,
    chxReadError = 1,
    chxUnexpectedEnd = 2,
    chxMissingSpace = 3,
    chxInvalidCharacterHeader = 4,
    chxWrongVersion = 5,
    chxMissingHeader = 6,
    chxIllegalSize = 7,
    chxDuplicate = 8,
    chxIllegalId = 9,
    chxWriteError = 10,
    chxInternalError = 11,
};

// Message of code n at position n - 1.
extern const char* const ChxFileMessages[11];

// The character itself for 33..126, "[code]" for the other codes 0..255, empty outside.
std::string ChxCharIdToText(int code);
// The inverse: one character gives its code, "[n]" the number n (-1 when not a number), else -1.
int ChxCharIdFromText(std::string_view text);

int ReadChxFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText, bool showErrors,
                int64_t size);
// Every character map becomes a definition; its data must be the cells its sizes name, so the font
// reads back. out is replaced; nothing is written on an error.
int WriteChxFile(const TSpectrumFile& doc, RawBytes& out, bool& blocksLeftOut, bool showErrors);

void RegisterChxFormat();

}  // namespace vc
