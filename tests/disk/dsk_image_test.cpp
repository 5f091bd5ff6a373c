// DSK images: the disk information and track blocks read into sides, tracks and sectors, written
// back in both layouts, and the linear image bytes.
#include <gtest/gtest.h>

#include "disk_helpers.h"
#include "formats/disk/dskimage.h"
#include "support/testsupport.h"

namespace vc::test {
namespace {

// One sector for TrackBlock: r and n go into its 8-byte entry as the id and the size code, and
// data follows the information block. Nothing ties n to the length of data, so tests can make the
// two disagree.
struct TTestSector {
    uint8_t r;
    uint8_t n;
    RawBytes data;
};

// Builds the 256-byte disk information block. Both signatures are 34 bytes long, which puts the
// creator at 0x22, tracks and sides at 0x30 and 0x31, the common track size at 0x32 and the table
// at 0x34. Tests patch and compare the bytes at these offsets.
RawBytes DiskInfo(bool extended, int tracks, int sides, int commonSize, const std::vector<int>& table = {}) {
    ByteWriter w;
    w.bytes(extended ? "EXTENDED CPC DSK File\r\nDisk-Info\r\n" : "MV - CPCEMU Disk-File\r\nDisk-Info\r\n");
    w.bytes("test").fill(10, 0);
    w.u8(static_cast<uint32_t>(tracks)).u8(static_cast<uint32_t>(sides)).u16le(static_cast<uint32_t>(commonSize));
    // The table has 204 one-byte entries, as 0x34 + 204 = 256. Each gives a track block's size in
    // units of 256 bytes: nine 512-byte sectors plus the information block are 4864 bytes, entry
    // 19. Missing entries are 0, meaning no block.
    for (int i = 0; i < 204; ++i) w.u8(i < static_cast<int>(table.size()) ? static_cast<uint32_t>(table[i]) : 0);
    return w.take();
}

// A track block: information block and data, padded to blockSize (0: no padding).
RawBytes TrackBlock(bool extended, int track, int count, const std::vector<TTestSector>& sectors, size_t blockSize = 0) {
    ByteWriter w;
    w.bytes("Track-Info\r\n").fill(4, 0);
    // These fields end at offset 24, with the sector count at 0x15. The count comes from the
    // parameter and not from the vector, so a test can claim a number of sectors that differs from
    // the entries written.
    w.u8(static_cast<uint32_t>(track)).u8(0).fill(2, 0).u8(2).u8(static_cast<uint32_t>(count)).u8(0x52).u8(0xE5);
    // The last word of an entry holds the real data length in the extended layout. It stays 0 in
    // the standard one, where the size code has to give the size.
    for (const TTestSector& s : sectors)
        w.u8(static_cast<uint32_t>(track)).u8(0).u8(s.r).u8(s.n).u8(0).u8(0)
            .u16le(extended ? static_cast<uint32_t>(s.data.size()) : 0);
    // Pass at most 29 sectors: 24 + 29 * 8 is exactly 256, and with more the unsigned subtraction
    // would wrap to a huge fill.
    w.fill(256 - w.size(), 0);
    for (const TTestSector& s : sectors) w.bytes(s.data);
    if (blockSize > w.size()) w.fill(blockSize - w.size(), 0);
    return w.take();
}

// Size code 2 means 128 << 2 = 512 bytes, so the data matches what a reader works out from the
// code alone.
std::vector<TTestSector> NineSectors(char fill) {
    std::vector<TTestSector> s;
    for (int i = 1; i <= 9; ++i) s.push_back({static_cast<uint8_t>(i), 2, RawBytes(512, fill)});
    return s;
}

TEST(DskImage, Plus3SingleSidedWrittenInBothLayouts) {
    auto image = FormattedDsk(0);
    RawBytes standard, extended;
    ASSERT_EQ(image->SaveToStream(standard, false, 0), 0);
    // 256 bytes of disk information and 40 tracks of 256 + 9 * 512 = 4864 bytes make 194816. With
    // equal tracks both layouts come to the same size.
    ASSERT_EQ(standard.size(), 194816u);
    // The standard layout stores one size for all tracks, low byte first: 0x1300 = 4864. The
    // extended one stores just the high byte, 0x13, once per track.
    EXPECT_TRUE(SameBytes(Hex("00 13"), standard.substr(0x32, 2)));
    ASSERT_EQ(image->SaveToStream(extended, false, 1), 0);
    ASSERT_EQ(extended.size(), 194816u);
    EXPECT_TRUE(SameBytes(RawBytes(40, '\x13'), extended.substr(0x34, 40)));
    EXPECT_EQ(extended[0x34 + 40], 0);

    for (const RawBytes* file : {&standard, &extended}) {
        TDSKImage back;
        ASSERT_EQ(back.LoadFromStream(*file), 0);
        EXPECT_EQ(back.Kind, file == &standard ? 0 : 1);
        EXPECT_EQ(back.Creator, "Vellumcrag");
        EXPECT_EQ(back.Sides(), 1);
        EXPECT_EQ(back.Tracks(), 40);
        EXPECT_EQ(back.SectorsPerTrack(), 9);
        RawBytes a, b;
        image->GetImageBytes(a);
        back.GetImageBytes(b);
        EXPECT_TRUE(SameBytes(a, b));
    }
}

TEST(DskImage, SignatureDecidesTheKind) {
    struct TCase {
        std::string head;
        uint8_t code;
        uint8_t kind;
    };
    // The short head "MV - CPC" is enough for the standard kind, while the extended signature is
    // refused when its 21st character differs. An unknown signature gives code 8 and sets Kind to
    // 2.
    const TCase cases[] = {
        {"MV - CPCEMU Disk-File\r\nDisk-Info\r\n", 0, 0},
        {"MV - CPC anything at all", 0, 0},
        {"EXTENDED CPC DSK File\r\nDisk-Info\r\n", 0, 1},
        {"EXTENDED CPC DSK Fil!", 8, 2},
        {"NOT A DISK", 8, 2},
    };
    for (const TCase& c : cases) {
        RawBytes file = c.head;
        // The zero padding also sets the track and side counts to 0, so a recognised head loads as
        // an empty disk with code 0.
        file.resize(256, '\0');
        TDSKImage image;
        EXPECT_EQ(image.LoadFromStream(file), c.code) << c.head;
        EXPECT_EQ(image.Kind, c.kind) << c.head;
    }
    TDSKImage image;
    // One byte short of the information block gives code 6, before the signature matters.
    EXPECT_EQ(image.LoadFromStream(RawBytes(255, 'M')), 6);
}

// The extended table holds 204 tracks and sides; a file that claims more is damaged, and the
// tracks beyond the table have no block instead of taking their sizes from the track data.
TEST(DskImage, ExtendedTrackTableBeyond204IsDamaged) {
    std::vector<int> table(204, 0);
    table[0] = 19;
    // 150 tracks * 2 sides need 300 entries where the table has 204. The first entry alone is set,
    // so one track block follows.
    RawBytes file = DiskInfo(true, 150, 2, 0, table) + TrackBlock(true, 0, 9, NineSectors('\x11'));
    TDSKImage image;
    EXPECT_EQ(image.LoadFromStream(file), 9);
    EXPECT_TRUE(image.Damaged);
    EXPECT_EQ(image.Tracks(), 150);
    EXPECT_EQ(image.Disk->Sides[0]->Tracks[0]->SectorCount(), 9);
    // The sides of each track take turns in the table, so this track would have entry 149 * 2 + 1
    // = 299, far past the last one, 203.
    EXPECT_EQ(image.Disk->Sides[1]->Tracks[149]->SectorCount(), 0);
    RawBytes out;
    // An image of this size is refused on saving as well, with the code the load gave and without
    // any output.
    EXPECT_EQ(image.SaveToStream(out, false, 2), 9);
    EXPECT_TRUE(out.empty());
}

// 29 sector entries fill the information block; more would be read from the sector data.
TEST(DskImage, MoreThan29SectorsIsDamaged) {
    std::vector<TTestSector> sectors;
    for (int i = 0; i < 29; ++i) sectors.push_back({static_cast<uint8_t>(i + 1), 0, RawBytes(128, 'x')});
    RawBytes track = TrackBlock(true, 0, 29, sectors);
    for (int count : {29, 30, 255}) {
        // Patches the sector count in the finished block. The 29 entries and their data stay the
        // same, so the claimed count is all that differs between the passes.
        track[0x15] = static_cast<char>(count);
        RawBytes file = DiskInfo(true, 1, 1, 0, {static_cast<int>(track.size() / 256)}) + track;
        TDSKImage image;
        EXPECT_EQ(image.LoadFromStream(file), count == 29 ? 0 : 9) << count;
        // The count is cut to the 29 entries that fit, even when the byte claims 255.
        EXPECT_EQ(image.SectorsPerTrack(), 29) << count;
    }
}

// A track block cut short by the end of the file: the bytes it lacks read as zero, not as the
// bytes of the track read before it.
TEST(DskImage, TruncatedTrackReadsZeroNotStaleBytes) {
    RawBytes file = DiskInfo(false, 2, 1, 256 + 9 * 512) + TrackBlock(false, 0, 9, NineSectors('\xAA'));
    RawBytes second = TrackBlock(false, 1, 9, NineSectors('\x55'));
    // Keeps the second track's information block and the first 100 bytes of its first sector. The
    // different fills, 0xAA and 0x55, show which track a byte came from.
    file += second.substr(0, 256 + 100);
    TDSKImage image;
    EXPECT_EQ(image.LoadFromStream(file), 9);
    const TDSKTrack& track = *image.Disk->Sides[0]->Tracks[1];
    ASSERT_EQ(track.SectorCount(), 9);
    EXPECT_EQ(track.Sectors[0]->SectorData, RawBytes(100, '\x55') + RawBytes(412, '\0'));
    // The ninth sector lies wholly past the end of the file and still gets its full 512 bytes, all
    // zero.
    EXPECT_EQ(track.Sectors[8]->SectorData, RawBytes(512, '\0'));
}

TEST(DskImage, TrackBlockCutInsideItsSignature) {
    RawBytes whole = DiskInfo(false, 2, 1, 256 + 9 * 512) + TrackBlock(false, 0, 9, NineSectors('\xAA'));
    TDSKImage cutTo5, cutTo12;
    // Five bytes cannot match the 12-byte signature, which gives code 4. With all 12 present the
    // block counts as a track that is cut short, code 9.
    EXPECT_EQ(cutTo5.LoadFromStream(whole + RawBytes("Track")), 4);
    EXPECT_EQ(cutTo12.LoadFromStream(whole + RawBytes("Track-Info\r\n")), 9);
}

TEST(DskImage, StandardSizesBySizeCode) {
    // Code 3 is 128 << 3 = 1024 bytes. Code 7 does not follow that rule, which would give 16384:
    // the expected sizes are 0 for the first sector and 1024 for the last, so its place in the
    // track matters.
    std::vector<TTestSector> sectors = {{1, 7, {}}, {2, 3, RawBytes(1024, 'a')}, {3, 7, {}}};
    RawBytes track = TrackBlock(false, 0, 3, sectors);
    RawBytes file = DiskInfo(false, 1, 1, static_cast<int>(256 + 2048)) + track + RawBytes(2048 - 1024, 'b');
    TDSKImage image;
    ASSERT_EQ(image.LoadFromStream(file), 0);
    const TDSKTrack& t = *image.Disk->Sides[0]->Tracks[0];
    EXPECT_EQ(t.Sectors[0]->Size(), 0);
    EXPECT_EQ(t.Sectors[1]->Size(), 1024);
    EXPECT_EQ(t.Sectors[2]->Size(), 1024);
}

// A standard image needs a block for every track, so an empty track is written as a padded block
// of the common size and the tracks after it stay where they were.
TEST(DskImage, StandardImageWithEmptyTrackReadsBackUnshifted) {
    auto image = FormattedDsk(0);
    image->Disk->Sides[0]->Tracks[1]->SetSectorCount(0);
    // Marks the track after the empty one. If the empty track were written without a block, this
    // data would read back one track too early.
    image->Disk->Sides[0]->Tracks[2]->Sectors[0]->Fill('Z');
    RawBytes file;
    ASSERT_EQ(image->SaveToStream(file, false, 0), 0);
    EXPECT_EQ(file.size(), 194816u);
    TDSKImage back;
    ASSERT_EQ(back.LoadFromStream(file), 0);
    EXPECT_EQ(back.Disk->Sides[0]->Tracks[1]->SectorCount(), 0);
    EXPECT_EQ(back.Disk->Sides[0]->Tracks[2]->TrackNumber, 2);
    EXPECT_EQ(back.Disk->Sides[0]->Tracks[2]->Sectors[0]->SectorData, RawBytes(512, 'Z'));
    EXPECT_EQ(back.Disk->Sides[0]->Tracks[39]->TrackNumber, 39);

    // Every track empty: blocks of the information block alone, still one per track.
    for (auto& track : image->Disk->Sides[0]->Tracks) track->SetSectorCount(0);
    file.clear();
    ASSERT_EQ(image->SaveToStream(file, false, 0), 0);
    // With no sectors left the common size shrinks to the information block: 256 + 40 * 256 =
    // 10496 bytes.
    EXPECT_EQ(file.size(), 256u + 40 * 256);
    EXPECT_EQ(back.LoadFromStream(file), 0);
    EXPECT_EQ(back.Tracks(), 40);
}

TEST(DskImage, ExtendedEmptyTrackHasNoBlock) {
    // Entry 0 for track 1 means that the block of track 2 follows directly after that of track 0.
    // The file is 256 + 2 * 4864 = 9984 bytes long.
    std::vector<int> table = {19, 0, 19};
    RawBytes file = DiskInfo(true, 3, 1, 0, table) + TrackBlock(true, 0, 9, NineSectors('a')) +
                    TrackBlock(true, 2, 9, NineSectors('c'));
    TDSKImage image;
    ASSERT_EQ(image.LoadFromStream(file), 0);
    EXPECT_EQ(image.Disk->Sides[0]->Tracks[1]->SectorCount(), 0);
    EXPECT_EQ(image.Disk->Sides[0]->Tracks[2]->Sectors[0]->SectorData, RawBytes(512, 'c'));
    RawBytes out;
    ASSERT_EQ(image.SaveToStream(out, false, 2), 0);
    EXPECT_TRUE(SameBytes(file.substr(0x34, 4), out.substr(0x34, 4)));
    EXPECT_EQ(out.size(), file.size());
}

TEST(DskImage, ImageBytesFollowSectorIdsWhenTheyFormARun) {
    struct TCase {
        std::vector<uint8_t> ids;
        std::string expected;
    };
    // The sectors hold c, a, b in stored order. Ids 3, 1, 2 form a run without gaps, so the bytes
    // are sorted by id to "abc", and so are 0xC3, 0xC1, 0xC2. A repeated id breaks the run and
    // keeps the stored order, "cab"; the pair with a gap gives "ca".
    const TCase cases[] = {{{3, 1, 2}, "abc"}, {{1, 1, 2}, "cab"}, {{1, 3}, "ca"}, {{0xC3, 0xC1, 0xC2}, "abc"}};
    for (const TCase& c : cases) {
        TDSKImage image;
        image.Disk->SetSideCount(1);
        image.Disk->Sides[0]->SetTrackCount(1);
        TDSKTrack& track = *image.Disk->Sides[0]->Tracks[0];
        track.SetSectorCount(static_cast<int>(c.ids.size()));
        const char fills[] = {'c', 'a', 'b'};
        for (size_t i = 0; i < c.ids.size(); ++i) {
            track.Sectors[i]->R = c.ids[i];
            track.Sectors[i]->SetDataString(RawBytes(1, fills[i]));
        }
        RawBytes bytes;
        image.GetImageBytes(bytes);
        EXPECT_EQ(bytes, c.expected);
        // A string one byte too long or too short is ignored as a whole, so the bytes read again
        // below must be unchanged.
        image.SetImageBytes(RawBytes(bytes.size() + 1, 'x'));
        image.SetImageBytes(RawBytes(bytes.size() - 1, 'x'));
        RawBytes again;
        image.GetImageBytes(again);
        EXPECT_EQ(again, c.expected);
    }
}

TEST(DskImage, SectorBytesAndFill) {
    TDSKTrack track(nullptr);
    track.Filler = 0xE5;
    track.SetSectorCount(1);
    TDSKSector& s = *track.Sectors[0];
    // FillValue tells three cases apart: -2 for a sector without data, -1 for mixed bytes, and
    // otherwise the byte that fills the sector.
    EXPECT_EQ(s.FillValue(), -2);
    EXPECT_EQ(s.GetByte(3), 0xE5);
    // Writing past the end makes the sector grow. Index 3 in an empty sector gives 4 bytes, and
    // the three skipped ones take the track's filler. A negative index changes nothing.
    s.SetByte(3, 7);
    EXPECT_EQ(s.SectorData, Hex("E5 E5 E5 07"));
    EXPECT_EQ(s.FillValue(), -1);
    s.SetByte(-1, 9);
    EXPECT_EQ(s.Size(), 4);
    s.Fill(0);
    EXPECT_EQ(s.FillValue(), 0);
    // Two bytes given to a 4-byte sector do not shorten it: the size stays 4 and the rest reads as
    // zero.
    s.SetData("ab", 2);
    EXPECT_EQ(s.SectorData, Hex("61 62 00 00"));
    EXPECT_EQ(SectorSizeToCode(512), 2);
    // Sizes between two codes round up, so 513 needs code 3, 1024 bytes. Beyond 8192 the result
    // stays at 6.
    EXPECT_EQ(SectorSizeToCode(513), 3);
    EXPECT_EQ(SectorSizeToCode(9000), 6);
}

TEST(DskImage, CreatorIsCutAndFiltered) {
    auto image = FormattedDsk(0);
    image->Creator = "A creator longer than fourteen";
    RawBytes file;
    ASSERT_EQ(image->SaveToStream(file, false, 1), 0);
    EXPECT_EQ(file.substr(0x22, 14), "A creator long");
    // Replaces the space after the first letter with a control character. The loader drops it and
    // closes the gap, so 13 characters remain of the 14.
    file[0x22 + 1] = '\x01';
    TDSKImage back;
    ASSERT_EQ(back.LoadFromStream(file), 0);
    EXPECT_EQ(back.Creator, "Acreator long");
}

}  // namespace
}  // namespace vc::test
