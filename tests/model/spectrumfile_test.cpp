// The block document: group numbering, record fields, buffers that never read past their end,
// update batching, the list view binding and transfer between documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/blockimages.h"
#include "model/crc32.h"
#include "model/iconscaling.h"
#include "model/spectrumfile.h"
#include "model/textfields.h"
#include "support/testsupport.h"

namespace vc {
namespace {

using Groups = std::vector<int>;

// Field numbers count from 1. The tests below use them as: 1 type, 2 group, 3 name, 4 info, 5
// length, 6 address, 7 skip, 8 target length, 9 CRC, 10 pause. A wrong number here reads a
// neighbouring field without any error.
std::string RecordField(const std::string& record, int field) { return GetField(record, field, '\0'); }

// Fields joined by #0.
std::string MakeRecord(const TStringList& fields) { return JoinStringsWithChar(fields, '\0'); }

// A full record has ten fields, so nine separators. Empty fields still keep theirs, which makes
// this count a check that no text has added or lost a field.
int SeparatorCount(const std::string& record) {
    return static_cast<int>(std::count(record.begin(), record.end(), '\0'));
}

Groups GroupsOf(const TSpectrumFile& doc) {
    Groups groups;
    for (int i = 0; i < doc.BlockCount(); ++i) groups.push_back(doc.GetGroup(i));
    return groups;
}

// A document whose blocks carry the given (ascending) group numbers; block i holds one byte i.
void BuildGroups(TSpectrumFile& doc, const Groups& groups) {
    // Starts at a number that no group list here contains, so the first block opens a group of its
    // own.
    int previous = -1;
    for (size_t i = 0; i < groups.size(); ++i) {
        // The document hands out the group numbers itself; this only says whether to join the last
        // group. For {1, 2, 2, 3} the flags are false, false, true, false. A list therefore has to
        // start at 1 and rise by at most one for an empty document to reproduce it. The pause of
        // -1 leaves the pause field empty.
        doc.AddDataBlock(standardblock, RawBytes(1, static_cast<char>(i)), 1, -1,
                         groups[i] == previous);
        previous = groups[i];
    }
    // Catches a list that the join flags cannot produce. ASSERT_EQ returns from this function
    // only, which is why it must return void; the calling test still runs on after a failure.
    ASSERT_EQ(GroupsOf(doc), groups);
}

// A list view that records what the document asks of it.
class FakeListView : public TBlockListView {
public:
    // Calls in the order they arrive, with the count written into the text, so one comparison
    // checks both order and values. SetSmallImages is kept out of this log and stored in images
    // instead.
    std::vector<std::string> calls;
    TSpectrumBlockImages* images = nullptr;

    void BeginItemsUpdate() override { calls.push_back("begin"); }
    void EndItemsUpdate() override { calls.push_back("end"); }
    void SetItemCount(int count) override { calls.push_back("count " + std::to_string(count)); }
    void Refresh() override { calls.push_back("refresh"); }
    void SetSmallImages(TSpectrumBlockImages* list) override { images = list; }
};

// ---- Group numbering ----

TEST(SpectrumFileGroups, AppendOpensGroupsAndJoinPreviousJoinsTheLast) {
    TSpectrumFile doc;
    EXPECT_EQ(doc.AddDataBlock(standardblock, RawBytes("a"), 1, -1, false), 1);
    EXPECT_EQ(doc.AddDataBlock(standardblock, RawBytes("b"), 1, -1, true), 1);
    EXPECT_EQ(doc.AddPlainBlock(tzxgroupendblock, false), 2);
    EXPECT_EQ(GroupsOf(doc), (Groups{1, 1, 2}));

    TSpectrumFile empty;
    // With no group to join, the block takes the current largest number, which is 0 for an empty
    // document, rather than opening group 1. The next block that does not join then gets 1.
    EXPECT_EQ(empty.AddBlock(standardblock, {}, RawBytes("x"), 1, -1, true), 0);
    EXPECT_EQ(empty.GetGroup(0), 0);
    EXPECT_EQ(empty.AddPlainBlock(tzxgroupendblock, false), 1);
}

// newGroup is both the number InsertDataBlock returns and the one the new block carries in after,
// at the place where it lands.
struct InsertCase {
    Groups before;
    int index;
    int newGroup;
    Groups after;
};

class SpectrumFileInsert : public ::testing::TestWithParam<InsertCase> {};

TEST_P(SpectrumFileInsert, GivesGroupNumbersOfTheNeighbours) {
    const InsertCase& c = GetParam();
    TSpectrumFile doc;
    BuildGroups(doc, c.before);
    EXPECT_EQ(doc.InsertDataBlock(c.index, screensblock, RawBytes("new"), 3, -1), c.newGroup);
    EXPECT_EQ(GroupsOf(doc), c.after);
    // Works out where the new block must land: at the index itself if a block was there, otherwise
    // at the end. With four blocks, the indexes -1, 4 and 99 all give 4.
    int at = c.index >= 0 && c.index < static_cast<int>(c.before.size())
                 ? c.index
                 : static_cast<int>(c.before.size());
    EXPECT_EQ(doc.GetBlockType(at), screensblock);
    EXPECT_EQ(doc.GetBlockDataString(at), "new");
}

// The choice depends on the block before the index. In {1, 2, 2, 3} at index 1 the block before is
// in group 1, so the new block takes 2 and the old 2, 2, 3 become 3, 3, 4. At index 2 the block
// before is also in group 2, so the new one joins and nothing moves.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpectrumFileInsert,
    ::testing::Values(
        // At the first block of a group: a new group there, later groups move up.
        InsertCase{{1, 2, 2, 3}, 1, 2, {1, 2, 3, 3, 4}},
        // Inside a group: joins it.
        InsertCase{{1, 2, 2, 3}, 2, 2, {1, 2, 2, 2, 3}},
        // At a block alone in its group.
        InsertCase{{1, 2, 2, 3}, 3, 3, {1, 2, 2, 3, 4}},
        InsertCase{{1, 2, 2, 3}, 0, 1, {1, 2, 3, 3, 4}},
        // -1 and indexes past the end append as a new group.
        InsertCase{{1, 2, 2, 3}, -1, 4, {1, 2, 2, 3, 4}},
        InsertCase{{1, 2, 2, 3}, 4, 4, {1, 2, 2, 3, 4}},
        InsertCase{{1, 2, 2, 3}, 99, 4, {1, 2, 2, 3, 4}},
        InsertCase{{}, 0, 1, {1}}));

struct DeleteCase {
    Groups before;
    int index;
    Groups after;
};

TEST(SpectrumFileGroups, DeleteKeepsTheNumbersWithoutGaps) {
    const DeleteCase cases[] = {
        {{1, 2, 3, 3}, 1, {1, 2, 2}},     // the only block of group 2
        {{1, 2, 2, 3}, 1, {1, 2, 3}},     // one of a two-block group
        {{1, 2, 2, 3}, 2, {1, 2, 3}},
        {{1, 2, 2, 3}, 3, {1, 2, 2}},
        {{1}, 0, {}},
        {{1, 2}, 5, {1, 2}},              // a bad index changes nothing
        {{1, 2}, -1, {1, 2}},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "delete " << c.index);
        TSpectrumFile doc;
        BuildGroups(doc, c.before);
        // Read before the delete, because afterwards this block sits at c.index. It stays empty
        // when the last block goes or the index is past the end.
        RawBytes next = c.index + 1 < doc.BlockCount() ? doc.GetBlockDataString(c.index + 1) : "";
        doc.DeleteBlock(c.index);
        EXPECT_EQ(GroupsOf(doc), c.after);
        // Index -1 needs the second test: next then holds the data of block 0, a single zero byte
        // that is not empty, and there is no position -1 to compare it with.
        if (!next.empty() && c.index >= 0) {
            EXPECT_EQ(doc.GetBlockDataString(c.index), next);
        }
    }
}

TEST(SpectrumFileGroups, RangeMaxNextAndStart) {
    TSpectrumFile doc;
    BuildGroups(doc, {1, 2, 2, 2, 3});
    // Values that no index can have, so the checks below show that the outputs were really
    // written. They are also written for the missing group 4, where the result is false; a caller
    // has to test the result and not the outputs.
    int first = -7, last = -7;
    EXPECT_TRUE(doc.GetGroupRange(2, first, last));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3);
    EXPECT_FALSE(doc.GetGroupRange(4, first, last));
    EXPECT_EQ(first, 4);
    EXPECT_EQ(last, 4);
    EXPECT_FALSE(doc.GetGroupRange(9, first, last));
    EXPECT_EQ(doc.MaxGroupNumber(), 3);
    EXPECT_EQ(doc.NextGroupNumber(), 4);
    EXPECT_EQ(doc.FindGroupStart(2), 1);
    EXPECT_EQ(doc.FindGroupStart(7), -1);

    TSpectrumFile empty;
    EXPECT_EQ(empty.MaxGroupNumber(), 0);
    EXPECT_EQ(empty.NextGroupNumber(), 1);

    // Joining moves the last block from group 3 to 2. The shift then adds 5 to block 1 and all
    // blocks after it, so 2 becomes 7 while block 0 keeps its 1.
    doc.JoinLastBlockToPreviousGroup();
    EXPECT_EQ(GroupsOf(doc), (Groups{1, 2, 2, 2, 2}));
    doc.ShiftGroupNumbers(1, 5);
    EXPECT_EQ(GroupsOf(doc), (Groups{1, 7, 7, 7, 7}));
}

// The next group number is kept up to date through every edit, not counted afresh: compare it with
// a count over the records after each step of a long random sequence of edits.
TEST(SpectrumFileGroups, NextGroupNumberFollowsEveryEdit) {
    TSpectrumFile doc;
    TSpectrumFile other;
    BuildGroups(other, {1, 1, 2, 3, 3});
    // The fixed seed keeps the edits the same from run to run, so a failing step can be reached
    // again. Unsigned arithmetic wraps without undefined behaviour, and the shift in random drops
    // the low bits, which repeat after short periods in a generator of this kind.
    unsigned seed = 12345;
    auto random = [&](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
    };
    for (int step = 0; step < 3000; ++step) {
        int count = doc.BlockCount();
        // An empty document gives index 0, which is out of range there, so the edits below are
        // also tried with a bad index.
        int index = count > 0 ? random(count) : 0;
        switch (random(12)) {
            case 0: doc.AddDataBlock(standardblock, RawBytes("d"), 1, -1, random(2) == 0); break;
            case 1: doc.InsertDataBlock(index, romblock, RawBytes("i"), 1, -1); break;
            case 2: doc.DeleteBlock(index); break;
            // Gives -2 to 37, so groups can become negative and can leave gaps. Both are states
            // that appending and deleting alone do not produce.
            case 3: doc.SetGroup(index, random(40) - 2); break;
            case 4: doc.ShiftGroupNumbers(index, random(5) - 2); break;
            case 5: doc.JoinLastBlockToPreviousGroup(); break;
            case 6: doc.ReplaceBlock(index, MakeRecord({"18", "77"}), RawBytes("r")); break;
            case 7: doc.InsertBlockRecord(random(2) ? index : -1, MakeRecord({"18", "99"}),
                                          std::nullopt, random(2) == 0);
                    break;
            case 8: doc.AppendBlocksFrom(other, random(5), -1); break;
            case 9: other.AppendBlockTo(doc, random(5), random(50) == 0, random(2) == 0); break;
            case 10: if (count > 0) other.CopyBlockTo(doc, random(5), index); break;
            case 11: if (random(100) == 0) doc.Clear(); break;
        }
        // Starting from 0 matches the document's own rule: an empty document, or one with only
        // negative groups, has 0 as its largest number and 1 as its next.
        int max = 0;
        for (int group : GroupsOf(doc)) max = std::max(max, group);
        ASSERT_EQ(doc.MaxGroupNumber(), max) << "step " << step;
        ASSERT_EQ(doc.NextGroupNumber(), max + 1) << "step " << step;
    }
}

TEST(SpectrumFileGroups, InsertBlockRecordIgnoresTheRecordsOwnGroup) {
    TSpectrumFile doc;
    BuildGroups(doc, {1, 2, 3});
    // The 57 in the group field must have no effect. The two appends give 4 and 4, and the insert
    // at block 1 then takes 2 and moves the rest up, from 1, 2, 3, 4, 4 to 1, 2, 3, 4, 5, 5.
    std::string record = MakeRecord({"18", "57", "  Standard data", "", "2", "", "", "", "", ""});
    EXPECT_EQ(doc.InsertBlockRecord(-1, record, RawBytes("ab"), false), 4);
    EXPECT_EQ(doc.InsertBlockRecord(-1, record, RawBytes("cd"), true), 4);
    EXPECT_EQ(doc.InsertBlockRecord(1, record, RawBytes("ef"), false), 2);
    EXPECT_EQ(GroupsOf(doc), (Groups{1, 2, 3, 4, 5, 5}));
    EXPECT_EQ(doc.GetNameText(1), "  Standard data");
    EXPECT_EQ(doc.GetLength(1), 2);
    EXPECT_EQ(doc.GetBlockDataString(1), "ef");
}

// ---- Record fields ----

TEST(SpectrumFileRecord, ConstructorsFillTheTenFields) {
    // Four ways to build a block, differing in which fields stay empty. An information block has
    // no length at all, a data block with an empty buffer has length 0 but no CRC, and a pause is
    // written unless it is -1.
    TSpectrumFile doc;
    doc.AddInfoBlock(tzxtextblock, {std::string("hello")}, false);
    doc.AddDataBlock(standardblock, RawBytes(), 0, 1000, false);
    doc.AddDataBlock(standardblock, RawBytes("123456789"), 9, -1, false);
    doc.AddInfoBlockWithPause(tzxpauseblock, {int64_t{500}}, 500, false);

    for (int i = 0; i < doc.BlockCount(); ++i) EXPECT_EQ(SeparatorCount(doc.GetBlockRecord(i)), 9);

    std::string info = doc.GetBlockRecord(0);
    EXPECT_EQ(RecordField(info, 1), "51");
    EXPECT_EQ(RecordField(info, 2), "1");
    EXPECT_EQ(RecordField(info, 3), "  Text");
    EXPECT_EQ(RecordField(info, 4), "\"hello\"");
    EXPECT_EQ(RecordField(info, 5), "");
    EXPECT_EQ(RecordField(info, 9), "");
    EXPECT_EQ(RecordField(info, 10), "");
    // The empty length field reads as 0 here, just as a stored 0 would. Only the record text, or
    // the default length passed to GetBlock, tells the two apart.
    EXPECT_EQ(doc.GetLength(0), 0);
    EXPECT_EQ(doc.GetPauseText(0), "");
    EXPECT_EQ(doc.GetBlockData(0), nullptr);

    std::string empty = doc.GetBlockRecord(1);
    EXPECT_EQ(RecordField(empty, 5), "0");
    EXPECT_EQ(RecordField(empty, 9), "");
    EXPECT_EQ(RecordField(empty, 10), "1000");

    std::string data = doc.GetBlockRecord(2);
    EXPECT_EQ(RecordField(data, 5), "9");
    // CBF43926 is the standard check value of CRC-32 for the nine characters 123456789, so this
    // tests the checksum against a known result and not against the project's own routine.
    EXPECT_EQ(RecordField(data, 9), "CBF43926");
    EXPECT_EQ(RecordField(data, 6) + RecordField(data, 7) + RecordField(data, 8), "");

    EXPECT_EQ(doc.GetPauseText(3), "500");
    std::string values;
    blocktypes type = noblock;
    int pause = 0;
    EXPECT_TRUE(doc.GetBlockValuesAndPause(3, type, values, pause));
    EXPECT_EQ(type, tzxpauseblock);
    EXPECT_EQ(values, "500");
    EXPECT_EQ(pause, 500);
}

TEST(SpectrumFileRecord, GroupTextHasFourDigits) {
    TSpectrumFile doc;
    BuildGroups(doc, {1});
    doc.SetGroup(0, 12);
    EXPECT_EQ(doc.GetGroupText(0), "0012");
    // The number is kept but its text can change: ReplaceBlock writes it with four digits, while
    // the insert below writes a plain 13. Groups should be compared as numbers through GetGroup,
    // not as field texts.
    doc.ReplaceBlock(0, doc.GetBlockRecord(0), std::nullopt);
    EXPECT_EQ(RecordField(doc.GetBlockRecord(0), 2), "0012");
    EXPECT_EQ(doc.GetGroup(0), 12);
    // Nine separators make ten empty fields, so even the type is blank. The block still gets a
    // group, one above the largest: 12 + 1 = 13.
    doc.InsertBlockRecord(-1, std::string(9, '\0'), std::nullopt, false);
    std::string record = doc.GetBlockRecord(1);
    EXPECT_EQ(RecordField(record, 2), "13");
}

TEST(SpectrumFileRecord, GetBlockGivesDefaultLengthForAnEmptyField) {
    TSpectrumFile doc;
    doc.AddInfoBlock(tzxgroupstartblock, {std::string("Side A")}, false);
    blocktypes type = noblock;
    std::string values;
    // Filled beforehand to show that GetBlock empties the text when a block has no data. The
    // length becomes the caller's default of 5 because the field is empty, and the missing pause
    // comes back as -1.
    RawBytes data = "untouched";
    int length = 0, pause = 0;
    EXPECT_TRUE(doc.GetBlock(0, type, values, data, length, pause, 5));
    EXPECT_EQ(type, tzxgroupstartblock);
    EXPECT_EQ(values, "Side A");
    EXPECT_EQ(data, "");
    EXPECT_EQ(length, 5);
    EXPECT_EQ(pause, -1);
}

TEST(SpectrumFileRecord, SettersWriteOrEmptyTheirFields) {
    TSpectrumFile doc;
    BuildGroups(doc, {1});
    auto field = [&](int n) { return RecordField(doc.GetBlockRecord(0), n); };

    // Each setter has its own value for nothing: -1 for the address, 0 for the skip and a negative
    // number for the target length. A skip of -3 is therefore real and is kept, while a target
    // length of -5 empties the field and reads back as -1.
    doc.SetAddress(0, 16384);
    EXPECT_EQ(field(6), "16384");
    doc.SetAddress(0, -1);
    EXPECT_EQ(field(6), "");
    doc.SetSkip(0, -3);
    EXPECT_EQ(field(7), "-3");
    EXPECT_EQ(doc.GetSkip(0), -3);
    doc.SetSkip(0, 0);
    EXPECT_EQ(field(7), "");
    doc.SetTargetLength(0, 6912);
    EXPECT_EQ(doc.GetTargetLength(0), 6912);
    doc.SetTargetLength(0, -5);
    EXPECT_EQ(field(8), "");
    EXPECT_EQ(doc.GetTargetLength(0), -1);
    doc.SetBlockType(0, mcodeblock);
    EXPECT_EQ(doc.GetBlockType(0), mcodeblock);
    EXPECT_EQ(field(3), "  Standard data");  // the description stays

    // Texts with separator characters cannot shift the later fields.
    doc.SetNameText(0, std::string("a\0b\1c", 5));
    doc.SetInfoText(0, "info");
    // The literal is split because "\03" would be read as one octal escape. Written in two parts
    // it gives the four characters 1, 2, #0, 3, and the #0 must be stored as a question mark.
    doc.SetPauseText(0, std::string("12\0" "3", 4));
    EXPECT_EQ(SeparatorCount(doc.GetBlockRecord(0)), 9);
    EXPECT_EQ(doc.GetNameText(0), "a?b?c");
    EXPECT_EQ(doc.GetInfoText(0), "info");
    EXPECT_EQ(doc.GetPauseText(0), "12?3");
    // The data of this block is itself a zero byte. It lives in a buffer outside the record, so
    // separator characters in it are left as they are.
    EXPECT_EQ(doc.GetBlockDataString(0), RawBytes(1, '\0'));
}

TEST(SpectrumFileRecord, SetGroupAddressWritesTheFirstBlockOfTheGroup) {
    TSpectrumFile doc;
    BuildGroups(doc, {1, 2, 2});
    // Group 2 starts at block 1, so only that record gets the address. Block 2 still has none of
    // its own, which is why it is read with inheritance turned off.
    doc.SetGroupAddress(2, 32768);
    EXPECT_EQ(doc.GetAddress(1, false), 32768);
    EXPECT_EQ(doc.GetAddress(2, false), -1);
    bool fired = false;
    doc.OnModified = [&](TSpectrumFile&) { fired = true; };
    // There is no group 9, so nothing is written and OnModified stays silent.
    doc.SetGroupAddress(9, 1);
    EXPECT_FALSE(fired);
    doc.SetGroupAddress(2, -1);
    EXPECT_EQ(doc.GetAddress(1, false), -1);
}

TEST(SpectrumFileRecord, RecordRoutinesOnTextsOfTheCaller) {
    std::string record(9, '\0');
    SetRecordLength(record, 9);
    RawBytes data = "123456789xyz";
    // The checksum covers the given length and not the whole buffer: of these twelve bytes only
    // the first nine count. Length 0 or a missing buffer empties the field, so the old checksum
    // cannot stay behind.
    SetRecordCrc(record, &data, 9);
    EXPECT_EQ(RecordField(record, 5), "9");
    EXPECT_EQ(RecordField(record, 9), "CBF43926");
    SetRecordCrc(record, &data, 0);
    EXPECT_EQ(RecordField(record, 9), "");
    SetRecordCrc(record, nullptr, 9);
    EXPECT_EQ(RecordField(record, 9), "");
    // A length past the data takes only what is there.
    RawBytes shortData = "123456789";
    SetRecordCrc(record, &shortData, 1000);
    EXPECT_EQ(RecordField(record, 9), "CBF43926");
    // A short record grows to ten fields.
    std::string shortRecord = "18";
    // The record starts as a single field with no separator. The missing ones have to be added
    // before field 5 can be set, or the length would land in the wrong place.
    SetRecordLength(shortRecord, 4);
    EXPECT_EQ(SeparatorCount(shortRecord), 9);
    EXPECT_EQ(RecordField(shortRecord, 1), "18");
    EXPECT_EQ(RecordField(shortRecord, 5), "4");
}

TEST(SpectrumFileRecord, FillListItemShowsGroupAndFieldsThreeToTen) {
    TSpectrumFile doc;
    doc.AddDataBlock(screensblock, RawBytes("123456789"), 9, 2000, false);
    doc.SetAddress(0, 16384);
    TListItem item;
    ASSERT_TRUE(doc.FillListItem(0, item));
    EXPECT_EQ(item.imageIndex, static_cast<int>(screensblock));
    EXPECT_EQ(item.caption, "0001");
    EXPECT_EQ(item.subItems, (std::vector<std::string>{"  Screen data", "", "9", "16384", "", "",
                                                       "CBF43926", "2000"}));
    // The item is still filled from block 0, so this also shows that a bad index resets it and
    // does not leave the previous row's texts in place.
    EXPECT_FALSE(doc.FillListItem(1, item));
    EXPECT_EQ(item.imageIndex, -1);
    EXPECT_TRUE(item.caption.empty());
    EXPECT_TRUE(item.subItems.empty());
}

// ---- Address inheritance ----

TEST(SpectrumFileAddress, InheritsFromTheNearestEarlierBlockOfTheGroup) {
    TSpectrumFile doc;
    doc.AddDataBlock(standardblock, RawBytes(10, 'x'), 10, -1, false);   // 0: group 1, 32000
    doc.AddDataBlock(screensblock, RawBytes(6912, 's'), 6912, -1, false);  // 1: group 2, 16384
    doc.AddDataBlock(standardblock, RawBytes(100, 'a'), 100, -1, true);    // 2
    doc.AddDataBlock(standardblock, RawBytes(5, 'b'), 5, -1, true);        // 3
    doc.AddInfoBlock(tzxtextblock, {std::string("t")}, true);              // 4: no length
    doc.AddDataBlock(standardblock, RawBytes(5, 'c'), 5, -1, true);        // 5
    doc.AddDataBlock(standardblock, RawBytes(7, 'd'), 7, -1, false);       // 6: group 3
    doc.SetAddress(0, 32000);
    doc.SetAddress(1, 16384);

    // Without an address of its own, a block takes the nearest earlier one in its group plus the
    // lengths in between. Block 3 gives 16384 + 6912 + 100 = 23396 and block 4 adds 5 more, 23401.
    // The text block has no length, so block 5 gets 23401 as well.
    const struct {
        int index;
        bool inherit;
        int address;
    } cases[] = {
        {1, true, 16384},
        {2, true, 16384 + 6912},
        {3, true, 16384 + 6912 + 100},
        {4, true, 16384 + 6912 + 100 + 5},
        {5, true, 16384 + 6912 + 100 + 5},
        {3, false, -1},
        {6, true, -1},  // the earlier group's address does not carry over
        {-1, true, -1},
        {7, true, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(doc.GetAddress(c.index, c.inherit), c.address) << "block " << c.index;

    // A block of its own address in the middle restarts the count.
    doc.SetAddress(3, 40000);
    // The search stops at block 3, the nearest one with an address: 40000 plus its length of 5,
    // and nothing for the text block. The 16384 of block 1 no longer counts.
    EXPECT_EQ(doc.GetAddress(5, true), 40005);
    // A negative skip or length never lowers the result; no address at all gives -1.
    doc.SetAddress(1, -1);
    doc.SetAddress(3, -1);
    // Group 2 now has no address at all. Block 0 still has 32000, but it belongs to group 1, so
    // the result is -1.
    EXPECT_EQ(doc.GetAddress(5, true), -1);
}

// ---- Buffers and lengths ----

TEST(SpectrumFileData, LengthFieldNeverPromisesMoreThanTheBuffer) {
    TSpectrumFile doc;
    doc.AddDataBlock(standardblock, RawBytes("abc"), 10, -1, false);  // caller error: too long
    doc.AddDataBlock(standardblock, RawBytes("abcdef"), 2, -1, false);
    doc.AddDataBlock(standardblock, std::nullopt, 5, -1, false);
    doc.InsertBlockRecord(-1, MakeRecord({"18", "", "n", "", "99999", "", "", "", "DEADBEEF", ""}), RawBytes("xy"),
                          false);

    // Too long a claim is cut when the block is added: 10 becomes 3, and 5 without a buffer
    // becomes 0. The CRC is taken over the bytes that are there.
    EXPECT_EQ(RecordField(doc.GetBlockRecord(0), 5), "3");
    EXPECT_EQ(doc.GetBlockDataString(0), "abc");
    EXPECT_EQ(RecordField(doc.GetBlockRecord(0), 9), CRC32TextOf("abc"));
    EXPECT_EQ(doc.GetLength(1), 2);
    // A length shorter than the buffer is allowed. The string is cut to two bytes, while
    // GetBlockData gives the whole buffer of six; code that uses the pointer has to respect
    // GetLength itself.
    EXPECT_EQ(doc.GetBlockDataString(1), "ab");
    EXPECT_EQ(*doc.GetBlockData(1), "abcdef");
    EXPECT_EQ(doc.GetLength(2), 0);
    EXPECT_EQ(doc.GetBlockDataString(2), "");
    EXPECT_EQ(doc.GetLength(3), 2);
    EXPECT_EQ(doc.GetBlockDataString(3), "xy");
    // A checksum that arrives in a record is worked out again from the data and not taken over.
    EXPECT_NE(RecordField(doc.GetBlockRecord(3), 9), "DEADBEEF");

    // ReplaceBlock cuts a record's claim the same way.
    doc.ReplaceBlock(1, MakeRecord({"18", "", "n", "", "500", "", "", "", "", ""}), RawBytes("q"));
    EXPECT_EQ(doc.GetLength(1), 1);
    EXPECT_EQ(doc.GetBlockDataString(1), "q");
}

TEST(SpectrumFileData, SetBlockDataPointerHandsBackTheOldBuffer) {
    TSpectrumFile doc;
    doc.AddDataBlock(standardblock, RawBytes("0123456789"), 10, -1, false);
    // Only the buffer is swapped, not the record. The length field stays at 10, and GetLength
    // gives the smaller of the field and the buffer, here 2. The CRC has to be renewed by a
    // separate call to UpdateBlockCrc.
    TBlockData old = doc.SetBlockDataPointer(0, RawBytes("ab"));
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(*old, "0123456789");
    // The record still says 10; nothing reads past the two bytes there are.
    EXPECT_EQ(RecordField(doc.GetBlockRecord(0), 5), "10");
    EXPECT_EQ(doc.GetLength(0), 2);
    EXPECT_EQ(doc.GetBlockDataString(0), "ab");
    blocktypes type;
    std::string values;
    RawBytes data;
    int length = 0, pause = 0;
    doc.GetBlock(0, type, values, data, length, pause, 0);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(data, "ab");
    // This overload gives a pointer to the document's own buffer in place of a copy, so it must
    // equal what GetBlockData returns.
    const RawBytes* kept = nullptr;
    doc.GetBlock(0, type, values, kept, length, pause, 0);
    EXPECT_EQ(kept, doc.GetBlockData(0));
    EXPECT_EQ(length, 2);
    doc.UpdateBlockCrc(0);
    EXPECT_EQ(RecordField(doc.GetBlockRecord(0), 9), CRC32TextOf("ab"));

    // Taking the buffer out and putting it back keeps the length.
    TBlockData taken = doc.SetBlockDataPointer(0, std::nullopt);
    EXPECT_EQ(doc.GetBlockData(0), nullptr);
    EXPECT_EQ(doc.GetBlockDataString(0), "");
    // The field has said 10 all along, so once the ten bytes are back the full text can be read
    // again. If the swap had lowered the field to 2, the data would now be cut short.
    doc.SetBlockDataPointer(0, std::move(old));
    EXPECT_EQ(doc.GetBlockDataString(0), "0123456789");
    // A bad index hands the new buffer straight back.
    TBlockData back = doc.SetBlockDataPointer(4, RawBytes("keep"));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, "keep");
}

TEST(SpectrumFileData, UlaPlusPaletteNeedsExactly64Bytes) {
    TSpectrumFile doc;
    RawBytes palette(64, '\x1c');
    // The three blocks separate the two conditions: right type and size, right type but one byte
    // short, and right size but another type. Only the first may give a palette.
    doc.AddDataBlock(ulapluspalette, palette, 64, -1, false);
    doc.AddDataBlock(ulapluspalette, RawBytes(63, 'x'), 63, -1, false);
    doc.AddDataBlock(standardblock, palette, 64, -1, false);
    RawBytes out;
    EXPECT_TRUE(doc.GetUlaPlusPalette(0, out));
    EXPECT_EQ(out, palette);
    EXPECT_FALSE(doc.GetUlaPlusPalette(1, out));
    EXPECT_FALSE(doc.GetUlaPlusPalette(2, out));
    EXPECT_FALSE(doc.GetUlaPlusPalette(3, out));
}

// ---- Bad indexes ----

TEST(SpectrumFileBadIndex, GettersGiveNeutralValuesAndSettersChangeNothing) {
    TSpectrumFile doc;
    BuildGroups(doc, {1, 2});
    doc.SetAddress(1, 100);
    doc.SetTargetLength(1, 6912);
    std::vector<std::string> records = {doc.GetBlockRecord(0), doc.GetBlockRecord(1)};
    int events = 0;
    // Attached after the set-up above, so only events caused by the bad indexes are counted.
    doc.OnModified = [&](TSpectrumFile&) { ++events; };

    // Two negative indexes, the first one past the end and one far beyond it. Inserting is left
    // out, because there an index out of range means append.
    for (int index : {-1, -100, 2, 1000}) {
        SCOPED_TRACE(::testing::Message() << "index " << index);
        EXPECT_EQ(doc.GetBlockRecord(index), "");
        EXPECT_EQ(doc.GetBlockType(index), noblock);
        blocktypes type = mcodeblock;
        EXPECT_FALSE(doc.TryGetBlockType(index, type));
        EXPECT_EQ(doc.GetGroup(index), -1);
        EXPECT_EQ(doc.GetGroupText(index), "");
        EXPECT_EQ(doc.GetNameText(index), "");
        EXPECT_EQ(doc.GetInfoText(index), "");
        EXPECT_EQ(doc.GetLength(index), 0);
        EXPECT_EQ(doc.GetAddress(index, true), -1);
        EXPECT_EQ(doc.GetSkip(index), 0);
        EXPECT_EQ(doc.GetTargetLength(index), -1);
        EXPECT_EQ(doc.GetPauseText(index), "");
        EXPECT_EQ(doc.GetBlockData(index), nullptr);
        EXPECT_EQ(doc.GetBlockDataMutable(index), nullptr);
        EXPECT_EQ(doc.GetBlockDataString(index), "");
        // Marker values: a failed getter must leave all its outputs as they were, not fill them
        // with neutral values. The pointer overload must likewise keep pointing at data.
        std::string values = "kept";
        RawBytes data = "kept";
        int length = 7, pause = 7;
        EXPECT_FALSE(doc.GetBlock(index, type, values, data, length, pause, 5));
        const RawBytes* pointer = &data;
        EXPECT_FALSE(doc.GetBlock(index, type, values, pointer, length, pause, 5));
        EXPECT_EQ(pointer, &data);
        EXPECT_FALSE(doc.GetBlockTypeAndValues(index, type, values));
        EXPECT_FALSE(doc.GetBlockValuesAndPause(index, type, values, pause));
        EXPECT_FALSE(doc.GetBlockValues(index, values));
        EXPECT_FALSE(doc.GetUlaPlusPalette(index, data));
        EXPECT_EQ(type, mcodeblock);
        EXPECT_EQ(values, "kept");
        EXPECT_EQ(data, "kept");
        EXPECT_EQ(length, 7);
        EXPECT_EQ(pause, 7);
        TListItem item;
        EXPECT_FALSE(doc.FillListItem(index, item));

        doc.SetBlockType(index, romblock);
        doc.SetGroup(index, 9);
        doc.SetNameText(index, "x");
        doc.SetInfoText(index, "x");
        doc.SetAddress(index, 1);
        doc.SetSkip(index, 1);
        doc.SetTargetLength(index, 1);
        doc.SetPauseText(index, "1");
        doc.UpdateBlockCrc(index);
        doc.ReplaceBlock(index, "9", RawBytes("x"));
        doc.SetBlockDataPointer(index, RawBytes("x"));
        doc.DeleteBlock(index);
    }
    EXPECT_EQ(doc.BlockCount(), 2);
    EXPECT_EQ(doc.GetBlockRecord(0), records[0]);
    EXPECT_EQ(doc.GetBlockRecord(1), records[1]);
    EXPECT_EQ(events, 0);
}

TEST(SpectrumFileBadIndex, UnreadableFieldsReadAsNeutralValues) {
    TSpectrumFile doc;
    // Each numeric field holds a text that is no number. The length then reads as 0, so the three
    // bytes stay out of reach of GetBlockDataString, while the pause text is returned unparsed as
    // it stands.
    doc.InsertBlockRecord(-1, MakeRecord({"junk", "", "n", "i", "x", "y", "z", "w", "", "soon"}), RawBytes("abc"),
                          false);
    doc.InsertBlockRecord(-1, std::string("999", 3), std::nullopt, false);
    EXPECT_EQ(doc.GetBlockType(0), noblock);
    EXPECT_EQ(doc.GetLength(0), 0);
    EXPECT_EQ(doc.GetAddress(0, true), -1);
    EXPECT_EQ(doc.GetSkip(0), 0);
    EXPECT_EQ(doc.GetTargetLength(0), -1);
    EXPECT_EQ(doc.GetPauseText(0), "soon");
    EXPECT_EQ(doc.GetBlockDataString(0), "");
    EXPECT_EQ(doc.GetBlockType(1), noblock);  // no such block type
    doc.SetGroup(1, -1);
    // A stored -1 looks the same as the answer for a bad index, so GetGroup cannot serve as a test
    // of whether a block exists. The text shows 0000 for it.
    EXPECT_EQ(doc.GetGroup(1), -1);
    EXPECT_EQ(doc.GetGroupText(1), "0000");
    EXPECT_EQ(SeparatorCount(doc.GetBlockRecord(1)), 9);
    TListItem item;
    ASSERT_TRUE(doc.FillListItem(1, item));
    // An unknown type shows picture 0. The -1 is kept for an index that has no block.
    EXPECT_EQ(item.imageIndex, 0);
    EXPECT_EQ(item.subItems.size(), 8u);
}

// ---- Modified flag and updates ----

TEST(SpectrumFileUpdate, OnModifiedFiresOnlyOutsideUpdates) {
    TSpectrumFile doc;
    std::vector<bool> seen;
    doc.OnModified = [&](TSpectrumFile& sender) {
        EXPECT_EQ(&sender, &doc);
        seen.push_back(sender.Modified);
    };
    doc.SetModified(false);
    // Setting the value that is already there still fires, so a handler cannot take an event as
    // proof that the flag changed.
    doc.SetModified(false);
    EXPECT_EQ(seen, (std::vector<bool>{false, false}));

    seen.clear();
    doc.BeginUpdate();
    doc.BeginUpdate();
    doc.SetModified(true);
    doc.AddPlainBlock(tzxgroupendblock, false);
    doc.EndUpdate();
    // One EndUpdate has brought the nesting from 2 to 1, so this change is still silent. Only the
    // flag keeps the news: whoever closes the last bracket has to look at Modified.
    doc.SetModified(false);
    EXPECT_TRUE(seen.empty());
    doc.EndUpdate();
    EXPECT_TRUE(seen.empty());  // EndUpdate itself does not fire
    EXPECT_EQ(doc.UpdateCount, 0);
    doc.SetModified(true);
    EXPECT_EQ(seen, (std::vector<bool>{true}));
}

TEST(SpectrumFileUpdate, OneEventPerBatchedOperation) {
    TSpectrumFile doc;
    BuildGroups(doc, {1, 2, 2, 3, 4});
    doc.SetBlockType(1, tzxtextblock);
    doc.SetBlockType(4, tzxtextblock);
    int events = 0;
    doc.OnModified = [&](TSpectrumFile&) { ++events; };
    doc.DeleteBlocksOfTypes({tzxtextblock, romblock});
    EXPECT_EQ(events, 1);
    // Blocks 1 and 4 go. Group 2 lives on through block 2, and group 4 was the last one, so the
    // remaining numbers 1, 2, 3 need no closing up.
    EXPECT_EQ(GroupsOf(doc), (Groups{1, 2, 3}));
    EXPECT_TRUE(doc.Modified);

    events = 0;
    TSpectrumFile source;
    BuildGroups(source, {1, 1, 2});
    doc.AppendBlocksFrom(source, 0, -1);
    EXPECT_EQ(events, 1);
    events = 0;
    doc.Clear();
    EXPECT_EQ(events, 1);
    EXPECT_EQ(doc.BlockCount(), 0);
}

TEST(SpectrumFileUpdate, ListViewFollowsTheUpdateBracket) {
    TSpectrumFile doc;
    FakeListView view;
    doc.SetListView(&view);
    EXPECT_EQ(doc.ListView(), &view);
    EXPECT_EQ(view.images, &doc.BlkImages());

    doc.BeginUpdate();
    doc.AddPlainBlock(tzxgroupendblock, false);
    doc.BeginUpdate();
    doc.EndUpdate();
    doc.EndUpdate();
    // The nested pair adds no second begin or end: those two and the refresh come from the
    // outermost bracket. The count is sent several times, so a view has to accept the same number
    // again.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"begin", "count 0", "count 1", "count 1",
                                                    "count 1", "end", "refresh"}));

    view.calls.clear();
    doc.DeleteBlock(0);
    // A single delete opens a bracket of its own, so the view gets the whole sequence without the
    // caller asking for it.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"begin", "count 1", "count 0", "end", "refresh"}));

    // A view that goes away unbinds itself; a different view's farewell changes nothing.
    FakeListView other;
    doc.ListViewDestroyed(&other);
    EXPECT_EQ(doc.ListView(), &view);
    doc.ListViewDestroyed(&view);
    EXPECT_EQ(doc.ListView(), nullptr);
    view.calls.clear();
    doc.BeginUpdate();
    doc.AddPlainBlock(tzxgroupendblock, false);
    doc.EndUpdate();
    EXPECT_TRUE(view.calls.empty());
    EXPECT_EQ(doc.BlockCount(), 1);
}

// ---- Transfer ----

TEST(SpectrumFileTransfer, AppendBlocksFromKeepsGroupsAndCopiesData) {
    TSpectrumFile source;
    BuildGroups(source, {1, 1, 2, 3, 3});
    source.SetAddress(0, 23755);
    source.SetPauseText(2, "1000");
    TSpectrumFile target;
    BuildGroups(target, {1});

    target.AppendBlocksFrom(source, 0, -1);
    // A block joins the one before it when both shared a group in the source, and otherwise opens
    // a new one. So 1, 1, 2, 3, 3 placed after group 1 becomes 2, 2, 3, 4, 4.
    EXPECT_EQ(GroupsOf(target), (Groups{1, 2, 2, 3, 4, 4}));
    for (int i = 0; i < source.BlockCount(); ++i) {
        // Records whole except the group field, data as fresh copies.
        std::string a = source.GetBlockRecord(i);
        std::string b = target.GetBlockRecord(i + 1);
        for (int field = 1; field <= 10; ++field) {
            if (field != 2) {
                EXPECT_EQ(RecordField(a, field), RecordField(b, field)) << "field " << field;
            }
        }
        ASSERT_NE(target.GetBlockData(i + 1), nullptr);
        // The contents are equal but the buffers must be two objects, or the change made to the
        // source further down would show in the target too.
        EXPECT_NE(target.GetBlockData(i + 1), source.GetBlockData(i));
        EXPECT_EQ(*target.GetBlockData(i + 1), *source.GetBlockData(i));
    }
    (*source.GetBlockDataMutable(0))[0] = 'Z';
    EXPECT_EQ(target.GetBlockDataString(1), RawBytes(1, '\0'));

    // A part of a document; the first block opens a new group even inside a source group.
    TSpectrumFile part;
    // Both ends belong to the range: 1 to 3 copies three blocks. An end past the last block, like
    // the 99 below, is cut to it, -1 means up to the last, and an end before the start copies
    // nothing.
    part.AppendBlocksFrom(source, 1, 3);
    EXPECT_EQ(GroupsOf(part), (Groups{1, 2, 3}));
    part.AppendBlocksFrom(source, 3, 99);
    EXPECT_EQ(GroupsOf(part), (Groups{1, 2, 3, 4, 4}));
    part.AppendBlocksFrom(source, 4, 2);  // empty range
    EXPECT_EQ(part.BlockCount(), 5);

    // Into itself.
    part.AppendBlocksFrom(part, 0, -1);
    // Exactly five blocks are added, although the document grows while it is being read. The end
    // of the range has to be fixed before the first append, or the copying would go on into the
    // new blocks.
    EXPECT_EQ(GroupsOf(part), (Groups{1, 2, 3, 4, 4, 5, 6, 7, 8, 8}));
    EXPECT_EQ(part.GetBlockDataString(9), part.GetBlockDataString(4));
}

TEST(SpectrumFileTransfer, AppendBlockToAndCopyBlockTo) {
    TSpectrumFile source;
    BuildGroups(source, {1, 2});
    source.SetNameText(1, "second");
    TSpectrumFile target;
    BuildGroups(target, {1, 2, 2});

    source.AppendBlockTo(target, 1, false, false);
    // The last two arguments are clear first and join. Block 0 of the source joins the group 3
    // that the call before has just opened.
    source.AppendBlockTo(target, 0, false, true);
    EXPECT_EQ(GroupsOf(target), (Groups{1, 2, 2, 3, 3}));
    EXPECT_EQ(target.GetNameText(3), "second");
    EXPECT_EQ(target.GetBlockDataString(4), RawBytes(1, '\0'));

    source.AppendBlockTo(target, 1, true, false);
    EXPECT_EQ(GroupsOf(target), (Groups{1}));
    EXPECT_EQ(target.GetNameText(0), "second");
    // Clearing is asked for here too, so the index has to be checked before the target is emptied,
    // or its only block would be lost.
    source.AppendBlockTo(target, 7, true, false);  // bad index: the target stays
    EXPECT_EQ(target.BlockCount(), 1);

    // CopyBlockTo over an existing block keeps the target's group number.
    target.AddPlainBlock(tzxgroupendblock, false);
    target.SetModified(false);
    // The arguments after the target are the source block and then the place in the target. Type
    // and data are replaced, while group 2 stays with the place. Modified was reset just before,
    // so the flag checked below comes from this copy.
    source.CopyBlockTo(target, 0, 1);
    EXPECT_EQ(GroupsOf(target), (Groups{1, 2}));
    EXPECT_EQ(target.GetBlockType(1), standardblock);
    EXPECT_EQ(target.GetBlockDataString(1), RawBytes(1, '\0'));
    EXPECT_TRUE(target.Modified);

    // Information blocks carry no data across.
    source.AddInfoBlock(tzxtextblock, {std::string("note")}, false);
    source.AppendBlockTo(target, 2, false, false);
    EXPECT_EQ(target.GetBlockData(2), nullptr);
    EXPECT_EQ(target.GetInfoText(2), "\"note\"");

    // Appending a block of a document to that document after clearing it keeps the block.
    source.AppendBlockTo(source, 1, true, false);
    // Source and target are the same document, so the block has to be read before the clear.
    // Otherwise the count here would be 0.
    EXPECT_EQ(source.BlockCount(), 1);
    EXPECT_EQ(source.GetNameText(0), "second");
}

// ---- Disk image ----

class CountedDiskImage : public Tcommondiskimagebase {
public:
    explicit CountedDiskImage(int& alive) : alive_(alive) { ++alive_; }
    ~CountedDiskImage() override { --alive_; }

private:
    // A reference to the test's counter, which therefore has to outlive each image; the test
    // declares it outside the block that holds the document.
    int& alive_;
};

TEST(SpectrumFileDisk, TheDocumentOwnsItsDiskImage) {
    int alive = 0;
    {
        TSpectrumFile doc;
        doc.SetDiskImage(std::make_unique<CountedDiskImage>(alive));
        EXPECT_NE(doc.DiskImage(), nullptr);
        // Setting a second image destroys the first, so the counter is back at 1 and not at 2.
        doc.SetDiskImage(std::make_unique<CountedDiskImage>(alive));
        EXPECT_EQ(alive, 1);
        doc.Clear();
        EXPECT_EQ(alive, 0);
        EXPECT_EQ(doc.DiskImage(), nullptr);
        doc.SetDiskImage(std::make_unique<CountedDiskImage>(alive));
        doc.FreeDiskImage();
        EXPECT_EQ(alive, 0);
        doc.SetDiskImage(std::make_unique<CountedDiskImage>(alive));
    }
    // The inner block has ended, so this checks that the document's destructor releases the image
    // that was still set.
    EXPECT_EQ(alive, 0);
}

// ---- Icon scaling ----

class FakePictures : public TScalableImageList {
public:
    FakePictures(int width, int height) : width_(width), height_(height) {}
    std::vector<std::pair<int, int>> renders;
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void RenderFromOriginals(int originalSize, int size) override {
        renders.emplace_back(originalSize, size);
        // Takes on the new size as a real list would, since the next rescale works out the
        // original size from the current one.
        width_ = height_ = size;
    }

private:
    int width_;
    int height_;
};

TEST(IconScaling, SizesAndFactors) {
    EXPECT_EQ(IconSizeOf(ics_small), 16);
    EXPECT_EQ(IconSizeOf(ics_medium), 24);
    EXPECT_EQ(IconSizeOf(ics_large), 32);
    // An exact comparison is fine here, because 1.5 and 2.0 have exact binary forms.
    EXPECT_EQ(ScaleFactorOf(ics_medium), 1.5L);
    EXPECT_EQ(ScaleFactorOf(ics_large), 2.0L);
}

TEST(IconScaling, RescaleRendersFromTheOriginals) {
    // The original size is the current size divided by the old factor, and the new size is that
    // times the new factor. For 48 from medium to large: 48 / 1.5 = 32, then 32 * 2 = 64. An empty
    // list means that nothing may be rendered.
    const struct {
        int width, height;
        Ticonscaling from, to;
        std::vector<std::pair<int, int>> renders;
    } cases[] = {
        {16, 16, ics_small, ics_large, {{16, 32}}},
        {32, 32, ics_large, ics_medium, {{16, 24}}},
        {24, 24, ics_medium, ics_small, {{16, 16}}},
        {48, 48, ics_medium, ics_large, {{32, 64}}},
        {16, 16, ics_small, ics_small, {}},
        {16, 24, ics_small, ics_large, {}},  // not square
        {20, 20, ics_small, ics_large, {}},  // none of the five sizes
    };
    for (const auto& c : cases) {
        FakePictures pictures(c.width, c.height);
        RescaleSquareImageList(pictures, c.from, c.to);
        EXPECT_EQ(pictures.renders, c.renders) << c.width << " from " << int(c.from) << " to "
                                               << int(c.to);
    }
}

TEST(IconScaling, BlockImagesFollowTheDocumentsScaling) {
    TSpectrumFile doc;
    EXPECT_EQ(doc.BlkImages().IconScaling(), ics_small);
    EXPECT_EQ(doc.BlkImages().Count(), BlockTypeCount);
    EXPECT_EQ(TSpectrumBlockImages::ResourceNumber(293), 20293);
    doc.SetIconScaling(ics_large);
    EXPECT_EQ(doc.BlkImages().ImageSize(), 32);

    // Pictures handed over later are brought to the current scaling at once.
    auto owned = std::make_unique<FakePictures>(16, 16);
    // Taken before the move, since owned is empty afterwards. The images object now owns the
    // pictures, so this pointer is valid only while it keeps them.
    FakePictures* pictures = owned.get();
    doc.BlkImages().SetPictures(std::move(owned));
    EXPECT_EQ(pictures->renders, (std::vector<std::pair<int, int>>{{16, 32}}));
    doc.SetIconScaling(ics_medium);
    doc.SetIconScaling(ics_medium);
    doc.SetIconScaling(ics_small);
    // The repeated medium adds no entry. Each step goes back to 16 as its source, 32 / 2 and then
    // 24 / 1.5, so pictures are not scaled from ones that were already scaled.
    EXPECT_EQ(pictures->renders, (std::vector<std::pair<int, int>>{{16, 32}, {16, 24}, {16, 16}}));
    EXPECT_EQ(doc.BlkImages().ImageSize(), 16);
}

}  // namespace
}  // namespace vc
