// Text documents and POK trainer files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/screen/pokeformat.h"
#include "formats/screen/textformat.h"

namespace vc {
namespace {

// Reads text documents and POK trainer files from strings and compares the resulting blocks as
// text. The helper below fetches a block's values and turns the \x01 between fields into a bar, so
// that expected values stay readable. In both formats blocks 0 and 1 come before the content,
// which therefore starts at index 2.
std::string Values(const TSpectrumFile& doc, int index) {
    std::string v;
    doc.GetBlockValues(index, v);
    for (char& c : v)
        if (c == '\x01') c = '|';
    return v;
}

TEST(TextDocumentFile, WholeFileInOneBlockByKind) {
    struct Case {
        filetypes kind;
        blocktypes type;
        std::string values;
    };
    const Case cases[] = {{textfile, tzxasciiblock, ""},
                          {qpdfile, tzxquilpadblock, "QPD-document"},
                          {qplfile, tzxquilpadblock, "QPL-document"},
                          {qmefile, quillmeredocument, "QME-document"}};
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    const RawBytes text("line 1\r\nline\0 2", 15);
    for (const Case& c : cases) {
        TSpectrumFile doc;
        ASSERT_TRUE(ReadTextDocumentFile(doc, text, "", c.kind, 15));
        ASSERT_EQ(doc.BlockCount(), 3);
        EXPECT_EQ(doc.GetBlockType(2), c.type);
        EXPECT_EQ(*doc.GetBlockData(2), text);
        EXPECT_EQ(Values(doc, 2), c.values);
    }
    TSpectrumFile empty;
    ASSERT_TRUE(ReadTextDocumentFile(empty, "", "", textfile, 0));
    EXPECT_EQ(empty.GetLength(2), 0);
    TSpectrumFile other;
    // A file kind that is not a text document is refused.
    EXPECT_FALSE(ReadTextDocumentFile(other, text, "", pokefile, 15));
}

TEST(PokeFile, TrainersAndTheirPokesFormOneGroup) {
    TSpectrumFile doc;
    // Runs of spaces count as one separator, M and Z lines both give a POKE, and Y ends the file,
    // so the trainer after it is not read.
    ASSERT_TRUE(ReadPokeFile(doc, "NInfinite lives\rM 8 35899 0 53\r  Z  8  35900  201  0 \rY\rNLater\rM 0 1 2 3",
                             "", 0));
    ASSERT_EQ(doc.BlockCount(), 2 + 4);
    EXPECT_EQ(doc.GetBlockType(2), tzxpoketrainerlist);
    EXPECT_EQ(Values(doc, 2), "Poke file");
    EXPECT_EQ(Values(doc, 3), "1|Infinite lives");
    // Values come out as address, value, bank and original. Bank 8 and original 0 both turn into a
    // question mark.
    EXPECT_EQ(Values(doc, 4), "35899|0|?|53");
    EXPECT_EQ(Values(doc, 5), "35900|201|?|?");
    for (int i = 3; i < 6; ++i) EXPECT_EQ(doc.GetGroup(i), doc.GetGroup(2));
}

// Only a bad address drops the line. Other fields that are missing or out of range, such as bank x
// or value 256, become a question mark, and numbers may also be written as $8000 or 0x10.
TEST(PokeFile, FieldRules) {
    struct Case {
        std::string line;
        std::string values;  // empty: no POKE block
    };
    const Case cases[] = {
        {"m 0 40000 1 2", ""},  // lower case is no memory change
        {"M x 40000 256 7", "40000|?|?|7"},
        {"M 3 $8000 0x10 0", "32768|16|3|?"},
        {"M 0 abc 1 2", ""},
        // Addresses outside the Spectrum's memory are no memory change.
        {"M 0 65536 1 2", ""},
        {"M 0 -1 1 2", ""},
        {"M 0 65535 1 2", "65535|1|0|2"},
        {"M 8 10", "10|?|?|?"},
    };
    for (const Case& c : cases) {
        TSpectrumFile doc;
        ReadPokeFile(doc, "NT\r" + c.line, "", 0);
        if (c.values.empty()) {
            // Four blocks are the two leading ones, the list and its trainer. A fifth is the POKE.
            EXPECT_EQ(doc.BlockCount(), 4) << c.line;
        } else {
            ASSERT_EQ(doc.BlockCount(), 5) << c.line;
            EXPECT_EQ(Values(doc, 4), c.values) << c.line;
        }
    }
    // Line feeds are dropped, not line ends: one long line.
    TSpectrumFile lf;
    ReadPokeFile(lf, "NA\nM 8 100 1 2\n", "", 0);
    ASSERT_EQ(lf.BlockCount(), 4);
    EXPECT_EQ(Values(lf, 3), "1|AM 8 100 1 2");
}

}  // namespace
}  // namespace vc
