// Pasting and deleting many blocks at once: the same records, group numbers and TZX targets as the
// block-by-block edits give, the group numbers kept in list order, and times that stay linear in
// the document.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/blockgroups.h"
#include "model/headerrecords.h"
#include "model/selection.h"
#include "model/spectrumfile.h"

namespace vc {
namespace {

using Groups = std::vector<int>;

// A linear congruential step in wrapping 32-bit arithmetic, so a given seed yields the same
// documents on every platform. The low eight bits are dropped because they repeat after short
// periods. The seed is advanced through the reference: from 0 it becomes 12345, and 48 is
// returned.
uint32_t NextRandom(uint32_t& seed) {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
}

// Stands in for the TZX jump targets the format layer keeps on their groups.
std::vector<int64_t> gTargets;

// Targets at or after fromGroup move by delta and lower ones stay: with fromGroup 3 and delta -1,
// a target 3 becomes 2 and a target 2 is left alone.
void ShiftTargets(TSpectrumFile&, int fromGroup, int delta) {
    for (int64_t& t : gTargets)
        if (t >= fromGroup) t += delta;
}

void RenumberTargets(TSpectrumFile&, const std::function<int64_t(int64_t)>& newGroup) {
    for (int64_t& t : gTargets) t = newGroup(t);
}

// Installs the hooks for a test and takes them away again.
class HookScope {
public:
    // The hooks are static members and so shared by all documents of the program. The destructor
    // clears both instead of restoring earlier ones, so scopes must follow one another and not
    // nest.
    HookScope(bool shift, bool renumber) {
        TSpectrumFile::GroupsShiftedHook = shift ? ShiftTargets : nullptr;
        TSpectrumFile::GroupsRenumberedHook = renumber ? RenumberTargets : nullptr;
    }
    ~HookScope() {
        TSpectrumFile::GroupsShiftedHook = nullptr;
        TSpectrumFile::GroupsRenumberedHook = nullptr;
    }
};

// Groups of one to four blocks, some of them pairs of a header and its turbo timing, now and then a
// block without a group.
void BuildRandom(TSpectrumFile& doc, uint32_t seed, int count) {
    // The row number is used as the index in SetGroup, so the document must be empty at the start.
    // The order of the random draws is fixed, which makes two documents built from one seed equal;
    // the first row draws none for joining.
    for (int i = 0; i < count; ++i) {
        const bool join = i > 0 && NextRandom(seed) % 5 < 2;
        const blocktypes type = NextRandom(seed) % 4 == 0 ? tzxturbodata : standardblock;
        const std::string data(1 + NextRandom(seed) % 3, static_cast<char>('a' + i % 26));
        doc.AddDataBlock(type, data, static_cast<int>(data.size()), -1, join);
        if (NextRandom(seed) % 23 == 0) doc.SetGroup(i, -1);
    }
}

std::vector<std::string> Records(const TSpectrumFile& doc) {
    std::vector<std::string> records;
    for (int i = 0; i < doc.BlockCount(); ++i)
        records.push_back(doc.GetBlockRecord(i) + "|" + doc.GetBlockDataString(i));
    return records;
}

Groups GroupsOf(const TSpectrumFile& doc) {
    Groups groups;
    for (int i = 0; i < doc.BlockCount(); ++i) groups.push_back(doc.GetGroup(i));
    return groups;
}

TEST(SelectionDeletion, OnePassGivesWhatDeletingBlockByBlockGives) {
    for (int hooks = 0; hooks < 2; ++hooks) {
        for (uint32_t seed = 1; seed <= 60; ++seed) {
            TSpectrumFile doc;
            TSpectrumFile reference;
            BuildRandom(doc, seed, 50);
            BuildRandom(reference, seed, 50);
            std::vector<bool> which(50, false);
            uint32_t pick = seed * 7919u;
            for (size_t i = 0; i < which.size(); ++i) which[i] = NextRandom(pick) % 3 == 0;
            if (seed % 10 == 0) which.back() = true;  // the last block: its deletion re-points nothing
            std::vector<int64_t> targets;
            for (int64_t t = -1; t < 45; ++t) targets.push_back(t);

            std::vector<int64_t> expected;
            {
                // The reference run has a block of its own so that its scope clears the hooks
                // before the next one installs them; ended later, it would take away the hooks of
                // the run under test.
                HookScope scope(true, false);
                gTargets = targets;
                int gone = 0;
                // Rows below a deleted one move up, so the original row is corrected by the number
                // already gone: with rows 2 and 5 chosen, the calls delete 2 and then 4.
                for (int i = 0; i < 50; ++i)
                    if (which[static_cast<size_t>(i)]) reference.DeleteBlock(i - gone++);
                expected = gTargets;
            }
            // Through the renumbering hook, and through the shift hook alone.
            HookScope scope(true, hooks == 0);
            // Both runs start from the same targets, -1 to 44, since the reference run has changed
            // the global list.
            gTargets = targets;
            TPlainBlockList list;
            doc.SetListView(&list);
            doc.BeginUpdate();
            doc.EndUpdate();
            list.selected = which;
            // The last argument keeps the selection from being extended over pairs, as the
            // reference deletes exactly the chosen rows.
            const int deleted = DeleteSelectedBlocks(doc, true, false);
            // The list is declared after the document and destroyed before it, so it is unbound
            // while both still exist.
            doc.SetListView(nullptr);
            EXPECT_EQ(deleted, static_cast<int>(std::count(which.begin(), which.end(), true)));
            EXPECT_EQ(Records(doc), Records(reference)) << "seed " << seed;
            EXPECT_EQ(gTargets, expected) << "seed " << seed << " hooks " << hooks;
            EXPECT_EQ(doc.MaxGroupNumber(), reference.MaxGroupNumber()) << "seed " << seed;
        }
    }
}

TEST(SelectionDeletion, BlocksOfTypesGoAsTheyWouldOneByOne) {
    HookScope scope(true, true);
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        TSpectrumFile doc;
        TSpectrumFile reference;
        BuildRandom(doc, seed, 40);
        BuildRandom(reference, seed, 40);
        // i stays put after a deletion, because the next block has moved into that row.
        for (int i = 0; i < reference.BlockCount();) {
            if (reference.GetBlockType(i) == tzxturbodata)
                reference.DeleteBlock(i);
            else
                ++i;
        }
        doc.DeleteBlocksOfTypes({tzxturbodata});
        EXPECT_EQ(Records(doc), Records(reference)) << "seed " << seed;
    }
}

TEST(SelectionPaste, AtTheStartOfAGroupOnePassGivesWhatInsertingBlockByBlockGives) {
    HookScope scope(true, true);
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        TSpectrumFile doc;
        TSpectrumFile reference;
        BuildRandom(doc, seed, 30);
        BuildRandom(reference, seed, 30);
        TSpectrumFile source;
        BuildRandom(source, seed + 1000, 1 + static_cast<int>(seed % 7));
        uint32_t pick = seed * 104729u;
        int index = static_cast<int>(NextRandom(pick) % 30);
        int first = 0;
        int last = 0;
        if (reference.GetGroup(index) < 0) continue;  // a row without a group has no start
        reference.GetGroupRange(index, first, last);
        // Both ways must insert at the same row, and a paste before a group goes to the group's
        // first row.
        index = first;

        // Block by block: a placeholder at the row, joined to the one before when its source block
        // shares the previous one's group.
        std::vector<int64_t> targets;
        for (int64_t t = 0; t < 40; ++t) targets.push_back(t);
        gTargets = targets;
        int at = index;
        int previousGroup = 0;
        for (int k = 0; k < source.BlockCount(); ++k) {
            // The placeholder opens a group of its own and pushes the later groups up by one;
            // ShiftGroupNumbers with -1 then takes it and the groups after it back, which joins it
            // to the row before. For source groups 1, 1, 2 the second block is shifted and the
            // third is not. CopyBlockTo fills the placeholder last.
            reference.InsertDataBlock(at, noblock, std::nullopt, -1, -1);
            const int group = source.GetGroup(k);
            if (group == previousGroup && at > 0) reference.ShiftGroupNumbers(at, -1);
            previousGroup = group;
            source.CopyBlockTo(reference, k, at);
            ++at;
        }
        const std::vector<int64_t> expected = gTargets;

        gTargets = targets;
        TPlainBlockList list;
        doc.SetListView(&list);
        int pasteAt = index;
        PasteBlocks(doc, source, pasteAt, true, true, false);
        doc.SetListView(nullptr);
        EXPECT_EQ(pasteAt, index);
        EXPECT_EQ(Records(doc), Records(reference)) << "seed " << seed;
        EXPECT_EQ(gTargets, expected) << "seed " << seed;
        std::vector<int> rows;
        for (int r = index; r < index + source.BlockCount(); ++r) rows.push_back(r);
        EXPECT_EQ(list.SelectedRows(), rows);
    }
}

// Source documents by their group numbers; every block a standard block but where the case says
// it is a lone turbo timing.
struct PasteCase {
    const char* what;
    Groups document;
    int index;
    bool beforeGroup;
    bool loneAddition;
    Groups sourceGroups;
    Groups expected;
};

// Source groups pasted inside a group all merge into it: 1 and 2 at row 2 of {1, 2, 2, 3} become 2
// and 2. With beforeGroup the same row moves back to row 1, the sources 1, 1, 2 become 2, 2, 3,
// and the old groups 2 and 3 become 4 and 5. A source starting at group 0 joins the row before it,
// unless it lands at row 0.
TEST(SelectionPaste, GroupNumbersStayInListOrderAndStartAtOne) {
    const PasteCase cases[] = {
        {"lone addition at row 0", {1, 2, 2}, 0, true, true, {1}, {1, 2, 3, 3}},
        {"lone addition into an empty document", {}, -1, true, true, {1}, {1}},
        {"lone addition at row 0 of a one-block document", {1}, 0, false, true, {1}, {1, 2}},
        {"lone addition joins the group before", {1, 2, 3}, 2, false, true, {1}, {1, 2, 2, 3}},
        {"lone addition inside a group joins it", {1, 2, 2, 3}, 2, false, true, {1}, {1, 2, 2, 2, 3}},
        {"one source group inside a group", {1, 2, 2, 3}, 2, false, false, {1, 1}, {1, 2, 2, 2, 2, 3}},
        {"two source groups inside a group", {1, 2, 2, 3}, 2, false, false, {1, 2}, {1, 2, 2, 2, 2, 3}},
        {"before the group instead", {1, 2, 2, 3}, 2, true, false, {1, 1, 2}, {1, 2, 2, 3, 4, 4, 5}},
        {"a source starting at group 0 at row 0", {1, 2}, 0, false, false, {0, 0, 1}, {1, 1, 2, 3, 4}},
        {"a source starting at group 0 joins the group before", {1, 2}, 1, false, false, {0, 1}, {1, 1, 2, 3}},
    };
    for (const PasteCase& c : cases) {
        TSpectrumFile doc;
        for (size_t i = 0; i < c.document.size(); ++i) {
            doc.AddDataBlock(standardblock, RawBytes("d"), 1, -1, false);
            doc.SetGroup(static_cast<int>(i), c.document[i]);
        }
        TSpectrumFile source;
        for (size_t k = 0; k < c.sourceGroups.size(); ++k) {
            // Added without joining and then renumbered, so a case can state group numbers that
            // adding would not give, such as 0.
            source.AddDataBlock(c.loneAddition ? tzxturbodata : standardblock, RawBytes("s"), 1, -1, false);
            source.SetGroup(static_cast<int>(k), c.sourceGroups[k]);
        }
        TPlainBlockList list;
        doc.SetListView(&list);
        int index = c.index;
        PasteBlocks(doc, source, index, true, c.beforeGroup, c.loneAddition);
        doc.SetListView(nullptr);
        EXPECT_EQ(GroupsOf(doc), c.expected) << c.what;
    }
}

TEST(SelectionPaste, TwentyThousandBlocksInAHundredThousandGoInAndOutInLinearTime) {
    TSpectrumFile doc;
    doc.Reserve(120000);
    // With every third block joined to the one before, the groups are of one and two blocks in
    // turn.
    for (int i = 0; i < 100000; ++i) doc.AddDataBlock(standardblock, RawBytes(4, 'd'), 4, -1, i % 3 == 2);
    TSpectrumFile source;
    for (int i = 0; i < 20000; ++i) source.AddDataBlock(mcodeblock, RawBytes(8, 's'), 8, 1000, i % 2 == 1);
    const int groupsBefore = doc.MaxGroupNumber();
    TPlainBlockList list;
    doc.SetListView(&list);
    doc.BeginUpdate();
    doc.EndUpdate();

    using Clock = std::chrono::steady_clock;
    // steady_clock does not jump when the system time is set.
    auto start = Clock::now();
    int index = 50001;  // inside a group: moved to its start
    PasteBlocks(doc, source, index, true, true, false);
    const double pasteSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    ASSERT_EQ(doc.BlockCount(), 120000);
    EXPECT_EQ(index, 50001 - 50001 % 3);
    EXPECT_EQ(list.SelectedRows().size(), 20000u);
    // The source joins its odd rows to the even ones, so its 20000 blocks form 10000 groups.
    EXPECT_EQ(doc.MaxGroupNumber(), groupsBefore + 10000);

    start = Clock::now();
    // The paste left its rows selected, so this deletes exactly them and the document returns to
    // its former size and group numbers.
    EXPECT_EQ(DeleteSelectedBlocks(doc, true, true), 20000);
    const double deleteSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    doc.SetListView(nullptr);
    EXPECT_EQ(doc.BlockCount(), 100000);
    EXPECT_EQ(doc.MaxGroupNumber(), groupsBefore);
    EXPECT_EQ(doc.GetGroup(99999), groupsBefore);
    // Block by block these took minutes; in one pass they take a small part of a second.
    EXPECT_LT(pasteSeconds, 2.0);
    EXPECT_LT(deleteSeconds, 2.0);
}

}  // namespace
}  // namespace vc
