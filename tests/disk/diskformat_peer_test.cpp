// Disk files we write, against the peers: scl2trd (fuse-emulator-utils) for SCL and TRD, cpmtools
// and libdsk for DSK.
#include <gtest/gtest.h>

#include <regex>

#include "disk_helpers.h"
#include "diskformat_helpers.h"
#include "formats/disk/diskdocument.h"
#include "formats/disk/dskformat.h"
#include "formats/disk/trdformat.h"
#include "model/diskinfo.h"
#include "model/newblocks.h"

namespace vc::test {
namespace {

// Checks the disk writers against independent programs. Each test first skips itself when a
// program it needs is not installed, then exchanges files with it through a temporary directory
// and compares bytes or the program's text output. Images are compared in ranges, so that areas
// where both sides may rightly differ are left out. Sizes are asserted before ranges are taken
// from two images, because substr throws when its start lies past the end. DskidNumber gives -1
// for a missing label, so its callers must also check for a positive value.
int DskidNumber(const std::string& text, const std::string& label) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(label + R"(:\s+(\d+))"))) return -1;
    return std::stoi(m[1]);
}

// The TRD image scl2trd makes of an SCL file.
RawBytes Scl2trd(const RawBytes& scl) {
    TempDir dir;
    WriteFile(dir / "in.scl", scl);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return one.
    EXPECT_EQ(RunCommand("scl2trd " + ShellQuote((dir / "in.scl").string()) + " " +
                         ShellQuote((dir / "peer.trd").string()) + " >/dev/null 2>&1"),
              0);
    return ReadFile(dir / "peer.trd");
}

TEST(DiskFormatPeer, OurSclAsTrdHasTheCatalogueAndSystemSectorOfScl2trd) {
    VC_SKIP_WITHOUT_PROGRAM("scl2trd");
    TSpectrumFile doc;
    ASSERT_TRUE(NewTrdProgramLineHeader(doc, 300, 40, 10, "loader"));
    ASSERT_TRUE(NewDataBlock(doc, standardblock, 340, Pattern(340, 1), -1, false));
    ASSERT_TRUE(NewTrdBytesHeader(doc, 32768, 5000, "code"));
    ASSERT_TRUE(NewDataBlock(doc, standardblock, 5000, Pattern(5000, 2), -1, false));
    ASSERT_TRUE(NewTrdScreenHeader(doc, "screen"));
    ASSERT_TRUE(NewDataBlock(doc, standardblock, 6912, Pattern(6912, 3), -1, false));
    ASSERT_TRUE(NewTrdNumArrayHeader(doc, "a()", 21, "numbers"));
    ASSERT_TRUE(NewDataBlock(doc, standardblock, 21, Pattern(21, 4), -1, false));
    RawBytes scl;
    bool leftOut = false;
    ASSERT_EQ(SaveSCLFile(doc, scl, leftOut, false, nullptr), 0);

    const RawBytes peer = Scl2trd(scl);

    TSpectrumFile fromScl;
    ASSERT_EQ(LoadSCLFile(fromScl, scl, "", 0, false, nullptr), 0);
    // An SCL file carries no disk layout, so a TRD format has to be added before the files can be
    // saved as an image.
    ASSERT_TRUE(AddTrdFormatPreset(fromScl, 1));
    RawBytes ours;
    ASSERT_EQ(SaveTRDFile(fromScl, ours, leftOut, false, nullptr), 0);
    ASSERT_EQ(ours.size(), peer.size());
    // The catalogue is eight sectors of 256 bytes: 128 entries of 16 bytes, 2048 bytes.
    EXPECT_EQ(HexDump(ours.substr(0, 2048)), HexDump(peer.substr(0, 2048)));
    RawBytes oursSystem = ours.substr(2048, 256), peerSystem = peer.substr(2048, 256);
    oursSystem.replace(0xF5, 8, 8, ' ');  // the disk labels differ
    peerSystem.replace(0xF5, 8, 8, ' ');
    EXPECT_EQ(HexDump(oursSystem), HexDump(peerSystem));
    // Data starts with the second track, at 16 sectors of 256 bytes, or 4096. Bytes 2304 to 4095,
    // after the system sector, are not compared.
    EXPECT_TRUE(ours.substr(4096) == peer.substr(4096));
}

// Files that end inside their last sector: scl2trd copies whole sectors, and so do we both ways.
TEST(DiskFormatPeer, Scl2trdAndWeKeepTheRestOfEachLastSector) {
    VC_SKIP_WITHOUT_PROGRAM("scl2trd");
    // For example, the 300-byte program and its 4-byte marker take 304 bytes in two sectors, which
    // leaves 208 bytes that must survive.
    const RawBytes scl = SclWithSectorTails();
    const RawBytes peer = Scl2trd(scl);

    TSpectrumFile fromScl;
    ASSERT_EQ(LoadSCLFile(fromScl, scl, "", 0, false, nullptr), 0);
    ASSERT_TRUE(AddTrdFormatPreset(fromScl, 1));
    RawBytes ours;
    bool leftOut = false;
    ASSERT_EQ(SaveTRDFile(fromScl, ours, leftOut, false, nullptr), 0);
    ASSERT_EQ(ours.size(), peer.size());
    EXPECT_EQ(HexDump(ours.substr(0, 2048)), HexDump(peer.substr(0, 2048)));
    EXPECT_TRUE(SameBytes(peer.substr(4096), ours.substr(4096)));

    TSpectrumFile fromPeer;
    // The way back starts from the peer's image, so the tails must survive the peer's writer and
    // our reader alike, down to the same checksum.
    ASSERT_EQ(LoadTRDFile(fromPeer, peer, "", 0, false, nullptr), 0);
    RawBytes back;
    ASSERT_EQ(SaveSCLFile(fromPeer, back, leftOut, false, nullptr), 0);
    EXPECT_TRUE(SameBytes(scl, back));
}

TEST(DiskFormatPeer, CpmtoolsListAndExtractADskWeWrite) {
    VC_SKIP_WITHOUT_PROGRAM("cpmls");
    VC_SKIP_WITHOUT_PROGRAM("cpmcp");
    TSpectrumFile doc;
    AddDskFormatPreset(doc, 1, 0);
    ASSERT_TRUE(NewDskBytesHeader(doc, 32768, 20000, "BIG.BIN", "..."));
    ASSERT_TRUE(NewDataBlock(doc, standardblock, 20000, Pattern(20000, 5), -1, false));
    ASSERT_TRUE(NewDskHeaderlessEntry(doc, "FIVE.TXT", "..."));
    ASSERT_TRUE(NewDataBlock(doc, standardblock, 5, "hello", -1, false));
    RawBytes dsk;
    bool leftOut = false;
    ASSERT_EQ(SaveDSKFile(doc, dsk, leftOut, false, nullptr), 0);
    TempDir dir;
    const std::string path = (dir / "ours.dsk").string();
    WriteFile(path, dsk);
    const std::string cpm = "-f pcw -T dsk " + ShellQuote(path);
    const std::string listing = Peer("cpmls " + cpm);
    // The names were given in capitals; cpmls lists them in small letters.
    EXPECT_NE(listing.find("big.bin"), std::string::npos) << listing;
    EXPECT_NE(listing.find("five.txt"), std::string::npos) << listing;
    ASSERT_EQ(RunCommand("cpmcp " + cpm + " 0:big.bin " + ShellQuote((dir / "big").string())), 0);
    ASSERT_EQ(RunCommand("cpmcp " + cpm + " 0:five.txt " + ShellQuote((dir / "five").string())), 0);
    const RawBytes big = ReadFile(dir / "big");
    // CP/M counts file length in 128-byte records, so the copy can be longer than the data: 128 +
    // 20000 bytes need 158 records, or 20224 bytes.
    ASSERT_GE(big.size(), 128u + 20000u);
    EXPECT_EQ(big.substr(0, 8), "PLUS3DOS");
    EXPECT_TRUE(big.substr(128, 20000) == Pattern(20000, 5));
    // A headerless entry has no 128-byte header, so its text starts at byte 0; padding after it is
    // ignored.
    EXPECT_EQ(ReadFile(dir / "five").substr(0, 5), "hello");
}

TEST(DiskFormatPeer, New180KImageMatchesDskform) {
    VC_SKIP_WITHOUT_PROGRAM("dskform");
    VC_SKIP_WITHOUT_PROGRAM("dskid");
    TempDir dir;
    const std::string peerPath = (dir / "peer.dsk").string();
    ASSERT_EQ(RunCommand("dskform -type dsk -format pcw180 " + ShellQuote(peerPath) + " >/dev/null 2>&1"), 0);
    TSpectrumFile doc;
    NewDskImage(doc, 0, 0);
    RawBytes ours;
    ASSERT_EQ(static_cast<TDSKImage*>(doc.DiskImage())->SaveToStream(ours, false, 2), 0);
    const std::string oursPath = (dir / "ours.dsk").string();
    WriteFile(oursPath, ours);
    const RawBytes peer = ReadFile(peerPath);
    EXPECT_EQ(ours.size(), peer.size());
    const std::string a = Peer("dskid " + ShellQuote(oursPath)), b = Peer("dskid " + ShellQuote(peerPath));
    for (const char* label : {"Cylinders", "Heads", "Sectors", "Sector size"}) {
        EXPECT_EQ(DskidNumber(a, label), DskidNumber(b, label)) << label;
        // Without this, a label missing from both listings would give -1 on each side and pass as
        // equal.
        EXPECT_GT(DskidNumber(a, label), 0) << label;
    }
    TDSKImage theirs;
    // Our reader takes the peer's container apart, so what is compared below is sector contents
    // and not track headers.
    ASSERT_EQ(theirs.LoadFromStream(peer), 0);
    RawBytes ourBytes, peerBytes;
    static_cast<TDSKImage*>(doc.DiskImage())->GetImageBytes(ourBytes);
    theirs.GetImageBytes(peerBytes);
    // The geometry record (bytes 0-9) and the rest of the boot sector; bytes 10-15, reserved and the
    // fiddle byte, are 0 on ours as the +3 writes them, where libdsk leaves its filler.
    ASSERT_GE(peerBytes.size(), 512u);
    ASSERT_GE(ourBytes.size(), 512u);
    EXPECT_EQ(HexDump(ourBytes.substr(0, 10)), HexDump(peerBytes.substr(0, 10)));
    EXPECT_EQ(HexDump(ourBytes.substr(16, 496)), HexDump(peerBytes.substr(16, 496)));
    EXPECT_TRUE(ourBytes.substr(512) == peerBytes.substr(512));
}

}  // namespace
}  // namespace vc::test
