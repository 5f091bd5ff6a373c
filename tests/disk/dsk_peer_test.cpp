// DSK images against libdsk (dskform, dskid, dsktrans) and cpmtools (cpmcp, cpmls): blank images
// the peers make, files they put on a +3 disk, and images we write, read back by them.
#include <gtest/gtest.h>

#include <regex>

#include "disk_helpers.h"
#include "formats/disk/dskimage.h"
#include "model/headerrecords.h"

namespace vc::test {
namespace {

// Returns the number after the first "label:" in dskid's output, or -1 if there is none, which no
// real geometry value equals. The label becomes part of the regular expression, so special
// characters in it would need escaping. The colon keeps "Sectors" from matching the "Sector size"
// line.
int DskidValue(const std::string& text, const std::string& label) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(label + R"(:\s+(\d+))"))) return -1;
    return std::stoi(m[1]);
}

// Makes repeatable test data: the same size and seed give the same bytes. The unsigned arithmetic
// wraps modulo 2^32 by definition. Bits 16 to 23 are taken because the low bits of such a
// generator repeat after short periods.
RawBytes Pattern(size_t size, uint32_t seed) {
    RawBytes bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return bytes;
}

// Expected results for one dskform format name: type is what ReadFromBootSector returns, reserved
// the number of reserved tracks, and firstId the id of the first sector on the first track.
struct TFormatCase {
    std::string format;
    uint8_t type;
    uint8_t reserved;
    int firstId;
};

// The bool chooses the layout dskform writes, true for the extended one. Combined with the four
// formats this gives eight tests.
class DskPeerFormats : public ::testing::TestWithParam<std::tuple<TFormatCase, bool>> {};

TEST_P(DskPeerFormats, BlankImageReadsWithThePeersGeometry) {
    VC_SKIP_WITHOUT_PROGRAM("dskform");
    VC_SKIP_WITHOUT_PROGRAM("dskid");
    const auto& [c, extended] = GetParam();
    TempDir dir;
    const std::string path = (dir / "blank.dsk").string();
    ASSERT_EQ(RunCommand("dskform -type " + std::string(extended ? "edsk" : "dsk") + " -format " + c.format +
                         " " + ShellQuote(path) + " >/dev/null 2>&1"), 0);
    const std::string id = Peer("dskid " + ShellQuote(path));
    ASSERT_FALSE(id.empty());

    TDSKImage image;
    ASSERT_EQ(image.LoadFromStream(ReadFile(path)), 0);
    EXPECT_EQ(image.Kind, extended ? 1 : 0);
    // The geometry is compared with what dskid reports for the same file, so the table above needs
    // no sizes. A label missing from its output gives -1 and fails the comparison.
    EXPECT_EQ(image.Tracks(), DskidValue(id, "Cylinders"));
    EXPECT_EQ(image.Sides(), DskidValue(id, "Heads"));
    EXPECT_EQ(image.SectorsPerTrack(), DskidValue(id, "Sectors"));
    EXPECT_EQ(image.Disk->Sides[0]->Tracks[0]->MaxSectorSize(), DskidValue(id, "Sector size"));
    // Sector ids need not start at 1: the two CPC formats count from 0x41 and 0xC1.
    EXPECT_EQ(image.Disk->Sides[0]->Tracks[0]->Sectors[0]->R, c.firstId);
    EXPECT_EQ(image.Disk->Specification->ReadFromBootSector(), c.type);
    EXPECT_EQ(image.ReservedTracks(), c.reserved);
    // Count and UsedEntries are checked after the directory has been read from the image. Both
    // must be 0 on a blank disk, so its filler bytes may not be taken for files.
    image.ReadDirectory();
    EXPECT_EQ(image.Count(), 0);
    EXPECT_EQ(image.UsedEntries(), 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, DskPeerFormats,
                         ::testing::Combine(::testing::Values(TFormatCase{"pcw180", 0, 1, 1},
                                                              TFormatCase{"pcw720", 3, 1, 1},
                                                              // libdsk writes a +3 specification (type 0) with two reserved tracks on it.
                                                              TFormatCase{"cpcsys", 0, 2, 0x41},
                                                              TFormatCase{"cpcdata", 2, 0, 0xC1}),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             // googletest accepts letters, digits and underscores in these names,
                             // and each must be unique. The format name plus the layout gives for
                             // example "pcw180_extended".
                             return std::get<0>(info.param).format +
                                    (std::get<1>(info.param) ? "_extended" : "_standard");
                         });

TEST(DskPeer, FilesPutByCpmcpReadBackWhole) {
    VC_SKIP_WITHOUT_PROGRAM("dskform");
    VC_SKIP_WITHOUT_PROGRAM("cpmcp");
    TempDir dir;
    const std::string image = (dir / "plus3.dsk").string();
    ASSERT_EQ(RunCommand("dskform -type dsk -format pcw180 " + ShellQuote(image) + " >/dev/null 2>&1"), 0);
    // The sizes try the directory's limits. One entry covers 16384 bytes with 1K blocks, so
    // EXACT.BIN fills one, BIG.BIN needs two and LONG.BIN three. FIVE.TXT has 5 bytes, far less
    // than a 128-byte CP/M record, and must still come back with its exact length.
    const std::vector<std::pair<std::string, RawBytes>> files = {
        {"BIG.BIN", Pattern(20000, 1)}, {"FIVE.TXT", "hello"}, {"EXACT.BIN", Pattern(16384, 2)},
        {"LONG.BIN", Pattern(40000, 3)}};
    for (const auto& [name, data] : files) {
        WriteFile(dir / name, data);
        // The prefix "0:" tells cpmcp that the target is user area 0 on the image and not a host
        // file.
        ASSERT_EQ(RunCommand("cpmcp -f pcw -T dsk " + ShellQuote(image) + " " + ShellQuote((dir / name).string()) +
                             " 0:" + name),
                  0);
    }
    TDSKImage disk;
    ASSERT_EQ(disk.LoadFromStream(ReadFile(image)), 0);
    EXPECT_EQ(disk.Disk->Specification->ReadFromBootSector(), 0);
    disk.ReadDirectory();
    // This has to stop the test on a mismatch, because the loop below uses the same index for the
    // disk's files and the expected list.
    ASSERT_EQ(disk.Count(), static_cast<int>(files.size()));
    // Files are expected in the order in which they were copied, which ties index i on the disk to
    // files[i].
    for (size_t i = 0; i < files.size(); ++i) {
        auto* file = dynamic_cast<TDSKFile*>(disk.Items(static_cast<int>(i)));
        EXPECT_EQ(CpmNameToText(file->Name), files[i].first);
        EXPECT_EQ(file->Status, 1) << files[i].first;
        EXPECT_EQ(file->Data.size(), files[i].second.size()) << files[i].first;
        EXPECT_TRUE(file->Data == files[i].second) << files[i].first;
    }
    EXPECT_FALSE(disk.Disk->Specification->DirectoryDamaged);
}

// The parameter is the image's Kind: 0 for the standard layout, 1 for the extended one.
class DskPeerWritten : public ::testing::TestWithParam<uint8_t> {};

TEST_P(DskPeerWritten, PeersListAndCopyOurFiles) {
    VC_SKIP_WITHOUT_PROGRAM("cpmls");
    VC_SKIP_WITHOUT_PROGRAM("cpmcp");
    VC_SKIP_WITHOUT_PROGRAM("dsktrans");
    VC_SKIP_WITHOUT_PROGRAM("dskid");
    const uint8_t kind = GetParam();
    auto image = FormattedDsk(0, kind);
    std::vector<std::unique_ptr<TDSKFile>> files;
    // Names are given as the directory stores them, 8 + 3 characters padded with spaces and
    // without a dot. CpmNameToText turns this one into "BIG.BIN" for the command lines.
    files.push_back(std::make_unique<TDSKFile>("BIG     BIN", Pattern(20000, 7), 1, Tblocknumbers{}));
    files.push_back(std::make_unique<TDSKFile>("FIVE    TXT", "hello", 1, Tblocknumbers{}));
    PutDskFiles(*image, files);
    RawBytes written;
    // The last argument 0 or 1 names a layout; 2 keeps the image's own kind. The driver chosen for
    // cpmtools below relies on that.
    ASSERT_EQ(image->SaveToStream(written, false, 2), 0);
    EXPECT_EQ(written.size(), 194816u);

    TempDir dir;
    const std::string path = (dir / "ours.dsk").string();
    WriteFile(path, written);
    const std::string id = Peer("dskid " + ShellQuote(path));
    EXPECT_EQ(DskidValue(id, "Cylinders"), 40);
    EXPECT_EQ(DskidValue(id, "Heads"), 1);
    EXPECT_EQ(DskidValue(id, "Sectors"), 9);

    // libdsk names the extended layout's driver edsk.
    const std::string cpm = std::string("-f pcw -T ") + (kind == 1 ? "edsk " : "dsk ") + ShellQuote(path);
    const std::string listing = Peer("cpmls " + cpm);
    // cpmls prints names in lower case, although the directory holds them in upper case.
    EXPECT_NE(listing.find("big.bin"), std::string::npos) << listing;
    EXPECT_NE(listing.find("five.txt"), std::string::npos) << listing;
    for (const auto& file : files) {
        const std::string name = CpmNameToText(file->Name);
        const std::string out = (dir / ("out-" + name)).string();
        ASSERT_EQ(RunCommand("cpmcp " + cpm + " 0:" + name + " " + ShellQuote(out)), 0);
        EXPECT_TRUE(ReadFile(out) == file->Data) << name;
    }

    const std::string raw = (dir / "ours.raw").string();
    // Raw output has the sector data without disk or track information, 40 * 9 * 512 = 184320
    // bytes here, so it can be compared directly with GetImageBytes.
    ASSERT_EQ(RunCommand("dsktrans -otype raw " + ShellQuote(path) + " " + ShellQuote(raw) + " >/dev/null 2>&1"), 0);
    RawBytes linear;
    image->GetImageBytes(linear);
    EXPECT_TRUE(SameBytes(linear, ReadFile(raw)));
}

// A double-sided image: libdsk's raw output takes the sides of each track in turn, as our image
// bytes do.
TEST_P(DskPeerWritten, DoubleSidedLinearBytesMatchDsktrans) {
    VC_SKIP_WITHOUT_PROGRAM("dsktrans");
    const uint8_t kind = GetParam();
    auto image = FormattedDsk(3, kind);
    RawBytes linear;
    image->GetImageBytes(linear);
    // libdsk reads the geometry from the specification in the first sector: it stays.
    const size_t reserved = static_cast<size_t>(image->AreaOffset(1));
    // The tail is replaced by a pattern of the same length, which keeps the total size.
    // SetImageBytes ignores a string of any other length, and the test would then compare a blank
    // disk. Varied bytes make swapped sides or tracks visible.
    linear.replace(reserved, linear.size() - reserved, Pattern(linear.size() - reserved, 11));
    image->SetImageBytes(linear);
    RawBytes written;
    ASSERT_EQ(image->SaveToStream(written, false, 2), 0);
    TempDir dir;
    WriteFile(dir / "ours.dsk", written);
    ASSERT_EQ(RunCommand("dsktrans -otype raw " + ShellQuote((dir / "ours.dsk").string()) + " " +
                         ShellQuote((dir / "ours.raw").string()) + " >/dev/null 2>&1"),
              0);
    EXPECT_TRUE(SameBytes(linear, ReadFile(dir / "ours.raw")));
}

INSTANTIATE_TEST_SUITE_P(Kinds, DskPeerWritten, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "standard" : "extended"; });

}  // namespace
}  // namespace vc::test
