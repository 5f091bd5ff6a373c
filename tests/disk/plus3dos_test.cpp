// The +3DOS file system on DSK images: specification, geometry, directory entries and files.
#include <gtest/gtest.h>

#include "disk_helpers.h"
#include "formats/disk/dskimage.h"
#include "model/headerrecords.h"

namespace vc::test {
namespace {

// Byte i is i * 7 + seed, cut to eight bits: seed 1 gives 1, 8, 15 and so on, repeating after 256
// bytes.
RawBytes Pattern(size_t size, uint8_t seed) {
    RawBytes bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + seed) & 0xFF);
    return bytes;
}

// The file starts without blocks. Tests that look at entries directly fill in the block numbers
// themselves.
std::unique_ptr<TDSKFile> NewFile(std::string_view name, RawBytes data) {
    return std::make_unique<TDSKFile>(FileNameToCpmName(name), std::move(data), 1, Tblocknumbers{});
}

// Writes entries straight into the directory of an image (entry index, 32 bytes each).
void PutEntry(TDSKImage& image, int index, const RawBytes& entry) {
    RawBytes bytes;
    // The directory starts at area 1, behind the reserved track. On preset 0 that is byte 4608, so
    // entry 3 is at 4608 + 96 = 4704. The bytes of the whole image are taken out, patched and put
    // back.
    image.GetImageBytes(bytes);
    bytes.replace(static_cast<size_t>(image.AreaOffset(1)) + 32 * static_cast<size_t>(index), 32, entry);
    image.SetImageBytes(bytes);
}

RawBytes Entry(uint8_t user, std::string_view name11, uint8_t extent, uint8_t s1, uint8_t s2, uint8_t records,
               std::initializer_list<int> blocks) {
    // Lays out one 32-byte entry: user, 11 name characters, extent (byte 12), s1 (13), s2 (14),
    // records (15), then up to 16 one-byte block numbers. The name must have exactly 11 characters
    // or the later fields shift.
    ByteWriter w;
    w.u8(user).bytes(name11).u8(extent).u8(s1).u8(s2).u8(records);
    for (int b : blocks) w.u8(static_cast<uint32_t>(b));
    w.fill(32 - w.size(), 0);
    return w.take();
}

TEST(Plus3Dos, GeometryOfThePresets) {
    // One reserved track of 9 * 512 = 4608 bytes, then two directory blocks of 1024 bytes, which
    // hold 64 entries of 32 bytes. The block count of 180 covers all 40 tracks, the reserved one
    // included.
    auto small = FormattedDsk(0);
    EXPECT_EQ(small->Disk->Specification->ReadFromBootSector(), 0);
    EXPECT_EQ(small->AreaOffset(1), 4608);
    EXPECT_EQ(small->AreaOffset(2), 4608 + 2048);
    EXPECT_EQ(small->EntryCount(), 64);
    EXPECT_EQ(small->BlockCount(), 180);
    EXPECT_EQ(small->BlockOffset(2), 4608 + 2048);
    EXPECT_EQ(small->FirstDataBlock(), 2);
    Tdisksections sections;
    small->DirectorySections(sections);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].Offset, 4608);
    EXPECT_EQ(sections[0].BlockCount, 2);

    auto large = FormattedDsk(3);
    TDSKSpecification& s = *large->Disk->Specification;
    // Cleared first, so the 2048 checked below must come from the boot sector and not from
    // formatting.
    s.BlockSize = 0;
    EXPECT_EQ(s.ReadFromBootSector(), 3);
    EXPECT_EQ(s.BlockSize, 2048);
    EXPECT_EQ(s.Sidedness, 1);
    EXPECT_EQ(large->AreaOffset(1), 4608);
    EXPECT_EQ(large->EntryCount(), 256);
    EXPECT_EQ(large->Sides(), 2);
    EXPECT_EQ(large->Tracks(), 80);
}

TEST(Plus3Dos, BootSectorOutOfRangeGivesDefaultsByFirstId) {
    struct TCase {
        int preset;
        int byte;
        uint8_t value;
        uint8_t type;
        uint8_t reserved;
    };
    // Each case spoils one byte of a good boot sector. The defaults then depend on the first
    // sector id: 41h gives two reserved tracks, C1h none, and other ids one.
    const TCase cases[] = {
        {0, 4, 3, 0, 1},     // 1024-byte sectors
        {0, 6, 200, 0, 1},   // a block size no shift can give
        {0, 4, 250, 0, 1},
        {1, 0, 0xE5, 1, 2},  // CPC system disk: ids from 41h
        {2, 0, 0xE5, 2, 0},  // CPC data disk: ids from C1h
    };
    for (const TCase& c : cases) {
        auto image = FormattedDsk(c.preset);
        TDSKSpecification& s = *image->Disk->Specification;
        image->Disk->Sides[0]->Tracks[0]->Sectors[0]->SetByte(c.byte, c.value);
        EXPECT_EQ(s.ReadFromBootSector(), c.type);
        EXPECT_EQ(s.ReservedTracks, c.reserved);
        EXPECT_EQ(s.BlockSize, 1024);
        EXPECT_EQ(s.SectorSize, 512);
    }
    // An image without any track has no boot sector to read and gives code 5.
    TDSKImage empty;
    EXPECT_EQ(empty.Disk->Specification->ReadFromBootSector(), 5);
}

TEST(Plus3Dos, SectorIdsAndRefusedFormats) {
    TDSKFormatSpecification system(1);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(system.SectorId(0, 7, i), 0x41 + i);
    TDSKFormatSpecification interleaved(0);
    // Consecutive ids stand two places apart, wrapping after nine: 1 to 5 take places 0, 2, 4, 6
    // and 8, and 6 goes on at place 1.
    interleaved.Interleave = 2;
    std::vector<int> ids;
    for (int i = 0; i < 9; ++i) ids.push_back(interleaved.SectorId(0, 0, i));
    EXPECT_EQ(ids, (std::vector<int>{1, 6, 2, 7, 3, 8, 4, 9, 5}));
    TDSKFormatSpecification skewed(3);
    // Each track starts two ids later than the one before: track 1 runs 3 to 9, then 1 and 2.
    skewed.TrackSkew = 2;
    EXPECT_EQ(skewed.SectorId(0, 1, 0), 3);
    EXPECT_EQ(skewed.SectorId(0, 1, 8), 2);

    // The plus sign turns each lambda into a plain function pointer, which gives the list a single
    // element type. A refused format must leave the image empty and unmodified.
    for (auto change : {+[](TDSKFormatSpecification& f) { f.SectorsPerTrack = 0; },
                        +[](TDSKFormatSpecification& f) { f.TrackSkew = -1; },
                        +[](TDSKFormatSpecification& f) { f.SideSkew = -3; }}) {
        TDSKFormatSpecification f(0);
        change(f);
        TDSKImage image;
        EXPECT_FALSE(image.Disk->Format(f));
        EXPECT_EQ(image.Sides(), 0);
        EXPECT_FALSE(image.Modified);
    }
}

TEST(Plus3Dos, EntriesOfA20000ByteFile) {
    auto file = NewFile("BIG.BIN", RawBytes(20000, 'x'));
    // 20000 bytes need 20 blocks of 1024, here 2 to 21. An entry holds 16 of them, 16384 bytes or
    // 128 (80h) records, so the file needs two entries.
    for (int b = 2; b < 22; ++b) file->Blocks.push_back(b);
    RawBytes entries;
    DskDirectoryEntries(*file, 1024, true, entries);
    ASSERT_EQ(entries.size(), 64u);
    EXPECT_EQ(DskEntriesNeeded(*file, true), 2);
    EXPECT_TRUE(SameBytes(Hex("00 42 49 47 20 20 20 20 20 42 49 4E 00 00 00 80"), entries.substr(0, 16)));
    EXPECT_TRUE(SameBytes(Hex("02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11"), entries.substr(16, 16)));
    // The second extent: 3616 bytes, 29 records, the last one holding 32 bytes.
    EXPECT_TRUE(SameBytes(Hex("01 20 00 1D 12 13 14 15 00"), entries.substr(32 + 12, 9)));

    // An empty file still needs one entry, with zero records, or its name would be lost.
    auto empty = NewFile("empty", "");
    DskDirectoryEntries(*empty, 1024, true, entries);
    ASSERT_EQ(entries.size(), 32u);
    EXPECT_EQ(entries[15], 0);

    auto words = NewFile("w", RawBytes(5000, 'y'));
    // Numbers above 255 do not fit a byte, so with the flag false each takes two, low byte first:
    // 300 is 2C 01. An entry then has room for 8 blocks.
    words->Blocks = {300, 301, 302};
    DskDirectoryEntries(*words, 2048, false, entries);
    EXPECT_TRUE(SameBytes(Hex("2C 01 2D 01 2E 01 00 00"), entries.substr(16, 8)));
    EXPECT_EQ(static_cast<uint8_t>(entries[13]), 5000 % 128);
}

TEST(Plus3Dos, FilesReadBackWithTheirExactLength) {
    auto image = FormattedDsk(0);
    std::vector<std::unique_ptr<TDSKFile>> files;
    files.push_back(NewFile("BIG.BIN", Pattern(20000, 1)));
    files.push_back(NewFile("SMALL.TXT", "hello"));
    // 1024 bytes are exactly 8 records, the case where the last record is full and no bytes may be
    // cut off.
    files.push_back(NewFile("WHOLE", Pattern(1024, 3)));
    PutDskFiles(*image, files);
    for (int pass = 0; pass < 2; ++pass) {
        image->ReadDirectory();
        ASSERT_EQ(image->Count(), 3) << "pass " << pass;
        for (int i = 0; i < 3; ++i) {
            auto* file = dynamic_cast<TDSKFile*>(image->Items(i));
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->Status, 1);
            EXPECT_TRUE(SameBytes(files[static_cast<size_t>(i)]->Data, file->Data));
        }
        EXPECT_FALSE(image->Disk->Specification->DirectoryDamaged);
        // BIG.BIN takes two entries and the other two files one each, so entry 4 is the first free
        // one.
        EXPECT_EQ(image->UsedEntries(), 4);
        EXPECT_EQ(image->GetStatus(4), de_free);
    }
    EXPECT_EQ(dynamic_cast<TDSKFile*>(image->Items(0))->Blocks.size(), 20u);
}

TEST(Plus3Dos, BrokenExtentsAttributesAndLabel) {
    auto image = FormattedDsk(0);
    const RawBytes gap = "GAP     BIN";
    PutEntry(*image, 0, Entry(0, gap, 0, 0, 0, 8, {2}));
    // Extent 1 is missing between 0 and 2. The file keeps the 8 records before the gap, 1024
    // bytes, and both of its entries are marked broken.
    PutEntry(*image, 1, Entry(0, gap, 2, 0, 0, 8, {3}));
    RawBytes flagged = "TWO     TXT";
    // Attributes are the top bits of the extension characters: the first is read-only, the second
    // system, the third archive. The name must come back with these bits removed.
    flagged[8] = static_cast<char>(flagged[8] | 0x80);
    flagged[10] = static_cast<char>(flagged[10] | 0x80);
    // The last entry of a name gives the file its attributes.
    PutEntry(*image, 2, Entry(0, "TWO     TXT", 0, 0, 0, 128, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
    // This entry has user number 3 and the first one 0, yet both join into one file of 16384 + 128
    // bytes.
    PutEntry(*image, 3, Entry(3, flagged, 1, 0, 0, 1, {20}));
    // User byte 20h marks the volume label. It sets VolumeLabel and its slot is reserved, but it
    // gives no file.
    PutEntry(*image, 4, Entry(0x20, "MY DISK    ", 0, 0, 0, 0, {}));
    PutEntry(*image, 5, Entry(0, "FAR     BIN", 0, 0, 0, 8, {200}));
    image->ReadDirectory();
    ASSERT_EQ(image->Count(), 3);
    EXPECT_EQ(image->VolumeLabel, "MY DISK    ");
    EXPECT_EQ(image->GetStatus(4), de_reserved);

    auto* broken = dynamic_cast<TDSKFile*>(image->Items(0));
    EXPECT_EQ(broken->Status, 0);
    EXPECT_EQ(broken->Data.size(), 1024u);
    EXPECT_EQ(image->GetStatus(0), de_filebroken);
    EXPECT_EQ(image->GetStatus(1), de_filebroken);

    auto* two = dynamic_cast<TDSKFile*>(image->Items(1));
    EXPECT_EQ(two->Status, 1);
    EXPECT_EQ(two->Data.size(), 16384u + 128);
    EXPECT_EQ(two->Name, "TWO     TXT");
    EXPECT_TRUE(two->ReadOnly);
    EXPECT_FALSE(two->System);
    EXPECT_TRUE(two->Archive);

    EXPECT_EQ(image->Items(2)->Status, 2);  // block 200 lies beyond the disk
    EXPECT_TRUE(image->Disk->Specification->DirectoryDamaged);
}

// Extent numbers count byte 14 as their high part; byte 13 is the byte count of the last record.
TEST(Plus3Dos, ExtentHighPartAndLastRecordBytes) {
    auto image = FormattedDsk(0);
    // The high part counts 32 extents, so this is extent 32 and the ones before it are missing:
    // the status is 0. The name in slot 1 has one record with 5 bytes in use, which makes 5 bytes
    // in all.
    PutEntry(*image, 0, Entry(0, "HIGH    BIN", 0, 0, 1, 128, {2}));  // extent 32
    PutEntry(*image, 1, Entry(0, "FIVE    TXT", 0, 5, 0, 1, {3}));
    image->ReadDirectory();
    ASSERT_EQ(image->Count(), 2);
    EXPECT_EQ(image->Items(0)->Status, 0);
    EXPECT_EQ(image->Items(1)->Status, 1);
    EXPECT_EQ(image->Items(1)->Data.size(), 5u);

    RawBytes directory;
    int count = 0, size = 0;
    image->ReadDirectoryBytes(count, size, directory);
    ASSERT_EQ(directory.size(), 2048u);
    RawBytes text;
    int32_t part = -1;
    bool valid = false;
    image->DecodeEntry(directory, 0, text, part, valid);
    EXPECT_TRUE(valid);
    EXPECT_EQ(part, 32);
    // The text is the name with a dot, a zero byte, and 16 block numbers of four bytes each, of
    // which the first is 2 and the other 15 are zero.
    EXPECT_TRUE(SameBytes(RawBytes("HIGH.BIN\0", 9) + Hex("02000000") + RawBytes(60, '\0'), text));
    // Shifted by one byte, the directory no longer lines up with its entries. The result is
    // invalid and the text of the earlier call is cleared.
    image->DecodeEntry(directory.substr(1), 0, text, part, valid);
    EXPECT_FALSE(valid);
    EXPECT_TRUE(text.empty());
}

TEST(Plus3Dos, SpecificationInTheFirstDirectoryEntry) {
    auto image = FormattedDsk(2);
    image->Disk->Specification->WriteToBootSector();
    // With no reserved track the directory starts at the first sector, so the specification
    // written there fills the first entry. It must be passed over as reserved and not read as a
    // file.
    image->Disk->Specification->SetReservedTracks(0);
    image->ReadDirectory();
    EXPECT_EQ(image->Count(), 0);
    EXPECT_EQ(image->GetStatus(0), de_reserved);
    EXPECT_EQ(image->GetStatus(1), de_free);
}

TEST(Plus3Dos, ReadBlockInsideAndOutside) {
    auto image = FormattedDsk(0);
    RawBytes bytes;
    // Block 0 succeeds with no bytes at all, unlike blocks past the end, which fail with a full
    // block of zeros.
    EXPECT_TRUE(image->ReadBlock(0, bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(image->ReadBlock(174, bytes));
    EXPECT_EQ(bytes.size(), 1024u);
    // The area holds 175.5 blocks: block 175 is half inside, padded with zeros.
    EXPECT_FALSE(image->ReadBlock(175, bytes));
    EXPECT_TRUE(bytes == RawBytes(512, '\xE5') + RawBytes(512, '\0'));
    EXPECT_FALSE(image->ReadBlock(176, bytes));
    EXPECT_TRUE(bytes == RawBytes(1024, '\0'));

    // Every block of a double-sided disk is the slice of the image bytes it names.
    auto large = FormattedDsk(3);
    RawBytes linear;
    large->GetImageBytes(linear);
    linear = Pattern(linear.size(), 9);
    large->SetImageBytes(linear);
    const std::string_view area = std::string_view(linear).substr(static_cast<size_t>(large->AreaOffset(1)));
    // The area has 159 tracks of 4608 bytes, 357.75 blocks. The loop thus covers 356 whole blocks,
    // the partial block 357 and two that lie outside.
    for (int32_t b = 1; b < 360; ++b) {
        const bool inside = large->ReadBlock(b, bytes);
        // The start is limited to the area's size because substr throws beyond it. An outside
        // block then expects an empty slice.
        const std::string_view expected = area.substr(std::min(area.size(), static_cast<size_t>(b) * 2048), 2048);
        ASSERT_EQ(inside, expected.size() == 2048) << b;
        ASSERT_TRUE(std::string_view(bytes).substr(0, expected.size()) == expected) << b;
    }
}

}  // namespace
}  // namespace vc::test
