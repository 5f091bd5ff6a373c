// TR-DOS images: system sector and geometry, the catalogue read into files with their states, print
// files joined from their extents, and catalogue entries built for writing.
#include <gtest/gtest.h>

#include "disk_helpers.h"
#include "formats/disk/trdimage.h"

namespace vc::test {
namespace {

// An empty image of the geometry, with its system sector.
RawBytes NewTrd(int geometry, std::string_view label = "LABEL   ") {
    // Sizes are whole disks of 256-byte sectors: geometry 1 has 2560 of them, geometry 4 has 640,
    // and other values get 1280.
    const size_t size = geometry == 1 ? 655360 : geometry == 4 ? 163840 : 327680;
    RawBytes image(size, '\0');
    image[2048 + 0xE2] = 1;
    image[2048 + 0xE3] = static_cast<char>(TTRDimage::GeometryToDiskType(geometry));
    image[2048 + 0xE7] = 0x10;
    // The label must have exactly 8 characters. With another length, replace() would shift the
    // bytes behind it and change the image's size.
    image.replace(2048 + 0xF5, 8, label);
    return image;
}

// Writes the 16 bytes of entry `index`. The name must have 8 characters, or the entry would no
// longer be 16 bytes long and would move all that follows it. `first` counts sectors from the
// start of the disk: 639 is stored as sector 15 of track 39.
void PutCatalogueEntry(RawBytes& image, int index, std::string_view name8, char type, int start, int length,
                       int sectors, int first) {
    ByteWriter w;
    w.bytes(name8).u8(static_cast<uint8_t>(type)).u16le(static_cast<uint32_t>(start));
    w.u16le(static_cast<uint32_t>(length)).u8(static_cast<uint32_t>(sectors));
    w.u8(static_cast<uint32_t>(first % 16)).u8(static_cast<uint32_t>(first / 16));
    image.replace(static_cast<size_t>(index) * 16, 16, w.bytes());
}

TEST(TrdImage, LoadChecksSizesAndDiskType) {
    struct TCase {
        size_t size;
        uint8_t type;
        uint8_t code;
    };
    // The system sector fills bytes 2048 to 2303, so a file of 2303 bytes lacks its last byte (4)
    // and one of 2047 ends before it (5). Types 0x15 and 0x1A lie just below and just above the
    // two types accepted here.
    const TCase cases[] = {{2047, 0x16, 5}, {2303, 0x16, 4}, {2304, 0x16, 0}, {2304, 0x15, 3}, {2304, 0x1A, 3},
                           {655360, 0x19, 0}};
    for (const TCase& c : cases) {
        RawBytes file(c.size, '\0');
        if (c.size > 2048 + 0xE3) file[2048 + 0xE3] = static_cast<char>(c.type);
        if (c.size >= 2304) file.replace(2048 + 0xF5, 8, " DISK   ");
        TTRDimage image;
        EXPECT_EQ(image.LoadFromStream(file), c.code) << c.size;
        if (c.code == 0) {
            EXPECT_EQ(image.VolumeLabel, "DISK");
            // A file cut off right after the system sector still counts as a whole disk, because
            // its size then comes from the geometry.
            EXPECT_EQ(image.ImageSize(), std::max<int64_t>(static_cast<int64_t>(c.size), image.BlockCount() * 256));
        } else {
            // A refused file must leave neither bytes nor a geometry behind.
            EXPECT_TRUE(image.ImageBytes.empty());
            EXPECT_EQ(image.GetGeometry(), 0);
        }
    }
    TTRDimage image;
    ASSERT_EQ(image.LoadFromStream(NewTrd(1)), 0);
    EXPECT_EQ(image.Sides(), 2);
    EXPECT_EQ(image.Tracks(), 80);
    EXPECT_EQ(image.BlockCount(), 2560);
    EXPECT_EQ(image.AreaOffset(1), 2048);
    EXPECT_EQ(image.AreaOffset(2), 4096);
    int count = 0, perSection = 0;
    EXPECT_EQ(image.DirectoryBlockCount(count, perSection), 8);
    EXPECT_EQ(TTRDimage::GeometryToDiskType(5), 0);
}

TEST(TrdImage, CatalogueFilesAndTheirStates) {
    RawBytes disk = NewTrd(4);
    // The program's 300 bytes are followed by the marker 80 AA and the autostart line, here 10.
    // Both lie beyond the entry's length but inside the file's second sector.
    RawBytes program = RawBytes(300, 'p') + Hex("80 AA 0A 00");
    program.resize(512, '\0');
    disk.replace(16 * 256, 512, program);
    PutCatalogueEntry(disk, 0, "prog    ", 'B', 300, 300, 2, 16);
    // The same entry as the first one, but with no marker at byte 300: the file gets status 3 and
    // keeps all 512 bytes of its sectors.
    RawBytes unmarked(512, 'u');
    disk.replace(18 * 256, 512, unmarked);
    PutCatalogueEntry(disk, 1, "nomark  ", 'B', 300, 300, 2, 18);
    // 300 bytes would need two sectors, but the entry counts one, so the data ends at 256 bytes
    // and the status is 4.
    PutCatalogueEntry(disk, 2, "code    ", 'C', 32768, 300, 1, 20);
    PutCatalogueEntry(disk, 3, "\x01gone   ", 'C', 0, 256, 1, 21);
    // This geometry numbers its sectors 0 to 639, so the file's second sector, 640, lies off the
    // disk.
    PutCatalogueEntry(disk, 4, "far     ", 'C', 0, 512, 2, 639);
    PutCatalogueEntry(disk, 6, "after   ", 'C', 0, 256, 1, 22);  // behind the end mark of entry 5
    TTRDimage image;
    ASSERT_EQ(image.LoadFromStream(disk), 0);
    // Reading twice shows that the second pass replaces the list and does not append to it.
    for (int pass = 0; pass < 2; ++pass) {
        image.ReadDirectory();
        ASSERT_EQ(image.Count(), 5);
    }
    auto file = [&](int i) { return static_cast<TTRDFile*>(image.Items(i)); };
    EXPECT_EQ(file(0)->Status, 1);
    EXPECT_EQ(file(0)->Data, RawBytes(300, 'p'));
    // The line number found after the marker goes into the record at bytes 13 and 14, behind the
    // 13 bytes for name, type, start and length.
    EXPECT_TRUE(SameBytes(Hex("0A 00"), file(0)->Record.substr(13, 2)));
    EXPECT_EQ(file(1)->Status, 3);
    EXPECT_EQ(file(1)->Data.size(), 512u);
    EXPECT_EQ(file(2)->Status, 4);
    EXPECT_EQ(file(2)->Data.size(), 256u);
    EXPECT_EQ(file(3)->Status, 1);
    EXPECT_EQ(file(4)->Status, 2);
    EXPECT_EQ(file(4)->Blocks, (Tblocknumbers{639, 640}));
    EXPECT_EQ(image.GetStatus(0), de_fileok);
    EXPECT_EQ(image.GetStatus(1), de_filebroken);
    EXPECT_EQ(image.GetStatus(6), de_free);
    // The deleted entry 3 still counts as used.
    EXPECT_EQ(image.UsedEntries(), 5);

    RawBytes directory;
    int count = 0, size = 0;
    image.ReadDirectoryBytes(count, size, directory);
    RawBytes text;
    int32_t part = 0;
    bool valid = true;
    // For the deleted entry the leading 01 byte is shown as a question mark, and the first sector,
    // 21, follows the text as 15 00 00 00. The literal's length of 13 is given explicitly to keep
    // its closing zero byte.
    image.DecodeEntry(directory, 3, text, part, valid);
    EXPECT_FALSE(valid);
    EXPECT_TRUE(SameBytes(RawBytes("?gone    (C)\0", 13) + Hex("15000000"), text));
}

TEST(TrdImage, PrintFileExtentsAreJoined) {
    RawBytes disk = NewTrd(4);
    const char* names[] = {"LIST    ", "LIST    ", "LIST    ", "PART    ", "PART    "};
    // LIST has the extents 0, 1 and 2 but stores them out of order. PART lacks extent 1, so its
    // two entries must stay separate files.
    const int extents[] = {0, 2, 1, 0, 2};
    for (int i = 0; i < 5; ++i) {
        disk.replace(static_cast<size_t>(16 + i) * 256, 256, RawBytes(256, static_cast<char>('a' + extents[i])));
        PutCatalogueEntry(disk, i, names[i], '#', extents[i] | 0x2000, 256, 1, 16 + i);
    }
    TTRDimage image;
    ASSERT_EQ(image.LoadFromStream(disk), 0);
    image.ReadDirectory();
    JoinConnectedPrintFiles(image);
    // Two PART files remain, and the joined LIST comes after them.
    ASSERT_EQ(image.Count(), 3);
    auto* joined = static_cast<TTRDFile*>(image.Items(2));
    EXPECT_EQ(joined->Record.substr(0, 8), "LIST    ");
    EXPECT_TRUE(SameBytes(Hex("00 00 00 03 00 00"), joined->Record.substr(9, 6)));
    EXPECT_EQ(joined->Data, RawBytes(256, 'a') + RawBytes(256, 'b') + RawBytes(256, 'c'));
    // Sectors follow the extent numbers, not the catalogue: extent 1 was the third entry and lies
    // in sector 18.
    EXPECT_EQ(joined->Blocks, (Tblocknumbers{16, 18, 17}));
}

TEST(TrdImage, CatalogueEntriesForWriting) {
    RawBytes record = RawBytes("LONGLIST#") + Hex("00 00 88 13 00 00");
    Tblocknumbers sectors;
    for (int b = 0; b < 20; ++b) sectors.push_back(32 + b);
    TTRDFile print(record, RawBytes(5000, 'x'), 1, sectors);
    EXPECT_EQ(TrdCatalogueEntriesNeeded(print), 2);
    RawBytes entries;
    ASSERT_EQ(BuildTrdCatalogueEntries(print, entries), 0);
    ASSERT_EQ(entries.size(), 32u);
    // An extent holds at most 4096 bytes, or 16 sectors. The 5000 bytes split into 4096 from
    // sector 32 (track 2) and 904 in 4 sectors from sector 48 (track 3).
    EXPECT_TRUE(SameBytes(Hex("00 20 00 10 10 00 02"), entries.substr(9, 7)));
    EXPECT_TRUE(SameBytes(Hex("01 20 88 03 04 00 03"), entries.substr(16 + 9, 7)));

    TTRDFile code(RawBytes("code    C") + Hex("00 80 2C 01 00 00"), RawBytes(300, 'c'), 1, {17, 18});
    ASSERT_EQ(BuildTrdCatalogueEntries(code, entries), 0);
    EXPECT_TRUE(SameBytes(Hex("02 01 01"), entries.substr(13, 3)));

    // 256 sectors do not fit the entry's count byte.
    Tblocknumbers many(256, 0);
    for (int b = 0; b < 256; ++b) many[static_cast<size_t>(b)] = 16 + b;
    TTRDFile huge(RawBytes("huge    C") + Hex("00 00 00 00 00 00"), RawBytes(65535, 'h'), 1, many);
    EXPECT_EQ(BuildTrdCatalogueEntries(huge, entries), dfBadFileLength);
    // `entries` still held the code file's entry, so this proves that a failure clears the output.
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(DiskFormatMessage(BuildTrdCatalogueEntries(huge, entries)), "Bad file length!");
    many.pop_back();
    TTRDFile largest(huge.Record, RawBytes(65280, 'h'), 1, many);
    ASSERT_EQ(BuildTrdCatalogueEntries(largest, entries), 0);
    EXPECT_EQ(static_cast<uint8_t>(entries[13]), 255);

    RawBytes body;
    TTRDFile program(RawBytes("prog    B") + Hex("2C 01 2C 01 0A 00"), RawBytes(300, 'p'), 1, {});
    BuildTrdFileBody(program, true, false, body);
    EXPECT_EQ(body.size(), 512u);
    EXPECT_TRUE(SameBytes(Hex("80 AA 0A 00 00"), body.substr(300, 5)));
    // With both flags false, an empty file still gets a body of one zero byte.
    BuildTrdFileBody(TTRDFile(RawBytes("empty   C"), "", 1, {}), false, false, body);
    EXPECT_EQ(body, RawBytes(1, '\0'));

    TTRDimage empty;
    RawBytes out;
    EXPECT_EQ(SaveTrdImageToStream(empty, out), 4);
}

// scl2trd lays an SCL archive out as a TR-DOS disk: its catalogue and files must read back.
TEST(TrdImage, ImageMadeByScl2trd) {
    VC_SKIP_WITHOUT_PROGRAM("scl2trd");
    const RawBytes code = RawBytes(600, 'k');
    ByteWriter scl;
    scl.bytes("SINCLAIR").u8(1);
    scl.bytes("kcode   C").u16le(32768).u16le(600).u8(3);
    RawBytes body = code;
    // SCL stores whole sectors, so the 600 bytes are padded to the 3 sectors the entry counts.
    body.resize(768, '\0');
    scl.bytes(body);
    uint32_t sum = 0;
    // The checksum covers everything before it, signature included, so it is summed before it is
    // appended. The cast keeps bytes above 127 from being subtracted where char is signed.
    for (char c : scl.bytes()) sum += static_cast<uint8_t>(c);
    scl.u32le(sum);
    TempDir dir;
    WriteFile(dir / "in.scl", scl.bytes());
    ASSERT_EQ(RunCommand("scl2trd " + ShellQuote((dir / "in.scl").string()) + " " +
                         ShellQuote((dir / "out.trd").string()) + " >/dev/null 2>&1"),
              0);
    TTRDimage image;
    ASSERT_EQ(image.LoadFromStream(ReadFile(dir / "out.trd")), 0);
    EXPECT_EQ(image.VolumeLabel, "Fuse");
    image.ReadDirectory();
    ASSERT_EQ(image.Count(), 1);
    auto* file = static_cast<TTRDFile*>(image.Items(0));
    EXPECT_EQ(file->Status, 1);
    EXPECT_EQ(file->Data, code);
    EXPECT_EQ(file->Blocks, (Tblocknumbers{16, 17, 18}));
}

}  // namespace
}  // namespace vc::test
