// Group rules: joining and splitting neighbouring groups, fragment runs and their merging, TZX group
// brackets and imploding a group into a meta block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/blockgroups.h"
#include "model/metafile.h"
#include "model/selection.h"
#include "model/spectrumfile.h"
#include "model/textfields.h"
#include "support/testsupport.h"

namespace vc {
namespace {

using Groups = std::vector<int>;

// Group numbers in block order, so that a whole grouping can be compared at once: {1, 2, 2, 3}
// means that blocks 1 and 2 belong together.
Groups GroupsOf(const TSpectrumFile& doc) {
    Groups groups;
    for (int i = 0; i < doc.BlockCount(); ++i) groups.push_back(doc.GetGroup(i));
    return groups;
}

struct Block {
    blocktypes type;
    // True puts the block into the group of the one before it, false starts a new group. The flags
    // false, false, true, false thus give the groups 1, 2, 2, 3.
    bool join;
    std::string data = "d";
};

// Blocks without description values, block i holding its data text.
void Build(TSpectrumFile& doc, const std::vector<Block>& blocks) {
    for (const Block& b : blocks)
        doc.AddDataBlock(b.type, b.data, static_cast<int>(b.data.size()), -1, b.join);
}

// Snapshot of all block records, taken before and after an operation to show that a refused one
// left them alone.
std::vector<std::string> Records(const TSpectrumFile& doc) {
    std::vector<std::string> records;
    for (int i = 0; i < doc.BlockCount(); ++i) records.push_back(doc.GetBlockRecord(i));
    return records;
}

TEST(BlockGroups, JoinAndSplitNeighbouringGroups) {
    TSpectrumFile doc;
    Build(doc, {{standardblock, false}, {sysvarblock, false}, {programblock, true}, {varsblock, false}});
    ASSERT_EQ(GroupsOf(doc), (Groups{1, 2, 2, 3}));
    // Block 3 takes over group number 2 from its neighbour.
    JoinWithPrevious(doc, 3);
    EXPECT_EQ(GroupsOf(doc), (Groups{1, 2, 2, 2}));
    // The split takes the rest of the group along: block 3 moves to the new group together with
    // block 2, and only the next call parts them.
    SplitFromPrevious(doc, 2);
    EXPECT_EQ(GroupsOf(doc), (Groups{1, 2, 3, 3}));
    SplitFromPrevious(doc, 3);
    EXPECT_EQ(GroupsOf(doc), (Groups{1, 2, 3, 4}));
    // Refused operations change nothing.
    SplitFromPrevious(doc, 0);
    // Block 0 has nothing before it and 9 lies past the end; both calls must return without
    // touching a group number.
    JoinWithPrevious(doc, 0);
    JoinWithPrevious(doc, 9);
    EXPECT_EQ(GroupsOf(doc), (Groups{1, 2, 3, 4}));
}

// Whether a join is allowed depends on both types and their order: a programblock may follow a
// sysvarblock but not a tapeprogramheader, and a tzxpuredata may follow a tapebyteheader but not
// an mdrprintheader.
TEST(BlockGroups, CanJoinWithPrevious) {
    struct Case {
        blocktypes previous;
        blocktypes block;
        bool expected;
    };
    const Case cases[] = {
        {tapebyteheader, tzxturbodata, true},      {tzxpauseblock, tzxturbodata, false},
        {tapecustomheader, tzxpuredata, true},     {fragmentblock, tzxpuredata, true},
        {tapenumheader, tzxpuredata, true},        {mdrprintheader, tzxpuredata, false},
        {reg1info, reg2info, true},                {reg1info, pcinfo, true},
        {borderinfo, reg2info, false},             {tzxpulsesequence, tzxcallblock, true},
        {mgt48ksnapshotheader, tzxdatasymbols, true}, {tzxtextblock, tzxcallblock, false},
        {sysvarblock, programblock, true},         {tapeprogramheader, programblock, false},
        {tzxpilotsyncdatastream, tzxgeneralizeddata, true},
        {tzxpilotsyncsymbols, tzxgeneralizeddata, false},
        {tzxtextblock, tzxtextblock, false},
    };
    for (const Case& c : cases) {
        TSpectrumFile doc;
        // Both blocks start in groups of their own, as blocks that already share a group are
        // refused whatever their types.
        Build(doc, {{c.previous, false}, {c.block, false}});
        EXPECT_EQ(CanJoinWithPrevious(doc, 1), c.expected) << c.previous << " then " << c.block;
    }
    TSpectrumFile doc;
    Build(doc, {{sysvarblock, false}, {programblock, true}, {varsblock, false}, {varsblock, false}});
    EXPECT_FALSE(CanJoinWithPrevious(doc, 0));
    EXPECT_FALSE(CanJoinWithPrevious(doc, 1));  // already one group
    EXPECT_TRUE(CanJoinWithPrevious(doc, 2));
    doc.SetGroup(2, 1);  // groups 1 and 3 side by side
    doc.SetGroup(3, 3);
    // The numbers are now 1, 1, 1, 3. The blocks are neighbours, but their group numbers are not
    // consecutive, and the join is refused.
    EXPECT_FALSE(CanJoinWithPrevious(doc, 3));
}

TEST(BlockGroups, PairsCannotBeSplit) {
    TSpectrumFile pair;
    Build(pair, {{tapebyteheader, false}, {tzxpuredata, true}});
    // The index goes in and out: on success it is moved to the header, here from 1 to 0, and on
    // failure it stays as it was, like the 2 further down.
    int index = 1;
    EXPECT_TRUE(IsHeaderWithAddition(pair, index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(CanSplitFromPrevious(pair, 1));
    // The same place that CanSplitFromPrevious refuses is accepted here, so the two checks are not
    // interchangeable for a header with its addition.
    EXPECT_TRUE(CanSplitAt(pair, 1, false));

    TSpectrumFile three;
    // With a third block in the group it is no longer a pair, and the group may be split at either
    // inner boundary.
    Build(three, {{tapebyteheader, false}, {standardblock, true}, {tzxturbodata, true}});
    index = 2;
    EXPECT_FALSE(IsHeaderWithAddition(three, index));
    EXPECT_EQ(index, 2);
    EXPECT_TRUE(CanSplitFromPrevious(three, 1));
    EXPECT_TRUE(CanSplitFromPrevious(three, 2));
    EXPECT_FALSE(CanSplitFromPrevious(three, 0));
}

TEST(BlockGroups, FragmentRange) {
    TSpectrumFile doc;
    // The groups are 1, 2, 2, 2, 2, 3, so blocks 1 to 4 form the one group with more than one
    // member.
    Build(doc, {{tapebyteheader, false},
                {sysvarblock, false},
                {programblock, true},
                {varsblock, true},
                {tzxturbodata, true},
                {screensblock, false}});
    int first = -1;
    int last = -1;
    bool addition = false;
    // Asking from any fragment gives the same range, 1 to 3. Block 4 is left out of it and
    // reported through the addition flag instead.
    for (int at : {1, 2, 3}) {
        EXPECT_TRUE(GetFragmentRange(doc, at, first, last, addition)) << at;
        EXPECT_EQ(first, 1);
        EXPECT_EQ(last, 3);
        EXPECT_TRUE(addition);
    }
    // The addition itself is no fragment: the run reaches back to it, but not forward.
    EXPECT_TRUE(GetFragmentRange(doc, 4, first, last, addition));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 4);
    EXPECT_FALSE(GetFragmentRange(doc, 5, first, last, addition));  // alone in its group
    EXPECT_FALSE(GetFragmentRange(doc, 0, first, last, addition));
    EXPECT_FALSE(GetFragmentRange(doc, 99, first, last, addition));
    EXPECT_TRUE(HasFragments(doc, 2));
    EXPECT_FALSE(HasFragments(doc, 5));
}

TEST(BlockGroups, MergeFragments) {
    TSpectrumFile doc;
    TPlainBlockList list;
    doc.SetListView(&list);
    Build(doc, {{tapebyteheader, false}, {screensblock, false, "AB"}, {sysvarblock, true, "CD"},
                {mcodeblock, true, "EFG"}});
    // Address and pause are set on different fragments on purpose: the merged block has to take
    // its address from the first one and its pause from the last one.
    doc.SetAddress(1, 16384);
    doc.SetPauseText(3, "1500");
    const auto before = Records(doc);

    TBlockData data;
    int length = 0;
    int pause = 0;
    // With false the merge is only computed: data, length and pause are delivered while the
    // document stays as it is.
    ASSERT_TRUE(MergeFragments(doc, 2, false, data, length, pause));
    EXPECT_EQ(Records(doc), before);
    ASSERT_TRUE(data);
    // The pieces are joined in block order, AB, CD and EFG, which gives 2 + 2 + 3 = 7 bytes.
    EXPECT_EQ(*data, "ABCDEFG");
    EXPECT_EQ(length, 7);
    EXPECT_EQ(pause, 1500);

    RawBytes bytes;
    ASSERT_TRUE(GetMergedFragments(doc, 3, bytes, pause));
    EXPECT_EQ(bytes, "ABCDEFG");

    // With true the three fragments are replaced by one standardblock in the place of the first,
    // so four blocks become two. The merged block also becomes the selected row, which is why a
    // list view is attached.
    ASSERT_TRUE(MergeFragments(doc, 3, true, data, length, pause));
    ASSERT_EQ(doc.BlockCount(), 2);
    EXPECT_EQ(doc.GetBlockType(1), standardblock);
    EXPECT_EQ(doc.GetBlockDataString(1), "ABCDEFG");
    EXPECT_EQ(doc.GetAddress(1, false), 16384);
    EXPECT_EQ(doc.GetPauseText(1), "1500");
    EXPECT_EQ(GroupsOf(doc), (Groups{1, 2}));
    EXPECT_EQ(list.SelectedRows(), (std::vector<int>{1}));

    TBlockData none;
    // Block 1 now stands alone in its group, so there is nothing to merge. The outputs must be
    // reset to 0 and -1 and not keep the 7 and 1500 from before.
    EXPECT_FALSE(MergeFragments(doc, 1, true, none, length, pause));
    EXPECT_FALSE(none);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(pause, -1);
}

// Blanks the group number, which depends on the document a block stands in: the inner group has
// the numbers 2 to 4 in the outer document but counts from 1 in its own.
std::string WithoutGroup(std::string record) {
    SetField(record, 2, '\0', "");
    return record;
}

// start A, start B, x, end B, end A, then y.
void BuildNested(TSpectrumFile& doc) {
    // The blocks get the indexes 0 to 5, none joined to another, so the outer group spans 0 to 4
    // and the inner one 1 to 3.
    doc.AddInfoBlock(tzxgroupstartblock, {std::string("A")}, false);
    doc.AddInfoBlock(tzxgroupstartblock, {std::string("B")}, false);
    doc.AddDataBlock(standardblock, RawBytes("x"), 1, 1000, false);
    doc.AddPlainBlock(tzxgroupendblock, false);
    doc.AddPlainBlock(tzxgroupendblock, false);
    doc.AddDataBlock(standardblock, RawBytes("y"), 1, -1, false);
}

TEST(BlockGroups, TzxGroupRange) {
    TSpectrumFile doc;
    BuildNested(doc);
    struct Case {
        int at;
        bool found;
        int start;
        int end;
        const char* name;
    };
    // The innermost group around a block wins, and a bracket belongs to the group that it opens or
    // closes: 1, 2 and 3 give B, 0 and 4 give A, and 5 lies outside both.
    const Case cases[] = {
        {2, true, 1, 3, "B"}, {1, true, 1, 3, "B"}, {3, true, 1, 3, "B"},
        {0, true, 0, 4, "A"}, {4, true, 0, 4, "A"}, {5, false, -1, -1, ""},
    };
    for (const Case& c : cases) {
        // Preset to values that no case expects, so an output that was not written is noticed.
        int start = 7;
        int end = 7;
        std::string name = "?";
        EXPECT_EQ(GetTzxGroupRange(doc, c.at, start, end, name), c.found) << c.at;
        if (c.found) {
            EXPECT_EQ(start, c.start) << c.at;
            EXPECT_EQ(end, c.end) << c.at;
            EXPECT_EQ(name, c.name) << c.at;
        }
    }
    int start = 0;
    int end = 0;
    std::string name;
    EXPECT_FALSE(GetTzxGroupRange(doc, -1, start, end, name));
    EXPECT_EQ(start, -1);
}

TEST(BlockGroups, ImplodeTzxGroup) {
    TSpectrumFile doc;
    BuildNested(doc);
    // A copy is needed for the comparison further down, because imploding removes the blocks from
    // doc.
    TSpectrumFile original;
    original.AppendBlocksFrom(doc, 0, -1);

    // Block 2 lies in B, so blocks 1 to 3 shrink to one and 6 blocks become 4: start A, the meta
    // block, end A and y.
    ASSERT_TRUE(ImplodeTzxGroup(doc, 2));
    ASSERT_EQ(doc.BlockCount(), 4);
    EXPECT_EQ(doc.GetBlockType(1), metablock);
    EXPECT_EQ(doc.GetInfoText(1), "Title:\"B\"");
    EXPECT_EQ(doc.GetBlockType(2), tzxgroupendblock);
    EXPECT_EQ(GroupsOf(doc), (Groups{1, 2, 3, 4}));
    // The meta block holds the group, brackets included.
    TSpectrumFile inner;
    // Reading the data of the meta block back must succeed, which a result of 0 stands for.
    ASSERT_EQ(ReadMetaFile(inner, doc.GetBlockDataString(1), "", 0, false, nullptr), 0);
    ASSERT_EQ(inner.BlockCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(WithoutGroup(inner.GetBlockRecord(i)), WithoutGroup(original.GetBlockRecord(i + 1)));
    EXPECT_EQ(doc.GetLength(1), static_cast<int>(doc.GetBlockDataString(1).size()));

    // The outer group, with the meta block inside.
    ASSERT_TRUE(ImplodeTzxGroup(doc, 0));
    ASSERT_EQ(doc.BlockCount(), 2);
    EXPECT_EQ(doc.GetInfoText(0), "Title:\"A\"");
    EXPECT_EQ(doc.GetBlockDataString(1), "y");
}

// A document that is one group and nothing else (as the TZX reader gathers it) becomes its meta
// block alone, numbered as deleting the blocks one by one would leave it; a large group, alone or
// between other blocks, in one pass.
TEST(BlockGroups, ImplodeTheWholeDocument) {
    TSpectrumFile doc;
    BuildNested(doc);
    // Drops y, so that the outer group is all that is left.
    doc.DeleteBlock(5);
    TSpectrumFile original;
    original.AppendBlocksFrom(doc, 0, -1);
    ASSERT_TRUE(ImplodeTzxGroup(doc, 0));
    ASSERT_EQ(doc.BlockCount(), 1);
    EXPECT_EQ(doc.GetBlockType(0), metablock);
    EXPECT_EQ(doc.GetInfoText(0), "Title:\"A\"");
    EXPECT_EQ(GroupsOf(doc), (Groups{1}));
    TSpectrumFile inner;
    ASSERT_EQ(ReadMetaFile(inner, doc.GetBlockDataString(0), "", 0, false, nullptr), 0);
    // Group numbers may stay in this comparison: the group began at block 0, so both documents
    // count from 1.
    EXPECT_EQ(Records(inner), Records(original));

    for (const bool between : {false, true}) {
        TSpectrumFile large;
        if (between) large.AddDataBlock(standardblock, RawBytes("a"), 1, -1, false);
        large.AddInfoBlock(tzxgroupstartblock, {std::string("L")}, false);
        // Every odd i joins its predecessor, so the pause blocks form 10000 groups of two. All
        // these numbers vanish with the group, and the block behind it must move up to group 3.
        for (int i = 0; i < 20000; ++i)
            large.AddInfoBlock(tzxpauseblock, {int64_t{1 + i % 500}}, i % 2 == 1);
        large.AddPlainBlock(tzxgroupendblock, false);
        if (between) large.AddDataBlock(standardblock, RawBytes("b"), 1, -1, false);
        ASSERT_TRUE(ImplodeTzxGroup(large, 5));
        EXPECT_EQ(GroupsOf(large), between ? (Groups{1, 2, 3}) : (Groups{1}));
        EXPECT_EQ(large.GetBlockType(between ? 1 : 0), metablock);
    }
}

TEST(BlockGroups, ImplodeLeavesTheDocumentWhenTheGroupCannotBeKept) {
    TSpectrumFile plain;
    Build(plain, {{standardblock, false}, {standardblock, false}});
    const auto plainBefore = Records(plain);
    EXPECT_FALSE(ImplodeTzxGroup(plain, 1));
    EXPECT_EQ(Records(plain), plainBefore);

    // A description that does not scan: the meta writer refuses the block.
    TSpectrumFile unscannable;
    BuildNested(unscannable);
    // The text is set before the type and does not fit the pattern of tapebyteheader, so no values
    // can be taken from it.
    unscannable.SetNameText(2, "not a standard block text");
    unscannable.SetBlockType(2, tapebyteheader);
    auto before = Records(unscannable);
    EXPECT_FALSE(ImplodeTzxGroup(unscannable, 2));
    EXPECT_EQ(Records(unscannable), before);

    // A description that scans but would read back changed (the scanner drops the extra blank).
    TSpectrumFile changed;
    BuildNested(changed);
    changed.SetBlockType(2, tzxloopstartblock);
    // With two blanks this scans to the value 3, but 3 formats back as "Loop 3 times" with one
    // blank. Imploding would alter the block silently, so it has to be refused.
    changed.SetNameText(2, "Loop  3 times");
    before = Records(changed);
    EXPECT_FALSE(ImplodeTzxGroup(changed, 2));
    EXPECT_EQ(Records(changed), before);
}

}  // namespace
}  // namespace vc
