// The composer's KCS constructor describes a block as the TZX reader describes the same block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/tape/newkcsblock.h"
#include "model/spectrumfile.h"
#include "support/testsupport.h"

namespace vc {
namespace {

// Builds each row's block in a document of its own and reads back its type, values, data and
// pause. The fields stand in the argument order of NewKcsBlock, and the expected description joins
// its values with byte 1.
TEST(NewKcsBlock, DescribesMsxAndPlainBlocksAsTheReaderDoes) {
    struct Case {
        const char* what;
        int zero, one, pilot, pilots, zeroBits, oneBits, leading, trailing, leadingValue,
            trailingValue, endianness;
        RawBytes data;
        blocktypes type;
        std::string values;
    };
    // The rows differ in framing, speed and data. Ten D3 bytes and a name make an MSX header,
    // whose tab shows as a question mark. A zero bit of two 1458 T-state pulses takes 2916, and
    // 3500000 / 2916 is about 1200 baud.
    const std::vector<Case> cases{
        {"MSX header", 1458, 729, 729, 30720, 2, 4, 1, 2, 0, 1, 0, RawBytes(10, '\xD3') + "GAME\t!",
         tzxmsxheader, "tokenized BASIC\1GAME?!\0011200 baud\0011458\001729\001729\00130720"},
        {"MSX data at 2400 baud", 729, 365, 365, 15872, 2, 4, 1, 2, 0, 1, 0, "data", tzxmsxdata,
         "2400 baud\001729\001365\001365\00115872"},
        {"MSX framing at another speed", 1000, 500, 500, 100, 2, 4, 1, 2, 0, 1, 0, "data", tzxmsxdata,
         "custom speed\0011000\001500\001500\001100"},
        {"KCS data", 1458, 729, 729, 24000, 8, 16, 1, 2, 0, 1, 1, "kcs", tzxkcsdata,
         "1458\001729\001729\00124000\0018\00116\0011\0010\0012\0011\1MS bit first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSpectrumFile doc;
        ASSERT_TRUE(NewKcsBlock(doc, c.zero, c.one, c.pilot, c.pilots, c.zeroBits, c.oneBits,
                                c.leading, c.trailing, c.leadingValue, c.trailingValue, c.endianness,
                                static_cast<int>(c.data.size()), 1200, c.data));
        ASSERT_EQ(doc.BlockCount(), 1);
        EXPECT_EQ(doc.GetBlockType(0), c.type);
        std::string values;
        ASSERT_TRUE(doc.GetBlockValues(0, values));
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(doc.GetBlockDataString(0), c.data);
        EXPECT_EQ(doc.GetPauseText(0), "1200");
    }
    TSpectrumFile doc;
    // Each call breaks one rule: a length of 4 for three bytes, 17 pulses in a zero bit, a pulse
    // of 70000 that 16 bits cannot hold. A refused call must leave no block behind.
    EXPECT_FALSE(NewKcsBlock(doc, 1, 1, 1, 1, 8, 16, 1, 2, 0, 1, 0, 4, -1, "abc"));
    EXPECT_FALSE(NewKcsBlock(doc, 1, 1, 1, 1, 17, 16, 1, 2, 0, 1, 0, 3, -1, "abc"));
    EXPECT_FALSE(NewKcsBlock(doc, 70000, 1, 1, 1, 8, 16, 1, 2, 0, 1, 0, 3, -1, "abc"));
    EXPECT_EQ(doc.BlockCount(), 0);
}

}  // namespace
}  // namespace vc
