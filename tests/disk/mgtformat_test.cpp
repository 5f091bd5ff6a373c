// MGT and IMG files as blocks: entries the blocks cannot describe, subdirectories and snapshots.
#include <gtest/gtest.h>

#include "diskformat_helpers.h"
#include "formats/disk/mgtformat.h"
#include "model/diskinfo.h"
#include "model/newblocks.h"
#include "model/snapshotmemory.h"
#include "support/testsupport.h"

namespace vc {
namespace {

// Saves in IMG order if img is set, else in MGT order, and fails the test if the result differs
// from the expected code. Tests of refused disks ignore the returned stream.
RawBytes Save(TSpectrumFile& doc, bool img, uint8_t expected = 0) {
    RawBytes stream;
    bool leftOut = false;
    EXPECT_EQ(SaveMGTFile(img, doc, stream, leftOut, false, nullptr), expected);
    return stream;
}

// The kind must match the order the image was saved in: 1 after Save(doc, false), 2 after
// Save(doc, true). Returns the document it was given.
TSpectrumFile& Load(TSpectrumFile& doc, const RawBytes& image, int kind) {
    EXPECT_EQ(LoadMGTFile(kind, doc, image, "", 0, false, nullptr), 0);
    return doc;
}

// Sector L of an IMG-order image (physical = logical).
std::string_view Sector(const RawBytes& image, int logical) { return std::string_view(image).substr(logical * 512, 512); }

TEST(MgtFormat, ForeignEntriesKeepTheirSectorsWhenNewFilesAreSaved) {
    TSpectrumFile doc;
    AddMgtFormatPreset(doc, 2);
    ASSERT_TRUE(NewMgtBytesHeader(doc, "", 32768, 100, 0, "first", ".."));
    ASSERT_TRUE(NewDataBlock(doc, standardblock, 100, test::Pattern(100, 1), -1, false));
    // Saved in IMG order, so the test can find logical sector L at byte L * 512 and plant the
    // foreign entry by plain offsets.
    RawBytes image = Save(doc, true);
    // An EDOS-style entry (type 14) on logical sectors 100 and 101, side 0 track 10.
    RawBytes e(256, '\0');
    e[0] = 14;
    e.replace(1, 10, "foreign   ");
    e[12] = 2;
    e[13] = 10;
    e[14] = 1;
    // The map begins at logical sector 40, so sectors 100 and 101 are bits 60 and 61: the value
    // 30h in byte 22.
    e[15 + 60 / 8] = static_cast<char>(3 << (60 % 8));
    // Slot 1, right after the entry of "first" in slot 0.
    image.replace(256, 256, e);
    const RawBytes foreign = test::Pattern(510, 7);
    // The link 0Ah, 02h is track 10, sector 2, which is logical 101. The zero link after it ends
    // the chain.
    image.replace(100 * 512, 512, foreign + RawBytes("\x0A\x02", 2));
    image.replace(101 * 512, 512, foreign + RawBytes(2, '\0'));

    TSpectrumFile loaded;
    Load(loaded, image, 2);
    EXPECT_EQ(test::FileBlocks(loaded).size(), 2u);  // the foreign file has no blocks
    ASSERT_TRUE(NewMgtBytesHeader(loaded, "", 0, 40000, 0, "large", ".."));
    // With its header the file is 40009 bytes, 79 sectors. Laid without a gap from sector 41 it
    // would cover 41 to 119, so the writer has to step over 100 and 101 to keep the foreign data.
    ASSERT_TRUE(NewDataBlock(loaded, standardblock, 40000, test::Pattern(40000, 2), -1, false));
    const RawBytes saved = Save(loaded, true);
    EXPECT_EQ(Sector(saved, 100).substr(0, 510), foreign);
    EXPECT_EQ(Sector(saved, 101).substr(0, 510), foreign);
    // The foreign entry must stay byte for byte in its slot, since no block of the document could
    // rebuild it.
    EXPECT_EQ(saved.substr(256, 256), e);
    TSpectrumFile back;
    Load(back, saved, 2);
    const auto blocks = test::FileBlocks(back);
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[3].data, test::Pattern(40000, 2));
}

TEST(MgtFormat, RebuiltSubdirectoryHoldsOnlyItsFiles) {
    TSpectrumFile doc;
    AddMgtFormatPreset(doc, 1);
    // The 2 is the number of entries: two of 256 bytes make a directory of one sector, just enough
    // for P and Q.
    ASSERT_TRUE(NewMgtSubdirectory(doc, "", 2, "G", ".."));
    for (const char* name : {"P", "Q"}) {
        ASSERT_TRUE(NewMgtBytesHeader(doc, "G", 32768, 600, 0, name, ".."));
        ASSERT_TRUE(NewDataBlock(doc, standardblock, 600, test::Pattern(600, name[0]), -1, false));
    }
    const RawBytes first = Save(doc, false);
    TSpectrumFile loaded;
    Load(loaded, first, 1);
    auto blocks = test::FileBlocks(loaded);
    // The subdirectory and its data block come first, then a header and a data block for each of P
    // and Q.
    ASSERT_EQ(blocks.size(), 6u) << test::Describe(blocks);
    EXPECT_EQ(blocks[0].type, mgtunidossubdir);
    EXPECT_EQ(blocks[2].values.substr(0, 3), "G/P");
    // Q is deleted; the subdirectory is written again from its data block.
    loaded.DeleteBlock(loaded.BlockCount() - 1);
    // The count has dropped by one, so the first call removes Q's data and this one its header.
    loaded.DeleteBlock(loaded.BlockCount() - 1);
    TSpectrumFile back;
    Load(back, Save(loaded, false), 1);
    blocks = test::FileBlocks(back);
    ASSERT_EQ(blocks.size(), 4u) << test::Describe(blocks);
    // Q's slot is cleared (the end mark of the directory stays).
    EXPECT_TRUE(blocks[1].data.substr(256, 254) == RawBytes(254, '\0'));
    // The end mark takes the last two bytes of the second entry, which is why the zeros above are
    // checked over 254 bytes and not 256.
    EXPECT_EQ(blocks[1].data.substr(510), "\xFF\xFF");
}

TEST(MgtFormat, WriterChecks) {
    TSpectrumFile kept;
    AddMgtFormatPreset(kept, 1);
    const RawBytes image = Save(kept, false);
    TSpectrumFile loaded;
    Load(loaded, image, 1);
    // A loaded disk remembers its sector order, and asking for the other one gives code 21.
    Save(loaded, true, 21);  // an MGT-order disk written as IMG

    TSpectrumFile missing;
    AddMgtFormatPreset(missing, 2);
    // Subdirectory A does not exist, so neither B nor the file in A/B has a place to go. The
    // blocks can be made, and the error comes when saving.
    ASSERT_TRUE(NewMgtSubdirectory(missing, "A", 2, "B", ".."));
    ASSERT_TRUE(NewMgtBytesHeader(missing, "A/B", 0, 1, 0, "c", ".."));
    ASSERT_TRUE(NewDataBlock(missing, standardblock, 1, "x", -1, false));
    Save(missing, true, 37);

    TSpectrumFile twice;
    AddMgtFormatPreset(twice, 2);
    // Names that differ only in case count as the same file in one directory.
    for (const char* name : {"name", "NAME"}) {
        ASSERT_TRUE(NewMgtBytesHeader(twice, "", 0, 1, 0, name, ".."));
        ASSERT_TRUE(NewDataBlock(twice, standardblock, 1, "x", -1, false));
    }
    Save(twice, true, 20);

    TSpectrumFile empty;
    AddMgtFormatPreset(empty, 2);
    ASSERT_TRUE(NewMgtSubdirectory(empty, "", 2, "D", ".."));
    TSpectrumFile back;
    Load(back, Save(empty, true), 2);
    const auto blocks = test::FileBlocks(back);
    ASSERT_EQ(blocks.size(), 2u);
    // A subdirectory without files still gets its data block: one sector of free entries with the
    // end mark.
    EXPECT_EQ(blocks[1].data, RawBytes(510, '\0') + "\xFF\xFF");
}

// A full disk: the message gives the room left before the first file that does not fit and that
// file's size, though a small file after it would still fit.
TEST(MgtFormat, TheFirstFileWithoutRoomIsReported) {
    TScriptedUserInterface ui;
    // The interface is held by pointer and collects the messages shown. It is a local object, so
    // it must be unset before this function returns.
    SetUserInterface(&ui);
    TSpectrumFile doc;
    AddMgtFormatPreset(doc, 1);
    // Twelve files use 12 * 129 = 1548 of the 1560 sectors, which leaves 12, or 6144 bytes. The
    // thirteenth needs 129 * 512 = 66048.
    for (int i = 0; i < 13; ++i) {
        ASSERT_TRUE(NewMgtBytesHeader(doc, "", 0, 65535, 0, "big" + std::to_string(i), ".."));
        ASSERT_TRUE(NewDataBlock(doc, standardblock, 65535, test::Pattern(65535, i), -1, false));
    }
    ASSERT_TRUE(NewMgtBytesHeader(doc, "", 0, 1, 0, "small", ".."));
    ASSERT_TRUE(NewDataBlock(doc, standardblock, 1, "x", -1, false));
    RawBytes stream;
    bool leftOut = false;
    EXPECT_EQ(SaveMGTFile(false, doc, stream, leftOut, true, nullptr), 22);
    // Unset before the assertion below, which leaves the function on failure and would otherwise
    // keep a pointer to a destroyed object.
    SetUserInterface(nullptr);
    ASSERT_EQ(ui.messages.size(), 1u);
    // 1560 sectors after the directory, twelve files of 129 of them.
    EXPECT_NE(ui.messages[0].find("6144 bytes free, but 66048 bytes needed"), std::string::npos) << ui.messages[0];
}

TEST(MgtFormat, SnapshotsTravelAsRegistersAndMemory) {
    TSpectrumFile doc;
    AddMgtFormatPreset(doc, 2);
    TMgtSnapshotRegisters mr;
    // The stack pointer and BC stand both in the snapshot header and in the register blocks, so
    // the two are given the same values.
    mr.SP = 40000;
    mr.BC = 0x1234;
    ASSERT_TRUE(InsertMgtSnapshotHeader(doc, false, "", "snap", mr, "..", -1));
    TSnapshotRegisters r;
    r.A = 0x12; r.F = 0x46; r.BC = 0x1234; r.DE = 2; r.HL = 3; r.A_ = 4; r.F_ = 5; r.BC_ = 6; r.DE_ = 7; r.HL_ = 8;
    r.I = 63; r.R = 0x55; r.IX = 9; r.IY = 10; r.SP = 40000; r.PC = 0x8000; r.IM = 1; r.IFF1 = 1; r.IFF2 = 1;
    AddRegisterBlocks(doc, r, false);
    RawBytes memory = test::Pattern(Ram48kSize, 3);
    ASSERT_TRUE(NewDataBlock(doc, standardblock, Ram48kSize, memory, -1, false));
    const RawBytes image = Save(doc, true);
    // 49152 bytes at 510 a sector.
    EXPECT_EQ(static_cast<uint8_t>(image[12]), 97);
    // The stored stack pointer, low byte first, is six lower than the real one: PC, AF and R are
    // pushed onto the stack in the saved memory. Loading has to pop them to get SP back to 40000.
    EXPECT_EQ(static_cast<uint8_t>(image[240]) | static_cast<uint8_t>(image[241]) << 8, 40000 - 6);

    TSpectrumFile back;
    Load(back, image, 2);
    TSnapshotRegisters read;
    ASSERT_TRUE(ReadRegisterBlocks(back, 0, back.BlockCount() - 1, read));
    EXPECT_EQ(read.PC, 0x8000);
    EXPECT_EQ(read.SP, 40000);
    EXPECT_EQ(read.A, 0x12);
    EXPECT_EQ(read.F, 0x46);
    EXPECT_EQ(read.R, 0x55);
    EXPECT_EQ(read.BC, 0x1234);
    // The memory comes back but for the six bytes below SP, which held PC, AF and R on the disk.
    RawBytes read48k = test::FileBlocks(back).back().data;
    ASSERT_EQ(read48k.size(), memory.size());
    // The block starts at address 16384, so the six stack bytes are at offset 23610. They are
    // patched from the original to let the comparison cover all the rest.
    read48k.replace(40000 - 6 - 16384, 6, memory, 40000 - 6 - 16384, 6);
    EXPECT_TRUE(read48k == memory);
}

TEST(MgtFormat, A128kSnapshotKeepsItsPagesAndPort) {
    TSpectrumFile doc;
    AddMgtFormatPreset(doc, 2);
    TMgtSnapshotRegisters mr;
    mr.SP = 30000;
    ASSERT_TRUE(InsertMgtSnapshotHeader(doc, true, "", "big", mr, "..", -1));
    TSnapshotRegisters r;
    r.A = 1; r.F = 2; r.BC = 3; r.DE = 4; r.HL = 5; r.A_ = 6; r.F_ = 7; r.BC_ = 8; r.DE_ = 9; r.HL_ = 10;
    r.I = 0; r.R = 11; r.IX = 12; r.IY = 13; r.SP = 30000; r.PC = 0x6000; r.IM = 1; r.IFF1 = 0; r.IFF2 = 0;
    AddRegisterBlocks(doc, r, false);
    // 13h is 10011 in binary: the low three bits select page 3 and bit 4 selects the ROM.
    doc.AddInfoBlock(out7ffdinfo, {int64_t{0x13}}, false);  // page 3 at C000h
    const RawBytes memory = test::Pattern(Ram48kSize, 5);
    ASSERT_TRUE(NewDataBlock(doc, standardblock, Ram48kSize, memory, -1, false));
    // Pages 5, 2 and 3 are already in the 48K block, so the other five complete the 128K. Each
    // page has its own seed, which would reveal swapped pages.
    for (int page : {0, 1, 4, 6, 7}) AddRamPageBlock(doc, page, test::Pattern(RamPageSize, 10 + page));
    TSpectrumFile back;
    Load(back, Save(doc, true), 2);
    TSnapshotRegisters read;
    ASSERT_TRUE(ReadRegisterBlocks(back, 0, back.BlockCount() - 1, read));
    EXPECT_EQ(read.PC, 0x6000);
    EXPECT_EQ(read.Port7FFD, 0x13);
    int pages = 0;
    for (int i = 0; i < back.BlockCount(); ++i) {
        const int page = RamPageOfBlockType(back.GetBlockType(i));
        // A negative page means the block holds something other than a RAM page.
        if (page < 0) continue;
        ++pages;
        EXPECT_TRUE(back.GetBlockDataString(i) == test::Pattern(RamPageSize, 10 + page)) << page;
    }
    EXPECT_EQ(pages, 5);
    // Pages 5, 2 and 3 come back as the 48K view, with PC, AF and R pushed below SP.
    const auto blocks = test::FileBlocks(back);
    RawBytes view;
    // Found by type and size, because registers, port and page blocks surround it.
    for (const auto& b : blocks)
        if (b.type == standardblock && b.data.size() == static_cast<size_t>(Ram48kSize)) view = b.data;
    ASSERT_EQ(view.size(), memory.size());
    // The stack bytes start at offset 30000 - 6 - 16384 = 13610 of the view.
    view.replace(30000 - 6 - 16384, 6, memory, 30000 - 6 - 16384, 6);
    EXPECT_TRUE(view == memory);
}

}  // namespace
}  // namespace vc
