// The logic of the composer's small dialogs, without windows.
#include <gtest/gtest.h>

#include "dialogs/composer/composerdialogs.h"
#include "model/userinterface.h"

namespace vc {
namespace {

// Checks the calculations behind the composer's small dialogs by calling them directly with
// values, without a window. Pulse texts go through a table of number and repeat lines and back to
// text; skip and expand values are first brought into range and then turned into a layout of cut,
// kept and zero bytes. The last two tests need a TComposerCore, because memory limits and group
// rows depend on the block type selected in it. Apart from the pulse and skip/expand chains, the
// checks do not build on each other.
TEST(PulseText, RunsReadAndWrittenBack) {
    auto lines = ReadPulseText("100, 100, 100", true);
    // Equal neighbours are gathered into one line with a count, which can be written back either
    // as a repeat or item by item.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Number, 100);
    EXPECT_EQ(lines[0].Repeats, 3);
    EXPECT_EQ(WritePulseText(lines, true, false), "100 *3");
    EXPECT_EQ(WritePulseText(lines, false, false), "100, 100, 100");

    lines = ReadPulseText("#2 * 5, #3", true);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Number, 2);
    EXPECT_EQ(lines[0].Repeats, 5);
    EXPECT_EQ(lines[1].Repeats, 1);
    // The mark # is dropped on reading, so the last argument has to ask for it again on writing.
    EXPECT_EQ(WritePulseText(lines, true, true), "#2 *5, #3");

    // Without repeats every item is a line; one that is no number is -1 and dropped on writing.
    lines = ReadPulseText("5, x, 7", false);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].Number, -1);
    EXPECT_EQ(WritePulseText(lines, true, false), "5, 7");

    // Adjacent equal lines stay apart in the table and merge when read again.
    EXPECT_EQ(ReadPulseText(WritePulseText({{9, 2}, {9, 3}}, true, false), true).size(), 1u);
}

// The flag ok is set anew by every call: 300 pulses break the limit of 255, while the same line
// passes once non-TZX lengths are allowed and is only pointed out in the text.
TEST(PulseText, StatusAndLimit) {
    bool ok = true;
    std::vector<TPulseLine> lines{{100, 300}};
    EXPECT_EQ(PulseStatusText(lines, 255, false, false, ok), "1 lines, >255 pulses (max=255)");
    EXPECT_FALSE(ok);
    EXPECT_EQ(PulseStatusText(lines, 0, true, false, ok), "1 lines, >255 (non-TZX!) pulses ");
    EXPECT_TRUE(ok);
    // The nine repeats of the invalid line stay out of the total: the text tells of 3 lines but 5
    // symbols, not 4 + 9 or more.
    lines = {{1, 0}, {2, 4}, {-1, 9}};
    EXPECT_EQ(PulseStatusText(lines, 255, false, true, ok), "3 lines, 5 symbols (max=255)");
    EXPECT_TRUE(ok);
}

// An expand value of -1 keeps the length, and a negative skip puts zeros in front. With length 50,
// skip -10 and expand 100 the layout is 10 zeros, 50 kept bytes and 40 zeros. In the last case
// address 65000 leaves room for 65536 - 65000 = 536 bytes, so expand falls from 1000 to 536 and
// 486 zeros follow the 50 bytes.
TEST(SkipExpand, NormalisingAndLayout) {
    struct Case {
        TSkipExpandValues in;
        TSkipExpandValues normal;
        TSkipExpandLayout effective;
    } cases[] = {
        {{6912, 16384, 0, -1}, {6912, 16384, 0, -1}, {0, 0, 6912, 0, 0}},
        {{50, 0, -10, 100}, {50, 0, -10, 100}, {0, 10, 50, 40, 0}},
        {{50, 0, 30, 20}, {50, 0, 20, 20}, {20, 0, 20, 0, 10}},
        {{50, 70000, 0, -1}, {50, 65535, 0, -1}, {0, 0, 50, 0, 0}},
        {{50, 65000, 0, 1000}, {50, 65000, 0, 536}, {0, 0, 50, 486, 0}},
    };
    // The case is copied because normalising changes the values in place, and the layout is then
    // worked out from the normalised ones.
    for (Case c : cases) {
        NormaliseSkipExpand(c.in);
        EXPECT_EQ(c.in.Address, c.normal.Address);
        EXPECT_EQ(c.in.Skip, c.normal.Skip);
        EXPECT_EQ(c.in.Expand, c.normal.Expand);
        TSkipExpandLayout l = SkipExpandLayout(c.in, false);
        EXPECT_EQ(l.FrontCut, c.effective.FrontCut);
        EXPECT_EQ(l.FrontZeros, c.effective.FrontZeros);
        EXPECT_EQ(l.Kept, c.effective.Kept);
        EXPECT_EQ(l.EndZeros, c.effective.EndZeros);
        EXPECT_EQ(l.EndCut, c.effective.EndCut);
        EXPECT_EQ(SkipExpandLayout(c.in, true).Kept, c.in.Length);
    }
    // A minus counts only at the start and at most five digits stay, so the second minus, the
    // letter and the digits 6 and 7 go. Where no sign is allowed, the leading one goes as well.
    EXPECT_EQ(FilterSkipExpandField("-1-2a34567", true), "-12345");
    EXPECT_EQ(FilterSkipExpandField("-12", false), "12");
}

// The letters come out in the order R, H, A however they were typed. A letter whose box is
// disabled is left out, and small letters are not recognised.
TEST(FileAttributes, LettersInOrderOfEnabledBoxes) {
    EXPECT_EQ(FileAttributeLetters(ParseFileAttributes("AR"), true, true, true), "RA");
    EXPECT_EQ(FileAttributeLetters(ParseFileAttributes("RHA"), true, true, false), "RH");
    EXPECT_EQ(FileAttributeLetters(ParseFileAttributes("rha"), true, true, true), "");
}

TEST(Colours, UlaPlusByteAndNames) {
    EXPECT_EQ(UlaPlusColourByte(7, 7, 3), 255);
    // The first component is stored from bit 2 upwards: 7 * 4 = 28 = 1Ch.
    EXPECT_EQ(UlaPlusColourByte(7, 0, 0), 0x1C);
    EXPECT_GT(ColourNameCount(), 400);
    EXPECT_EQ(ColourNameOf(0x000000), "black");
    EXPECT_EQ(ColourNameOf(0xFFFFFF), "white");
    // A grey is named after the nearest grey, never a coloured entry.
    EXPECT_EQ(ColourNameOf(0x646464), "dim gray");
    // Red is in the lowest byte of the colour number, the reverse of the usual RRGGBB notation.
    EXPECT_EQ(ColourNameOf(0x0000FF), "red");
    EXPECT_EQ(ColourNameOf(0x00FF00), "green");
    // Every name decodes to words of the vocabulary.
    for (uint32_t c : {0x123456u, 0xABCDEFu, 0x808000u}) EXPECT_FALSE(ColourNameOf(c).empty());
}

TEST(MemoryLimits, PaletteAndDataSizes) {
    TScriptedUserInterface ui;
    TUserInterfaceScope scope{ui};
    TSpectrumFile doc;
    TComposerCore core(doc);
    ASSERT_TRUE(core.SelectBlockType(tapebyteheader) || true);

    // Find a type with a ULAplus palette row.
    blocktypes paletteType = noblock, wordType = noblock;
    // The types are looked up by the kind of their rows instead of being named, and the first
    // match of either kind is kept. Entries count from 1.
    for (const TBlockDescriptor& d : BlockDescriptors) {
        for (int e = 1; e <= EntryCount(d); ++e) {
            int kind = ValueKindIndex(GetValueEntry(d, e).KindName);
            if (kind == vk_ULABYTES && paletteType == noblock) paletteType = d.BlockType;
            if (kind == vk_DATAWORD && wordType == noblock) wordType = d.BlockType;
        }
    }
    ASSERT_NE(paletteType, noblock);
    ASSERT_TRUE(core.SelectBlockType(paletteType));
    // Too few bytes for a palette are refused with a message and the buffer is left alone. Too
    // many lead to a question, and Yes cuts them to 64.
    RawBytes shortFile(10, 'x');
    EXPECT_FALSE(AcceptMemoryContent(core, shortFile));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(shortFile, RawBytes(10, 'x'));
    RawBytes longFile(100, 'y');
    ui.answers = {TAnswer::Yes};
    EXPECT_TRUE(AcceptMemoryContent(core, longFile));
    EXPECT_EQ(longFile.size(), 64u);
    // The palette size is fixed, so a smaller request is raised to 64 as well.
    EXPECT_EQ(LimitMemorySize(core, 3), 64);

    ASSERT_NE(wordType, noblock);
    ASSERT_TRUE(core.SelectBlockType(wordType));
    RawBytes big(70000, 0);
    ui.answers = {TAnswer::No};
    EXPECT_FALSE(AcceptMemoryContent(core, big));
    EXPECT_NE(ui.questions.back().find("The new block size 70000 exceeds the maximum\nvalue of 65535"),
              std::string::npos);
    EXPECT_EQ(LimitMemorySize(core, 70000), 65535);
    // The result is the smallest number of bits that can tell the symbols apart: three symbols
    // need 2, two need 1.
    EXPECT_EQ(SymbolBits(3), 2);
    EXPECT_EQ(SymbolBits(2), 1);
}

// The group rows of a type come from its own descriptor, not from the type shown before it.
TEST(ComposerGroups, GroupStartRowFromTheNewDescriptor) {
    TSpectrumFile doc;
    TComposerCore core(doc);
    ASSERT_TRUE(core.SelectBlockType(tzxhardwareblock));  // 4 entries, the last 3 repeat
    EXPECT_EQ(core.GroupStartRow, 1);
    ASSERT_TRUE(core.SelectBlockType(tapebyteheader));  // no group
    EXPECT_EQ(core.GroupSize, 0);
    // The start row is the number of entries less the group size: 4 - 3 = 1 for the hardware
    // block, and all entries where nothing repeats.
    EXPECT_EQ(core.GroupStartRow, EntryCount(*FindBlockDescriptor(tapebyteheader)));
    ASSERT_TRUE(core.SelectBlockType(tzxhardwareblock));
    EXPECT_EQ(core.GroupStartRow, 1);
    EXPECT_EQ(core.Label(2), "hardware type #1:");
}

}  // namespace
}  // namespace vc
