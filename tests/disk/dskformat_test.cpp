// DSK files as blocks: +3DOS headers, headerless files, and the writer's checks.
#include <gtest/gtest.h>

#include "disk_helpers.h"
#include "diskformat_helpers.h"
#include "formats/disk/dskformat.h"
#include "model/diskinfo.h"
#include "model/newblocks.h"

namespace vc {
namespace {

// The 128-byte +3DOS header of a file with the given file length (bytes 11-14).
RawBytes Plus3Header(uint32_t fileLength, uint8_t type, uint16_t length, uint16_t p1, uint16_t p2, bool goodSum = true) {
    // Starts from zeros, so bytes not set below, such as byte 10 and the rest up to 126, stay 0.
    RawBytes h(128, '\0');
    h.replace(0, 8, "PLUS3DOS");
    h[8] = 0x1A;
    h[9] = 1;
    // Numbers are stored low byte first: a file length of 133 puts 0x85 in byte 11 and zeros in
    // bytes 12 to 14.
    for (int k = 0; k < 4; ++k) h[11 + k] = static_cast<char>((fileLength >> (8 * k)) & 0xFF);
    h[15] = static_cast<char>(type);
    const uint16_t words[3] = {length, p1, p2};
    for (int k = 0; k < 3; ++k) {
        h[16 + 2 * k] = static_cast<char>(words[k] & 0xFF);
        h[17 + 2 * k] = static_cast<char>(words[k] >> 8);
    }
    // The checksum has to come last, since it is computed from the bytes set above. A bad one is
    // off by exactly 1, so nothing else about the header is wrong.
    h[127] = static_cast<char>(Plus3HeaderChecksum(h, 126) + (goodSum ? 0 : 1));
    return h;
}

// Puts the files on a blank type 0 disk and returns it as the bytes of a DSK file, so the tests go
// through the real loader.
RawBytes DiskWith(std::vector<std::unique_ptr<TDSKFile>> files) {
    auto image = test::FormattedDsk(0);
    test::PutDskFiles(*image, files);
    RawBytes out;
    image->SaveToStream(out, false, 2);
    return out;
}

// The name must have all 11 characters, 8 for the name and 3 for the extension, padded with spaces
// and without a dot.
std::unique_ptr<TDSKFile> File(const std::string& name11, RawBytes data) {
    return std::make_unique<TDSKFile>(name11, std::move(data), 1, Tblocknumbers{});
}

TEST(DskFormat, HeaderedFilesAreCutToTheirLengthButAShortLengthKeepsTheData) {
    std::vector<std::unique_ptr<TDSKFile>> files;
    // On disk this file is 128 + 5 + 123 = 256 bytes, two whole records. The length 133 in the
    // header cuts the 0x1A padding off, which leaves "hello".
    files.push_back(File("CODE    BIN", Plus3Header(128 + 5, 3, 5, 32768, 0) + "hello" + RawBytes(123, '\x1A')));
    files.push_back(File("EMPTY      ", Plus3Header(128, 3, 0, 32768, 0)));
    // A file length below the header's own size names no length: the data after the header stays.
    files.push_back(File("SHORT      ", Plus3Header(100, 3, 200, 32768, 0) + test::Pattern(200, 9)));
    files.push_back(File("BROKEN     ", Plus3Header(128 + 3, 3, 3, 0, 0, false) + "abc"));
    files.push_back(File("RAW     DAT", "tiny"));
    TSpectrumFile doc;
    ASSERT_EQ(LoadDSKFile(doc, DiskWith(std::move(files)), "", 0, false, nullptr), 0);
    const auto blocks = test::FileBlocks(doc);
    // Each of the five files gives a header block and a data block, so headers have even indexes
    // and their data the next odd one. The test stops here on another count, as the checks below
    // index up to 9.
    ASSERT_EQ(blocks.size(), 10u) << test::Describe(blocks);
    EXPECT_EQ(blocks[0].type, dskbyteheader);
    EXPECT_EQ(blocks[1].data, "hello");
    EXPECT_EQ(blocks[3].type, standardblock);
    EXPECT_EQ(blocks[3].data.size(), 0u);
    EXPECT_EQ(blocks[5].data, test::Pattern(200, 9));
    EXPECT_EQ(blocks[6].type, dskbrokenheader);
    // The header's own bytes start at offset 12 of the block data. The displayed values must
    // contain the checksum that would be right for them, not just the stored one.
    EXPECT_NE(blocks[6].values.find(std::to_string(Plus3HeaderChecksum(blocks[6].data.substr(12), 126))),
              std::string::npos);
    EXPECT_EQ(blocks[8].type, dskheaderless);
    EXPECT_EQ(blocks[9].data.substr(0, 4), "tiny");

    // Written back, the broken header keeps its bytes.
    RawBytes stream;
    bool leftOut = false;
    ASSERT_EQ(SaveDSKFile(doc, stream, leftOut, false, nullptr), 0);
    TSpectrumFile back;
    ASSERT_EQ(LoadDSKFile(back, stream, "", 0, false, nullptr), 0);
    EXPECT_TRUE(test::FileBlocks(back) == blocks);
}

TEST(DskFormat, SixtyFiveFilesOnA64EntryDiskAreRefused) {
    TScriptedUserInterface ui;
    // The interface is a local object registered by address, so it has to be unregistered before
    // the test ends.
    SetUserInterface(&ui);
    TSpectrumFile doc;
    AddDskFormatPreset(doc, 1, 0);
    for (int i = 0; i < 65; ++i) {
        // The names f0 to f64 all differ, so the save cannot stop at the duplicate name check,
        // code 20. Each file is 10 bytes long and takes one directory entry, so 65 files miss the
        // 64 entries by one.
        ASSERT_TRUE(NewDskHeaderlessEntry(doc, "f" + std::to_string(i), "..."));
        ASSERT_TRUE(NewDataBlock(doc, standardblock, 10, test::Pattern(10, i), -1, false));
    }
    RawBytes stream;
    bool leftOut = false;
    // The fourth argument is true here, and the refusal is also reported through the user
    // interface. Tests that pass false rely on the return code alone.
    EXPECT_EQ(SaveDSKFile(doc, stream, leftOut, true, nullptr), 23);
    SetUserInterface(nullptr);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("64 entries free, but 65 needed"), std::string::npos) << ui.messages[0];
}

TEST(DskFormat, WriterChecks) {
    // build fills an empty document, and code and leftOut are what SaveDSKFile must then return
    // and report. A new document is used for each case, so their order does not matter.
    struct TCase {
        const char* what;
        std::function<void(TSpectrumFile&)> build;
        uint8_t code;
        bool leftOut;
    };
    const TCase cases[] = {
        {"no format blocks", [](TSpectrumFile& d) { NewDskScreenHeader(d, "s", "..."); }, 21, false},
        {"header without body",
         [](TSpectrumFile& d) { AddDskFormatPreset(d, 1, 0); NewDskScreenHeader(d, "s", "..."); }, 17, false},
        {"body without header",
         [](TSpectrumFile& d) { AddDskFormatPreset(d, 1, 0); NewDataBlock(d, standardblock, 3, "abc", -1, false); }, 18,
         false},
        {"length mismatch",
         [](TSpectrumFile& d) {
             AddDskFormatPreset(d, 1, 0);
             // The header announces 4 bytes while the data block has 3. The other cases with a
             // bytes header use matching lengths to get past this check.
             NewDskBytesHeader(d, 0, 4, "c", "...");
             NewDataBlock(d, standardblock, 3, "abc", -1, false);
         },
         19, false},
        {"duplicate names",
         [](TSpectrumFile& d) {
             AddDskFormatPreset(d, 1, 0);
             for (int i = 0; i < 2; ++i) {
                 NewDskBytesHeader(d, 0, 3, "same", "...");
                 NewDataBlock(d, standardblock, 3, "abc", -1, false);
             }
         },
         20, false},
        {"the first and the last file of one name among others",
         [](TSpectrumFile& d) {
             AddDskFormatPreset(d, 1, 0);
             // The two equal names stand at the far ends, so a check that compares just
             // neighbouring files would miss them.
             for (const char* name : {"same", "b", "c", "d", "same"}) {
                 NewDskBytesHeader(d, 0, 3, name, "...");
                 NewDataBlock(d, standardblock, 3, "abc", -1, false);
             }
         },
         20, false},
        {"distinct names",
         [](TSpectrumFile& d) {
             AddDskFormatPreset(d, 1, 0);
             // None of these may count as equal: "a.b" and "b.a" use the same letters, but name
             // and extension are swapped.
             for (const char* name : {"a", "b", "a.b", "b.a"}) {
                 NewDskBytesHeader(d, 0, 3, name, "...");
                 NewDataBlock(d, standardblock, 3, "abc", -1, false);
             }
         },
         0, false},
        {"custom info left out",
         [](TSpectrumFile& d) {
             AddDskFormatPreset(d, 1, 0);
             // Leaving a block out is no error: the save succeeds with code 0, and leftOut is the
             // one sign that the file lacks something from the document.
             NewCustomInfoBlock(d, 3, "Invalid/Custom image data", "abc");
         },
         0, true},
    };
    for (const TCase& c : cases) {
        TSpectrumFile doc;
        c.build(doc);
        RawBytes stream;
        bool leftOut = false;
        EXPECT_EQ(SaveDSKFile(doc, stream, leftOut, false, nullptr), c.code) << c.what;
        EXPECT_EQ(leftOut, c.leftOut) << c.what;
    }
}

TEST(DskFormat, AnotherLoadedDiskIsReplacedOnlyWhenTheUserSaysYes) {
    TSpectrumFile doc;
    AddDskFormatPreset(doc, 1, 0);
    RawBytes first;
    bool leftOut = false;
    ASSERT_EQ(SaveDSKFile(doc, first, leftOut, false, nullptr), 0);
    TSpectrumFile loaded;
    ASSERT_EQ(LoadDSKFile(loaded, first, "", 0, false, nullptr), 0);
    // Goes backwards because deleting a block moves the later ones down, which would make a
    // forward loop skip blocks. The format blocks go, but the loaded disk image stays with the
    // document.
    for (int i = loaded.BlockCount() - 1; i >= 0; --i)
        if (loaded.GetBlockType(i) >= commondisktypeinfo && loaded.GetBlockType(i) <= commondiskfatinfo) loaded.DeleteBlock(i);
    // Preset 2 describes another disk than the image loaded from preset 1. This conflict is what
    // makes the writer ask before replacing it.
    AddDskFormatPreset(loaded, 2, 0);
    TScriptedUserInterface ui;
    SetUserInterface(&ui);
    // One answer per save: No ends the first with code 1 and without an error message, Yes lets
    // the second write the new disk. The count of two questions below shows that the refusal was
    // not remembered.
    ui.answers = {TAnswer::No, TAnswer::Yes};
    RawBytes stream;
    EXPECT_EQ(SaveDSKFile(loaded, stream, leftOut, true, nullptr), 1);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(SaveDSKFile(loaded, stream, leftOut, true, nullptr), 0);
    SetUserInterface(nullptr);
    EXPECT_EQ(ui.questions.size(), 2u);
    EXPECT_GT(stream.size(), first.size());  // the 720K disk
}

}  // namespace
}  // namespace vc
