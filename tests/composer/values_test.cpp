// Value rows: labels, repeated groups sized by their count rows, normalisation per kind, masks.
#include <gtest/gtest.h>

#include "dialogs/composer/composercore.h"
#include "model/textfields.h"

namespace vc {
namespace {

// One case: the text typed into a row of a block type, and the text the row holds afterwards. For
// pick lists the expected text is the id, not the label.
struct Norm {
    blocktypes type;
    int row;
    const char* input;
    const char* expected;
};

// Shows that a row stores a cleaned form of what is typed. Numbers are taken digit by digit and a
// digit that would pass the limit is dropped: 99999 as an address stops at 9999, since one more 9
// would exceed 65535. Names are padded or split into eight and three, and flags are put in their
// fixed order.
TEST(ComposerValues, NormalisationByKind) {
    const Norm cases[] = {
        {tapeprogramlineheader, 4, "70000", "7000"},  // LINE: a digit leaving the range is skipped
        {tapeprogramlineheader, 4, "12a3", "123"},
        {tapeprogramheader, 4, "70000", "7000"},      // PAUSE
        {tapeprogramheader, 4, "-1", ""},
        {tapeprogramheader, 4, "x", ""},
        {tapeprogramheader, 2, "99999", "9999"},      // ADR
        {tzxjumpblock, 1, "0", "0001"},               // BLOCK
        {tzxjumpblock, 1, "5", "0005"},
        {dskprogramheader, 1, "game.bin", "GAME    .BIN"},
        {dskprogramheader, 1, "LONGNAME12", "LONGNAME.12 "},  // all characters kept
        {dskprogramheader, 1, "ABCDEFGHIJKLM", "ABCDEFGH.IJK"},
        {dskprogramheader, 1, "a.b.c", "A       .BC "},
        {tapeprogramheader, 1, "game", "game      "},
        {tapeprogramheader, 1, "twelve chars", "twelve chars"},  // a longer name keeps its length
        {tapenumheader, 2, "1x()", "AX()"},
        {tapenumheader, 2, "b()", "B()"},
        {tzxexceptionruleblock, 2, "x1fz", "1F"},
        {dskprogramheader, 4, "ahr", "RHA"},
        {mgtprogramheader, 4, "h", ".H"},
        {trdcustomheader, 2, "\"C\"", "67"},
        {trdcustomheader, 2, "#300", "0"},
        {trdcustomheader, 2, "#35", "35"},
        {trdcustomheader, 2, "what", "-1"},
        {trdprintheader, 2, "x", "-1"},
        {trdprintheader, 2, "7", "7"},
        {mgtcustomheader, 2, "snapshot 48K", "5"},
        {tzxc64block, 10, "", ""},                    // XORBIT: empty allowed
        {tzxc64block, 10, "5", "0"},
        {tzxc64block, 17, "0", "1"},                  // FINALBITS 1..8
        {tzxhardwareblock, 4, "0", "1"},              // RUNABILITY 1..4
        {pzxpauseblock, 1, "999999", "99999"},        // INTDIV3500 0..613566
    };
    for (const Norm& c : cases) {
        // A new document and core for every case, so no value or row count carries over from the
        // one before.
        TSpectrumFile doc;
        TComposerCore core(doc);
        ASSERT_TRUE(core.SelectBlockType(c.type));
        core.SetRowValue(c.row, c.input, false, false, true);
        EXPECT_EQ(core.Value(c.row), c.expected) << c.type << " row " << c.row << " \"" << c.input << "\"";
    }
}

TEST(ComposerValues, NamesAndLengthsDriveTheMemoryEditor) {
    TSpectrumFile doc;
    TComposerCore core(doc);
    core.SelectBlockType(dskbyteheader);
    core.SetRowValue(1, "game.bin", false, false, true);
    // For a header type the memory editor shows the file name in its normalised form, not as it
    // was typed.
    EXPECT_EQ(core.Memory, "GAME    .BIN");

    core.SelectBlockType(standardblock);
    core.SetRowValue(1, "100", false, false, true);
    EXPECT_EQ(core.Memory.size(), 100u);
    core.SetRowValue(1, "3", false, false, true);
    // The length row drives the size of Memory both ways: it grows to 100 bytes and is then cut to
    // 3.
    EXPECT_EQ(core.Memory.size(), 3u);

    core.SelectBlockType(colouredcharmap);
    core.SetRowValue(3, "2", false, false, true);
    core.SetRowValue(4, "3", false, false, true);
    // Rows 3 and 4 are multiplied, with nine bytes for each cell: 2 * 3 * 9 = 54.
    EXPECT_EQ(core.Memory.size(), 2u * 3u * 9u);

    core.SelectBlockType(ulapluspalette);
    // The size is there as soon as the type is selected; no row has to be typed first.
    EXPECT_EQ(core.Memory.size(), 64u);

    core.SelectBlockType(tzxasciiblock);
    core.SetRowValue(2, "line one\r\nline two", false, false, true);
    // CR LF is reduced to a single CR, so the text has 8 + 1 + 8 = 17 bytes, which is the number
    // the length row shows next.
    EXPECT_EQ(core.Memory, "line one\rline two");
    EXPECT_EQ(core.Value(1), "17");  // the length row follows the memory editor

    core.SelectBlockType(tzxgeneralizeddatablock);
    core.SetRowValue(3, "#0: a\r#1: b\r#2: c", false, false, true);
    core.Memory = "abc";
    // Called after the bytes are assigned and before the row is read, so that the symbol total is
    // worked out from the new bytes. Three bytes are 24 bits, and 24 / 2 gives 12.
    core.MemoryChanged();
    EXPECT_EQ(core.Value(4), "{12 total symbols}");  // three symbols of 2 bits in 3 bytes
}

TEST(ComposerValues, RepeatedGroupsFollowTheirCount) {
    TSpectrumFile doc;
    TComposerCore core(doc);
    core.SelectBlockType(tzxhardwareblock);
    ASSERT_EQ(core.RowCount(), 4);
    core.SetRowValue(1, "3", false, false, true);
    // One count row plus three rows for each group: 1 + 3 * 3 = 10.
    ASSERT_EQ(core.RowCount(), 10);
    EXPECT_EQ(core.Label(1), "count:");
    EXPECT_EQ(core.Label(2), "hardware type #1:");
    // Row 7 is the sixth row after the count, so it is the third entry of group 2; rows 5 to 7
    // form that group.
    EXPECT_EQ(core.Label(7), "run ability #2:");
    EXPECT_EQ(core.Label(10), "run ability #3:");
    EXPECT_EQ(core.RowColour(1), TRowColour::Count);
    EXPECT_EQ(core.RowColour(2), TRowColour::OddGroup);
    // Colours alternate by group, not by row: rows 2 to 4 share one, rows 5 to 7 the other, and
    // row 8 starts again with the first.
    EXPECT_EQ(core.RowColour(5), TRowColour::EvenGroup);
    EXPECT_EQ(core.RowColour(8), TRowColour::OddGroup);
    EXPECT_EQ(RowColourRgb(TRowColour::Count), 0xFFC0C0u);
    EXPECT_EQ(RowColourRgb(TRowColour::OddGroup), 0xFFFFC0u);
    EXPECT_EQ(RowColourRgb(TRowColour::EvenGroup), 0xC0FFFFu);
    // Entries are numbered within the descriptor, where the count is entry 1, so the first row of
    // each group is entry 2. Row 8 opens group 3.
    EXPECT_EQ(core.RowEntry(8), 2);
    EXPECT_EQ(core.RowGroup(8), 3);
    int type;
    core.SetRowValue(5, "4", false, false, true);
    // The type is looked up in the row's own group: row 6 belongs to group 2, whose type was just
    // set in row 5. The choice of hardware ids depends on it.
    ASSERT_TRUE(core.FindHardwareTypeOfRow(6, type));
    EXPECT_EQ(type, 4);

    // Lowering drops the groups with their values; raising again brings defaults.
    core.SetRowValue(1, "1", false, false, true);
    EXPECT_EQ(core.RowCount(), 4);
    core.SetRowValue(1, "2", false, false, true);
    // Row 5 held 4 before the count was lowered; the 0 shows that the old value was not kept.
    EXPECT_EQ(core.Value(5), "0");

    // A count row makes the entries after it a group even without a descriptor group.
    core.SelectBlockType(tzxpoketrainerlist);
    EXPECT_EQ(core.GroupStartRow, 2);
    // Row 1 is the list's name and row 2 the count, so the groups start at row 3. With two groups
    // of two the total is 2 + 2 * 2 = 6 rows.
    EXPECT_EQ(core.GroupSize, 2);
    core.SetRowValue(2, "2", false, false, true);
    EXPECT_EQ(core.RowCount(), 6);
    EXPECT_EQ(core.Label(5), "trainer description #2:");

    core.SelectBlockType(tzxcallblock);
    core.SetRowValue(1, "300", false, false, true);
    // The last 0 of 300 would pass 255 and is dropped, which leaves 30, and that gives 1 + 30 = 31
    // rows.
    EXPECT_EQ(core.Value(1), "30");  // SEQUENCE255 keeps 1..255
    EXPECT_EQ(core.RowCount(), 31);
    // Starting at row 30 only the last two rows are joined, and both hold the default block
    // number.
    EXPECT_EQ(core.JoinValues(30), "0001\x01" "0001");
}

// Row 3 of the header chooses a speed and fills the timings in rows 4 to 7; typing the timings
// works the other way and chooses the speed.
TEST(ComposerValues, MsxTimingPresetsAndBaudChoice) {
    TSpectrumFile doc;
    TComposerCore core(doc);
    core.SelectBlockType(tzxmsxheader);
    core.SetRowValue(3, "1", false, false, true);
    EXPECT_EQ(core.Value(4), "729");
    EXPECT_EQ(core.Value(5), "365");
    EXPECT_EQ(core.Value(6), "365");
    EXPECT_EQ(core.Value(7), "63488");
    // A timing of its own makes the speed custom; the 1200 preset typed back selects 1200.
    core.SetRowValue(7, "60000", false, false, true);
    EXPECT_EQ(core.Value(3), "2");
    const int p1200[4] = {1458, 729, 729, 30720};
    // Row 7 still holds 60000 until the last step, so the four rows equal the 1200 preset only
    // when the loop ends, and row 3 turns from 2 back to 0.
    for (int i = 0; i < 4; ++i) core.SetRowValue(4 + i, std::to_string(p1200[i]), false, false, true);
    EXPECT_EQ(core.Value(3), "0");

    core.SetRowValue(1, "2", false, false, true);
    core.SetRowValue(2, "HELLO", false, false, true);
    // The memory is ten bytes of 0xEA and then the name padded to six characters, 16 bytes in all.
    EXPECT_EQ(core.Memory, std::string(10, '\xEA') + "HELLO ");

    core.SelectBlockType(tzxmsxdata);
    core.SetRowValue(2, "1", false, false, true);
    // The data block keeps its speed in row 2, not row 3, and its pilot count is a quarter of the
    // header's: 63488 / 4 = 15872.
    EXPECT_EQ(core.Value(6), "15872");
}

// Validate judges the text as it is, while Fixup returns the nearest text the mask allows. Text
// that can still be completed is Intermediate, and text with a wrong or surplus character is
// Invalid. Places marked 9 may stay empty, those marked 0, L or C have to be filled.
TEST(ComposerValues, EditMasksAsValidators) {
    struct M {
        const char* mask;
        const char* text;
        TMaskState state;
        const char* fixed;
    } cases[] = {
        {"99999", "123", TMaskState::Acceptable, "123"},
        {"99999", "12a", TMaskState::Invalid, "12"},
        {"99999", "123456", TMaskState::Invalid, "12345"},
        {"0", "", TMaskState::Intermediate, ""},
        {"0", "7", TMaskState::Acceptable, "7"},
        {">L<()", "b()", TMaskState::Acceptable, "B()"},
        {">L<()", "b", TMaskState::Intermediate, "B()"},
        {">L<()", "1", TMaskState::Invalid, ""},
        {">L<$()", "x$()", TMaskState::Acceptable, "X$()"},
        {"CC", "1f", TMaskState::Acceptable, "1f"},
        {"CCCCCCCCCC", "short", TMaskState::Intermediate, "short"},
        {"\\1\\0\\0", "100", TMaskState::Acceptable, "100"},
        {"\\1\\0\\0", "101", TMaskState::Invalid, "100"},
    };
    for (const M& c : cases) {
        TEditMask mask(c.mask);
        EXPECT_EQ(mask.Validate(c.text), c.state) << c.mask << " " << c.text;
        // Fixup stops at the first character that does not fit, so 12a becomes 12. It also adds
        // the literals that are due: b becomes B() under the variable name mask, and 101 becomes
        // 100 where every character is a literal.
        EXPECT_EQ(mask.Fixup(c.text), c.fixed) << c.mask << " " << c.text;
    }

    TSpectrumFile doc;
    TComposerCore core(doc);
    core.SelectBlockType(metablock);
    // With no file chosen the length is free, up to ten digits.
    EXPECT_EQ(core.EditMaskText(1), "9999999999");
    // The file name has to be set for the length to be locked; its mask then consists only of
    // escaped literals, which accept 12 and nothing else.
    core.SetRowValue(2, "file.vmf", false, false, true);
    core.SetRowValue(1, "12", false, false, true);
    EXPECT_EQ(core.EditMaskText(1), "\\1\\2");  // the length of a file cannot be typed over
    EXPECT_TRUE(core.EditMask(1).Accepts("12"));
    EXPECT_FALSE(core.EditMask(1).Accepts("13"));
    EXPECT_EQ(core.EditMaskText(2), "");
    // The file row has no mask and is edited through a button.
    EXPECT_EQ(core.RowEditor(2), ve_button);
    core.SelectBlockType(tzxgroupstartblock);
    EXPECT_EQ(core.EditMaskText(1), "");
}

TEST(ComposerValues, RowHeights) {
    EXPECT_EQ(TextRowLines("one line"), 1);
    // Lines are counted by their CR separators, so two of them make three lines.
    EXPECT_EQ(TextRowLines("a\rb\rc"), 3);
    std::string twenty;
    for (int i = 0; i < 19; ++i) twenty += "x\r";
    twenty += "x";
    // Twenty lines would need 204 pixels, but the height stops at 8.5 * 10 + 4 = 89, so a long
    // text does not fill the whole grid.
    EXPECT_EQ(TextRowHeight(twenty, 22, 10), 89);  // 8.5 lines of 10 pixels, plus 4
    // One line needs 10 + 4 = 14 pixels, less than the second argument, 22, which is the smallest
    // height a row can have.
    EXPECT_EQ(TextRowHeight("x", 22, 10), 22);
}

}  // namespace
}  // namespace vc
