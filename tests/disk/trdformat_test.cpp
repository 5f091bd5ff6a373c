// TRD, SCL and Hobeta files as blocks.
#include <gtest/gtest.h>

#include "diskformat_helpers.h"
#include "formats/disk/trdformat.h"
#include "model/blockgroups.h"
#include "model/diskinfo.h"
#include "model/headerediting.h"
#include "model/metafile.h"
#include "model/newblocks.h"
#include "model/undohistory.h"
#include "support/testsupport.h"

namespace vc {
namespace {

// Builds the 14-byte form of an entry as SCL stores it: the name padded or cut to 8 characters,
// the type, two little-endian words and the sector count. A TRD catalogue entry adds the first
// sector and track to these.
RawBytes Entry(const std::string& name, char type, int w1, int w2, int sectors) {
    RawBytes e = (name + "        ").substr(0, 8);
    e.push_back(type);
    for (int w : {w1, w2}) {
        e.push_back(static_cast<char>(w & 0xFF));
        e.push_back(static_cast<char>(w >> 8));
    }
    e.push_back(static_cast<char>(sectors));
    return e;
}

TEST(TrdFormat, StreamBodiesOf256SectorsOrMoreAreRefused) {
    // 65535 bytes of code need 256 sectors, which an SCL entry or Hobeta header cannot count.
    for (int hobeta = 0; hobeta <= 1; ++hobeta) {
        TScriptedUserInterface ui;
        // The interface is set globally and points to a local object, so it must be reset to null
        // before `ui` goes out of scope.
        SetUserInterface(&ui);
        TSpectrumFile doc;
        ASSERT_TRUE(NewTrdBytesHeader(doc, 0, 65535, "big"));
        ASSERT_TRUE(NewDataBlock(doc, standardblock, 65535, test::Pattern(65535, 1), -1, false));
        RawBytes stream;
        bool leftOut = false;
        const uint8_t code = hobeta ? SaveHobetaFile(doc, stream, leftOut, true) : SaveSCLFile(doc, stream, leftOut, true, nullptr);
        SetUserInterface(nullptr);
        EXPECT_EQ(code, 34) << hobeta;
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0], "Bad file length!");
    }
    // 65280 bytes (255 sectors) still fit.
    TSpectrumFile doc;
    ASSERT_TRUE(NewTrdBytesHeader(doc, 0, 65280, "edge"));
    ASSERT_TRUE(NewDataBlock(doc, standardblock, 65280, test::Pattern(65280, 2), -1, false));
    RawBytes stream;
    bool leftOut = false;
    ASSERT_EQ(SaveHobetaFile(doc, stream, leftOut, false), 0);
    // Byte 14 of a Hobeta header is the sector count, and 255 is the most it can hold.
    EXPECT_EQ(static_cast<uint8_t>(stream[14]), 255);
    TSpectrumFile back;
    ASSERT_EQ(LoadHobetaFile(true, "$c", back, stream, "", 0, false), 0);
    EXPECT_EQ(test::FileBlocks(back).back().data, test::Pattern(65280, 2));
}

TEST(TrdFormat, TrdWriterLaysFilesOutFromTrack1AndKeepsTheSystemSector) {
    TSpectrumFile doc;
    AddTrdFormatPreset(doc, 1);
    ASSERT_TRUE(NewTrdBytesHeader(doc, 32768, 257, "two"));
    ASSERT_TRUE(NewDataBlock(doc, standardblock, 257, test::Pattern(257, 3), -1, false));
    RawBytes image;
    bool leftOut = false;
    ASSERT_EQ(SaveTRDFile(doc, image, leftOut, false, nullptr), 0);
    ASSERT_EQ(image.size(), 655360u);
    // 257 bytes are one more than a sector holds, so the entry counts two.
    EXPECT_EQ(image.substr(0, 14), Entry("two", 'C', 32768, 257, 2));
    EXPECT_EQ(image[14], 0);  // first sector
    EXPECT_EQ(image[15], 1);  // first track
    // Track 0 holds the catalogue and the system sector, so file data starts 16 sectors in, at
    // byte 4096.
    EXPECT_EQ(image.substr(4096, 257), test::Pattern(257, 3));
    const size_t s = 2048;
    // The first free place follows the file: sectors 16 and 17 are taken, so 18 is stored as
    // sector 2 of track 1. The file count at 0xE4 and the free sectors at 0xE5 (2560 - 18 = 2542)
    // must agree with it.
    EXPECT_EQ(image[s + 0xE1], 2);
    EXPECT_EQ(image[s + 0xE2], 1);
    EXPECT_EQ(image[s + 0xE4], 1);
    EXPECT_EQ(static_cast<uint8_t>(image[s + 0xE5]) | static_cast<uint8_t>(image[s + 0xE6]) << 8, 2560 - 18);
    EXPECT_EQ(image.substr(s + 0xF5, 8), "VELMCRAG");
}

TEST(TrdFormat, HobetaOfAProgramCarriesItsAutostartMarker) {
    TSpectrumFile doc;
    ASSERT_TRUE(NewTrdProgramLineHeader(doc, 300, 0, 1, "prog"));
    ASSERT_TRUE(NewDataBlock(doc, standardblock, 300, test::Pattern(300, 4), -1, false));
    RawBytes file;
    bool leftOut = false;
    ASSERT_EQ(SaveHobetaFile(doc, file, leftOut, false), 0);
    // A Hobeta file is a 17-byte header and whole sectors. The program and its 4 marker bytes make
    // 304 bytes, which take two sectors.
    ASSERT_EQ(file.size(), 17u + 512u);
    EXPECT_EQ(file[14], 2);
    EXPECT_EQ(file.substr(17, 300), test::Pattern(300, 4));
    EXPECT_EQ(file.substr(317, 4), test::Hex("80 AA 01 00"));
    // The checksum covers the 15 header bytes before it and is stored low byte first.
    EXPECT_EQ(static_cast<uint8_t>(file[15]) | static_cast<uint8_t>(file[16]) << 8, HobetaChecksum(file, 15));

    ASSERT_TRUE(NewTrdBytesHeader(doc, 0, 1, "more"));
    ASSERT_TRUE(NewDataBlock(doc, standardblock, 1, "x", -1, false));
    // A Hobeta file holds one file only, so a document with a second one is refused with 28.
    EXPECT_EQ(SaveHobetaFile(doc, file, leftOut, false), 28);
}

TEST(TrdFormat, StreamReadersCheckTheirHeads) {
    struct TCase {
        const char* what;
        RawBytes bytes;
        bool hobeta;
        uint8_t code;
        size_t fileBlocks;
    };
    RawBytes hobeta = Entry("a", 'C', 0, 3, 1);
    // Hobeta has a zero byte where an SCL entry has its sector count and stores the count in byte
    // 14, so one byte is inserted before the count.
    hobeta.insert(13, 1, '\0');
    hobeta.resize(15);
    hobeta[14] = 1;
    const int sum = HobetaChecksum(hobeta, 15);
    RawBytes good = hobeta;
    good.push_back(static_cast<char>(sum & 0xFF));
    good.push_back(static_cast<char>(sum >> 8));
    good += RawBytes(256, 'z');
    RawBytes offByOne = good;
    offByOne[15] = static_cast<char>(offByOne[15] + 1);
    RawBytes flagged = good;
    flagged[13] = 1;
    // A name starting with 01 marks a deleted file. The archive loads without an error, but the
    // file gives no blocks.
    RawBytes deleted = "SINCLAIR" + RawBytes(1, 1) + Entry("\x01gone", 'C', 0, 3, 1) + RawBytes(256, 'q');
    // The codes tell the failures apart: 26 for a file too short for the signature, 27 for a wrong
    // signature, 24 for a missing body, 25 for a bad Hobeta header. A file that loads gives two
    // blocks, its header and its data.
    const TCase cases[] = {
        {"scl without entries", RawBytes("SINCLAIR") + RawBytes(1, '\0') + RawBytes(4, '\0'), false, 0, 0},
        {"scl in lower case", RawBytes("sinclair") + RawBytes(1, '\0'), false, 27, 0},
        {"scl cut short", RawBytes("SINCL"), false, 26, 0},
        {"scl body short", "SINCLAIR" + RawBytes(1, 1) + Entry("a", 'C', 0, 3, 1) + "abc", false, 24, 0},
        {"scl deleted file", deleted, false, 0, 0},
        {"hobeta", good, true, 0, 2},
        {"hobeta checksum off by one", offByOne, true, 25, 0},
        {"hobeta byte 13 set", flagged, true, 25, 0},
    };
    for (const TCase& c : cases) {
        TSpectrumFile doc;
        const uint8_t code = c.hobeta ? LoadHobetaFile(true, "$c", doc, c.bytes, "", 0, false)
                                      : LoadSCLFile(doc, c.bytes, "", 0, false, nullptr);
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(test::FileBlocks(doc).size(), c.fileBlocks) << c.what;
        // The file information block comes first even when loading fails, and FileBlocks does not
        // count it.
        EXPECT_EQ(doc.GetBlockType(0), commonfiletypeinfo) << c.what;
    }
}

TEST(TrdFormat, CollectionFindsDuplicatesByNameAndType) {
    // Saves two files with equal content, so only the second one's name and type can decide the
    // result. A failed ASSERT_TRUE leaves just the lambda, not the test.
    auto save = [](bool sameType, const std::string& second) {
        TSpectrumFile doc;
        ASSERT_TRUE(NewTrdProgramHeader(doc, 3, 0, "name"));
        ASSERT_TRUE(NewDataBlock(doc, standardblock, 3, "abc", -1, false));
        if (sameType)
            ASSERT_TRUE(NewTrdProgramHeader(doc, 3, 0, second));
        else
            ASSERT_TRUE(NewTrdBytesHeader(doc, 0, 3, second));
        ASSERT_TRUE(NewDataBlock(doc, standardblock, 3, "abc", -1, false));
        RawBytes stream;
        bool leftOut = false;
        const uint8_t code = SaveSCLFile(doc, stream, leftOut, false, nullptr);
        if (sameType && second == "name") EXPECT_EQ(code, 20);
        else EXPECT_EQ(code, 0) << second;
    };
    save(true, "name");
    save(false, "name");
    // Names are compared with regard to case, so "Name" and "name" can share an archive.
    save(true, "Name");
}

TEST(TrdFormat, SclOf256FilesNeedsMoreEntriesThanItCounts) {
    TScriptedUserInterface ui;
    SetUserInterface(&ui);
    TSpectrumFile doc;
    for (int i = 0; i < 256; ++i) {
        // The names differ, so the duplicate check with its code 20 cannot step in before the
        // entries are counted.
        ASSERT_TRUE(NewTrdBytesHeader(doc, 0, 1, "f" + std::to_string(i)));
        ASSERT_TRUE(NewDataBlock(doc, standardblock, 1, "x", -1, false));
    }
    RawBytes stream;
    bool leftOut = false;
    EXPECT_EQ(SaveSCLFile(doc, stream, leftOut, true, nullptr), 23);
    SetUserInterface(nullptr);
    ASSERT_EQ(ui.messages.size(), 1u);
    // SCL counts its files in a single byte, which ends at 255.
    EXPECT_NE(ui.messages[0].find("255 entries free, but 256 needed"), std::string::npos);
}

// A full disk: the message gives the room left before the first file that does not fit and that
// file's size, though a small file after it would still fit.
TEST(TrdFormat, TheFirstFileWithoutRoomIsReported) {
    TScriptedUserInterface ui;
    SetUserInterface(&ui);
    TSpectrumFile doc;
    AddTrdFormatPreset(doc, 1);
    // Ten files of 255 sectors need 2550, six more than the disk offers, so the tenth is the first
    // without room.
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(NewTrdBytesHeader(doc, 0, 65280, "big" + std::to_string(i)));
        ASSERT_TRUE(NewDataBlock(doc, standardblock, 65280, test::Pattern(65280, i), -1, false));
    }
    ASSERT_TRUE(NewTrdBytesHeader(doc, 0, 1, "small"));
    ASSERT_TRUE(NewDataBlock(doc, standardblock, 1, "x", -1, false));
    RawBytes stream;
    bool leftOut = false;
    EXPECT_EQ(SaveTRDFile(doc, stream, leftOut, true, nullptr), 22);
    SetUserInterface(nullptr);
    ASSERT_EQ(ui.messages.size(), 1u);
    // 2544 sectors after track 0, nine files of 255 of them.
    EXPECT_NE(ui.messages[0].find("63744 bytes free, but 65280 bytes needed"), std::string::npos) << ui.messages[0];
}

// A print file longer than one extent: one file on a TRD disk, and in an SCL file its extents, each
// with its own entry.
TEST(TrdFormat, ConnectedPrintFilesTravelAsExtents) {
    TSpectrumFile doc;
    AddTrdFormatPreset(doc, 1);
    ASSERT_TRUE(NewTrdPrintHeader(doc, -1, "log", 10000));
    ASSERT_TRUE(NewDataBlock(doc, standardblock, 10000, test::Pattern(10000, 6), -1, false));
    RawBytes trd, scl;
    bool leftOut = false;
    ASSERT_EQ(SaveTRDFile(doc, trd, leftOut, false, nullptr), 0);
    TSpectrumFile fromTrd;
    ASSERT_EQ(LoadTRDFile(fromTrd, trd, "", 0, false, nullptr), 0);
    auto blocks = test::FileBlocks(fromTrd);
    ASSERT_EQ(blocks.size(), 2u) << test::Describe(blocks);
    // The literal is split after each \x01 because a hex escape takes all hex digits that follow:
    // "\x01Connected" would read the C as part of the number.
    EXPECT_EQ(blocks[0].values, "log\x01" "Connected\x01" "10000");
    EXPECT_TRUE(blocks[1].data == test::Pattern(10000, 6));

    ASSERT_EQ(SaveSCLFile(doc, scl, leftOut, false, nullptr), 0);
    // 10000 bytes make extents of 4096, 4096 and 1808 bytes, so the archive counts three files.
    EXPECT_EQ(scl[8], 3);
    TSpectrumFile fromScl;
    ASSERT_EQ(LoadSCLFile(fromScl, scl, "", 0, false, nullptr), 0);
    blocks = test::FileBlocks(fromScl);
    ASSERT_EQ(blocks.size(), 6u) << test::Describe(blocks);
    RawBytes joined;
    // Headers and data blocks alternate, so the odd blocks in order give the whole text.
    for (size_t k = 1; k < blocks.size(); k += 2) joined += blocks[k].data;
    EXPECT_TRUE(joined == test::Pattern(10000, 6));
}

// The files of SclWithSectorTails laid out on a new 80-track double-sided disk as the TRD writer
// lays them out (one after another from track 1), their sectors whole.
RawBytes TrdWithSectorTails() {
    // Saving an empty document supplies the blank disk with its system sector. Only the fields
    // that depend on the files are filled in below.
    TSpectrumFile blank;
    AddTrdFormatPreset(blank, 1);
    RawBytes image;
    bool leftOut = false;
    EXPECT_EQ(SaveTRDFile(blank, image, leftOut, false, nullptr), 0);
    const RawBytes scl = test::SclWithSectorTails();
    const int count = static_cast<uint8_t>(scl[8]);
    // Bodies start behind the 9-byte head and all the 14-byte entries, in the order of those
    // entries.
    size_t body = 9 + 14 * static_cast<size_t>(count);
    int sector = 16;
    for (int i = 0; i < count; ++i) {
        const RawBytes entry = scl.substr(9 + 14 * static_cast<size_t>(i), 14);
        const int sectors = static_cast<uint8_t>(entry[13]);
        image.replace(16 * static_cast<size_t>(i), 16,
                      entry + static_cast<char>(sector % 16) + static_cast<char>(sector / 16));
        // Copies whole sectors, not just the file's length, as the bytes after the length are what
        // the tests compare.
        image.replace(256 * static_cast<size_t>(sector), 256 * static_cast<size_t>(sectors),
                      scl.substr(body, 256 * static_cast<size_t>(sectors)));
        body += 256 * static_cast<size_t>(sectors);
        sector += sectors;
    }
    const size_t sys = 2048;
    // `sector` is now the first one after the last file, which gives both the next free place and
    // the number of free sectors.
    image[sys + 0xE1] = static_cast<char>(sector % 16);
    image[sys + 0xE2] = static_cast<char>(sector / 16);
    image[sys + 0xE4] = static_cast<char>(count);
    image[sys + 0xE5] = static_cast<char>((2560 - sector) & 0xFF);
    image[sys + 0xE6] = static_cast<char>((2560 - sector) >> 8);
    return image;
}

// Saves in the given format, with Hobeta for kinds other than TRD and SCL. A failure is reported,
// but the function still returns what was written, so callers go on with those bytes.
RawBytes SaveAs(TSpectrumFile& doc, filetypes kind) {
    RawBytes out;
    bool leftOut = false;
    uint8_t code = 0;
    if (kind == trdfile) code = SaveTRDFile(doc, out, leftOut, false, nullptr);
    else if (kind == sclfile) code = SaveSCLFile(doc, out, leftOut, false, nullptr);
    else code = SaveHobetaFile(doc, out, leftOut, false);
    EXPECT_EQ(code, 0) << kind;
    return out;
}

// The counterpart of SaveAs. A failed load ends this function only; the calling test continues
// with whatever `doc` holds.
void Load(TSpectrumFile& doc, const RawBytes& bytes, filetypes kind) {
    uint8_t code = 0;
    if (kind == trdfile) code = LoadTRDFile(doc, bytes, "", 0, false, nullptr);
    else if (kind == sclfile) code = LoadSCLFile(doc, bytes, "", 0, false, nullptr);
    else code = LoadHobetaFile(true, "$c", doc, bytes, "", 0, false);
    ASSERT_EQ(code, 0) << kind;
}

// A file's sectors hold bytes after its length that sector loaders read: every conversion between
// TRD, SCL and Hobeta keeps them, and the blocks still hold the files' lengths.
TEST(TrdFormat, TheRestOfEachLastSectorTravelsBetweenTrdSclAndHobeta) {
    const RawBytes scl = test::SclWithSectorTails(), trd = TrdWithSectorTails();
    struct TRoute {
        const char* what;
        std::vector<filetypes> kinds;  // the file read, then each one written and read again
    };
    const TRoute routes[] = {
        {"SCL -> SCL", {sclfile, sclfile}},
        {"SCL -> TRD -> SCL", {sclfile, trdfile, sclfile}},
        {"TRD -> TRD", {trdfile, trdfile}},
        {"TRD -> SCL -> TRD", {trdfile, sclfile, trdfile}},
    };
    for (const TRoute& route : routes) {
        RawBytes bytes = route.kinds.front() == sclfile ? scl : trd;
        // Each round reads the bytes as the previous kind and writes them as the next one. SCL ->
        // TRD -> SCL takes two rounds, each with a new document, so nothing can survive except
        // through the file itself.
        for (size_t k = 1; k < route.kinds.size(); ++k) {
            TSpectrumFile doc;
            Load(doc, bytes, route.kinds[k - 1]);
            // A document read from SCL has no disk format, which the TRD writer needs. One read
            // from TRD brings its own and must keep it.
            if (route.kinds[k] == trdfile && route.kinds[k - 1] != trdfile) AddTrdFormatPreset(doc, 1);
            bytes = SaveAs(doc, route.kinds[k]);
        }
        // The whole file must match, including the TRD system sector or the SCL checksum, whatever
        // formats lay between.
        EXPECT_TRUE(test::SameBytes(route.kinds.back() == sclfile ? scl : trd, bytes)) << route.what;
    }

    TSpectrumFile doc;
    Load(doc, scl, sclfile);
    const std::vector<test::TFileBlock> blocks = test::FileBlocks(doc);
    ASSERT_EQ(blocks.size(), 10u) << test::Describe(blocks);
    // Blocks end at the file's length: this one has 300 bytes although its sectors hold 512. The
    // rest is kept apart from the block's data.
    EXPECT_EQ(blocks[1].data, test::Pattern(300, 21));
    EXPECT_EQ(blocks[5].data, test::Pattern(5000, 23));
    // Each file alone as a Hobeta file holds the sectors the SCL file holds, and reads back to them.
    size_t body = 9 + 14 * 5;
    for (int f = 0; f < 5; ++f) {
        const size_t sectors = static_cast<uint8_t>(scl[9 + 14 * f + 13]);
        TSpectrumFile one;
        doc.AppendBlockTo(one, 2 + 2 * f, false, false);  // after the two file information blocks
        doc.AppendBlockTo(one, 3 + 2 * f, false, false);
        const RawBytes hobeta = SaveAs(one, hobetacodefile);
        // The comparison starts after the 17-byte Hobeta header and covers the last sector up to
        // its end.
        EXPECT_TRUE(test::SameBytes(scl.substr(body, 256 * sectors), hobeta.substr(17))) << f;
        TSpectrumFile back;
        Load(back, hobeta, hobetacodefile);
        EXPECT_TRUE(test::SameBytes(hobeta, SaveAs(back, hobetacodefile))) << f;
        body += 256 * sectors;
    }
}

// The rest of a sector stays with its data block wherever the block goes as a meta file: saved as
// one, as undo snapshot and on the block clipboard. A block the editor fills anew has no rest.
TEST(TrdFormat, TheRestOfASectorStaysWithItsBlockAndGoesWithNewContent) {
    const RawBytes scl = test::SclWithSectorTails();
    TSpectrumFile doc;
    Load(doc, scl, sclfile);
    // Each carrier moves the document into an empty one in its own way and returns false if a step
    // fails. The lambdas capture nothing, as they must convert to plain function pointers.
    struct TCarrier {
        const char* what;
        bool (*carry)(const TSpectrumFile& from, TSpectrumFile& to);
    };
    const TCarrier carriers[] = {
        {"meta file",
         [](const TSpectrumFile& from, TSpectrumFile& to) {
             RawBytes meta;
             return WriteMetaFile(from, meta, false, nullptr) == vmfOk &&
                    ReadMetaFile(to, meta, "", 0, false, nullptr) == vmfOk;
         }},
        {"undo snapshot",
         [](const TSpectrumFile& from, TSpectrumFile& to) {
             RawBytes meta;
             // A snapshot is written with the flag set and has its groups stabilised before it is
             // read back.
             return WriteMetaFile(from, meta, true, nullptr) == vmfOk && StabiliseSnapshotGroups(meta) &&
                    ReadMetaFile(to, meta, "", 0, false, nullptr) == vmfOk;
         }},
        {"clipboard",
         [](const TSpectrumFile& from, TSpectrumFile& to) {
             RawBytes payload;
             return BuildBlockClipboardData(from, payload, false) && PasteBlockClipboardData(to, payload, false);
         }},
        {"copied blocks",
         [](const TSpectrumFile& from, TSpectrumFile& to) {
             to.AppendBlocksFrom(from, 0, -1);
             return true;
         }},
        // As the block editor opens a file: programs split into program and variables blocks.
        {"exploded",
         [](const TSpectrumFile& from, TSpectrumFile& to) {
             to.AppendBlocksFrom(from, 0, -1);
             // Blocks 0 and 1 are file information, 2 is the first header and 3 its program. A
             // variables block at 4 proves that the split took place, so the comparison afterwards
             // really tests split blocks.
             return ExplodeAllBlocks(to, false) >= 0 && to.GetBlockType(4) == varsblock;
         }},
        {"exploded and imploded",
         [](const TSpectrumFile& from, TSpectrumFile& to) {
             to.AppendBlocksFrom(from, 0, -1);
             ExplodeAllBlocks(to, false);
             TBlockData data;
             int length = 0, pause = -1;
             // Each variables block is merged into the block before it. BlockCount is asked again
             // in every round because a merge changes the number of blocks.
             for (int i = 0; i + 1 < to.BlockCount(); ++i)
                 if (to.GetBlockType(i + 1) == varsblock && !MergeFragments(to, i, true, data, length, pause))
                     return false;
             // After merging, the first file's data must be one ordinary block again.
             return to.GetBlockType(3) == standardblock;
         }},
    };
    for (const TCarrier& c : carriers) {
        TSpectrumFile carried;
        ASSERT_TRUE(c.carry(doc, carried)) << c.what;
        // Saving as SCL shows the sector rests, which the blocks' data alone would not.
        EXPECT_TRUE(test::SameBytes(scl, SaveAs(carried, sclfile))) << c.what;
    }

    // The code block (5000 bytes) given new bytes of the same length: zeros after them.
    const int code = 7;
    ASSERT_EQ(doc.GetLength(code), 5000);
    // The new bytes equal the old ones, so the saved file can differ only in the rest of the last
    // sector and in the checksum.
    doc.SetBlockDataPointer(code, test::Pattern(5000, 23));
    RawBytes expected = scl;
    // The head and five entries take 79 bytes, and the first two files take two sectors each.
    const size_t codeBody = 9 + 14 * 5 + 2 * 512;
    // 5000 bytes lie in 20 sectors, or 5120 bytes, which leaves 120 to be zero.
    expected.replace(codeBody + 5000, 120, 120, '\0');
    uint32_t sum = 0;
    // The cleared bytes change the SCL checksum, so it is summed again over all but its own four
    // bytes and stored low byte first.
    for (size_t i = 0; i + 4 < expected.size(); ++i) sum += static_cast<uint8_t>(expected[i]);
    for (int k = 0; k < 4; ++k) expected[expected.size() - 4 + k] = static_cast<char>((sum >> (8 * k)) & 0xFF);
    EXPECT_TRUE(test::SameBytes(expected, SaveAs(doc, sclfile)));
}

}  // namespace
}  // namespace vc
