// Array headers made by the constructors save in every medium's file and read back as the same
// header: the writers parse the description the constructors give, so it must be the readers' form.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "formats/formats.h"
#include "formats/savedispatch.h"
#include "model/diskinfo.h"
#include "model/newblocks.h"
#include "model/spectrumfile.h"
#include "support/testsupport.h"

namespace vc {
namespace {

// One row pairs a file name with an array kind and the calls that build it. The name goes to both
// the save and the load, so its extension stands for the medium under test.
struct TArrayCase {
    const char* target;
    blocktypes type;
    // Runs on the empty document before header does. The disk media with a format block add it
    // here, while the TAP, TZX and SCL rows pass the no-op none.
    std::function<void(TSpectrumFile&)> format;
    // Appends the header for the variable name given, with the body length.
    std::function<bool(TSpectrumFile&, const std::string&, int)> header;
};

// Byte i is i * 7 + seed cut to 8 bits, so seed 2 gives 2, 9, 16 and so on. The case index is the
// seed, which gives neighbouring rows different bodies.
RawBytes Body(size_t n, int seed) {
    RawBytes b(n, '\0');
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<char>(i * 7 + seed);
    return b;
}

// The description values with their separators shown.
std::string Shown(std::string values) {
    for (char& ch : values)
        if (ch == '\x01') ch = '|';
    return values;
}

// The index of the first block of type, or -1.
int Find(const TSpectrumFile& doc, blocktypes type) {
    for (int i = 0; i < doc.BlockCount(); ++i)
        if (doc.GetBlockType(i) == type) return i;
    return -1;
}

TEST(ArrayHeaders, ConstructedHeadersSaveAndReadBackInEveryMedium) {
    // The save and load calls below look their writers and readers up by type, so registration has
    // to come first.
    RegisterFormats();
    auto none = [](TSpectrumFile&) {};
    const TArrayCase cases[] = {
        {"x.tap", tapenumheader, none,
         [](TSpectrumFile& d, const std::string& v, int n) { return NewTapeNumArrayHeader(d, v, n, "numbers", -1); }},
        {"x.tap", tapealphaheader, none,
         [](TSpectrumFile& d, const std::string& v, int n) { return NewTapeCharArrayHeader(d, v, n, "chars", -1); }},
        {"x.tzx", tapenumheader, none,
         [](TSpectrumFile& d, const std::string& v, int n) { return NewTapeNumArrayHeader(d, v, n, "numbers", 1000); }},
        {"x.tzx", tapealphaheader, none,
         [](TSpectrumFile& d, const std::string& v, int n) { return NewTapeCharArrayHeader(d, v, n, "chars", 1000); }},
        {"x.dsk", dsknumheader, [](TSpectrumFile& d) { AddDskFormatPreset(d, 1, 1); },
         [](TSpectrumFile& d, const std::string& v, int n) { return NewDskNumArrayHeader(d, v, n, "nums.dat", "..."); }},
        {"x.dsk", dskalphaheader, [](TSpectrumFile& d) { AddDskFormatPreset(d, 1, 1); },
         [](TSpectrumFile& d, const std::string& v, int n) { return NewDskCharArrayHeader(d, v, n, "chrs.dat", "..."); }},
        {"x.trd", trdnumheader, [](TSpectrumFile& d) { AddTrdFormatPreset(d, 1); },
         [](TSpectrumFile& d, const std::string& v, int n) { return NewTrdNumArrayHeader(d, v, n, "numarray"); }},
        {"x.trd", trdalphaheader, [](TSpectrumFile& d) { AddTrdFormatPreset(d, 1); },
         [](TSpectrumFile& d, const std::string& v, int n) { return NewTrdCharArrayHeader(d, v, n, "chrarray"); }},
        {"x.scl", trdnumheader, none,
         [](TSpectrumFile& d, const std::string& v, int n) { return NewTrdNumArrayHeader(d, v, n, "numarray"); }},
        {"x.mgt", mgtnumheader, [](TSpectrumFile& d) { AddMgtFormatPreset(d, 1); },
         [](TSpectrumFile& d, const std::string& v, int n) {
             return NewMgtNumArrayHeader(d, "", v, n, 30000, "numbers", "..");
         }},
        {"x.mgt", mgtalphaheader, [](TSpectrumFile& d) { AddMgtFormatPreset(d, 1); },
         [](TSpectrumFile& d, const std::string& v, int n) {
             return NewMgtCharArrayHeader(d, "", v, n, 30000, "chars", "..");
         }},
    };
    // Runs parallel to cases: true where the row at the same index builds a character array. The
    // static_assert compares the lengths and not the order, so a row put in the middle needs its
    // flag at the same place here.
    const bool characters[] = {false, true, false, true, false, true, false, true, false, false, true};
    static_assert(std::size(characters) == std::size(cases));
    // TR-DOS names fill all 8 places: the SCL reader keeps a shorter name's padding.
    for (size_t c = 0; c < std::size(cases); ++c) {
        const TArrayCase& k = cases[c];
        // The bare letter, either case, and the readers' own form all name array q.
        for (const std::string var : {"q", "Q", characters[c] ? "q$()" : "q()"}) {
            SCOPED_TRACE(std::string(k.target) + " " + var);
            const RawBytes body = Body(13, static_cast<int>(c));
            TSpectrumFile doc;
            k.format(doc);
            ASSERT_TRUE(k.header(doc, var, 13));
            // The body follows its header and has the 13 bytes the header announces, so the two
            // form one file when saved.
            ASSERT_TRUE(NewDataBlock(doc, standardblock, 13, body, -1, false));
            const int made = Find(doc, k.type);
            ASSERT_GE(made, 0);
            std::string madeValues;
            ASSERT_TRUE(doc.GetBlockValues(made, madeValues));
            // Skips the first field and its separator and compares the start of the second: four
            // characters for q$(), three for q(). The capital Q must have been turned into q by
            // now.
            EXPECT_EQ(madeValues.substr(madeValues.find('\x01') + 1, characters[c] ? 4 : 3),
                      characters[c] ? "q$()" : "q()");

            RawBytes stream;
            // The result is the file type written, with invalidfile standing for failure, so the
            // test does not name the type for each row.
            ASSERT_NE(SaveDocumentToStream(doc, k.target, stream, nullptr, false), invalidfile);
            TSpectrumFile back;
            ASSERT_NE(back.LoadFromStream(stream, k.target, static_cast<int64_t>(stream.size()), 0, nullptr, false,
                                          false, false),
                      invalidfile);
            // Looked up afresh, because the reader may add blocks of its own and the header's
            // index in the new document need not equal made.
            const int read = Find(back, k.type);
            ASSERT_GE(read, 0);
            std::string readValues;
            ASSERT_TRUE(back.GetBlockValues(read, readValues));
            // Compares the whole description and not just the variable name, so a length or file
            // name changed on the way fails here too. Shown makes the separators readable in the
            // failure message.
            EXPECT_EQ(Shown(readValues), Shown(madeValues));
            EXPECT_EQ(test::HexDump(back.GetBlockDataString(read)), test::HexDump(doc.GetBlockDataString(made)));
            // Stops the test if the header came back as the last block, since the next line reads
            // the block after it. The body must stand directly behind its header.
            ASSERT_LT(read + 1, back.BlockCount());
            EXPECT_EQ(test::HexDump(back.GetBlockDataString(read + 1)), test::HexDump(body));
        }
    }
}

}  // namespace
}  // namespace vc
