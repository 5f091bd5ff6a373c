/*
 * Checks that SNA snapshots survive a round trip: files built here are loaded into a document,
 * inspected, saved again and compared with the original. The two kinds differ in where PC lives,
 * which shapes much of the tests: a 48K file keeps it on the stack, so loading pops it and saving
 * pushes it back, while a 128K file has it in a short tail between the memory and the remaining
 * banks. Further tests pin down the numeric codes of reader and writer and which machine names the
 * writer accepts.
 */
#include <gtest/gtest.h>

#include "formats/tape/snaformat.h"
#include "formats/tape/snapshots_other.h"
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

// Gives exactly 27 bytes, and the order of the calls is the file layout: byte 19 is the flip-flop
// byte, 23 and 24 are SP, 25 is the interrupt mode and 26 the border. Other tests rely on these
// offsets.
RawBytes SnaHeader(int sp, int iff = 0x04, int im = 1, int border = 2) {
    ByteWriter w;
    w.u8(0x3F).u16le(0x2758).u16le(0x369B).u16le(0x1721).u8(0x44).u8(0x00);
    w.u16le(0x5CB0).u16le(0x5CB9).u16le(0x0102).u16le(0x5C3A).u16le(0x03D4);
    w.u8(iff).u8(0x2A).u8(0x81).u8(0x7F).u16le(sp).u8(im).u8(border);
    return w.take();
}

// A 48K SNA whose stack at sp holds pc.
RawBytes Sna48(int sp, int pc, int iff = 0x04) {
    RawBytes memory = Pattern(Ram48kSize, 3);
    // The stack limits test passes addresses outside RAM on purpose. They are left in the header,
    // but no PC is stored, since the index would fall outside the 48 KB string.
    if (sp >= 0x4000 && sp <= 0xFFFE) {
        memory[sp - 0x4000] = static_cast<char>(pc & 0xFF);
        memory[sp + 1 - 0x4000] = static_cast<char>(pc >> 8);
    }
    return SnaHeader(sp, iff) + memory;
}

// Memory holds banks 5 and 2 and the paged one, then come PC, the port value and a zero byte, then
// the other banks in rising order. Each bank has its own pattern, so a mix-up shows. A
// non-negative extraBanks cuts the list short to make a broken file.
RawBytes Sna128(int port7ffd, int extraBanks = -1, int pc = 0x8123) {
    const int paged = port7ffd & 7;
    RawBytes file = SnaHeader(0x6000) + Pattern(RamPageSize, 5) + Pattern(RamPageSize, 2) +
                    Pattern(RamPageSize, 100 + paged);
    ByteWriter tail;
    tail.u16le(pc).u8(port7ffd).u8(0);
    file += tail.bytes();
    int count = 0;
    for (int bank = 0; bank < 8; ++bank) {
        // Banks already in the first 48 KB are not repeated. Port value 13h pages bank 3 and
        // leaves 0, 1, 4, 6 and 7; if bank 5 or 2 is paged, six remain instead of five.
        if (bank == 2 || bank == 5 || bank == paged) continue;
        if (extraBanks >= 0 && count == extraBanks) break;
        file += Pattern(RamPageSize, 100 + bank);
        ++count;
    }
    return file;
}

int Load(TSpectrumFile& doc, const RawBytes& file) {
    return LoadSNAFile(doc, file, "12345678", static_cast<int64_t>(file.size()), false);
}

int Save(TSpectrumFile& doc, RawBytes& out) {
    ByteWriter w;
    // Starts as true so that the check below proves the writer itself clears it, on failing saves
    // too.
    bool skipped = true;
    const int code = SaveSNAFile(doc, w, skipped, false);
    EXPECT_FALSE(skipped);
    out = w.take();
    return code;
}

TEST(Sna, Reads48kWithThePcFromTheStackAndWritesItBack) {
    // PC is stored at 7FFEh, so the loaded SP must be 8000h. Saving moves SP back down by two, and
    // only then can the output equal the input.
    const RawBytes file = Sna48(0x7FFE, 0x1234);
    TSpectrumFile doc;
    ASSERT_EQ(Load(doc, file), 0);
    const TSnapshotRegisters r = Registers(doc);
    EXPECT_EQ(r.PC, 0x1234);
    EXPECT_EQ(r.SP, 0x8000);
    EXPECT_EQ(r.HL_, 0x2758);
    EXPECT_EQ(r.IX, 0x03D4);
    EXPECT_EQ(r.R, 0x2A);
    EXPECT_EQ(r.IM, 1);
    EXPECT_EQ(test::InfoOf(doc, hardwaretype), "Spectrum 48k");
    EXPECT_EQ(test::InfoOf(doc, borderinfo), "2");
    const int memory = FindBlock(doc, standardblock);
    ASSERT_GE(memory, 0);
    EXPECT_EQ(doc.GetAddress(memory, false), 0x4000);
    EXPECT_TRUE(SameBytes(file.substr(27), doc.GetBlockDataString(memory)));
    // A 48K snapshot stays one 48 KB block and is not split into RAM pages.
    EXPECT_EQ(CountBlocks(doc, rampage0block) + CountBlocks(doc, rampage2block) +
                  CountBlocks(doc, rampage5block),
              0);

    RawBytes out;
    ASSERT_EQ(Save(doc, out), 0);
    EXPECT_TRUE(SameBytes(file, out));
}

TEST(Sna, Reads128kAndWritesItBack) {
    const RawBytes file = Sna128(0x13);
    TSpectrumFile doc;
    ASSERT_EQ(Load(doc, file), 0);
    const TSnapshotRegisters r = Registers(doc);
    EXPECT_EQ(r.PC, 0x8123);
    // SP is unchanged here because PC comes from the tail; popping it as for 48K would give 6002h.
    EXPECT_EQ(r.SP, 0x6000);
    EXPECT_EQ(r.Port7FFD, 0x13);
    EXPECT_EQ(test::InfoOf(doc, hardwaretype), "Spectrum 128k");
    EXPECT_EQ(ValuesOf(doc, FindBlock(doc, snaswitch)), "TR-DOS paged?|No");
    for (int bank = 0; bank < 8; ++bank) {
        int index;
        ASSERT_TRUE(FindRamPageBlock(doc, bank, index)) << bank;
        // Banks 5 and 2 have seeds equal to their numbers, the others 100 more, as Sna128 made
        // them.
        EXPECT_TRUE(SameBytes(Pattern(RamPageSize, bank == 5 || bank == 2 ? bank : 100 + bank),
                              doc.GetBlockDataString(index)))
            << bank;
    }
    EXPECT_EQ(test::InfoOf(doc, commonrambankinfo),
              "0000h:ROM;  4000h:RAM 5;  8000h:RAM 2;  C000h:RAM 3");
    RawBytes out;
    ASSERT_EQ(Save(doc, out), 0);
    EXPECT_TRUE(SameBytes(file, out));
}

TEST(Sna, PagedBankFiveIsStoredTwice) {
    const RawBytes file = Sna128(0x05);
    // With bank 5 paged, the first 48 KB holds it at both 4000h and C000h, so six other banks
    // follow: 49183 + 98304 = 147487 bytes.
    EXPECT_EQ(file.size(), 27u + 49152 + 4 + 6 * 16384);
    TSpectrumFile doc;
    ASSERT_EQ(Load(doc, file), 0);
    EXPECT_EQ(CountBlocks(doc, rampage5block), 2);
    EXPECT_EQ(CountBlocks(doc, rampage0block), 1);
    RawBytes out;
    ASSERT_EQ(Save(doc, out), 0);
    // The writer stores the first page 5 block in both places.
    EXPECT_EQ(out.size(), file.size());
}

// Every SNA writer keeps IFF2 in bit 2 and loaders restore both flip-flops from it.
TEST(Sna, BothFlipFlopsComeFromBitTwo) {
    struct Case {
        // FBh has every bit set except bit 2 and must load as off, while 01h shows that bit 0
        // alone does not count.
        int byte19, iff;
    } cases[] = {{0x00, 0}, {0x01, 0}, {0x04, 1}, {0x05, 1}, {0xFB, 0}};
    for (const Case& c : cases) {
        TSpectrumFile doc;
        ASSERT_EQ(Load(doc, Sna48(0x8000, 0x0038, c.byte19)), 0);
        const TSnapshotRegisters r = Registers(doc);
        EXPECT_EQ(r.IFF1, c.iff) << c.byte19;
        EXPECT_EQ(r.IFF2, c.iff) << c.byte19;
        RawBytes out;
        ASSERT_EQ(Save(doc, out), 0);
        // The writer stores a plain 04h or 00h, so stray bits such as those of FBh do not survive
        // a round trip.
        EXPECT_EQ(static_cast<uint8_t>(out[19]), c.iff ? 0x04 : 0x00);
    }
}

TEST(Sna, StackPointerLimits) {
    // FFFEh holds the PC in the last two bytes of RAM, and writes back unchanged.
    const RawBytes top = Sna48(0xFFFE, 0x4321);
    TSpectrumFile doc;
    ASSERT_EQ(Load(doc, top), 0);
    EXPECT_EQ(Registers(doc).PC, 0x4321);
    // FFFEh + 2 wraps to 0000h. The writer has to undo this and reach FFFEh again instead of
    // refusing SP 0.
    EXPECT_EQ(Registers(doc).SP, 0x0000);
    RawBytes out;
    ASSERT_EQ(Save(doc, out), 0);
    EXPECT_TRUE(SameBytes(top, out));

    TSpectrumFile lowest;
    ASSERT_EQ(Load(lowest, Sna48(0x4000, 0x0101)), 0);
    EXPECT_EQ(Registers(lowest).SP, 0x4002);

    // A stored SP must leave two RAM bytes to pop: 3FFFh and 0000h are below RAM, and FFFFh has
    // room for only one byte.
    for (int sp : {0x3FFF, 0xFFFF, 0x0000}) {
        TSpectrumFile bad;
        EXPECT_EQ(Load(bad, Sna48(sp, 0)), 4) << sp;
    }
}

TEST(Sna, ReaderCodes) {
    const RawBytes sna48 = Sna48(0x8000, 0);
    // The reader tells these cases apart by length. Anything after 49179 bytes counts as a 128K
    // part: one byte is too short for the 4-byte tail, and behind a whole tail the banks must be
    // complete (otherwise 6) and of the right number (otherwise 5).
    struct Case {
        const char* what;
        RawBytes file;
        int code;
    } cases[] = {
        {"short header", sna48.substr(0, 26), 2},
        {"short memory", sna48.substr(0, 27 + 49151), 3},
        {"one byte too many", sna48 + "x", 1},
        {"128K part only", sna48 + RawBytes(4, '\0'), 5},
        {"partial bank", Sna128(0x10) + "xyz", 6},
        {"one bank too few", Sna128(0x10, 4), 5},
        {"one bank too many", Sna128(0x10) + Pattern(RamPageSize, 1), 5},
    };
    for (const Case& c : cases) {
        TSpectrumFile doc;
        EXPECT_EQ(Load(doc, c.file), c.code) << c.what;
        // The file type block must come first even when loading fails.
        EXPECT_EQ(doc.GetBlockType(0), commonfiletypeinfo) << c.what;
    }

    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    TSpectrumFile doc;
    EXPECT_EQ(LoadSNAFile(doc, Sna48(0x3FFF, 0), "", 49179, true), 4);
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Invalid stack pointer!"});
}

TEST(Sna, WriterCodes) {
    TSpectrumFile base;
    ASSERT_EQ(Load(base, Sna48(0x8000, 0x1234)), 0);
    // Gives each case below a fresh copy of the good document, so that only the one change made
    // there can cause the code.
    auto copy = [&](TSpectrumFile& into) { into.AppendBlocksFrom(base, 0, -1); };
    RawBytes out;

    {
        TSpectrumFile doc;
        copy(doc);
        doc.DeleteBlock(FindBlock(doc, reg3info));
        EXPECT_EQ(Save(doc, out), 8);
    }
    {
        TSpectrumFile doc;
        copy(doc);
        doc.DeleteBlock(FindBlock(doc, iminfo));
        EXPECT_EQ(Save(doc, out), 9);
    }
    {
        TSpectrumFile doc;
        copy(doc);
        doc.DeleteBlock(FindBlock(doc, standardblock));
        EXPECT_EQ(Save(doc, out), 10);
    }
    {
        TSpectrumFile doc;
        copy(doc);
        const int regs = FindBlock(doc, reg3info);
        // Saving a 48K file pushes PC below SP. From 4001h it would start at 3FFFh, outside RAM,
        // so the writer must refuse.
        doc.SetInfoText(regs, "I :3F  R :2A  IX :03D4  IY :5C3A  SP :4001");
        EXPECT_EQ(Save(doc, out), 11);
    }
    {
        // 128K without the banks it must store.
        TSpectrumFile doc;
        copy(doc);
        doc.AddInfoBlock(out7ffdinfo, {int64_t{0x10}}, false);
        doc.DeleteBlock(FindBlock(doc, hardwaretype));
        EXPECT_EQ(Save(doc, out), 14);
        for (int bank : {0, 1, 3, 4, 6, 7})
            AddRamPageBlock(doc, bank, Pattern(bank == 6 ? 100 : RamPageSize, bank));
        EXPECT_EQ(Save(doc, out), 15);
    }
}

// SNA holds only the 48K and 128K machines; any other says so instead of "Internal error!".
TEST(Sna, OtherMachinesAreRefusedWithTheirReason) {
    for (const char* machine : {"Spectrum 16k", "Spectrum +2", "Pentagon 128k", "Spectrum +2A"}) {
        TSpectrumFile doc;
        ASSERT_EQ(Load(doc, Sna48(0x8000, 0x1234)), 0);
        doc.SetInfoText(FindBlock(doc, hardwaretype), machine);
        TScriptedUserInterface ui;
        TUserInterfaceScope scope(ui);
        ByteWriter w;
        bool skipped;
        EXPECT_EQ(SaveSNAFile(doc, w, skipped, true), 16) << machine;
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_NE(ui.messages[0], "Internal error!");
        EXPECT_NE(ui.messages[0].find("48k and 128k"), std::string::npos);
        // The text around the name makes the match exact: "Spectrum +2" alone would also be found
        // in a message about "Spectrum +2A".
        EXPECT_NE(ui.messages[0].find(std::string(": ") + machine + " cannot"), std::string::npos)
            << ui.messages[0];
        EXPECT_EQ(w.size(), 0u);
    }
}

// Readers that name the machine by its memory alone ("48k") still give a snapshot SNA can hold.
TEST(Sna, ShortMachineNamesOf48kSnapshotsSave) {
    TSpectrumFile doc;
    // The register bytes in this file all differ, so a swapped pair or wrong byte order shows
    // after going through the SNA writer and reader.
    const RawBytes sp = test::Sp48kFile();
    ASSERT_EQ(LoadSPFile(doc, sp, "", static_cast<int64_t>(sp.size()), false), 0);
    ASSERT_EQ(test::InfoOf(doc, hardwaretype), "48k");
    RawBytes out;
    ASSERT_EQ(Save(doc, out), 0);
    ASSERT_EQ(out.size(), 27u + Ram48kSize);
    TSpectrumFile back;
    ASSERT_EQ(Load(back, out), 0);
    const TSnapshotRegisters r = Registers(back);
    EXPECT_EQ(r.BC, 0x0102);
    EXPECT_EQ(r.DE, 0x0304);
    EXPECT_EQ(r.HL, 0x0506);
    EXPECT_EQ(r.F, 0x07);
    EXPECT_EQ(r.A, 0x08);
    EXPECT_EQ(r.IX, 0x090A);
    EXPECT_EQ(r.IY, 0x0B0C);
    EXPECT_EQ(r.BC_, 0x0D0E);
    EXPECT_EQ(r.DE_, 0x0F10);
    EXPECT_EQ(r.HL_, 0x1112);
    EXPECT_EQ(r.F_, 0x13);
    EXPECT_EQ(r.A_, 0x14);
    EXPECT_EQ(r.R, 0x15);
    EXPECT_EQ(r.I, 0x16);
    EXPECT_EQ(r.SP, 0x8000);
    // SNA has no PC field for 48K, so this value passed through the stack at 7FFEh, and SP is
    // 8000h again after the pop.
    EXPECT_EQ(r.PC, 0x6A5B);
    EXPECT_EQ(r.IM, 2);
    EXPECT_EQ(r.IFF2, 1);
    EXPECT_EQ(out[26], 3);

    // The kind, not the spelling, decides: 128K names stay 128K, other memory sizes are refused.
    struct Case {
        const char* name;
        int code;
    } cases[] = {{"Spectrum 48k + IF1", 0}, {"48K", 0}, {"Spectrum 48k (NTSC)", 0},
                 {"128k", 14}, {"16k", 16}, {"48kb", 16}, {"Spectrum 480k", 16}};
    for (const Case& c : cases) {
        TSpectrumFile named;
        ASSERT_EQ(LoadSPFile(named, sp, "", 0, false), 0);
        named.SetInfoText(FindBlock(named, hardwaretype), c.name);
        EXPECT_EQ(Save(named, out), c.code) << c.name;
    }
}

TEST(Sna, BorderFromTheSystemVariableWithoutABorderBlock) {
    TSpectrumFile doc;
    RawBytes file = Sna48(0x8000, 0x1234);
    // Address 23624 is the system variable that holds the border colour in bits 3 to 5, so colour
    // 6 is stored as 48.
    file[27 + 23624 - 0x4000] = static_cast<char>(6 << 3);
    ASSERT_EQ(Load(doc, file), 0);
    // The header's border, 2, sits in this block. With it gone, a 6 in the output can only come
    // from memory.
    doc.DeleteBlock(FindBlock(doc, borderinfo));
    RawBytes out;
    ASSERT_EQ(Save(doc, out), 0);
    EXPECT_EQ(out[26], 6);
}

}  // namespace
}  // namespace vc
