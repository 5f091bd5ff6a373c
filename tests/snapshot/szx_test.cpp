/*
 * Builds SZX files byte by byte, loads them and checks the blocks that come out. Header gives the
 * start of a file, and Chunk wraps a body in an id and a size, which the other builders use for
 * RAM pages, Z80 registers and ports. A test joins these parts with + and passes the result to
 * Load. Chunk sizes can be set to a wrong value, so the same builders also make the damaged files
 * that must be refused. The final test reads fixture files where they are installed.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/tape/szxformat.h"
#include "model/snapshotmemory.h"
#include "snaptest.h"
#include "support/testsupport.h"
#include "support/zlibsupport.h"

namespace vc {
namespace {

using test::BlockTypes;
using test::CountBlocks;
using test::FindBlock;
using test::Pattern;
using test::Registers;
using test::SameBytes;
using test::ValuesOf;
using test::ZlibCompressed;

// Eight bytes: the magic, the major and minor version, the machine number and a zero byte. The
// version matters to some chunks, as the KEYB test shows.
RawBytes Header(int machine, int major = 1, int minor = 4) {
    ByteWriter w;
    w.bytes("ZXST").u8(major).u8(minor).u8(machine).u8(0);
    return w.take();
}

// Ids shorter than four characters, such as AY or ROM, are padded with zeros. A negative size
// means the real length of the body; another value is written as given, so that a test can declare
// more than is there.
RawBytes Chunk(std::string id, std::string_view body, int64_t size = -1) {
    id.resize(4, '\0');
    ByteWriter w;
    w.bytes(id).u32le(static_cast<uint32_t>(size < 0 ? body.size() : size)).bytes(body);
    return w.take();
}

// Three bytes go before the data: a 16-bit word whose value 1 marks zlib data, then the page
// number.
RawBytes RamPage(int page, std::string_view data, bool compressed = true) {
    ByteWriter w;
    w.u16le(compressed ? 1 : 0).u8(page).bytes(compressed ? ZlibCompressed(data) : RawBytes(data));
    return Chunk("RAMP", w.bytes());
}

// The words are AF, BC, DE, HL, the alternate four, then IX, IY, SP and PC, followed by I, R,
// IFF1, IFF2 and IM. Being little-endian, 1234h for AF reads back as A 12h and F 34h.
RawBytes Z80Regs() {
    ByteWriter w;
    w.u16le(0x1234).u16le(0x5678).u16le(0x9ABC).u16le(0xDEF0);
    w.u16le(0x1111).u16le(0x2222).u16le(0x3333).u16le(0x4444);
    w.u16le(0x5555).u16le(0x5C3A).u16le(0x7FF0).u16le(0x8000);
    w.u8(0x3F).u8(0x11).u8(1).u8(1).u8(2).u32le(1234).u8(5).u8(2).u16le(0x12AB);
    return Chunk("Z80R", w.bytes());
}

// The second port byte is read by machine: as port 1FFDh on a 48K, but as port EFF7h on machine
// 14. The fixed 17h is the value for port FEh.
RawBytes SpecRegs(int port7ffd, int port1ffd) {
    return Chunk("SPCR", RawBytes{1, static_cast<char>(port7ffd), static_cast<char>(port1ffd),
                                  0x17, 0, 0, 0, 0});
}

bool Load(TSpectrumFile& doc, const RawBytes& file) {
    return LoadSZXFile(doc, file, "", nullptr, static_cast<int64_t>(file.size()));
}

TEST(Szx, HeaderChecks) {
    // Three refusals: a header one byte short, a wrong magic, and machine 17, one above the
    // highest number accepted.
    for (const RawBytes& file : {RawBytes("ZXST\x01\x04\x01", 7), RawBytes("ZXSU\x01\x04\x01\0", 8),
                                 Header(17)}) {
        TSpectrumFile doc;
        EXPECT_FALSE(Load(doc, file));
        // Singles out the file with the wrong magic: even a refused load leaves the file type and
        // file info blocks in the document.
        if (file.size() == 8 && file[3] == 'U') {
            EXPECT_EQ(BlockTypes(doc), (std::vector<blocktypes>{commonfiletypeinfo, commonfileinfo}));
        }
    }
    TSpectrumFile doc;
    EXPECT_TRUE(Load(doc, Header(16)));
    EXPECT_EQ(test::InfoOf(doc, hardwaretype), "Spectrum 128Ke");
    EXPECT_EQ(test::InfoOf(doc, commonversioninfo), "1.4");
}

TEST(Szx, A48kSnapshotEndsWithItsPagedView) {
    // The creator's name fills 32 bytes, 8 + 24, and two 16-bit numbers give version 2.5. What is
    // left of the chunk, here the word custom, becomes the block's data. Page 2 is stored
    // uncompressed to cover both forms in one file.
    const RawBytes file = Header(1) + Chunk("CRTR", RawBytes("Tester\0\0", 8) + RawBytes(24, '\0') +
                                                        RawBytes("\x02\0\x05\0custom", 10)) +
                          Z80Regs() + SpecRegs(0x10, 0) + RamPage(5, Pattern(RamPageSize, 5)) +
                          RamPage(2, Pattern(RamPageSize, 2), false) +
                          RamPage(0, Pattern(RamPageSize, 0));
    TSpectrumFile doc;
    ASSERT_TRUE(Load(doc, file));
    const TSnapshotRegisters r = Registers(doc);
    EXPECT_EQ(r.A, 0x12);
    EXPECT_EQ(r.F, 0x34);
    EXPECT_EQ(r.A_, 0x11);
    EXPECT_EQ(r.PC, 0x8000);
    EXPECT_EQ(r.IM, 2);
    EXPECT_EQ(ValuesOf(doc, FindBlock(doc, szxcreatorblock)), "Tester|2.5");
    EXPECT_EQ(doc.GetBlockDataString(FindBlock(doc, szxcreatorblock)), "custom");
    EXPECT_EQ(test::InfoOf(doc, szxoutfeinfo), "17");
    EXPECT_GE(FindBlock(doc, out1ffdinfo), 0);
    // The paged view is added after the last chunk, with the joined 48K just before it. Page 5 is
    // still there as a block of its own, so joining has not used it up.
    const int last = doc.BlockCount() - 1;
    EXPECT_EQ(doc.GetInfoText(last), "0000h:ROM;  4000h:RAM 5;  8000h:RAM 2;  C000h:RAM 0");
    EXPECT_EQ(doc.GetBlockType(last - 1), standardblock);
    EXPECT_TRUE(SameBytes(Pattern(RamPageSize, 5) + Pattern(RamPageSize, 2) + Pattern(RamPageSize, 0),
                          doc.GetBlockDataString(last - 1)));
    int index;
    EXPECT_TRUE(FindRamPageBlock(doc, 5, index));
}

// A 16K machine has only page 5, so the page block itself turns into plain data at 4000h.
TEST(Szx, A16kSnapshotTurnsPageFiveIntoData) {
    TSpectrumFile doc;
    ASSERT_TRUE(Load(doc, Header(0) + RamPage(5, Pattern(RamPageSize, 7))));
    int index;
    EXPECT_FALSE(FindRamPageBlock(doc, 5, index));
    const int last = doc.BlockCount() - 1;
    EXPECT_EQ(doc.GetBlockType(last), standardblock);
    EXPECT_EQ(doc.GetAddress(last, false), 0x4000);
}

TEST(Szx, SpcrOnAPentagon1024) {
    TSpectrumFile doc;
    // E7h selects page 63: 7 from the low three bits, 24 from bits 6 and 7, and 32 from bit 5. The
    // file holds no RAM, so the paged view is checked without any pages.
    ASSERT_TRUE(Load(doc, Header(14) + SpecRegs(0xE7, 0x08)));
    EXPECT_EQ(test::InfoOf(doc, outeff7info), "08");
    EXPECT_EQ(FindBlock(doc, out1ffdinfo), -1);
    EXPECT_EQ(test::InfoOf(doc, commonrambankinfo),
              "0000h:ROM;  4000h:RAM 5;  8000h:RAM 2;  C000h:RAM 63");
}

TEST(Szx, KeyboardByVersion) {
    TSpectrumFile old;
    ASSERT_TRUE(Load(old, Header(1, 1, 0) + Chunk("KEYB", RawBytes("\x01\0\0\0", 4))));
    EXPECT_EQ(ValuesOf(old, FindBlock(old, szxkeyboardspecialinfo)), "Yes|Default");
    TSpectrumFile current;
    ASSERT_TRUE(Load(current, Header(1, 1, 4) + Chunk("KEYB", RawBytes("\0\0\0\0\x02", 5))));
    EXPECT_EQ(ValuesOf(current, FindBlock(current, szxkeyboardspecialinfo)), "No|Cursor");
    TSpectrumFile bad;
    EXPECT_FALSE(Load(bad, Header(1, 1, 4) + Chunk("KEYB", RawBytes("\0\0\0\0\x09", 5))));
}

// An unknown id is noted in a block, without its padding, and loading goes on with the next chunk.
// The body of SIDE is not needed and is stepped over. 45h is 69, the volume.
TEST(Szx, UnknownAndEmptyChunksGoOn) {
    const RawBytes file = Header(1) + Chunk("XY", "whatever") + Chunk("SIDE", "ignored body") +
                          Chunk("DRUM", "\x45");
    TSpectrumFile doc;
    ASSERT_TRUE(Load(doc, file));
    EXPECT_EQ(ValuesOf(doc, FindBlock(doc, szxswitch)), "Unknown block|XY");
    EXPECT_EQ(CountBlocks(doc, szxsimpleideinfo), 1);
    EXPECT_EQ(test::InfoOf(doc, szxspecdruminfo), "Volume:69");
}

TEST(Szx, FailingChunks) {
    ByteWriter plsd;
    // RAM and ROM sizes whose 32-bit sum wraps around to the 16 bytes that follow.
    plsd.u32le(0).u32le(0xFFFFFFF8).u32le(0x18).fill(7, 0).fill(16, 0);
    ByteWriter tape;
    // The stored size says 5 but only the four bytes abcd follow.
    tape.u16le(0).u16le(1).u32le(4).u32le(5).fill(16, 0).bytes("abcd");
    ByteWriter rom;
    // Claims 2147483647 bytes for a stream that inflates to five.
    rom.u16le(1).u32le(0x7FFFFFFF).bytes(ZlibCompressed("small"));
    ByteWriter if2;
    // 16384 zeros pack into far fewer than the 1000 bytes claimed here.
    if2.u32le(1000).bytes(ZlibCompressed(RawBytes(RamPageSize, 0)));
    struct Case {
        const char* what;
        RawBytes chunks;
    } cases[] = {
        {"RAMP inflating to 16383", RamPage(0, Pattern(RamPageSize - 1, 1))},
        {"RAMP of a page above 63", RamPage(64, Pattern(RamPageSize, 1))},
        {"uncompressed RAMP too short", Chunk("RAMP", RawBytes(3 + 100, '\0'))},
        {"RAMP of broken zlib data", Chunk("RAMP", RawBytes("\x01\0\0garbage", 10))},
        {"chunk header cut", Chunk("DRUM", "\x01") + "SPC"},
        {"size past the end", Chunk("DRUM", "\x01", 2)},
        {"size negative as a signed value", Chunk("DRUM", "\x01", 0xFFFFFFF0)},
        {"Z80R shorter than its registers", Chunk("Z80R", RawBytes(10, '\0')) + Chunk("DRUM", "\1")},
        {"PLSD sizes that wrap", Chunk("PLSD", plsd.bytes())},
        {"TAPE stored size not the rest", Chunk("TAPE", tape.bytes())},
        {"ROM of an oversized inflated length", Chunk("ROM", rom.bytes())},
        {"IF2R stored size past the chunk", Chunk("IF2R", if2.bytes())},
        {"JOY kind 9", Chunk("JOY", RawBytes("\0\0\0\0\x09\0", 6))},
        {"AMXM kind 3", Chunk("AMXM", RawBytes("\x03\0\0\0\0\0\0", 7))},
        {"MFCE model 2", Chunk("MFCE", RawBytes("\x02\0", 2))},
        {"USPE paged 2", Chunk("USPE", "\x02")},
        {"BDSK kind 4", Chunk("BDSK", RawBytes("\0\0\0\0\0\0\x04", 7))},
    };
    // The header is a good one throughout, so a refusal comes from the chunks. Some cases put a
    // valid DRUM chunk before or after the bad one, to show that it does not rescue the load.
    for (const Case& c : cases) {
        TSpectrumFile doc;
        EXPECT_FALSE(Load(doc, Header(1) + c.chunks)) << c.what;
    }
}

TEST(Szx, PeripheralChunks) {
    ByteWriter tape;
    const RawBytes tapeData = Pattern(3000, 4);
    const RawBytes packedTape = ZlibCompressed(tapeData);
    // The inflated size comes first, then the packed size, then the file extension padded to 16
    // bytes.
    tape.u16le(3).u16le(3).u32le(static_cast<uint32_t>(tapeData.size()))
        .u32le(static_cast<uint32_t>(packedTape.size()))
        .bytes(RawBytes("tzx", 3) + RawBytes(13, '\0'))
        .bytes(packedTape);
    ByteWriter plsd;
    const RawBytes ram = Pattern(8192, 1), romData = Pattern(8192, 2);
    const RawBytes packedRam = ZlibCompressed(ram), packedRom = ZlibCompressed(romData);
    // Both sizes are those of the packed data, and the ROM starts where the packed RAM ends, so
    // they must match the two streams exactly.
    plsd.u32le(3).u32le(static_cast<uint32_t>(packedRam.size()))
        .u32le(static_cast<uint32_t>(packedRom.size()))
        .u8(2).u8(0xBC).u8(1).u8(7).u8(10).u8(0xFF).u8(0)
        .bytes(packedRam).bytes(packedRom);
    ByteWriter bdsk;
    // The file name ends at its zero byte, and the rest of the chunk must not show up in the
    // values.
    bdsk.u32le(4).u8(1).u8(39).u8(1).bytes(RawBytes("game.scl\0junk", 13));
    ByteWriter pltt;
    pltt.u8(1).u8(0x3F).bytes(Pattern(64, 9));
    const RawBytes file = Header(2) + Chunk("TAPE", tape.bytes()) + Chunk("PLSD", plsd.bytes()) +
                          Chunk("BDSK", bdsk.bytes()) + Chunk("PLTT", pltt.bytes()) +
                          Chunk("AY", RawBytes("\x01\x08", 2) + RawBytes(16, '\x0A'));
    TSpectrumFile doc;
    ASSERT_TRUE(Load(doc, file));
    const int t = FindBlock(doc, szxembeddedtapeblock);
    EXPECT_EQ(ValuesOf(doc, t), "tzx|3");
    EXPECT_TRUE(SameBytes(tapeData, doc.GetBlockDataString(t)));
    const int p = FindBlock(doc, szxplusdinfo);
    // The values do not keep the chunk's order: the 1 stored after BCh is listed before it, as 1
    // and then 188.
    EXPECT_EQ(ValuesOf(doc, p), "Yes|Custom ROM|Towards lower cylinders|1|188|7|10|255|0");
    EXPECT_TRUE(SameBytes(ram, doc.GetBlockDataString(p)));
    EXPECT_TRUE(SameBytes(romData, doc.GetBlockDataString(FindBlock(doc, szxplusdromblock))));
    EXPECT_EQ(ValuesOf(doc, FindBlock(doc, szxlinkedbeta128diskblock)), "game.scl|1|39|SCL|Yes");
    RawBytes palette;
    EXPECT_TRUE(doc.GetUlaPlusPalette(FindBlock(doc, ulapluspalette), palette));
    EXPECT_TRUE(SameBytes(Pattern(64, 9), palette));
    EXPECT_EQ(ValuesOf(doc, FindBlock(doc, ulaplusreginfo)), "Yes|63");
    EXPECT_EQ(ValuesOf(doc, FindBlock(doc, szxswitch)), "Fuller Box emulation?|Yes");
}

// Every chunk file of libspectrum's tests reads; the gzip-compressed ones are not SZX data.
TEST(Szx, LibspectrumFixtures) {
    const auto dir = test::Fixture("libspectrum/szx-chunks");
    if (dir.empty()) GTEST_SKIP() << "fixtures absent";
    int read = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        const RawBytes file = test::ReadFile(entry.path());
        TSpectrumFile doc;
        const bool gzipped = name.ends_with(".gz");
        EXPECT_EQ(Load(doc, file), !gzipped) << name;
        // Counts the files that should load. The check for at least 30 stops the test from passing
        // on an empty or cut-down directory, where the loop would have little to check.
        read += !gzipped;
    }
    EXPECT_GE(read, 30);
    for (const char* name : {"empty.szx", "random.szx"}) {
        TSpectrumFile doc;
        EXPECT_TRUE(Load(doc, test::ReadFile(test::Fixture(std::string("libspectrum/") + name))))
            << name;
    }
    TSpectrumFile invalid;
    EXPECT_FALSE(Load(invalid, test::ReadFile(test::Fixture("libspectrum/invalid.szx"))));
}

}  // namespace
}  // namespace vc
