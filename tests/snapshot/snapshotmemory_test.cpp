/*
 * Builds small documents in memory and checks how registers, paging ports and RAM pages turn into
 * blocks and back again. The register tests write a sample set as blocks, then walk those blocks
 * to recover it, with -1 standing for a register that is absent. The page tests add 16 KB page
 * blocks, then find, renumber and join them into the 48K or 64K that the Z80 sees. The last tests
 * cover lookups over a range of blocks and the stack word kept in RAM. Block indexes in the
 * expectations follow from the order in which a test adds its blocks, so inserting one shifts
 * them.
 */
#include <gtest/gtest.h>

#include "model/snapshotmemory.h"
#include "snaptest.h"
#include "support/testsupport.h"

namespace vc {
namespace {

using test::BlockTypes;
using test::FindBlock;
using test::Pattern;
using test::ValuesOf;

// The register pairs all differ, and IFF1 is set while IFF2 is clear, so a swapped or repeated
// field shows up in a comparison. IM, IFF1 and IFF2 are all present here, which makes
// AddRegisterBlocks write seven blocks.
TSnapshotRegisters SampleRegisters() {
    TSnapshotRegisters r;
    r.A = 0x12, r.F = 0x34, r.BC = 0x5678, r.DE = 0x9ABC, r.HL = 0xDEF0;
    r.A_ = 0x01, r.F_ = 0x02, r.BC_ = 0x0304, r.DE_ = 0x0506, r.HL_ = 0x0708;
    r.I = 0x3F, r.R = 0x80, r.IX = 0xFFFF, r.IY = 0x5C3A, r.SP = 0x7FFE, r.PC = 0x1234;
    r.IM = 2, r.IFF1 = 1, r.IFF2 = 0;
    return r;
}

// The last argument of AddRegisterBlocks picks the group: false opens a new one for the registers,
// true puts them into the group of the block before.
TEST(SnapshotRegisters, AddsOnlyPresentInterruptBlocksInOneGroup) {
    TSpectrumFile doc;
    doc.AddInfoBlock(hardwaretype, {std::string("Spectrum 48k")}, false);
    TSnapshotRegisters r = SampleRegisters();
    // With IM and IFF2 at -1 only IFF1 gets a block, so five register blocks follow the hardware
    // block instead of seven.
    r.IM = -1, r.IFF1 = 1, r.IFF2 = -1;
    AddRegisterBlocks(doc, r, false);
    EXPECT_EQ(BlockTypes(doc),
              (std::vector<blocktypes>{hardwaretype, reg1info, reg2info, reg3info, pcinfo, iff1info}));
    for (int i = 1; i < doc.BlockCount(); ++i) EXPECT_EQ(doc.GetGroup(i), 2) << i;

    TSpectrumFile joined;
    joined.AddInfoBlock(hardwaretype, {std::string("Spectrum 48k")}, false);
    AddRegisterBlocks(joined, SampleRegisters(), true);
    for (int i = 0; i < joined.BlockCount(); ++i) EXPECT_EQ(joined.GetGroup(i), 1) << i;
}

// ReadRegisterBlocks recovers the numbers from the blocks' descriptions, so this fails when the
// writing and the parsing of a description drift apart. The port block comes after the registers
// and has to be picked up in the same walk.
TEST(SnapshotRegisters, RoundTripThroughTheDescriptions) {
    TSpectrumFile doc;
    AddRegisterBlocks(doc, SampleRegisters(), false);
    doc.AddInfoBlock(out7ffdinfo, {int64_t{0x13}}, false);
    EXPECT_EQ(doc.GetInfoText(0), "A :12  F :34  BC :5678  DE :9ABC  HL :DEF0");
    TSnapshotRegisters r;
    ASSERT_TRUE(ReadRegisterBlocks(doc, 0, doc.BlockCount() - 1, r));
    const TSnapshotRegisters s = SampleRegisters();
    EXPECT_EQ(r.A, s.A);
    EXPECT_EQ(r.HL, s.HL);
    EXPECT_EQ(r.HL_, s.HL_);
    EXPECT_EQ(r.IX, s.IX);
    EXPECT_EQ(r.SP, s.SP);
    EXPECT_EQ(r.PC, s.PC);
    EXPECT_EQ(r.IM, 2);
    EXPECT_EQ(r.IFF1, 1);
    EXPECT_EQ(r.IFF2, 0);
    EXPECT_EQ(r.Port7FFD, 0x13);
}

// A snapshot without a PC block still counts as a full register set and leaves PC at -1, which a
// caller has to test for. Without the alternate registers of reg2info the set is incomplete and
// the result is false.
TEST(SnapshotRegisters, MissingPcStillGivesTheStandardSet) {
    TSpectrumFile doc;
    AddRegisterBlocks(doc, SampleRegisters(), false);
    doc.DeleteBlock(FindBlock(doc, pcinfo));
    TSnapshotRegisters r;
    EXPECT_TRUE(ReadRegisterBlocks(doc, 0, doc.BlockCount() - 1, r));
    EXPECT_EQ(r.PC, -1);
    doc.DeleteBlock(FindBlock(doc, reg2info));
    EXPECT_FALSE(ReadRegisterBlocks(doc, 0, doc.BlockCount() - 1, r));
}

TEST(SnapshotRegisters, AnUnreadableRecordStopsTheWalk) {
    TSpectrumFile doc;
    AddRegisterBlocks(doc, SampleRegisters(), false);
    // Block 1 holds the alternate registers. 1G is no hex number, so its description no longer
    // parses.
    doc.SetInfoText(1, "A\xB4:1G  F\xB4:34  BC\xB4:5678  DE\xB4:9ABC  HL\xB4:DEF0");
    TSnapshotRegisters r;
    EXPECT_FALSE(ReadRegisterBlocks(doc, 0, doc.BlockCount() - 1, r));
    // Block 0 was read before the walk stopped, so A keeps its value. SP stays at -1 although its
    // own block is intact, because the walk never gets that far. After a false result the
    // registers may therefore be partly filled.
    EXPECT_EQ(r.A, 0x12);
    EXPECT_EQ(r.A_, -1);
    EXPECT_EQ(r.SP, -1);
}

// A bank is a RAM page number, or -1 for ROM. Kinds 0 and 3 ignore both ports, and the others take
// the page at C000h from the low three bits of 7FFDh: 13h gives 3. Kind 2 with bit 0 of 1FFDh set
// pages RAM everywhere, and bits 1 and 2 choose the layout: 07h selects layout 3, which is 4, 7,
// 6, 3. Kind 4 adds 8 for bit 4 of 1FFDh, so 3 becomes 11.
TEST(PagedBanks, ByPagingKind) {
    struct Case {
        int kind, p7ffd, p1ffd;
        TPagedBanks expected;
    } cases[] = {
        {0, 0xFF, 0xFF, {-1, 5, 2, 0}},   {3, 0x07, 0x00, {-1, 5, 2, 0}},
        {1, 0x13, 0x00, {-1, 5, 2, 3}},   {5, 0x07, 0x00, {-1, 5, 2, 7}},
        {129, 0x13, 0x00, {-1, 5, 2, 3}}, {2, 0x00, 0x07, {4, 7, 6, 3}},
        {2, 0x13, 0x04, {-1, 5, 2, 3}},   {2, 0x00, 0x01, {0, 1, 2, 3}},
        {2, 0x00, 0x03, {4, 5, 6, 7}},    {2, 0x00, 0x05, {4, 5, 6, 3}},
        {4, 0x03, 0x10, {-1, 5, 2, 11}},  {4, 0x03, 0x00, {-1, 5, 2, 3}},
        {6, 0xC1, 0x00, {-1, 5, 2, 25}},  {7, 0xE7, 0x00, {-1, 5, 2, 63}},
    };
    // Kinds 6 and 7 use the high bits of 7FFDh too. C1h gives 1 plus 3 * 8 from bits 6 and 7,
    // which is 25. E7h gives 7 + 24, and kind 7 adds 32 for bit 5, which is 63, the highest page.
    for (const Case& c : cases) {
        TPagedBanks b;
        ASSERT_TRUE(GetPagedBanks(c.kind, c.p7ffd, c.p1ffd, b)) << c.kind;
        EXPECT_EQ(b.Bank0000, c.expected.Bank0000) << c.kind << " " << c.p7ffd << " " << c.p1ffd;
        EXPECT_EQ(b.Bank4000, c.expected.Bank4000) << c.kind;
        EXPECT_EQ(b.Bank8000, c.expected.Bank8000) << c.kind;
        EXPECT_EQ(b.BankC000, c.expected.BankC000) << c.kind << " " << c.p7ffd;
    }
    // An unknown kind must leave the caller's banks as they were, so they are first set to values
    // that would show a change.
    TPagedBanks untouched;
    SetPagedBanks(untouched, 1, 2, 3, 4);
    EXPECT_FALSE(GetPagedBanks(8, 0, 0, untouched));
    EXPECT_FALSE(GetPagedBanks(127, 0, 0, untouched));
    EXPECT_EQ(untouched.Bank0000, 1);
    EXPECT_EQ(untouched.BankC000, 4);
}

// Pages run from 0 to 63, and a number outside that range maps to noblock.
TEST(RamPages, BlockTypesAndBounds) {
    EXPECT_EQ(RamPageBlockType(0), rampage0block);
    EXPECT_EQ(RamPageBlockType(7), rampage7block);
    EXPECT_EQ(RamPageBlockType(8), rampage8block);
    EXPECT_EQ(RamPageBlockType(63), rampage63block);
    EXPECT_EQ(RamPageBlockType(64), noblock);
    EXPECT_EQ(RamPageBlockType(-1), noblock);
    // The two mappings must be inverses over the whole range, so a gap or swap among the page
    // block types is caught here.
    for (int page = 0; page <= 63; ++page) EXPECT_EQ(RamPageOfBlockType(RamPageBlockType(page)), page);

    TSpectrumFile doc;
    EXPECT_EQ(AddRamPageBlock(doc, 64, RawBytes(RamPageSize, 'x')), -1);
    EXPECT_EQ(doc.BlockCount(), 0);
    // On an empty document the result is 1, not the new block's index, which is 0 as the next
    // check shows. A refused page gives -1 and adds nothing.
    EXPECT_EQ(AddRamPageBlock(doc, 40, RawBytes(RamPageSize, 'x')), 1);
    EXPECT_EQ(doc.GetNameText(0), "  RAM page 40");
}

// A page is read whole or not at all: one byte short leaves both the document and the reader's
// position alone, so a caller can still decide what to do with the rest.
TEST(RamPages, ReadRamPageNeedsAWholePage) {
    TSpectrumFile doc;
    const RawBytes data = Pattern(RamPageSize - 1, 1);
    ByteReader r(data);
    EXPECT_FALSE(ReadRamPage(doc, r, 3));
    EXPECT_EQ(doc.BlockCount(), 0);
    EXPECT_EQ(r.position(), 0u);

    // One byte more than a page proves that exactly 16384 bytes are consumed and that the extra
    // byte stays for the next read.
    const RawBytes whole = Pattern(RamPageSize + 1, 2);
    ByteReader w(whole);
    EXPECT_TRUE(ReadRamPage(doc, w, 3));
    EXPECT_EQ(w.position(), static_cast<size_t>(RamPageSize));
    int index;
    ASSERT_TRUE(FindRamPageBlock(doc, 3, index));
    EXPECT_TRUE(test::SameBytes(whole.substr(0, RamPageSize), doc.GetBlockDataString(index)));
    // A failed search sets the index to -1 rather than leaving the value of the search before.
    EXPECT_FALSE(FindRamPageBlock(doc, 4, index));
    EXPECT_EQ(index, -1);
}

TEST(RamPages, ChangeRamPageNumberRenamesTheBlock) {
    TSpectrumFile doc;
    AddRamPageBlock(doc, 0, Pattern(RamPageSize, 0));
    // Page 64 does not exist, so the block keeps its type. The call takes a block index first and
    // a page number second.
    ChangeRamPageNumber(doc, 0, 64);
    EXPECT_EQ(doc.GetBlockType(0), rampage0block);
    ChangeRamPageNumber(doc, 0, 3);
    EXPECT_EQ(doc.GetBlockType(0), rampage3block);
    // The description follows, so the record still parses against its pattern.
    std::string values;
    EXPECT_TRUE(doc.GetBlockValues(0, values));
    EXPECT_EQ(doc.GetNameText(0), "  RAM page 3");
}

TEST(RamPages, JoinsInto48kAnd64kBlocks) {
    TSpectrumFile doc;
    // The order of adding makes page 5 block 0, page 2 block 1, page 0 block 2 and page 1 block 3,
    // which the address checks below rely on.
    for (int page : {5, 2, 0, 1}) AddRamPageBlock(doc, page, Pattern(RamPageSize, page));
    // Pages are named from the lowest address up. The last argument says whether the page blocks
    // are removed after joining; here they stay, as the 64K join below needs them again.
    const RawBytes* joined = RamPagesTo48kBlock(doc, 5, 2, 0, false);
    ASSERT_NE(joined, nullptr);
    EXPECT_TRUE(test::SameBytes(Pattern(RamPageSize, 5) + Pattern(RamPageSize, 2) +
                                    Pattern(RamPageSize, 0),
                                *joined));
    const int last = doc.BlockCount() - 1;
    EXPECT_EQ(doc.GetBlockType(last), standardblock);
    EXPECT_EQ(doc.GetAddress(last, false), 0x4000);
    // Joining also gives the page blocks that stay the addresses at which they were paged in.
    EXPECT_EQ(doc.GetAddress(0, false), 0x4000);
    EXPECT_EQ(doc.GetAddress(1, false), 0x8000);
    EXPECT_EQ(doc.GetAddress(2, false), 0xC000);

    // This time the pages are removed, so a further join finds none of them and returns null.
    const RawBytes* all = RamPagesTo64kBlock(doc, 1, 5, 2, 0, true);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->size(), static_cast<size_t>(Ram64kSize));
    EXPECT_EQ(doc.GetAddress(doc.BlockCount() - 1, false), 0);
    EXPECT_TRUE(test::SameBytes(*all, doc.GetBlockDataString(doc.BlockCount() - 1)));
    int index;
    for (int page : {0, 1, 2, 5}) EXPECT_FALSE(FindRamPageBlock(doc, page, index)) << page;

    EXPECT_EQ(RamPagesTo48kBlock(doc, 5, 2, 0, true), nullptr);
}

TEST(RamPages, RamPageToDataBlock) {
    TSpectrumFile doc;
    AddRamPageBlock(doc, 5, Pattern(RamPageSize, 9));
    // Page 4 is not in the document, so the result is null and the block for page 5 is left for
    // the next call.
    EXPECT_EQ(RamPageToDataBlock(doc, 4, true), nullptr);
    const RawBytes* data = RamPageToDataBlock(doc, 5, true);
    ASSERT_NE(data, nullptr);
    // Still one block: the data block takes the place of the page block. Page 5 gets address
    // 4000h, where the Spectrum has its screen memory.
    ASSERT_EQ(doc.BlockCount(), 1);
    EXPECT_EQ(doc.GetBlockType(0), standardblock);
    EXPECT_EQ(doc.GetAddress(0, false), 0x4000);
    EXPECT_TRUE(test::SameBytes(Pattern(RamPageSize, 9), *data));
}

TEST(PagedBanks, InfoBlockAlsoWhenAPageIsMissing) {
    TSpectrumFile doc;
    AddRamPageBlock(doc, 5, Pattern(RamPageSize, 5));
    AddRamPageBlock(doc, 2, Pattern(RamPageSize, 2));
    TPagedBanks banks;
    // Page 0 is paged in but has no block, so nothing can be joined and only the info block is
    // added, as the third block. Bank -1 is shown as ROM.
    SetPagedBanks(banks, -1, 5, 2, 0);
    AddPagedBanksBlock(doc, banks);
    ASSERT_EQ(doc.BlockCount(), 3);
    EXPECT_EQ(doc.GetBlockType(2), commonrambankinfo);
    EXPECT_EQ(ValuesOf(doc, 2), "ROM|RAM 5|RAM 2|RAM 0");
    EXPECT_EQ(doc.GetInfoText(2), "0000h:ROM;  4000h:RAM 5;  8000h:RAM 2;  C000h:RAM 0");

    AddRamPageBlock(doc, 0, Pattern(RamPageSize, 0));
    AddRamPageBlock(doc, 1, Pattern(RamPageSize, 1));
    // With RAM in all four banks and all four pages present, a 64K block is added just ahead of
    // the info block, in a group of its own.
    SetPagedBanks(banks, 0, 1, 2, 5);
    AddPagedBanksBlock(doc, banks);
    const int last = doc.BlockCount() - 1;
    EXPECT_EQ(doc.GetBlockType(last - 1), standardblock);
    EXPECT_EQ(doc.GetLength(last - 1), Ram64kSize);
    EXPECT_EQ(ValuesOf(doc, last), "RAM 0|RAM 1|RAM 2|RAM 5");
    EXPECT_NE(doc.GetGroup(last), doc.GetGroup(last - 1));
}

// 6912 + 42240 is 49152, exactly 48K, so the run ends at block 2 and the 100 bytes after it do not
// matter. The hardware block before the run is passed over, which makes first 1.
TEST(Extract48kRam, FirstRunOfExactly48k) {
    TSpectrumFile doc;
    doc.AddInfoBlock(hardwaretype, {std::string("Spectrum 48k")}, false);
    doc.AddDataBlock(screensblock, Pattern(6912, 1), 6912, -1, false);
    doc.AddDataBlock(sysvarblock, Pattern(42240, 2), 42240, -1, false);
    doc.AddDataBlock(standardblock, Pattern(100, 3), 100, -1, false);
    RawBytes buffer;
    int first, last;
    ASSERT_TRUE(Extract48kRam(doc, 0, doc.BlockCount() - 1, buffer, first, last));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 2);
    EXPECT_TRUE(test::SameBytes(Pattern(6912, 1) + Pattern(42240, 2), buffer));

    // A ROM block breaks the run; a run that passes 48K never succeeds.
    TSpectrumFile broken;
    broken.AddDataBlock(screensblock, Pattern(6912, 1), 6912, -1, false);
    broken.AddDataBlock(romblock, Pattern(16, 1), 16, -1, false);
    broken.AddDataBlock(standardblock, Pattern(42240, 2), 42240, -1, false);
    broken.AddDataBlock(standardblock, Pattern(49152, 2), 49152, -1, false);
    EXPECT_FALSE(Extract48kRam(broken, 0, broken.BlockCount() - 1, buffer, first, last));
    // An empty range, with its end before its start, finds nothing. The same last block succeeds
    // once the search starts on it.
    EXPECT_FALSE(Extract48kRam(broken, 3, 2, buffer, first, last));
    EXPECT_TRUE(Extract48kRam(broken, 3, 3, buffer, first, last));
}

TEST(SnapshotLookups, BorderMachineAndSkips) {
    TSpectrumFile doc;
    int colour;
    EXPECT_FALSE(GetBorderColour(doc, colour));
    uint8_t machine = 9;
    // Without a hardware block the machine passed as the default is returned, and that counts as
    // success.
    EXPECT_TRUE(GetSnapshotMachine(doc, 1, machine));
    EXPECT_EQ(machine, 1);

    AddRegisterBlocks(doc, SampleRegisters(), false);
    doc.AddInfoBlock(out7ffdinfo, {int64_t{0}}, false);
    doc.AddInfoBlock(borderinfo, {int64_t{5}}, false);
    doc.AddInfoBlock(borderinfo, {int64_t{2}}, false);
    // There are two border blocks, and the first one decides.
    EXPECT_TRUE(GetBorderColour(doc, colour));
    EXPECT_EQ(colour, 5);

    int next;
    // The seven register blocks have indexes 0 to 6 and the port block has 7. The flag says
    // whether port blocks are skipped too, so next is 7 or 8. A range that ends early stops at one
    // past its end, and a start on another kind of block returns false with next unmoved.
    EXPECT_TRUE(SkipRegisterBlocks(doc, 0, doc.BlockCount() - 1, false, next));
    EXPECT_EQ(next, 7);
    EXPECT_TRUE(SkipRegisterBlocks(doc, 0, doc.BlockCount() - 1, true, next));
    EXPECT_EQ(next, 8);
    EXPECT_TRUE(SkipRegisterBlocks(doc, 0, 3, true, next));
    EXPECT_EQ(next, 4);
    EXPECT_FALSE(SkipRegisterBlocks(doc, 8, 9, true, next));
    EXPECT_EQ(next, 8);

    // The machine's kind, whatever words its reader names it in; -1: not a 48K or 128K machine.
    const std::pair<const char*, int> names[] = {
        {"Spectrum 48k + IF1", 0}, {"Spectrum 128k", 1}, {"spectrum 48k", 0}, {"48k", 0},
        {" 128K ", 1},             {"Spectrum +2", -1},  {"48kb", -1},        {"Spectrum 480k", -1},
        {"", -1}};
    for (const auto& [name, kind] : names) {
        TSpectrumFile m;
        m.AddInfoBlock(hardwaretype, {std::string(name)}, false);
        EXPECT_EQ(SnapshotMachineOfName(name), kind) << name;
        std::string seen;
        EXPECT_EQ(GetSnapshotMachine(m, 1, machine, &seen), kind >= 0) << name;
        if (kind >= 0) EXPECT_EQ(machine, kind) << name;
        // The name found is reported even when the machine is not accepted, so that a caller can
        // show it. Outer spaces are gone from it.
        EXPECT_EQ(seen, std::string(name) == " 128K " ? "128K" : name);
    }
}

// The 48 KB start at 4000h, so an address less 4000h is the offset into them. Popping at FFFEh
// moves SP on by 2, which wraps from 10000h to 0000h, and pushing from 0000h wraps back to FFFEh.
TEST(StackWords, PopAndPushAtTheEdgesOfRam) {
    RawBytes memory = Pattern(Ram48kSize, 0);
    memory[0xFFFE - 0x4000] = 0x34;
    memory[0xFFFF - 0x4000] = 0x12;
    // FFFEh is a valid stack pointer: the word sits in the last two bytes of RAM.
    int sp = 0xFFFE, value = 0;
    ASSERT_TRUE(PopStackWord(memory, sp, value));
    EXPECT_EQ(value, 0x1234);
    EXPECT_EQ(sp, 0x0000);
    RawBytes pushed = memory;
    pushed[0xFFFE - 0x4000] = pushed[0xFFFF - 0x4000] = 0;
    ASSERT_TRUE(PushStackWord(pushed, sp, value));
    EXPECT_EQ(sp, 0xFFFE);
    EXPECT_TRUE(test::SameBytes(memory, pushed));

    // 3FFFh and 0000h lie in ROM, and at FFFFh the second byte would fall outside RAM. A refused
    // pop leaves SP alone.
    for (int bad : {0x3FFF, 0xFFFF, 0x0000}) {
        int s = bad;
        EXPECT_FALSE(PopStackWord(memory, s, value)) << bad;
        EXPECT_EQ(s, bad);
    }
    sp = 0x4000;
    EXPECT_TRUE(PopStackWord(memory, sp, value));
    // A push writes below SP: from 4001h the word would start at 3FFFh, in ROM. 4002h is the
    // lowest SP that works, and the low byte goes to the lower address.
    for (int bad : {0x4001, 0x3FFF}) {
        int s = bad;
        EXPECT_FALSE(PushStackWord(memory, s, 1)) << bad;
    }
    sp = 0x4002;
    EXPECT_TRUE(PushStackWord(memory, sp, 0xABCD));
    EXPECT_EQ(static_cast<uint8_t>(memory[0]), 0xCD);
    EXPECT_EQ(static_cast<uint8_t>(memory[1]), 0xAB);
    // A value that is no 16-bit word is refused, with memory and SP untouched.
    for (int bad : {-1, 0x10000, 0x12345}) {
        RawBytes before = memory;
        int s = 0x8000;
        EXPECT_FALSE(PushStackWord(memory, s, bad)) << bad;
        EXPECT_EQ(s, 0x8000) << bad;
        EXPECT_TRUE(test::SameBytes(before, memory)) << bad;
    }
    // The size of the memory is checked as well as SP, since 8000h would be fine with a full 48
    // KB.
    RawBytes small(100, '\0');
    sp = 0x8000;
    EXPECT_FALSE(PopStackWord(small, sp, value));
    EXPECT_FALSE(PushStackWord(small, sp, value));
}

}  // namespace
}  // namespace vc
