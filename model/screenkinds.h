// Screen memory dumps are recognised by their exact byte size; the MLT flag, which only a file
// extension supplies, tells the two layouts of the same size apart. The kind is the row number.
#pragma once

#include <cstdint>

namespace vc {

struct TScreenKindInfo {
    int32_t Size;                // total byte size
    int32_t AttributeRowHeight;  // pixel rows covered by one attribute byte
    bool HasPalette;             // the last 64 bytes are a ULAplus palette
    bool IsMlt;                  // the layout of an MLT file
};

constexpr int ScreenKindCount = 10;

// Indexed by kind, 1 to ScreenKindCount; row 0 is no kind (all zero).
extern const TScreenKindInfo ScreenKindTable[ScreenKindCount + 1];

// The first kind of that size and MLT flag; false and kind 0 when there is none.
bool ScreenKindFromSize(int32_t size, bool isMlt, uint8_t& kind);

}  // namespace vc
