// Every disk format we write reads back with the same file blocks: one row per writable format.
#include <gtest/gtest.h>

#include <functional>

#include "diskformat_helpers.h"
#include "formats/disk/dskformat.h"
#include "formats/disk/mgtformat.h"
#include "formats/disk/trdformat.h"
#include "model/diskinfo.h"
#include "model/newblocks.h"

namespace vc {
namespace {

using test::Pattern;

// Carries a document through a write, a read and a second write for each disk format and compares
// the results. A row of Rows supplies the three steps: prepare adds the files, after a format
// preset where the row uses one; save makes a byte stream; load fills an empty document from it.
// Files then reduces both documents to comparable file blocks. A header and its body are separate
// blocks, so the helpers add a body straight after its header, with the length the header gives.
// They return void because the gtest ASSERT macros need that.
void AddBody(TSpectrumFile& doc, const RawBytes& data) {
    ASSERT_TRUE(NewDataBlock(doc, standardblock, static_cast<int>(data.size()), data, -1, false));
}

void DskFiles(TSpectrumFile& doc) {
    ASSERT_TRUE(NewDskProgramLineHeader(doc, 300, 40, 10, "loader", "..."));
    // 340 is the 300 and 40 of the header taken together.
    AddBody(doc, Pattern(340, 1));
    ASSERT_TRUE(NewDskBytesHeader(doc, 32768, 5000, "code.bin", "R.A"));
    AddBody(doc, Pattern(5000, 2));
    ASSERT_TRUE(NewDskScreenHeader(doc, "screen", ".H."));
    AddBody(doc, Pattern(6912, 3));
    ASSERT_TRUE(NewDskNumArrayHeader(doc, "q()", 77, "array", "..."));
    AddBody(doc, Pattern(77, 4));
    ASSERT_TRUE(NewDskHeaderlessEntry(doc, "raw.dat", "..."));
    AddBody(doc, Pattern(1000, 5));
}

void TrdFiles(TSpectrumFile& doc) {
    ASSERT_TRUE(NewTrdProgramLineHeader(doc, 300, 40, 10, "loader"));
    AddBody(doc, Pattern(340, 1));
    ASSERT_TRUE(NewTrdProgramHeader(doc, 20, 0, "noline"));
    AddBody(doc, Pattern(20, 6));
    ASSERT_TRUE(NewTrdBytesHeader(doc, 32768, 5000, "code"));
    AddBody(doc, Pattern(5000, 2));
    ASSERT_TRUE(NewTrdScreenHeader(doc, "screen"));
    AddBody(doc, Pattern(6912, 3));
    ASSERT_TRUE(NewTrdCharArrayHeader(doc, "s$()", 77, "array"));
    AddBody(doc, Pattern(77, 4));
}

void MgtFiles(TSpectrumFile& doc) {
    ASSERT_TRUE(NewMgtProgramLineHeader(doc, "", 300, 40, 10, 23755, "loader", ".."));
    AddBody(doc, Pattern(340, 1));
    ASSERT_TRUE(NewMgtBytesHeader(doc, "", 32768, 5000, 0, "code", "R."));
    AddBody(doc, Pattern(5000, 2));
    ASSERT_TRUE(NewMgtScreenHeader(doc, "", 0, "screen", ".."));
    AddBody(doc, Pattern(6912, 3));
    // The subdirectory gets no body here; the next header joins it by giving its name, games,
    // where the others give an empty string.
    ASSERT_TRUE(NewMgtSubdirectory(doc, "", 2, "games", ".."));
    ASSERT_TRUE(NewMgtBytesHeader(doc, "games", 40000, 700, 40000, "inner", ".H"));
    AddBody(doc, Pattern(700, 7));
    ASSERT_TRUE(NewMgtOpentypeHeader(doc, "", "big", 70000, ".."));
    // 70000 bytes exceed 65535, the largest 16-bit length; this body is an extendeddatablock and
    // cannot go through AddBody, which adds a standardblock.
    ASSERT_TRUE(NewDataBlock(doc, extendeddatablock, 70000, Pattern(70000, 8), -1, false));
}

struct TFormatRow {
    const char* name;
    std::function<void(TSpectrumFile&)> prepare;
    std::function<uint8_t(TSpectrumFile&, RawBytes&, bool&)> save;
    std::function<uint8_t(TSpectrumFile&, const RawBytes&)> load;
    bool keepsNamePadding = false;  // SCL and Hobeta names show their trailing blanks
};

const TFormatRow Rows[] = {
    {"DskStandard", [](TSpectrumFile& d) { AddDskFormatPreset(d, 1, 0); DskFiles(d); },
     [](TSpectrumFile& d, RawBytes& s, bool& l) { return SaveDSKFile(d, s, l, false, nullptr); },
     [](TSpectrumFile& d, const RawBytes& s) { return LoadDSKFile(d, s, "", 0, false, nullptr); }},
    {"DskExtended720", [](TSpectrumFile& d) { AddDskFormatPreset(d, 2, 1); DskFiles(d); },
     [](TSpectrumFile& d, RawBytes& s, bool& l) { return SaveDSKFile(d, s, l, false, nullptr); },
     [](TSpectrumFile& d, const RawBytes& s) { return LoadDSKFile(d, s, "", 0, false, nullptr); }},
    {"DskCpcSystem", [](TSpectrumFile& d) { AddDskFormatPreset(d, 4, 1); DskFiles(d); },
     [](TSpectrumFile& d, RawBytes& s, bool& l) { return SaveDSKFile(d, s, l, false, nullptr); },
     [](TSpectrumFile& d, const RawBytes& s) { return LoadDSKFile(d, s, "", 0, false, nullptr); }},
    {"Trd", [](TSpectrumFile& d) { AddTrdFormatPreset(d, 1); TrdFiles(d); },
     [](TSpectrumFile& d, RawBytes& s, bool& l) { return SaveTRDFile(d, s, l, false, nullptr); },
     [](TSpectrumFile& d, const RawBytes& s) { return LoadTRDFile(d, s, "", 0, false, nullptr); }},
    {"Scl", [](TSpectrumFile& d) { TrdFiles(d); },
     [](TSpectrumFile& d, RawBytes& s, bool& l) { return SaveSCLFile(d, s, l, false, nullptr); },
     [](TSpectrumFile& d, const RawBytes& s) { return LoadSCLFile(d, s, "", 0, false, nullptr); }, true},
    {"Hobeta",
     [](TSpectrumFile& d) {
         // A Hobeta stream holds a single file, so this row prepares one header with one body.
         ASSERT_TRUE(NewTrdProgramLineHeader(d, 300, 40, 10, "loader"));
         AddBody(d, Pattern(340, 1));
     },
     [](TSpectrumFile& d, RawBytes& s, bool& l) { return SaveHobetaFile(d, s, l, false); },
     [](TSpectrumFile& d, const RawBytes& s) { return LoadHobetaFile(true, "$b", d, s, "", 0, false); }, true},
    {"Mgt", [](TSpectrumFile& d) { AddMgtFormatPreset(d, 1); MgtFiles(d); },
     [](TSpectrumFile& d, RawBytes& s, bool& l) { return SaveMGTFile(false, d, s, l, false, nullptr); },
     [](TSpectrumFile& d, const RawBytes& s) { return LoadMGTFile(1, d, s, "", 0, false, nullptr); }},
    {"Img", [](TSpectrumFile& d) { AddMgtFormatPreset(d, 2); MgtFiles(d); },
     [](TSpectrumFile& d, RawBytes& s, bool& l) { return SaveMGTFile(true, d, s, l, false, nullptr); },
     [](TSpectrumFile& d, const RawBytes& s) { return LoadMGTFile(2, d, s, "", 0, false, nullptr); }},
};

// The file blocks to compare: a subdirectory's data block holds the directory the writer builds,
// not a file, and stream names lose their padding.
std::vector<test::TFileBlock> Files(const TSpectrumFile& doc, bool trimNames) {
    std::vector<test::TFileBlock> blocks = test::FileBlocks(doc);
    for (size_t i = 0; i < blocks.size(); ++i) {
        // In the written document games is followed by the next header and nothing is dropped; in
        // the one read back a standardblock may follow it and goes, so both lists line up. The
        // bounds test covers a subdirectory that is the last block.
        if (blocks[i].type == mgtunidossubdir && i + 1 < blocks.size() && blocks[i + 1].type == standardblock)
            blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        if (trimNames) {
            std::string& v = blocks[i].values;
            // Just the text before the first 01h is trimmed. With "loader" and two blanks before
            // it, cut is 8 and keep ends at 6, so two characters go. Without a 01h the whole
            // string is trimmed, and a text of blanks alone becomes empty.
            const size_t end = v.find('\x01');
            size_t cut = end == std::string::npos ? v.size() : end;
            size_t keep = cut;
            while (keep > 0 && v[keep - 1] == ' ') --keep;
            v.erase(keep, cut - keep);
        }
    }
    return blocks;
}

class DiskFormatRoundTrip : public ::testing::TestWithParam<TFormatRow> {};

TEST_P(DiskFormatRoundTrip, WrittenAndReadBackGivesTheSameFileBlocks) {
    const TFormatRow& row = GetParam();
    TSpectrumFile doc;
    row.prepare(doc);
    RawBytes stream;
    // Starts as true so that the check below proves that save cleared it.
    bool leftOut = true;
    ASSERT_EQ(row.save(doc, stream, leftOut), 0);
    EXPECT_FALSE(leftOut);
    TSpectrumFile back;
    ASSERT_EQ(row.load(back, stream), 0);
    // Only the side read back is trimmed, since the padding comes from the stream; the names
    // prepared above have none.
    const auto written = Files(doc, false), read = Files(back, row.keepsNamePadding);
    // Describe prints type, values and length, which makes a mismatch readable; the comparison
    // after it also covers the data bytes.
    EXPECT_EQ(test::Describe(read), test::Describe(written));
    EXPECT_TRUE(read == written);

    // Read back and written again (the loaded image kept), it gives the same bytes.
    RawBytes again;
    // Nothing is prepared for back: what load put there must be enough to write the same stream.
    // This also covers what Files leaves out, such as the description blocks.
    ASSERT_EQ(row.save(back, again, leftOut), 0);
    EXPECT_TRUE(again == stream);
}

INSTANTIATE_TEST_SUITE_P(Formats, DiskFormatRoundTrip, ::testing::ValuesIn(Rows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vc
