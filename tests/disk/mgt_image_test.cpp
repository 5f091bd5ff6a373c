// MGT images in both sector orders: addresses, the directory read into files by their chains and
// file types, subdirectories (with chains that loop back), and entries built back from files.
#include <gtest/gtest.h>

#include <functional>

#include "disk_helpers.h"
#include "formats/disk/mgtimage.h"
#include "model/headerrecords.h"

namespace vc::test {
namespace {

// A zero-filled disk that the tests fill by hand. Put writes the sectors of a file, then PutEntry
// stores its directory entry, so a later ReadDirectory finds both. Callers give logical sector
// numbers and each access converts them, which lets one layout serve both sector orders. Overlaps
// are not checked: a test must pick free ranges from logical sector 40 on, because the 20480-byte
// root directory fills 0 to 39.
class TMgtDisk {
public:
    explicit TMgtDisk(uint8_t kind) : image(kind) { image.ImageBytes.assign(MgtImageSize, '\0'); }

    // Puts a file on logical sectors first.. with its entry at index; returns the entry bytes.
    // Sectors of a subdirectory hold 512 bytes and end with FFh FFh, the others 510 and a link.
    RawBytes Put(TMGTdirectory* into, int index, int type, std::string_view name, int first, std::string_view data,
                 int count = -1, std::string_view typeBytes = {}) {
        const bool subdirectory = type == mgtSubdirectory;
        const size_t payload = subdirectory ? 512 : 510;
        // Rounds up, with at least one sector for empty data: 2009 bytes give (2009 + 509) / 510 =
        // 4 sectors, and 0 bytes give 1.
        const int sectors = static_cast<int>(std::max<size_t>(1, (data.size() + payload - 1) / payload));
        for (int k = 0; k < sectors; ++k) {
            RawBytes sector(data.substr(std::min(data.size(), k * payload), payload));
            sector.resize(payload, '\0');
            if (!subdirectory) {
                // On the last sector both bytes stay 0, and the link 0, 0 ends the chain. Any
                // other sector gets the address of its successor, converted because logical
                // neighbours need not be neighbours in the image.
                uint8_t track = 0, s = 0;
                if (k + 1 < sectors) image.MgtBlockToTrackSector(image.MgtLogicalToPhysical(first + k + 1), track, s);
                sector.push_back(static_cast<char>(track));
                sector.push_back(static_cast<char>(s));
            } else if (k + 1 == sectors) {
                // The end mark overwrites the last two data bytes of the final sector.
                // Subdirectory sectors carry no links, so they have to be consecutive.
                sector[510] = sector[511] = '\xFF';
            }
            WriteMgtBlock(image, image.MgtLogicalToPhysical(first + k), sector);
        }
        RawBytes entry(256, '\0');
        entry[0] = static_cast<char>(type);
        entry.replace(1, 10, PadName(name, 10));
        // A caller can state a sector count that disagrees with the chain, to test which of the
        // two the reader follows. The default of -1 states the true count.
        const int stated = count < 0 ? sectors : count;
        // The count is stored high byte first, unlike the 16-bit values that SpectrumTypeBytes
        // writes.
        entry[11] = static_cast<char>(stated >> 8);
        entry[12] = static_cast<char>(stated & 0xFF);
        uint8_t track = 0, s = 0;
        image.MgtBlockToTrackSector(image.MgtLogicalToPhysical(first), track, s);
        entry[13] = static_cast<char>(track);
        entry[14] = static_cast<char>(s);
        // The sector map starts at logical sector 40, so its 1560 bits fill the 195 bytes from
        // offset 15. Sector 100 is bit 60, which is bit 4 of entry byte 22.
        TBinaryArray map(40, 1599);
        for (int k = 0; k < sectors; ++k) map.SetBit(first + k, true);
        entry.replace(15, 195, map.Bits);
        entry.replace(210, typeBytes.size(), typeBytes);
        PutEntry(into, index, entry);
        return entry;
    }

    void PutEntry(TMGTdirectory* into, int index, const RawBytes& entry) {
        // For a subdirectory the entry goes into its data in memory and no sector of the image
        // changes. The directory must be read again before the entry shows up as a file.
        if (into) {
            into->Subdirectory->Data.replace(static_cast<size_t>(index) * 256, 256, entry);
            return;
        }
        int count = 0, size = 0;
        // The root directory is read whole, patched and written back, because its sectors lie
        // apart in MGT order. Entries at other indexes survive.
        RawBytes directory;
        image.ReadDirectoryBytes(count, size, directory);
        directory.replace(static_cast<size_t>(index) * 256, 256, entry);
        WriteMgtDirectoryBytes(image, directory);
    }

    TMGTimage image;
};

// Entry bytes 210.. of a Spectrum file: the 9-byte tape-style header at 211.
RawBytes SpectrumTypeBytes(uint8_t tapeType, uint16_t length, uint16_t start) {
    // Ten bytes: a zero for offset 210, then the header. Tests pass substr(1, 9) as the start of
    // the file data too, since the reader compares the header in the file with the one in the
    // entry.
    ByteWriter w;
    w.u8(0).u8(tapeType).u16le(length).u16le(start).u16le(0xFFFF).u16le(0);
    return w.take();
}

// The parameter is the image kind: 1 for MGT order (sides alternate), 2 for IMG order (side after
// side).
class MgtOrders : public ::testing::TestWithParam<uint8_t> {};

TEST_P(MgtOrders, SizesAndAddresses) {
    const uint8_t kind = GetParam();
    TMGTimage image(kind);
    // One byte too few is refused with code 4 and leaves no bytes behind. Surplus bytes are
    // accepted and stay part of the image.
    EXPECT_EQ(image.LoadFromStream(RawBytes(MgtImageSize - 1, '\0')), 4);
    EXPECT_TRUE(image.ImageBytes.empty());
    EXPECT_EQ(image.LoadFromStream(RawBytes(MgtImageSize + 7, '\0')), 0);
    EXPECT_EQ(image.ImageSize(), MgtImageSize + 7);

    // Side 1, track 0 follows ten sectors of side 0 in MGT order, but all 800 of them in IMG
    // order. Likewise track 1 of side 0 starts at sector 20 (20 * 512 = 10240) or at sector 10
    // (5120).
    EXPECT_EQ(image.MgtSectorIndex(1, 0, 1), kind == 1 ? 10 : 800);
    EXPECT_EQ(image.BlockOffset(image.MgtSectorIndex(0, 1, 1)), kind == 1 ? 10240 : 5120);
    // Bit 7 of a track byte is the side, so 85h is side 1, track 5. Its sector 3 is logical 800 +
    // 5 * 10 + 2 = 852 in both orders.
    EXPECT_EQ(image.MgtSectorIndexFromTrackByte(0x85, 3), image.MgtSectorIndex(1, 5, 3));
    EXPECT_EQ(image.MgtPhysicalToLogical(image.MgtSectorIndexFromTrackByte(0x85, 3)), 852);
    // Sides run from 0 to 1, tracks from 0 to 79 and sectors from 1 to 10. Anything else gives -1
    // and not a wrapped index.
    for (int bad : {-1, 2}) EXPECT_EQ(image.MgtSectorIndex(bad, 0, 1), -1);
    EXPECT_EQ(image.MgtSectorIndex(0, 80, 1), -1);
    EXPECT_EQ(image.MgtSectorIndex(0, 0, 11), -1);
    // Both conversions must undo each other on all 1600 sectors, or a chain written through one
    // would be followed to the wrong place by the other.
    for (int32_t logical = 0; logical < 1600; ++logical) {
        const int32_t p = image.MgtLogicalToPhysical(logical);
        ASSERT_EQ(image.MgtPhysicalToLogical(p), logical);
        uint8_t track = 0, sector = 0;
        image.MgtBlockToTrackSector(p, track, sector);
        ASSERT_EQ(image.MgtSectorIndexFromTrackByte(track, sector), p) << logical;
    }
    int count = 0, size = 0;
    EXPECT_EQ(image.DirectorySize(count, size), 20480);
    // The directory takes tracks 0 to 3 of side 0. In MGT order a track of side 1 lies between
    // each two of them, which makes four pieces, the last at 3 * 10240 = 30720.
    EXPECT_EQ(count, kind == 1 ? 4 : 1);
    Tdisksections sections;
    image.DirectorySections(sections);
    ASSERT_EQ(sections.size(), kind == 1 ? 4u : 1u);
    EXPECT_EQ(sections.back().Offset, kind == 1 ? 30720 : 0);
}

TEST_P(MgtOrders, FilesByTypeAndChain) {
    TMgtDisk disk(GetParam());
    const RawBytes code(300, 'c');
    const RawBytes header = SpectrumTypeBytes(3, 300, 32768);
    // 309 bytes fit one sector though the entry states 3. The file is still whole, with the one
    // block its chain has.
    disk.Put(nullptr, 0, mgtCode, "code", 40, header.substr(1, 9) + code, 3, header);  // chain ends early
    // The data does not begin with the header held in the entry. The file is listed all the same,
    // but with a status of its own.
    disk.Put(nullptr, 1, mgtBasic, "nohead", 50, RawBytes(20, 'x'), -1, SpectrumTypeBytes(0, 11, 10));
    // Snapshot data has no 9-byte header in front: 49152 bytes at 510 a sector need 97 sectors.
    disk.Put(nullptr, 2, mgtSnapshot48k, "snap", 100, RawBytes(49152, 's'));
    // An entry of this type gives no file, yet its slot must not count as free.
    disk.Put(nullptr, 3, 14, "reserved", 300, "r");
    RawBytes loop = disk.Put(nullptr, 4, 6, "loop", 400, RawBytes(1020, 'l'), 4);
    // The second sector links back to the first.
    RawBytes sector;
    const int32_t second = disk.image.MgtLogicalToPhysical(401);
    disk.image.ReadBlock(second, sector);
    // Bytes 13 and 14 of the entry are the address of the first sector, in the same form as a
    // link, so they can be copied as they are.
    sector[510] = loop[13];
    sector[511] = loop[14];
    WriteMgtBlock(disk.image, second, sector);
    RawBytes empty(256, '\0');
    // A file type alone does not make an entry used: with no sectors and no start address this
    // slot still counts as free.
    empty[0] = mgtCode;
    disk.PutEntry(nullptr, 5, empty);

    // The second pass shows that reading again replaces the list of files and does not add to it.
    for (int pass = 0; pass < 2; ++pass) disk.image.ReadDirectory();
    ASSERT_EQ(disk.image.Count(), 4);
    // Items counts files and GetStatus counts directory entries. The reserved entry 3 has no file,
    // so file(3) is "loop", which is entry 4.
    auto file = [&](int i) { return static_cast<TMGTFile*>(disk.image.Items(i)); };
    EXPECT_EQ(file(0)->Status, 1);
    EXPECT_EQ(file(0)->Data, code);
    EXPECT_EQ(file(0)->BlockCount(), 1);
    EXPECT_EQ(file(0)->FullName(), "code");
    EXPECT_EQ(file(1)->Status, mgtFileBadHeader);
    EXPECT_EQ(file(2)->Status, 1);
    EXPECT_EQ(file(2)->BlockCount(), 97);
    EXPECT_EQ(file(2)->Data.size(), 49152u);
    EXPECT_EQ(file(3)->Status, 2);
    // The two sectors reached before the loop closes give 1020 bytes. Zeros fill the data up to
    // the 4 stated sectors, 2040 bytes.
    EXPECT_EQ(file(3)->Data, RawBytes(1020, 'l') + RawBytes(1020, '\0'));
    EXPECT_EQ(disk.image.GetStatus(3), de_reserved);
    EXPECT_EQ(disk.image.GetStatus(4), de_filebroken);
    EXPECT_EQ(disk.image.GetStatus(5), de_free);
    EXPECT_EQ(disk.image.GetStatus(6), de_free);
    // The loop counts with the 2 sectors it really has, not the 4 stated, and the reserved entry
    // adds nothing: 101 sectors in all.
    EXPECT_EQ(disk.image.UsedBytes(0), (1 + 1 + 97 + 2) * 512);

    RawBytes directory, text;
    int count = 0, size = 0;
    disk.image.ReadDirectoryBytes(count, size, directory);
    int32_t part = 0;
    bool valid = false;
    disk.image.DecodeEntry(directory, 0, text, part, valid);
    EXPECT_TRUE(valid);
    ByteWriter expected;
    // The decoded text is the name with its type, a zero byte, and the first sector as a physical
    // number in four bytes. The explicit length of 12 keeps the zero byte in the view.
    expected.bytes(std::string_view("code (Code)\0", 12)).u32le(static_cast<uint32_t>(disk.image.MgtLogicalToPhysical(40)));
    EXPECT_TRUE(SameBytes(expected.bytes(), text));
    disk.image.DecodeEntry(directory, 4, text, part, valid);
    EXPECT_FALSE(valid);
}

// The largest Spectrum file, 65535 bytes after its 9-byte header, fills 129 sectors (65790 bytes
// as read): it is a file. A chain of 130 sectors is more than any Spectrum file needs.
TEST_P(MgtOrders, LargestSpectrumFileIsKept) {
    TMgtDisk disk(GetParam());
    const RawBytes header = SpectrumTypeBytes(3, 65535, 0);
    disk.Put(nullptr, 0, mgtCode, "largest", 40, header.substr(1, 9) + RawBytes(65535, 'L'), -1, header);
    // 65535 + 510 + 9 = 66054 bytes need 130 sectors. The header is the same as that of "largest",
    // so the chain length alone makes the difference.
    disk.Put(nullptr, 1, mgtCode, "toolong", 300, header.substr(1, 9) + RawBytes(65535 + 510, 'T'), -1, header);
    disk.image.ReadDirectory();
    ASSERT_EQ(disk.image.Count(), 1);
    auto* file = static_cast<TMGTFile*>(disk.image.Items(0));
    EXPECT_EQ(file->BlockCount(), 129);
    EXPECT_EQ(file->Status, 1);
    // After the header 65781 bytes are left in the sectors. The length in the header cuts off the
    // padding.
    EXPECT_EQ(file->Data.size(), 65535u);
    EXPECT_EQ(disk.image.GetStatus(1), de_reserved);
}

TEST_P(MgtOrders, EntriesBuiltFromFilesMatchTheDirectory) {
    TMgtDisk disk(GetParam());
    const RawBytes header = SpectrumTypeBytes(3, 2000, 40000);
    // Logical 820 is side 1, track 2, sector 1, so the address byte must come out as 82h. The 2009
    // bytes take 4 sectors, which sets bits 780 to 783 of the map.
    const RawBytes written = disk.Put(nullptr, 0, mgtCode, "bytes", 820, header.substr(1, 9) + RawBytes(2000, 'b'),
                                      -1, header);
    disk.image.ReadDirectory();
    ASSERT_EQ(disk.image.Count(), 1);
    auto* file = static_cast<TMGTFile*>(disk.image.Items(0));
    EXPECT_EQ(file->Status, 1);
    RawBytes rebuilt;
    // The entry is built from the file as read, and all 256 bytes must match: name, count,
    // address, map and type bytes.
    file->BuildEntry(disk.image, rebuilt);
    EXPECT_TRUE(SameBytes(written, rebuilt));
}

TEST_P(MgtOrders, SubdirectoryFilesAndLoops) {
    TMgtDisk disk(GetParam());
    RawBytes capacity(46, '\0');
    // This byte counts units of 256 bytes, the size of one entry, so 40 also gives the 40 entries
    // expected below.
    capacity[213 - 210] = 40;  // 10240 bytes: 20 sectors
    disk.Put(nullptr, 0, mgtSubdirectory, "G", 60, RawBytes(10240, '\0'), -1, capacity);
    disk.image.ReadDirectory();
    ASSERT_EQ(disk.image.Count(), 1);
    auto* g = dynamic_cast<TMGTsubdirectory*>(disk.image.Items(0));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->BlockCount(), 20);
    EXPECT_EQ(g->Status, 1);
    EXPECT_EQ(g->Directory->EntryCount(), 40);

    const RawBytes header = SpectrumTypeBytes(3, 5, 0);
    disk.Put(g->Directory.get(), 0, mgtCode, "P", 200, header.substr(1, 9) + "hello", -1, header);
    // An entry inside G that names G's own sectors as a subdirectory.
    disk.Put(g->Directory.get(), 1, mgtSubdirectory, "AGAIN", 60, g->Data, -1, capacity);
    // Reading twice must give the same result: sectors noted as visited in the first pass may not
    // make P or the list itself fail in the second.
    g->Directory->ReadDirectory();
    g->Directory->ReadDirectory();
    ASSERT_EQ(g->Directory->Count(), 2);
    auto* p = static_cast<TMGTFile*>(g->Directory->Items(0));
    EXPECT_EQ(p->FullName(), "G/P");
    EXPECT_EQ(p->Data, "hello");
    auto* again = dynamic_cast<TMGTsubdirectory*>(g->Directory->Items(1));
    ASSERT_NE(again, nullptr);
    // The entry stays in the list with a broken status, so it can be shown, but it is not a
    // directory to descend into.
    EXPECT_EQ(again->Status, 2);
    EXPECT_EQ(g->Directory->GetStatus(1), de_filebroken);
    // Used bytes add up per entry: G's 20 sectors count once for G and once more for AGAIN, with
    // one for P.
    EXPECT_EQ(disk.image.UsedBytes(0), (20 + 1 + 20) * 512);

    std::string text = "A/B/C", directory;
    // The path is cut at its last slash. The first argument is changed in place to the bare name.
    SplitMgtPath(text, directory);
    EXPECT_EQ(directory, "A/B");
    EXPECT_EQ(text, "C");
}

// Subdirectories nested one in another: reading every intact one ends at the depth limit.
TEST(MgtImage, NestingStopsAtTheDepthLimit) {
    TMgtDisk disk(1);
    TMGTimage& image = disk.image;
    // Makes the entry of a one-sector subdirectory at logical sector 100 + level. The sector map
    // stays empty.
    auto entryOf = [&](int level) {
        RawBytes entry(256, '\0');
        entry[0] = mgtSubdirectory;
        entry.replace(1, 10, PadName("D" + std::to_string(level), 10));
        entry[12] = 1;
        uint8_t track = 0, sector = 0;
        image.MgtBlockToTrackSector(image.MgtLogicalToPhysical(100 + level), track, sector);
        entry[13] = static_cast<char>(track);
        entry[14] = static_cast<char>(sector);
        entry[213] = 2;  // 512 bytes: one sector
        return entry;
    };
    // Three levels more than the limit, so that the limit ends the walk and not the end of the
    // nesting.
    const int levels = MgtMaxDirectoryDepth + 3;
    for (int k = 0; k < levels; ++k) {
        RawBytes sector(512, '\0');
        if (k + 1 < levels) sector.replace(0, 256, entryOf(k + 1));
        sector[510] = sector[511] = '\xFF';
        WriteMgtBlock(image, image.MgtLogicalToPhysical(100 + k), sector);
    }
    disk.PutEntry(nullptr, 0, entryOf(0));
    image.ReadDirectory();
    int depth = 0;
    Tcommondiskdirectory* level = &image;
    while (level->Count() == 1) {
        auto* sub = dynamic_cast<TMGTsubdirectory*>(level->Items(0));
        ASSERT_NE(sub, nullptr);
        ++depth;
        // The refused subdirectory is counted before the loop ends, hence the limit plus one
        // below. The level pointer has not moved, so it still names the directory that holds the
        // refused entry.
        if (sub->Status != 1) break;
        sub->Directory->ReadDirectory();
        level = sub->Directory.get();
    }
    EXPECT_EQ(depth, MgtMaxDirectoryDepth + 1);
    EXPECT_EQ(level->GetStatus(0), de_filebroken);
}

// Two entries of each level name the same subdirectory below: only the first is followed, so
// walking 24 levels reads 24 subdirectories, not 2 to the power of 24.
TEST(MgtImage, SharedSubdirectoriesAreFollowedOnce) {
    TMgtDisk disk(2);
    TMGTimage& image = disk.image;
    auto entryOf = [&](int level) {
        RawBytes entry(256, '\0');
        entry[0] = mgtSubdirectory;
        entry.replace(1, 10, PadName("S" + std::to_string(level), 10));
        entry[12] = 1;
        uint8_t track = 0, sector = 0;
        image.MgtBlockToTrackSector(image.MgtLogicalToPhysical(200 + level), track, sector);
        entry[13] = static_cast<char>(track);
        entry[14] = static_cast<char>(sector);
        entry[213] = 2;
        return entry;
    };
    const int levels = 24;
    for (int k = 0; k < levels; ++k) {
        RawBytes sector(512, '\0');
        if (k + 1 < levels) {
            RawBytes next = entryOf(k + 1);
            next[510 - 256] = next[511 - 256] = '\xFF';
            // Two entries of 256 bytes fill the sector and both lead to level k + 1. The second is
            // a copy with the end mark in its last two bytes.
            sector = entryOf(k + 1) + next;
        }
        sector[510] = sector[511] = '\xFF';
        WriteMgtBlock(image, image.MgtLogicalToPhysical(200 + k), sector);
    }
    disk.PutEntry(nullptr, 0, entryOf(0));
    disk.PutEntry(nullptr, 1, entryOf(0));
    int read = 0;
    // A std::function, because the lambda calls itself. It descends where the status is 1, so a
    // repeated entry, marked broken, ends that branch.
    std::function<void(Tcommondiskdirectory&)> walk = [&](Tcommondiskdirectory& d) {
        for (int i = 0; i < d.Count(); ++i)
            if (auto* sub = dynamic_cast<TMGTsubdirectory*>(d.Items(i)); sub && sub->Status == 1) {
                ++read;
                sub->Directory->ReadDirectory();
                walk(*sub->Directory);
            }
    };
    image.ReadDirectory();
    // The second root entry is already marked when the root is read, before any subdirectory has
    // been opened.
    EXPECT_EQ(image.GetStatus(1), de_filebroken);
    walk(image);
    EXPECT_EQ(read, levels);
    // Reading the root again must forget which subdirectories were visited. If it did not, the
    // second walk would find them all taken and count fewer than 24.
    image.ReadDirectory();
    read = 0;
    walk(image);
    EXPECT_EQ(read, levels);
}

INSTANTIATE_TEST_SUITE_P(Orders, MgtOrders, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "mgt" : "img"; });

// libdsk's raw driver stores the sides alternately (MGT order), its rawoo driver side after side
// (IMG order): converting an image of ours between the two must keep its files.
TEST(MgtImage, SectorOrdersAgreeWithDsktrans) {
    VC_SKIP_WITHOUT_PROGRAM("dsktrans");
    TMgtDisk disk(1);
    const RawBytes header = SpectrumTypeBytes(3, 3000, 30000);
    const RawBytes code = header.substr(1, 9) + RawBytes(3000, 'q');
    disk.Put(nullptr, 0, mgtCode, "front", 40, code, -1, header);
    // Logical 805 is side 1, track 0, sector 6. The 3009 bytes take 6 sectors, so the last one
    // lies on track 1 and the chain crosses a track boundary.
    disk.Put(nullptr, 1, mgtCode, "back", 805, code, -1, header);  // on side 1
    TempDir dir;
    WriteFile(dir / "ours.mgt", disk.image.ImageBytes);
    ASSERT_EQ(RunCommand("dsktrans -itype raw -format mgt800 " + ShellQuote((dir / "ours.mgt").string()) +
                         " -otype rawoo " + ShellQuote((dir / "ours.img").string()) + " >/dev/null 2>&1"),
              0);
    TMGTimage img(2);
    ASSERT_EQ(img.LoadFromStream(ReadFile(dir / "ours.img")), 0);
    img.ReadDirectory();
    disk.image.ReadDirectory();
    ASSERT_EQ(img.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        auto* ours = static_cast<TMGTFile*>(disk.image.Items(i));
        auto* theirs = static_cast<TMGTFile*>(img.Items(i));
        EXPECT_EQ(theirs->Status, 1);
        EXPECT_EQ(theirs->Data, RawBytes(3000, 'q'));
        ASSERT_EQ(theirs->BlockCount(), ours->BlockCount());
        // Physical numbers differ between the two orders, so the chains are compared by logical
        // sector.
        for (int k = 0; k < ours->BlockCount(); ++k)
            EXPECT_EQ(img.MgtPhysicalToLogical(theirs->GetBlock(k)), disk.image.MgtPhysicalToLogical(ours->GetBlock(k)));
    }
}

TEST(MgtImage, TypeNamesAndSave) {
    // The result is the type number as stored in an entry's first byte, or -1 for an unknown name.
    EXPECT_EQ(FindMGTFileType("subdirectory (unidos)"), 12);
    EXPECT_EQ(FindMGTFileType("EDOS HFree"), 31);
    EXPECT_EQ(FindMGTFileType("nothing"), -1);
    EXPECT_EQ(MgtImageKindNames[2], "DSK/IMG (double-sided, 80 tracks)");
    TMGTimage image(2);
    RawBytes out;
    // An image without bytes is refused with code 4, the code that loading gives for a short one.
    EXPECT_EQ(SaveMgtImageToStream(image, out), 4);
    image.ImageBytes.assign(MgtImageSize, 'm');
    EXPECT_EQ(SaveMgtImageToStream(image, out), 0);
    EXPECT_EQ(out.size(), static_cast<size_t>(MgtImageSize));
}

}  // namespace
}  // namespace vc::test
