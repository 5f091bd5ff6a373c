// Selection of the bound list: pairs kept together, deleting with the selection following the rows,
// transfer between documents, pasting, moving past whole groups, and the action states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/blockgroups.h"
#include "model/selection.h"
#include "model/spectrumfile.h"
#include "support/testsupport.h"

namespace vc {
namespace {

using Rows = std::vector<int>;

// join puts the block into the group of the block before it; otherwise it opens the next group.
struct Block {
    blocktypes type;
    bool join;
    std::string data;
};

// Binds the plain list to the document for each test. The list is declared last and so destroyed
// first, hence the unbinding in TearDown.
class SelectionTest : public ::testing::Test {
protected:
    void SetUp() override { doc.SetListView(&list); }
    void TearDown() override { doc.SetListView(nullptr); }

    void Build(const std::vector<Block>& blocks) {
        for (const Block& b : blocks)
            doc.AddDataBlock(b.type, b.data, static_cast<int>(b.data.size()), -1, b.join);
        doc.BeginUpdate();
        doc.EndUpdate();
    }
    // Sizes the flags to the current block count, so it must be called after the rows are built,
    // and again after rows were added or removed if a test selects anew. Rows have to be below
    // that count, as the index is not checked.
    void Select(const Rows& rows) {
        list.selected.assign(static_cast<size_t>(doc.BlockCount()), false);
        for (int r : rows) list.selected[static_cast<size_t>(r)] = true;
    }
    // Each block's data is followed by a space, the last one's too, so three blocks read as "0 1 2
    // ". Tests give blocks distinct letters to see which one stands in which row.
    std::string Datas() const {
        std::string text;
        for (int i = 0; i < doc.BlockCount(); ++i) text += doc.GetBlockDataString(i) + " ";
        return text;
    }
    std::vector<int> Groups() const {
        std::vector<int> groups;
        for (int i = 0; i < doc.BlockCount(); ++i) groups.push_back(doc.GetGroup(i));
        return groups;
    }

    TSpectrumFile doc;
    TPlainBlockList list;
};

TEST_F(SelectionTest, NothingWithoutABoundSelection) {
    TSpectrumFile unbound;
    unbound.AddDataBlock(standardblock, RawBytes("a"), 1, -1, false);
    EXPECT_FALSE(ExtendSelection(unbound, true, false));
    int first = 0;
    int last = 0;
    EXPECT_FALSE(GetSelectionRange(unbound, true, first, last));
    EXPECT_EQ(DeleteSelectedBlocks(unbound, true, true), 0);
    EXPECT_EQ(unbound.BlockCount(), 1);
    int oldFirst = 0, newIndex = 0, count = 0;
    EXPECT_EQ(MoveSelectionDown(unbound, oldFirst, newIndex, count), 0);
    EXPECT_FALSE(GetActionStates(unbound, 0, nullptr).canCopy);
}

TEST_F(SelectionTest, CopyingAnAdditionTakesItsPair) {
    Build({{standardblock, false, "a"}, {standardblock, false, "h"}, {tzxpuredata, true, "p"},
           {standardblock, false, "b"}});
    // Row 2 is an addition in a two-block group, so extending brings in its header in row 1. The
    // copy replaces the old content of the target and starts its groups at 1.
    Select({2});
    TSpectrumFile target;
    target.AddDataBlock(standardblock, RawBytes("old"), 3, -1, false);
    // Cleared first, the flag shows that copying, even with the selection extended, does not count
    // as a change to the source.
    doc.SetModified(false);
    CopySelectedBlocksTo(doc, target, true, true);
    EXPECT_FALSE(doc.Modified);
    EXPECT_EQ(list.SelectedRows(), (Rows{1, 2}));
    ASSERT_EQ(target.BlockCount(), 2);
    EXPECT_EQ(target.GetBlockDataString(0), "h");
    EXPECT_EQ(target.GetBlockType(1), tzxpuredata);
    EXPECT_EQ(target.GetGroup(0), 1);
    EXPECT_EQ(target.GetGroup(1), 1);

    // Without extension only the row itself; rows of different groups land in different groups.
    Select({0, 2});
    TSpectrumFile other;
    CopySelectedBlocksTo(doc, other, false, false);
    ASSERT_EQ(other.BlockCount(), 2);
    EXPECT_EQ(other.GetGroup(0), 1);
    EXPECT_EQ(other.GetGroup(1), 2);
}

// With extension the selection {0, 1} grows to {0, 1, 2}, because row 1 is half of a pair. Rows 0
// and 3 leave a gap: GetSelectionRange refuses them, and ExtendSelection does so when its last
// argument asks for a contiguous run.
TEST_F(SelectionTest, ContiguousRanges) {
    Build({{standardblock, false, "0"}, {standardblock, false, "h"}, {tzxturbodata, true, "t"},
           {standardblock, false, "3"}});
    int first = 0;
    int last = 0;
    Select({0, 1});
    EXPECT_TRUE(GetSelectionRange(doc, false, first, last));
    EXPECT_EQ(last, 1);
    EXPECT_TRUE(GetSelectionRange(doc, true, first, last));  // extended over the pair
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 2);
    Select({0, 3});
    EXPECT_FALSE(GetSelectionRange(doc, false, first, last));
    EXPECT_TRUE(ExtendSelection(doc, false, false));
    EXPECT_FALSE(ExtendSelection(doc, false, true));
    Select({});
    EXPECT_FALSE(ExtendSelection(doc, false, true));
}

// Row 7 of three is clamped to the last row, 2, and a range 1 to 9 ends there as well. A negative
// row is ignored instead, and the selection stays as it was.
TEST_F(SelectionTest, SelectBlockAndRangeClamp) {
    Build({{standardblock, false, "0"}, {standardblock, false, "1"}, {standardblock, false, "2"}});
    Select({0, 1});
    SelectBlock(doc, 7);
    EXPECT_EQ(list.SelectedRows(), (Rows{2}));
    EXPECT_EQ(list.focused, 2);
    EXPECT_EQ(list.visible, 2);
    SelectBlock(doc, -1);
    EXPECT_EQ(list.SelectedRows(), (Rows{2}));
    SelectBlockRange(doc, 0, 1);
    EXPECT_EQ(list.SelectedRows(), (Rows{0, 1}));
    SelectBlockRange(doc, 1, 9);
    EXPECT_EQ(list.SelectedRows(), (Rows{1, 2}));
    SelectBlockRange(doc, -1, 2);
    EXPECT_EQ(list.SelectedRows(), (Rows{1, 2}));
}

// The selection afterwards lands on the row where the first deleted block stood: deleting 2 and 5
// leaves row 2, which now holds block 3. Deleting the last rows 4 and 5 would leave row 4, past
// the end, so it becomes 3. The group numbers close up without gaps.
TEST_F(SelectionTest, DeletingRowsTwoAndFiveOfEight) {
    std::vector<Block> blocks;
    for (char c = '0'; c < '8'; ++c) blocks.push_back({standardblock, false, std::string(1, c)});
    Build(blocks);
    Select({2, 5});
    EXPECT_EQ(DeleteSelectedBlocks(doc, true, false), 2);
    EXPECT_EQ(doc.BlockCount(), 6);
    EXPECT_EQ(Datas(), "0 1 3 4 6 7 ");
    EXPECT_EQ(Groups(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(list.SelectedRows(), (Rows{2}));

    // The last rows: the following selection is clamped to the new last row.
    Select({4, 5});
    EXPECT_EQ(DeleteSelectedBlocks(doc, true, false), 2);
    EXPECT_EQ(Datas(), "0 1 3 4 ");
    EXPECT_EQ(list.SelectedRows(), (Rows{3}));
    Select({});
    EXPECT_EQ(DeleteSelectedBlocks(doc, true, false), 0);
}

TEST_F(SelectionTest, DeletingHalfAPairDeletesBoth) {
    Build({{standardblock, false, "h"}, {tzxturbodata, true, "t"}, {standardblock, false, "x"}});
    Select({0});
    // Here the selection is not set again, so none is left, and extension takes the turbo half
    // along with its header.
    EXPECT_EQ(DeleteSelectedBlocks(doc, false, true), 2);
    EXPECT_EQ(Datas(), "x ");
    EXPECT_TRUE(list.SelectedRows().empty());
}

TEST_F(SelectionTest, CutMovesTheBlocks) {
    Build({{standardblock, false, "0"}, {standardblock, false, "1"}, {standardblock, true, "2"}});
    Select({1, 2});
    TSpectrumFile target;
    // Rows 1 and 2 share group 2 in the source and group 1 in the target, which numbers from 1.
    // The remaining row 0 is selected because row 1 no longer exists.
    CutSelectedBlocksTo(doc, target, true, false, true);
    EXPECT_EQ(Datas(), "0 ");
    ASSERT_EQ(target.BlockCount(), 2);
    EXPECT_EQ(target.GetGroup(1), 1);
    EXPECT_EQ(list.SelectedRows(), (Rows{0}));
    EXPECT_TRUE(doc.Modified);
}

TEST_F(SelectionTest, PasteALoneAdditionJoinsTheGroupBefore) {
    Build({{tapebyteheader, false, "h"}, {standardblock, false, "d"}, {standardblock, false, "e"}});
    TSpectrumFile source;
    source.AddDataBlock(tzxturbodata, RawBytes("t"), 1, -1, false);
    int index = 2;
    // The addition goes in before row 2 and takes the group of row 1. The old group 2 thereby
    // grows to two blocks, and e keeps group 3.
    PasteBlocks(doc, source, index, false, false, true);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(Datas(), "h d t e ");
    EXPECT_EQ(Groups(), (std::vector<int>{1, 2, 2, 3}));
    EXPECT_EQ(list.SelectedRows(), (Rows{2}));

    // Without attaching it opens a group of its own.
    index = 0;
    PasteBlocks(doc, source, index, false, false, false);
    EXPECT_EQ(Datas(), "t h d t e ");
    EXPECT_EQ(Groups(), (std::vector<int>{1, 2, 3, 3, 4}));

    // Appended at the end it joins the last group.
    index = -1;
    PasteBlocks(doc, source, index, false, false, true);
    EXPECT_EQ(Groups(), (std::vector<int>{1, 2, 3, 3, 4, 4}));
}

TEST_F(SelectionTest, PastePastTheEndAppends) {
    Build({{standardblock, false, "0"}, {standardblock, false, "1"}, {standardblock, false, "2"},
           {standardblock, false, "3"}, {standardblock, false, "4"}});
    TSpectrumFile source;
    source.AddDataBlock(standardblock, RawBytes("a"), 1, -1, false);
    source.AddDataBlock(standardblock, RawBytes("b"), 1, -1, true);
    int index = 10;
    // An index beyond the five rows appends, and the variable is left at 10 rather than set to the
    // real row. Of the two pasted rows the last is selected, 6.
    PasteBlocks(doc, source, index, true, false, false);
    EXPECT_EQ(index, 10);
    EXPECT_EQ(Datas(), "0 1 2 3 4 a b ");
    EXPECT_EQ(Groups(), (std::vector<int>{1, 2, 3, 4, 5, 6, 6}));
    EXPECT_EQ(list.SelectedRows(), (Rows{6}));
}

TEST_F(SelectionTest, PasteBeforeAGroupKeepsTheSourceGrouping) {
    Build({{standardblock, false, "0"}, {standardblock, false, "1"}, {standardblock, true, "2"}});
    TSpectrumFile source;
    source.AddDataBlock(standardblock, RawBytes("a"), 1, -1, false);
    source.AddDataBlock(standardblock, RawBytes("b"), 1, -1, true);
    source.AddDataBlock(standardblock, RawBytes("c"), 1, -1, false);
    int index = 2;
    // Row 2 is the second block of group 2, so the index is moved to the group's start and
    // returned as 1. The source groups 1, 1, 2 become 2, 2, 3 and the old group 2 becomes 4.
    PasteBlocks(doc, source, index, true, true, false);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(Datas(), "0 a b c 1 2 ");
    EXPECT_EQ(Groups(), (std::vector<int>{1, 2, 2, 3, 4, 4}));
    EXPECT_EQ(list.SelectedRows(), (Rows{1, 2, 3}));
}

TEST_F(SelectionTest, MoveDownPastAWholeGroupAndBack) {
    Build({{standardblock, false, "A"}, {standardblock, false, "B"}, {standardblock, true, "b"},
           {standardblock, true, "c"}, {standardblock, false, "C"}});
    Select({0});
    int oldFirst = 0, newIndex = 0, count = 0;
    // The return value is the number of rows passed: the group B, b, c has three, so A goes from
    // row 0 to row 3 and is not dropped between them. Groups are renumbered in list order, which
    // makes the passed group 1 and A's group 2.
    EXPECT_EQ(MoveSelectionDown(doc, oldFirst, newIndex, count), 3);
    EXPECT_EQ(oldFirst, 0);
    EXPECT_EQ(newIndex, 3);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Datas(), "B b c A C ");
    EXPECT_EQ(Groups(), (std::vector<int>{1, 1, 1, 2, 3}));
    EXPECT_EQ(list.SelectedRows(), (Rows{3}));

    // No Select is needed before this: the selection has followed A to row 3, so moving up undoes
    // the step.
    EXPECT_EQ(MoveSelectionUp(doc, oldFirst, newIndex, count), 3);
    EXPECT_EQ(oldFirst, 3);
    EXPECT_EQ(newIndex, 0);
    EXPECT_EQ(Datas(), "A B b c C ");
    EXPECT_EQ(Groups(), (std::vector<int>{1, 2, 2, 2, 3}));
    EXPECT_EQ(list.SelectedRows(), (Rows{0}));

    // The last row cannot move down, the first not up; a gap in the selection moves nothing.
    Select({4});
    // A refused move returns 0 and sets oldFirst to -1, so the value left from the last move
    // cannot be taken for a row.
    EXPECT_EQ(MoveSelectionDown(doc, oldFirst, newIndex, count), 0);
    EXPECT_EQ(oldFirst, -1);
    Select({0});
    EXPECT_EQ(MoveSelectionUp(doc, oldFirst, newIndex, count), 0);
    Select({0, 4});
    EXPECT_EQ(MoveSelectionDown(doc, oldFirst, newIndex, count), 0);
    EXPECT_EQ(Datas(), "A B b c C ");
}

TEST_F(SelectionTest, MovingAGroupMovesItWhole) {
    Build({{standardblock, false, "A"}, {tapebyteheader, false, "h"}, {tzxturbodata, true, "t"},
           {standardblock, false, "C"}});
    Select({2});  // the addition; its header comes along
    int oldFirst = 0, newIndex = 0, count = 0;
    // Selected is the addition alone, yet count is 2, since the move takes the header along. It
    // passes the one-block group C, so the return value is 1 and the new rows are 2 and 3.
    EXPECT_EQ(MoveSelectionDown(doc, oldFirst, newIndex, count), 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Datas(), "A C h t ");
    EXPECT_EQ(Groups(), (std::vector<int>{1, 2, 3, 3}));
    EXPECT_EQ(list.SelectedRows(), (Rows{2, 3}));
    EXPECT_EQ(MoveSelectionUp(doc, oldFirst, newIndex, count), 1);
    EXPECT_EQ(MoveSelectionUp(doc, oldFirst, newIndex, count), 1);
    EXPECT_EQ(Datas(), "h t A C ");
    EXPECT_EQ(Groups(), (std::vector<int>{1, 1, 2, 3}));
}

TEST_F(SelectionTest, NoSelectionGivesOnlyTheClipboardState) {
    Build({{standardblock, false, "0"}, {standardblock, false, "1"}});
    TSpectrumFile clipboard;
    TActionStates s = GetActionStates(doc, 0, &clipboard);
    EXPECT_FALSE(s.clipboardHasBlocks);
    clipboard.AddDataBlock(standardblock, RawBytes("c"), 1, -1, false);
    s = GetActionStates(doc, 0, &clipboard);
    EXPECT_TRUE(s.clipboardHasBlocks);
    const bool* flags = &s.canExplode;
    for (int i = 0; i < 26; ++i)
        if (i != 4) EXPECT_FALSE(flags[i]) << "output " << i + 1;
}

// Rows 0 to 2 form the trainer group, 3 and 4 the pulses, 5 and 6 the generalized data, 7 and 8 a
// standard and a custom block, and 9 stands alone; the cases below refer to these numbers. A run
// of several rows must lie in one group and belong to one family that allows it.
TEST_F(SelectionTest, ModifiableSelections) {
    doc.AddInfoBlock(tzxpoketrainerlist, {std::string("list")}, false);
    doc.AddInfoBlock(tzxtrainerblock, {int64_t{1}, std::string("lives")}, true);
    doc.AddInfoBlock(tzxpokeblock, {int64_t{1}, std::string("32768"), std::string("0"), std::string("-")}, true);
    doc.AddDataBlock(tzxgenericpulses, RawBytes("p"), 1, -1, false);
    doc.AddDataBlock(tzxgenericpulses, RawBytes("q"), 1, -1, true);
    doc.AddDataBlock(tzxgeneralizedsync, RawBytes("s"), 1, -1, false);
    doc.AddDataBlock(tzxpilotsyncsymbols, RawBytes("y"), 1, -1, true);
    doc.AddDataBlock(standardblock, RawBytes("d"), 1, -1, false);
    doc.AddDataBlock(customblock, RawBytes("e"), 1, -1, true);
    doc.AddInfoBlock(commonfileinfo, {std::string("TAP"), std::string(""), int64_t{1}}, false);
    doc.BeginUpdate();
    doc.EndUpdate();
    struct Case {
        Rows rows;
        bool modifiable;
    };
    const Case cases[] = {
        {{0, 1}, true},    // trainer list and its first trainer
        {{0, 1, 2}, true},
        {{1, 2}, false},   // a trainer family run must start at the list
        {{3, 4}, false},   // two generic pulse blocks
        {{3}, true},
        {{5, 6}, true},    // generalized data starts at the sync block
        {{6}, true},
        {{7, 8}, false},   // two types of another family
        {{8, 9}, false},   // different groups
        {{9}, false},      // not an editable type
        {{0, 2}, false},   // not contiguous
    };
    for (const Case& c : cases) {
        Select(c.rows);
        TActionStates s = GetActionStates(doc, 0, nullptr);
        EXPECT_EQ(s.modifiable, c.modifiable) << ::testing::PrintToString(c.rows);
        EXPECT_EQ(s.canSendToPreview, c.modifiable);
    }
}

TEST_F(SelectionTest, ActionStatesOfASelectedRow) {
    Build({{tapebyteheader, false, std::string(17, 'h')},   // 0
           {standardblock, true, std::string(6912, 's')},   // 1
           {tzxturbodata, true, ""},                        // 2 (no data: length 0)
           {programblock, false, "p"},                      // 3
           {varsblock, true, "v"},                          // 4
           {colouredcharmap, false, "m"}});                 // 5
    doc.SetBlockDataPointer(2, std::nullopt);
    // These four calls add rows 6 to 9: picture, group start, meta block and group end. The rows
    // selected further down count on this order.
    doc.AddBlock(tzxpictureblock, {std::string("art"), std::string("DWP")}, RawBytes("pic"), 3, -1, false);
    doc.AddInfoBlock(tzxgroupstartblock, {std::string("g")}, false);
    doc.AddBlock(metablock, {std::string("t")}, RawBytes("meta"), 4, -1, false);
    doc.AddPlainBlock(tzxgroupendblock, false);
    doc.BeginUpdate();
    doc.EndUpdate();

    // Row 1 holds 6912 bytes, the size of a screen with its attributes, and so counts as both a
    // screen and a picture.
    Select({1});
    TActionStates s = GetActionStates(doc, 0, nullptr);
    EXPECT_TRUE(s.canCopy && s.canCut && s.canDelete && s.canSendToAnother);
    EXPECT_TRUE(s.hasData && s.canExport);
    EXPECT_TRUE(s.modifiable);
    EXPECT_TRUE(s.screenSized);
    EXPECT_TRUE(s.pictureSelection);
    EXPECT_TRUE(s.memoryBlock);
    EXPECT_TRUE(s.canMoveUp && s.canMoveDown && s.contiguous && s.canChangeHeader);
    EXPECT_TRUE(s.canAddAddition);  // a three-block group is no pair
    EXPECT_TRUE(s.canExplode);
    EXPECT_FALSE(s.canImplode);
    EXPECT_TRUE(s.canSplit);
    EXPECT_FALSE(s.canJoin);

    Select({2});
    s = GetActionStates(doc, 0, nullptr);
    EXPECT_FALSE(s.additionSelected);  // a three-block group is no pair
    EXPECT_TRUE(s.canSplit);

    Select({4});
    s = GetActionStates(doc, 0, nullptr);
    EXPECT_TRUE(s.variablesBlock);
    EXPECT_TRUE(s.basicSelection);
    EXPECT_TRUE(s.canAddAddition);
    EXPECT_TRUE(s.canSplit);
    EXPECT_TRUE(HasFragments(doc, 4));
    // What can be exploded or imploded depends on the second argument as well as on the block:
    // this row can be imploded with 1 but not with 2, the meta block in row 8 with 2 but not with
    // 1.
    EXPECT_FALSE(GetActionStates(doc, 1, nullptr).canExplode);
    EXPECT_TRUE(GetActionStates(doc, 1, nullptr).canImplode);
    EXPECT_FALSE(GetActionStates(doc, 2, nullptr).canImplode);

    Select({5});
    s = GetActionStates(doc, 0, nullptr);
    EXPECT_TRUE(s.characterMap);
    EXPECT_FALSE(s.pictureSelection);

    Select({6});
    s = GetActionStates(doc, 0, nullptr);
    EXPECT_TRUE(s.pictureSelection);
    EXPECT_FALSE(s.screenSized);

    Select({8});
    EXPECT_TRUE(GetActionStates(doc, 2, nullptr).canExplode);
    EXPECT_TRUE(GetActionStates(doc, 2, nullptr).canImplode);
    EXPECT_FALSE(GetActionStates(doc, 1, nullptr).canImplode);
    Select({9});
    s = GetActionStates(doc, 0, nullptr);
    EXPECT_FALSE(s.canMoveDown);
    EXPECT_TRUE(s.canImplode);
    EXPECT_FALSE(s.canExplode);
}

TEST_F(SelectionTest, PairStates) {
    // The header and the pure data block make a group of exactly two, which is what counts as a
    // pair; the three-block group with a turbo block in the test above is none.
    Build({{tapebyteheader, false, std::string(17, 'h')}, {tzxpuredata, true, ""}, {standardblock, false, "d"}});
    doc.SetBlockDataPointer(1, std::nullopt);
    Select({1});
    TActionStates s = GetActionStates(doc, 0, nullptr);
    EXPECT_TRUE(s.additionSelected);
    EXPECT_FALSE(s.canSplit);
    Select({0});
    s = GetActionStates(doc, 0, nullptr);
    // The header already has its addition, so a second is not offered.
    EXPECT_FALSE(s.canAddAddition);
    EXPECT_FALSE(s.additionSelected);
    Select({2});
    s = GetActionStates(doc, 0, nullptr);
    EXPECT_TRUE(s.canAddAddition);
    EXPECT_FALSE(s.canJoin);  // a standard block joins only fragments
}

}  // namespace
}  // namespace vc
