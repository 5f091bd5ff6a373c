#include <gtest/gtest.h>

#include "model/screenkinds.h"

namespace vc {
namespace {

TEST(ScreenKinds, SizeAndMltFlagSelectTheKind) {
    struct Case {
        int32_t size;
        bool mlt;
        int kind;
    };
    const Case cases[] = {
        {6912, false, 1}, {6976, false, 2}, {12288, false, 3}, {12352, false, 4},
        {12289, false, 5}, {12353, false, 6}, {12288, true, 7}, {12352, true, 8},
        {6144, false, 9}, {9216, false, 10},
        // No kind: only rows 7 and 8 carry the MLT flag; sizes off by one; nonsense sizes.
        {6912, true, 0}, {12289, true, 0}, {6913, false, 0}, {6911, false, 0}, {0, false, 0},
        {-6912, false, 0},
    };
    for (const Case& c : cases) {
        uint8_t kind = 99;
        EXPECT_EQ(ScreenKindFromSize(c.size, c.mlt, kind), c.kind != 0) << c.size << " " << c.mlt;
        EXPECT_EQ(kind, c.kind) << c.size << " " << c.mlt;
    }
}

TEST(ScreenKinds, LayoutColumns) {
    // Attribute bytes times rows per byte cover the 192 pixel rows: size - palette - port byte.
    for (int k = 1; k <= ScreenKindCount; ++k) {
        const TScreenKindInfo& row = ScreenKindTable[k];
        int32_t body = row.Size - (row.HasPalette ? 64 : 0) - (k == 5 || k == 6 ? 1 : 0);
        int32_t attributes = body - 6144 - (k == 5 || k == 6 ? 6144 : 0);
        if (k == 5 || k == 6 || k == 9) {
            EXPECT_EQ(attributes, 0) << k;
        } else {
            EXPECT_EQ(attributes * row.AttributeRowHeight, 32 * 192) << k;
        }
    }
    EXPECT_TRUE(ScreenKindTable[2].HasPalette);
    EXPECT_FALSE(ScreenKindTable[3].HasPalette);
    EXPECT_TRUE(ScreenKindTable[7].IsMlt && ScreenKindTable[8].IsMlt);
}

}  // namespace
}  // namespace vc
