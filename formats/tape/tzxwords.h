// Words that TZX block descriptions show for numbers, and their lookups (text compared without regard
// to case, SameTextIgnoringCase). The data block composer offers and parses the same words.
#pragma once

#include <string_view>

#include "model/textfields.h"  // SameTextIgnoringCase, which the lookups use

namespace vc {

extern const char* const PulsePolarityTexts[4];  // "Opposite as current", "Same as current", ...
extern const char* const BitOrderTexts[2];       // "LS bit first", "MS bit first"
extern const char* const ExtraBitsTexts[2];      // "before the byte", "after the byte"
extern const char* const MsxFileTypeTexts[4];    // [1..3]: "binary data", "ASCII text", "tokenized BASIC"
extern const char* const MsxBaudTexts[3];        // "1200 baud", "2400 baud", "custom speed"

// 1..3, 0 when unknown.
int FindMSXFileType(std::string_view text);
// 0..2, 0 when unknown.
int FindMSXBaudRate(std::string_view text);
// 0 or 1, -1 when unknown.
int FindBitOrder(std::string_view text);
int FindExtraBitsPosition(std::string_view text);
int FindSignalLevel(std::string_view text);
// 0..3, -1 when unknown.
int FindPulsePolarity(std::string_view text);

}  // namespace vc
