#include <gtest/gtest.h>

#include <array>

#include "formats/tape/z80format.h"
#include "model/snapshotmemory.h"
#include "snaptest.h"
#include "support/testsupport.h"

namespace vc {
namespace {

using test::CountBlocks;
using test::FindBlock;
using test::Pattern;
using test::Registers;
using test::SameBytes;
using test::ValuesOf;

// Z80 compression; a lone EDh takes the next byte along as a literal.
RawBytes Pack(std::string_view data) {
    RawBytes out;
    for (size_t i = 0; i < data.size();) {
        const char b = data[i];
        size_t run = 1;
        while (i + run < data.size() && data[i + run] == b && run < 255) ++run;
        if (run >= 5 || (b == '\xED' && run >= 2)) {
            out += "\xED\xED";
            out.push_back(static_cast<char>(run));
            out.push_back(b);
            i += run;
        } else if (b == '\xED') {
            out.push_back(b);
            if (i + 1 < data.size()) out.push_back(data[i + 1]);
            i += 2;
        } else {
            out.push_back(b);
            ++i;
        }
    }
    return out;
}

// Memory with runs, EDh bytes and plain bytes.
RawBytes Memory(size_t size, int seed) {
    RawBytes m = Pattern(size, seed);
    for (size_t i = 0; i < size; i += 97) m[i] = '\xED';
    for (size_t i = 500; i < 1500 && i < size; ++i) m[i] = 0;
    return m;
}

RawBytes MainHeader(int pc, int flags = 0x25, int b29 = 0x41) {
    ByteWriter w;
    w.u8(0x12).u8(0x34).u16le(0x5678).u16le(0x9ABC).u16le(pc).u16le(0x7F00).u8(0x3F).u8(0x85);
    w.u8(flags).u16le(0xDEF0).u16le(0x1111).u16le(0x2222).u16le(0x3333).u8(0x44).u8(0x55);
    w.u16le(0x5C3A).u16le(0x6666).u8(1).u8(0).u8(b29);
    return w.take();
}

RawBytes ExtraHeader(int version, int hardware, int port7ffd, int b37 = 0, int port1ffd = -1) {
    ByteWriter w;
    const int length = version == 2 ? 23 : (port1ffd >= 0 ? 55 : 54);
    w.u16le(length).u16le(0x8001).u8(hardware).u8(port7ffd).u8(0).u8(b37).u8(7);
    for (int i = 0; i < 16; ++i) w.u8(i * 3);
    if (version == 3) {
        w.u16le(0x1234).u8(0x01).u8(0).u8(255).u8(0).u8(0).u8(255);
        for (int i = 0; i < 10; ++i) w.u16le(0x100 + i);
        w.u8(16).u8(0).u8(0);
        if (port1ffd >= 0) w.u8(port1ffd);
    }
    return w.take();
}

RawBytes Page(int number, std::string_view data, bool packed = true) {
    ByteWriter w;
    if (packed) {
        const RawBytes p = Pack(data);
        w.u16le(static_cast<uint32_t>(p.size())).u8(number).bytes(p);
    } else {
        w.u16le(0xFFFF).u8(number).bytes(data);
    }
    return w.take();
}

RawBytes Z80v3With48kPages(int hardware = 0) {
    return MainHeader(0) + ExtraHeader(3, hardware, 0) + Page(8, Memory(RamPageSize, 8)) +
           Page(4, Memory(RamPageSize, 4), false) + Page(5, Memory(RamPageSize, 5));
}

int Load(TSpectrumFile& doc, const RawBytes& file) {
    return LoadZ80File(doc, file, "", static_cast<int64_t>(file.size()), false, false);
}

TEST(Z80, Version1CompressedEndsAtTheMarker) {
    const RawBytes memory = Memory(Ram48kSize, 1);
    const RawBytes file =
        MainHeader(0x8765) + Pack(memory) + RawBytes("\0\xED\xED\0", 4) + "ignored after the end";
    TSpectrumFile doc;
    ASSERT_EQ(Load(doc, file), 0);
    EXPECT_EQ(test::InfoOf(doc, commonversioninfo), "1");
    const TSnapshotRegisters r = Registers(doc);
    EXPECT_EQ(r.PC, 0x8765);
    EXPECT_EQ(r.R, 0x85);  // low 7 bits 05h, bit 7 from the flags
    EXPECT_EQ(r.IM, 1);
    EXPECT_EQ(r.IFF1, 1);
    EXPECT_EQ(r.IFF2, 0);
    EXPECT_EQ(test::InfoOf(doc, borderinfo), "2");
    EXPECT_EQ(test::InfoOf(doc, joystickinfo), "Kempston");
    const int block = FindBlock(doc, standardblock);
    ASSERT_GE(block, 0);
    EXPECT_EQ(doc.GetAddress(block, false), 16384);
    EXPECT_TRUE(SameBytes(memory, doc.GetBlockDataString(block)));
}

TEST(Z80, Version1Variants) {
    // Flag byte 255 reads as 1: border 0, R bit 7 set, memory stored.
    const RawBytes stored = MainHeader(0x1000, 0xFF) + Memory(Ram48kSize, 2);
    TSpectrumFile doc;
    ASSERT_EQ(Load(doc, stored), 0);
    EXPECT_EQ(Registers(doc).R, 0x85);
    EXPECT_EQ(test::InfoOf(doc, borderinfo), "0");
    EXPECT_EQ(ValuesOf(doc, FindBlock(doc, z80switch, 1)), "48k block compressed?|No");

    TSpectrumFile longer;
    EXPECT_EQ(Load(longer, stored + "x"), 1);
    TSpectrumFile shortPacked;
    EXPECT_EQ(Load(shortPacked, MainHeader(0x1000) + Pack(Memory(Ram48kSize - 1, 2))), 3);
    TSpectrumFile empty;
    EXPECT_EQ(Load(empty, MainHeader(0x1000)), 2);
}

TEST(Z80, Version3Of48kJoinsThePagesInAddressOrder) {
    TSpectrumFile doc;
    ASSERT_EQ(Load(doc, Z80v3With48kPages()), 0);
    EXPECT_EQ(test::InfoOf(doc, commonversioninfo), "3");
    EXPECT_EQ(test::InfoOf(doc, hardwaretype), "Spectrum 48k");
    EXPECT_EQ(Registers(doc).PC, 0x8001);
    for (blocktypes t : {rampage1block, rampage2block, rampage5block}) EXPECT_EQ(CountBlocks(doc, t), 0);
    ASSERT_EQ(CountBlocks(doc, standardblock), 1);
    const int block = FindBlock(doc, standardblock);
    EXPECT_EQ(doc.GetAddress(block, false), 0x4000);
    EXPECT_TRUE(SameBytes(Memory(RamPageSize, 8) + Memory(RamPageSize, 4) + Memory(RamPageSize, 5),
                          doc.GetBlockDataString(block)));
    EXPECT_EQ(ValuesOf(doc, FindBlock(doc, joystickmap)),
              "Joystick mappings|0100|0101|0102|0103|0104");
    int mgt = -1;
    for (int i = 0; i < doc.BlockCount(); ++i)
        if (ValuesOf(doc, i).starts_with("M.G.T. type")) mgt = i;
    EXPECT_EQ(ValuesOf(doc, mgt), "M.G.T. type|Plus D");
}

TEST(Z80, HardwareModels) {
    struct Case {
        int version, hardware, b37;
        const char* name;
    } cases[] = {
        {2, 3, 0, "Spectrum 128k"},   {3, 3, 0, "Spectrum 48k + M.G.T."},
        {2, 0, 0x80, "Spectrum 16k"}, {3, 128, 0, "Timex TS2068"},
        {3, 16, 0, "Invalid"},        {3, 7, 0x80, "Spectrum +2A"},
        {2, 2, 0, "SamRam"},          {3, 4, 0x80, "Spectrum +2"},
    };
    for (const Case& c : cases) {
        const RawBytes file = MainHeader(0) + ExtraHeader(c.version, c.hardware, 0, c.b37);
        TSpectrumFile doc;
        EXPECT_EQ(Load(doc, file), 0) << c.name;
        EXPECT_EQ(test::InfoOf(doc, hardwaretype), c.name);
    }
}

TEST(Z80, PageNumberingOf128kFiles) {
    for (int base : {3, 0}) {
        RawBytes file = MainHeader(0) + ExtraHeader(3, 4, 0x11, 0, 0x04);
        for (int page = 0; page < 8; ++page) file += Page(base + page, Memory(RamPageSize, page));
        TSpectrumFile doc;
        ASSERT_EQ(Load(doc, file), 0) << base;
        EXPECT_EQ(test::InfoOf(doc, hardwaretype), "Spectrum 128k");
        for (int page = 0; page < 8; ++page) {
            int index;
            ASSERT_TRUE(FindRamPageBlock(doc, page, index)) << base << " " << page;
            EXPECT_TRUE(SameBytes(Memory(RamPageSize, page), doc.GetBlockDataString(index)));
        }
        EXPECT_EQ(test::InfoOf(doc, out1ffdinfo), "04");
        EXPECT_EQ(test::InfoOf(doc, commonrambankinfo),
                  "0000h:ROM;  4000h:RAM 5;  8000h:RAM 2;  C000h:RAM 1");
    }
}

// The header names the version; its reader's own error is reported instead of the last of three
// guesses.
TEST(Z80, TheHeaderChoosesTheVersion) {
    struct Case {
        const char* what;
        RawBytes file;
        int code;
    } cases[] = {
        {"short main header", MainHeader(0).substr(0, 29), 2},
        {"no extra-header length", MainHeader(0), 2},
        {"unknown extra-header length", MainHeader(0) + RawBytes("\x1E\0", 2), 4},
        {"extra header cut", (MainHeader(0) + ExtraHeader(3, 0, 0)).substr(0, 60), 2},
        {"page that does not unpack", MainHeader(0) + ExtraHeader(3, 0, 0) +
                                          Page(8, Memory(RamPageSize - 1, 8)), 3},
        {"stored page cut", MainHeader(0) + ExtraHeader(2, 0, 0) +
                                Page(8, Memory(RamPageSize, 8), false).substr(0, 100), 1},
        {"page header cut", Z80v3With48kPages() + "\x01\x00", 2},
        {"page data cut", MainHeader(0) + ExtraHeader(3, 0, 0) + RawBytes("\x10\x00\x08xyz", 6), 1},
        {"page naming no RAM page", Z80v3With48kPages() + Page(70, Memory(RamPageSize, 1)), 5},
    };
    for (const Case& c : cases) {
        TScriptedUserInterface ui;
        TUserInterfaceScope scope(ui);
        TSpectrumFile doc;
        EXPECT_EQ(LoadZ80File(doc, c.file, "", 0, false, true), c.code) << c.what;
        ASSERT_EQ(ui.messages.size(), 1u) << c.what;
        EXPECT_EQ(ui.messages[0], Z80FileMessages[c.code - 1]) << c.what;
        // Only the chosen version ran: at most one version block.
        EXPECT_LE(CountBlocks(doc, commonversioninfo), 1) << c.what;
    }
}

TEST(Z80, TooManyPagesAreRefused) {
    RawBytes file = MainHeader(0) + ExtraHeader(3, 4, 0);
    const RawBytes page = Page(3, RawBytes(RamPageSize, '\0'));
    for (int i = 0; i < 65; ++i) file += page;
    TSpectrumFile doc;
    EXPECT_EQ(Load(doc, file), 5);
    EXPECT_EQ(CountBlocks(doc, rampage0block), 0);
}

TEST(Z80, Unpacking) {
    EXPECT_EQ(CountZ80Unpacked(false, RawBytes("\xED\xED\x05\x41\xED\xED\x00\x42Z", 9)), 6u);
    EXPECT_EQ(UnpackZ80Block(false, RawBytes("\xED\xED\x05\x41\xED\xED\x00\x42Z", 9), 100),
              "AAAAAZ");
    // The last three bytes are always literal.
    EXPECT_EQ(UnpackZ80Block(false, "a\xED\xED\x05", 100), "a\xED\xED\x05");
    EXPECT_EQ(UnpackZ80Block(true, RawBytes("ab\0\xED\xED\0cd", 8), 100), "ab");
    EXPECT_EQ(UnpackZ80Block(false, RawBytes("ab\0\xED\xED\0cd", 8), 100), RawBytes("ab\0d", 4));
    EXPECT_EQ(UnpackZ80Block(false, "\xED\xED\xFF\x41", 10), RawBytes(10, 'A'));
}

RawBytes SltTail(const std::vector<std::array<uint32_t, 3>>& entries,
                 const std::vector<RawBytes>& data) {
    ByteWriter w;
    w.bytes(std::string_view("\0\0\0SLT", 6));
    for (const auto& e : entries) w.u16le(e[0]).u16le(e[1]).u32le(e[2]);
    w.fill(8, 0);
    for (const RawBytes& d : data) w.bytes(d);
    return w.take();
}

TEST(Slt, LevelsAndScreens) {
    const RawBytes level = Pack(Memory(3000, 4));
    const RawBytes screen = Pack(Memory(6912, 6));
    const RawBytes skipped = "some other data";
    const RawBytes file =
        Z80v3With48kPages() +
        SltTail({{1, 7, static_cast<uint32_t>(level.size())},
                 {2, 0, static_cast<uint32_t>(skipped.size())},
                 {3, 5, static_cast<uint32_t>(screen.size())},
                 {1, 8, 0}},
                {level, skipped, screen});
    TSpectrumFile doc;
    ASSERT_EQ(LoadSLTFile(doc, file, "", 0, false), 0);
    EXPECT_EQ(doc.GetBlockType(0), commonfiletypeinfo);
    EXPECT_EQ(test::InfoOf(doc, hardwaretype), "Spectrum 48k");
    ASSERT_EQ(CountBlocks(doc, sltlevelblock), 1);
    const int l = FindBlock(doc, sltlevelblock);
    EXPECT_EQ(ValuesOf(doc, l), "7");
    EXPECT_TRUE(SameBytes(Memory(3000, 4), doc.GetBlockDataString(l)));
    const int s = FindBlock(doc, screensblock);
    ASSERT_GE(s, 0);
    EXPECT_TRUE(SameBytes(Memory(6912, 6), doc.GetBlockDataString(s)));
    EXPECT_EQ(doc.GetBlockType(s + 1), sltborderblock);
    EXPECT_EQ(ValuesOf(doc, s + 1), "5");
    EXPECT_EQ(doc.GetGroup(s + 1), doc.GetGroup(s));

    TSpectrumFile alone;
    ASSERT_EQ(LoadSLTFile(alone, Z80v3With48kPages() + SltTail({}, {}), "", 0, false), 0);
    EXPECT_EQ(CountBlocks(alone, standardblock), 1);
}

// The snapshot's pages end at the SLT signature also where no full page set ends them: models
// without one (Didaktik+Kompakt, an invalid hardware byte) and a 48K file short of a page.
TEST(Slt, SnapshotOfAModelWithoutAFullPageSetEndsAtTheSignature) {
    const RawBytes level = Pack(Memory(300, 9));
    const RawBytes tail = SltTail({{1, 2, static_cast<uint32_t>(level.size())}}, {level});
    const RawBytes pages = Page(8, Memory(RamPageSize, 8)) + Page(4, Memory(RamPageSize, 4)) +
                           Page(5, Memory(RamPageSize, 5));
    struct Case {
        const char* hardware;
        RawBytes snapshot;
    } cases[] = {
        {"Didaktik+Kompakt", MainHeader(0) + ExtraHeader(3, 11, 0) + pages},
        {"Invalid", MainHeader(0) + ExtraHeader(2, 16, 0) + pages},
        {"Spectrum 48k", MainHeader(0) + ExtraHeader(3, 0, 0) + Page(8, Memory(RamPageSize, 8))},
    };
    for (const Case& c : cases) {
        TSpectrumFile doc;
        ASSERT_EQ(LoadSLTFile(doc, c.snapshot + tail, "", 0, false), 0) << c.hardware;
        EXPECT_EQ(test::InfoOf(doc, hardwaretype), c.hardware);
        const int l = FindBlock(doc, sltlevelblock);
        ASSERT_GE(l, 0) << c.hardware;
        EXPECT_EQ(ValuesOf(doc, l), "2");
        EXPECT_TRUE(SameBytes(Memory(300, 9), doc.GetBlockDataString(l)));
    }
}

TEST(Slt, Codes) {
    const RawBytes snapshot = Z80v3With48kPages();
    struct Case {
        const char* what;
        RawBytes file;
        int code;
    } cases[] = {
        {"version 1 inside", MainHeader(0x1000) + Memory(Ram48kSize, 1), 3},
        {"no signature", snapshot, 2},
        {"wrong signature", snapshot + RawBytes("\0\0\0SLX", 6) + RawBytes(8, '\0'), 5},
        {"table cut", SltTail({{1, 1, 10}}, {}).substr(0, 10), 2},
        {"data cut", snapshot + SltTail({{1, 1, 10}}, {"abc"}), 2},
        {"skipped entry pushes the data out", snapshot + SltTail({{2, 1, 10}, {1, 1, 3}}, {"abc"}),
         2},
    };
    for (const Case& c : cases) {
        TSpectrumFile doc;
        RawBytes file = c.file;
        if (std::string_view(c.what) == "table cut") file = snapshot + c.file;
        EXPECT_EQ(LoadSLTFile(doc, file, "", 0, false), c.code) << c.what;
    }
}

TEST(Z80, LibspectrumFixtures) {
    for (const char* name : {"empty.z80", "plus3.z80"}) {
        const auto path = test::Fixture(std::string("libspectrum/") + name);
        if (path.empty()) GTEST_SKIP() << "fixtures absent";
        const RawBytes file = test::ReadFile(path);
        TSpectrumFile doc;
        ASSERT_EQ(Load(doc, file), 0) << name;
        const TSnapshotRegisters r = Registers(doc);
        EXPECT_EQ(r.PC, 0x1234) << name;
        EXPECT_EQ(r.SP, 0x8000) << name;
    }
}

}  // namespace
}  // namespace vc
