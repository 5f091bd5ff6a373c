/*
 * Builds small ZX Spectrum snapshots byte by byte in memory, runs each through the loader of its
 * format and checks the document that comes out: registers, border or machine name,
 * format-specific switches, and the memory block with its address. Damaged or out-of-range
 * variants of the same files then check the refusals, which are numeric codes, or false for ZX,
 * PRG and RAW. The layout of a format is therefore spelled out here by the offsets the tests write
 * to. Loads start from an empty TSpectrumFile, except in the closing test, which looks only at the
 * messages shown.
 */
#include <gtest/gtest.h>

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

// Overwrites in place, so the area must already be long enough. The cast keeps the low eight bits,
// which is why PutLe and PutBe can pass value >> 8 unmasked.
void Put(RawBytes& area, size_t at, int value) { area[at] = static_cast<char>(value); }
void PutLe(RawBytes& area, size_t at, int value) {
    Put(area, at, value & 0xFF);
    Put(area, at + 1, value >> 8);
}
// High byte first, for the ZX trailer: 1234h at offset 150 gives 12h at 150 and 34h at 151.
void PutBe(RawBytes& area, size_t at, int value) {
    Put(area, at, value >> 8);
    Put(area, at + 1, value & 0xFF);
}

// The memory block's bytes and address.
void ExpectMemory(const TSpectrumFile& doc, const RawBytes& memory, int address) {
    const int block = FindBlock(doc, standardblock);
    // A fatal assertion leaves only this helper, not the calling test; it is here so that
    // GetAddress and GetBlockDataString are not called with -1.
    ASSERT_GE(block, 0);
    EXPECT_EQ(doc.GetAddress(block, false), address);
    EXPECT_TRUE(SameBytes(memory, doc.GetBlockDataString(block)));
}

// The 256-byte header comes before a full 64 KB image that starts at address 0. A, F, B, C, H and
// L are each read from the first byte of a field of their own, while PC and IX are little-endian
// words.
TEST(Ach, RegistersAndMemory) {
    RawBytes area(256, '\0');
    Put(area, 0, 0x12), Put(area, 4, 0x34);
    Put(area, 8, 0x56), Put(area, 12, 0x78);
    Put(area, 24, 0x9A), Put(area, 28, 0xBC);
    PutLe(area, 32, 0x8000), PutLe(area, 40, 0x7FF0);
    Put(area, 148, 0x55), Put(area, 156, 3), Put(area, 164, 2), Put(area, 190, 0x3F), Put(area, 191, 1);
    Put(area, 236, 0xAA), Put(area, 237, 0xBB);
    Put(area, 246, 0x12), Put(area, 247, 0x34);
    PutLe(area, 248, 0x5CFF), PutLe(area, 252, 0x5C3A);
    // A byte after C in its 32-bit field must not reach B.
    Put(area, 13, 0x01);
    const RawBytes memory = Pattern(Ram64kSize, 1);
    TSpectrumFile doc;
    ASSERT_EQ(LoadACHFile(doc, area + memory, "", 0, false), 0);
    const TSnapshotRegisters r = Registers(doc);
    EXPECT_EQ(r.A, 0x12);
    EXPECT_EQ(r.F, 0x34);
    EXPECT_EQ(r.BC, 0x5678);
    EXPECT_EQ(r.HL, 0x9ABC);
    EXPECT_EQ(r.HL_, 0x1234);  // L' is followed by IX's low byte FFh
    EXPECT_EQ(r.A_, 0xAA);
    EXPECT_EQ(r.PC, 0x8000);
    EXPECT_EQ(r.IX, 0x5CFF);
    EXPECT_EQ(r.IM, 2);
    // Neither 0 nor 1: this loader must not pass off the flip-flop as known to be off.
    EXPECT_EQ(r.IFF1, -1);
    EXPECT_EQ(r.IFF2, 1);
    EXPECT_EQ(test::InfoOf(doc, borderinfo), "3");
    ExpectMemory(doc, memory, 0);
    // Dropping one byte of memory leaves the file a byte short of 256 + 64 KB, which has to give
    // code 2 rather than a shorter block.
    TSpectrumFile cut;
    EXPECT_EQ(LoadACHFile(cut, area + memory.substr(1), "", 0, false), 2);
}

// Memory comes first here and the 31 register bytes follow it. Byte 19 holds IFF1 inverted, so 0
// must load as 1 and 1 as 0; both values are run because a single one could not tell inversion
// from a constant.
TEST(Snp, InvertedFlipFlops) {
    for (int b19 : {0, 1}) {
        RawBytes area(31, '\0');
        Put(area, 0, 0x44), Put(area, 1, 0x55), PutLe(area, 10, 0x1234), PutLe(area, 12, 0x8000);
        Put(area, 18, 1), Put(area, 19, b19), Put(area, 20, 1), PutLe(area, 29, 0x2758);
        const RawBytes memory = Pattern(Ram48kSize, 2);
        TSpectrumFile doc;
        ASSERT_EQ(LoadSNPFile(doc, memory + area, "", 0, false), 0);
        const TSnapshotRegisters r = Registers(doc);
        EXPECT_EQ(r.IFF1, b19 == 0 ? 1 : 0);
        EXPECT_EQ(r.IFF2, 0);
        EXPECT_EQ(r.A, 0x55);
        EXPECT_EQ(r.HL_, 0x2758);
        EXPECT_EQ(r.PC, 0x1234);
        ExpectMemory(doc, memory, 0x4000);
        // The format yields no border, so the loader must leave the block out instead of adding a
        // made-up colour.
        EXPECT_EQ(FindBlock(doc, borderinfo), -1);
    }
    TSpectrumFile cut;
    // One byte less than the 48 KB + 31 that a whole file needs.
    EXPECT_EQ(LoadSNPFile(cut, Pattern(Ram48kSize + 30, 1), "", 0, false), 2);
}

// A 28-byte header followed by 64 KB from address 0. BC is at offset 0, A at 7, PC at 14 and the
// border in the last header byte.
TEST(Sit, RegistersBorderAndMemory) {
    RawBytes area(28, '\0');
    PutLe(area, 0, 0x0102), Put(area, 7, 0x77), PutLe(area, 14, 0x4444), Put(area, 26, 1), Put(area, 27, 6);
    const RawBytes memory = Pattern(Ram64kSize, 3);
    TSpectrumFile doc;
    ASSERT_EQ(LoadSITFile(doc, area + memory, "", 0, false), 0);
    EXPECT_EQ(Registers(doc).BC, 0x0102);
    EXPECT_EQ(Registers(doc).A, 0x77);
    EXPECT_EQ(Registers(doc).PC, 0x4444);
    EXPECT_EQ(Registers(doc).IFF1, -1);
    EXPECT_EQ(test::InfoOf(doc, borderinfo), "6");
    ExpectMemory(doc, memory, 0);
}

// Lays out a whole SEM file: a 6-byte signature, 48 KB of memory, 34 register bytes and a 6-byte
// tail. The tail starts with one POKE, address 23606 and value 60 as words, and then has the speed
// factor 3. The explicit length 6 counts the leading 05h byte along with "SPEC1".
RawBytes SemFile() {
    RawBytes regs(34, '\0');
    PutLe(regs, 16, 0x9000), PutLe(regs, 18, 0x7000), Put(regs, 28, 1), Put(regs, 32, 2);
    ByteWriter tail;
    tail.u16le(23606).u16le(60).u8(3).u8(0);
    return RawBytes("\x05SPEC1", 6) + Pattern(Ram48kSize, 4) + regs + tail.bytes();
}

TEST(Sem, BlocksAndCodes) {
    TSpectrumFile doc;
    ASSERT_EQ(LoadSEMFile(doc, SemFile(), "", 0, false), 0);
    EXPECT_EQ(Registers(doc).PC, 0x9000);
    EXPECT_EQ(Registers(doc).IM, 2);
    EXPECT_EQ(doc.GetNameText(FindBlock(doc, sempokeinfo)), "  POKE 23606 , 60");
    EXPECT_EQ(ValuesOf(doc, FindBlock(doc, semswitch)), "Speed factor|3");
    ExpectMemory(doc, Pattern(Ram48kSize, 4), 0x4000);

    const RawBytes file = SemFile();
    TSpectrumFile noSpeed;
    // Without its last byte the file still gives code 2, but the memory block is already in the
    // document. A caller can thus be left with a partly filled document after a failure.
    EXPECT_EQ(LoadSEMFile(noSpeed, file.substr(0, file.size() - 1), "", 0, false), 2);
    EXPECT_EQ(CountBlocks(noSpeed, standardblock), 1);
    TSpectrumFile noPoke;
    // Four bytes fewer leave only the POKE address, without its value. The code is the same 2, yet
    // now no memory block exists, so the block count is what tells the two cuts apart.
    EXPECT_EQ(LoadSEMFile(noPoke, file.substr(0, file.size() - 4), "", 0, false), 2);
    EXPECT_EQ(CountBlocks(noPoke, standardblock), 0);
    RawBytes badSignature = file;
    badSignature[0] = 4;
    TSpectrumFile bad;
    EXPECT_EQ(LoadSEMFile(bad, badSignature, "", 0, false), 3);
}

// SNX run codes over 48 KB: a long fill, a short fill, short literals and a long literal.
RawBytes SnxFile(int sp, size_t size = Ram48kSize) {
    RawBytes header(43, '\0');
    header.replace(0, 4, "XSNA");
    PutLe(header, 6 + 23, sp);
    Put(header, 6 + 19, 0x01), Put(header, 6 + 25, 1), Put(header, 6 + 26, 4);
    ByteWriter w;
    const size_t fill = size - 3 - 16 - 5;
    w.u8(fill >> 8).u8(fill & 0xFF).u8(0xFF).u8(0x00);
    w.u8(0x00).u8(0x03).u8(0x07).bytes("\x34\x12Z");
    // FFh followed by AAh stands for sixteen AAh bytes, and E4h announces the five literal bytes
    // of "abcde".
    w.u8(0xFF).u8(0xAA);
    w.u8(0xE4).bytes("abcde");
    return header + w.bytes();
}

TEST(Snx, RunCodesAndStack) {
    TSpectrumFile doc;
    // Points just behind the long fill, at 4000h + 49128 = FFE8h, where the literals 34h 12h lie.
    // The loader pops them as PC 1234h and leaves SP at FFEAh.
    const int sp = 0x4000 + static_cast<int>(Ram48kSize) - 3 - 16 - 5;
    ASSERT_EQ(LoadSNXFile(doc, SnxFile(sp), "", 0, false), 0);
    const TSnapshotRegisters r = Registers(doc);
    EXPECT_EQ(r.PC, 0x1234);
    EXPECT_EQ(r.SP, sp + 2);
    // Byte 19 is 01h here and sets IFF1 alone. The SNA loader would read the same byte as both
    // flip-flops off, so the two must not share that step.
    EXPECT_EQ(r.IFF1, 1);
    EXPECT_EQ(r.IFF2, 0);
    EXPECT_EQ(test::InfoOf(doc, borderinfo), "4");
    const RawBytes memory = doc.GetBlockDataString(FindBlock(doc, standardblock));
    ASSERT_EQ(memory.size(), static_cast<size_t>(Ram48kSize));
    EXPECT_EQ(memory.substr(memory.size() - 24), "\x34\x12Z" + RawBytes(16, '\xAA') + "abcde");

    EXPECT_EQ(CountSnxUnpacked(SnxFile(sp).substr(43)), static_cast<size_t>(Ram48kSize));
    // One byte too few and one too many are both refused with code 2, so the unpacked length must
    // match 48 KB exactly.
    TSpectrumFile shortFile;
    EXPECT_EQ(LoadSNXFile(shortFile, SnxFile(sp, Ram48kSize - 1), "", 0, false), 2);
    TSpectrumFile longFile;
    EXPECT_EQ(LoadSNXFile(longFile, SnxFile(sp, Ram48kSize + 1), "", 0, false), 2);
    TSpectrumFile lowStack;
    // 3FFEh lies below RAM, so no PC can be popped from the memory block.
    EXPECT_EQ(LoadSNXFile(lowStack, SnxFile(0x3FFE), "", 0, false), 1);
    TSpectrumFile cut;
    // Keeps the 43-byte header and drops all run codes, which has a code of its own, apart from
    // data of the wrong length.
    EXPECT_EQ(LoadSNXFile(cut, SnxFile(sp).substr(0, 43), "", 0, false), 3);
    RawBytes badHeader = SnxFile(sp);
    badHeader[0] = 'Y';
    TSpectrumFile bad;
    EXPECT_EQ(LoadSNXFile(bad, badHeader, "", 0, false), 5);
}

// The PC is popped as in an SNA file: FFFDh and FFFEh take it from the last bytes of RAM ("abcde"
// ends the memory), FFFFh would need a byte past it.
TEST(Snx, StackPointerUpToFFFEhIsValid) {
    struct Case {
        // "abcde" occupies FFFBh to FFFFh as 61h to 65h. SP FFFCh therefore reads 62h 63h, which
        // is PC 6362h. From FFFEh the pop uses the last two bytes and SP wraps round to 0000h.
        int sp, pc, spAfter;
    } cases[] = {{0xFFFC, 0x6362, 0xFFFE}, {0xFFFD, 0x6463, 0xFFFF}, {0xFFFE, 0x6564, 0x0000}};
    for (const Case& c : cases) {
        TSpectrumFile doc;
        ASSERT_EQ(LoadSNXFile(doc, SnxFile(c.sp), "", 0, false), 0) << c.sp;
        EXPECT_EQ(Registers(doc).PC, c.pc) << c.sp;
        EXPECT_EQ(Registers(doc).SP, c.spAfter) << c.sp;
    }
    TSpectrumFile past;
    EXPECT_EQ(LoadSNXFile(past, SnxFile(0xFFFF), "", 0, false), 1);
}

// The header states both length and start, and the data always matches the stated length. Word 12
// holds A in its high byte and F in its low byte, so 1244h loads as A 12h and F 44h.
RawBytes SpFile(int length, int start) {
    RawBytes h(38, '\0');
    h.replace(0, 2, "SP");
    PutLe(h, 2, length), PutLe(h, 4, start), PutLe(h, 12, 0x1244), PutLe(h, 30, 0x6000);
    Put(h, 34, 5), PutLe(h, 36, 0x27);  // IFF1, IM 2, IFF2, flashing
    return h + Pattern(length, 5);
}

TEST(Sp, BlocksAndCodes) {
    TSpectrumFile doc;
    // A length of 16384 is also what makes the loader name the machine "16k".
    ASSERT_EQ(LoadSPFile(doc, SpFile(RamPageSize, 0x4000), "", 0, false), 0);
    const TSnapshotRegisters r = Registers(doc);
    EXPECT_EQ(r.A, 0x12);
    EXPECT_EQ(r.F, 0x44);
    EXPECT_EQ(r.IM, 2);
    EXPECT_EQ(r.IFF1, 1);
    EXPECT_EQ(r.IFF2, 1);
    EXPECT_EQ(test::InfoOf(doc, hardwaretype), "16k");
    EXPECT_EQ(ValuesOf(doc, FindBlock(doc, spswitch)), "Flashing?|Yes");
    ExpectMemory(doc, Pattern(RamPageSize, 5), 0x4000);

    TSpectrumFile odd;
    // 32 KB is complete and consistent with its header, so code 3 comes from the size itself, not
    // from missing data.
    EXPECT_EQ(LoadSPFile(odd, SpFile(32768, 0x4000), "", 0, false), 3);
    RawBytes badSignature = SpFile(Ram48kSize, 0x4000);
    badSignature[1] = 'Q';
    TSpectrumFile bad;
    EXPECT_EQ(LoadSPFile(bad, badSignature, "", 0, false), 4);
    TSpectrumFile cut;
    EXPECT_EQ(LoadSPFile(cut, SpFile(Ram48kSize, 0x4000).substr(0, 1000), "", 0, false), 2);
}

// Two programs write this format with the same 49284 bytes of memory, and only the trailer length
// tells them apart: 202 bytes for KGB, 194 for WinSpecEm. Words in the trailer are big-endian, and
// the fields set here have the same offsets in both.
TEST(Zx, TrailerSizes) {
    for (int size : {202, 194}) {
        RawBytes area(size, '\0');
        Put(area, 142, 1), Put(area, 145, 1), PutBe(area, 150, 0x1234), PutBe(area, 180, 0x8000);
        PutBe(area, 184, 0x7FF0), PutBe(area, 186, 1), Put(area, 189, 1), PutBe(area, 190, 1);
        Put(area, 173, 0x3A);
        const RawBytes memory = Pattern(49284, 6);
        TSpectrumFile doc;
        ASSERT_TRUE(LoadZXFile(doc, memory + area, "ABCD0123", 49284 + size));
        EXPECT_EQ(doc.GetInfoText(1), std::string("Format:") + (size == 194 ? "WinSpecEm" : "KGB") +
                                          ",  CRC:ABCD0123,  Size:" + std::to_string(49284 + size));
        const TSnapshotRegisters r = Registers(doc);
        EXPECT_EQ(r.BC, 0x1234);
        EXPECT_EQ(r.A, 0x3A);
        EXPECT_EQ(r.PC, 0x8000);
        EXPECT_EQ(r.IM, 2);
        EXPECT_EQ(r.IFF1, 1);
        EXPECT_EQ(ValuesOf(doc, FindBlock(doc, zxswitch, 1)), "Sound mode|Pitch");
        EXPECT_EQ(ValuesOf(doc, FindBlock(doc, zxswitch, 2)), "Halted?|Yes");
        // The image starts 132 bytes below RAM: 16384 - 132 = 16252, and 16252 + 49284 = 65536,
        // the end of memory.
        ExpectMemory(doc, memory, 16252);
    }
    TSpectrumFile doc;
    // A trailer of 200 bytes fits neither program.
    EXPECT_FALSE(LoadZXFile(doc, Pattern(49284 + 200, 1), "", 0));
}

// R, F, A and PC are not in the header but on the stack. With SP 7000h they are at 7001h, 7002h,
// 7003h and 7004h, which is offset 3001h onwards in memory that starts at 4000h. The loader takes
// six bytes off, so SP ends at 7006h.
TEST(Prg, StackHoldsTheRest) {
    RawBytes header(256, '\0');
    PutLe(header, 236, 0x5CB0), Put(header, 238, 1), Put(header, 239, 0x3F), PutLe(header, 240, 0x7000);
    RawBytes memory = Pattern(Ram48kSize, 7);
    Put(memory, 0x3001, 0x11), Put(memory, 0x3002, 0x22), Put(memory, 0x3003, 0x33);
    PutLe(memory, 0x3004, 0x8765);
    TSpectrumFile doc;
    ASSERT_TRUE(LoadPRGFile(doc, header + memory, "", 0));
    const TSnapshotRegisters r = Registers(doc);
    EXPECT_EQ(r.R, 0x11);
    EXPECT_EQ(r.F, 0x22);
    EXPECT_EQ(r.A, 0x33);
    EXPECT_EQ(r.PC, 0x8765);
    EXPECT_EQ(r.SP, 0x7006);
    EXPECT_EQ(r.IFF2, 1);
    EXPECT_EQ(r.IM, -1);
    ExpectMemory(doc, memory, 0x4000);
    // 3FFFh starts below RAM. From FFFBh the six bytes would run to 10000h, one past the top.
    for (int sp : {0x3FFF, 0xFFFB}) {
        PutLe(header, 240, sp);
        TSpectrumFile bad;
        EXPECT_FALSE(LoadPRGFile(bad, header + memory, "", 0)) << sp;
    }
}

// The six stack bytes of a PRG still fit in RAM at SP FFF9h and FFFAh; the stack then ends at the
// top of memory.
TEST(Prg, StackAtTheTopOfMemory) {
    RawBytes header(256, '\0');
    RawBytes memory = Pattern(Ram48kSize, 7);
    // A different word at the top exposes an off-by-one read: with SP FFF9h the PC is at FFFDh,
    // and reading it one byte higher would give 1243h instead of 4321h.
    PutLe(memory, Ram48kSize - 2, 0x1234);
    for (int sp : {0xFFF9, 0xFFFA}) {
        PutLe(header, 240, sp);
        PutLe(memory, sp - 0x4000 + 4, 0x4321);
        TSpectrumFile doc;
        ASSERT_TRUE(LoadPRGFile(doc, header + memory, "", 0)) << sp;
        const TSnapshotRegisters r = Registers(doc);
        EXPECT_EQ(r.PC, 0x4321) << sp;
        // FFF9h + 6 is FFFFh, but FFFAh + 6 is 10000h, which must wrap to 0.
        EXPECT_EQ(r.SP, (sp + 6) & 0xFFFF) << sp;
    }
}

// The 9-byte header has a type, a length and a start address but no registers, so the loader has
// to supply the fixed set checked below.
TEST(Raw, DataAndFixedRegisters) {
    ByteWriter h;
    h.u8(3).u16le(6912).u16le(16384).u32le(0);
    TSpectrumFile doc;
    ASSERT_TRUE(LoadRAWFile(doc, h.bytes() + Pattern(6912, 8), "", 0));
    EXPECT_EQ(ValuesOf(doc, FindBlock(doc, rawswitch)), "Save type|3");
    ExpectMemory(doc, Pattern(6912, 8), 16384);
    const TSnapshotRegisters r = Registers(doc);
    EXPECT_EQ(r.PC, 7156);
    EXPECT_EQ(r.SP, 23730);
    EXPECT_EQ(r.IY, 23610);
    EXPECT_EQ(r.IM, 1);
    EXPECT_EQ(r.IFF1, 1);

    ByteWriter past;
    // 65500 + 100 = 65600 passes the end of the 64 KB address space, although all the data is
    // present.
    past.u8(3).u16le(100).u16le(65500).u32le(0);
    TSpectrumFile bad;
    EXPECT_FALSE(LoadRAWFile(bad, past.bytes() + Pattern(100, 1), "", 0));
    TSpectrumFile cut;
    EXPECT_FALSE(LoadRAWFile(cut, h.bytes() + Pattern(6911, 1), "", 0));
}

// With the last argument true the loaders also report their failure in words. The scope directs
// the messages to the scripted interface, which keeps them in call order, so the three loads must
// stay in this order.
TEST(OtherSnapshots, MessagesWithShowErrors) {
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    TSpectrumFile doc;
    LoadSPFile(doc, SpFile(32768, 0), "", 0, true);
    LoadSNXFile(doc, SnxFile(0x3FFE), "", 0, true);
    LoadSEMFile(doc, "x", "", 0, true);
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"Bad RAM page size (must be 16k or 48k)!",
                                                     "Invalid stack pointer!",
                                                     "Unexpected end of file!"}));
}

}  // namespace
}  // namespace vc
