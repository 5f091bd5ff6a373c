#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "model/metafile.h"
#include "model/spectrumfile.h"
#include "model/undohistory.h"

namespace vc {
namespace {

std::string RandomText(std::mt19937& rng, size_t length) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::string s(length, '\0');
    for (char& c : s) c = static_cast<char>(byte(rng));
    return s;
}

TUndoState StateOf(uint8_t reason, const std::string& name = std::string()) {
    TUndoState state;
    state.Reason = reason;
    state.FileName = name;
    return state;
}

// A text edited in place, grown and shrunk in turn, the way a document changes between steps.
std::string Edited(std::mt19937& rng, std::string text) {
    std::uniform_int_distribution<size_t> at(0, text.size() - 1);
    switch (rng() % 3) {
        case 0: text.insert(at(rng), RandomText(rng, 40)); break;
        case 1: text.erase(at(rng) / 2, 30); break;
        default: text[at(rng)] ^= 1; break;
    }
    return text;
}

TEST(UndoHistory, EverySnapshotComesBackAsItWasAdded) {
    std::mt19937 rng(5);
    Tundolist list(0);
    std::vector<std::string> texts{RandomText(rng, 30000)};
    for (int i = 1; i < 60; ++i) texts.push_back(Edited(rng, texts.back()));
    for (size_t i = 0; i < texts.size(); ++i) list.Add(texts[i], StateOf(static_cast<uint8_t>(i % 21), "f" + std::to_string(i)));
    ASSERT_EQ(list.Count(), 60);
    EXPECT_EQ(list.Position(), 59);
    std::string text;
    TUndoState state;
    // Walking back and forth, and jumping, as undo, redo and hints read them.
    std::vector<int> order;
    for (int i = 59; i >= 0; --i) order.push_back(i);
    for (int i = 0; i < 60; ++i) order.push_back(i);
    for (int k = 0; k < 40; ++k) order.push_back(static_cast<int>(rng() % 60));
    for (int index : order) {
        ASSERT_TRUE(list.Get(index, text, state));
        ASSERT_TRUE(text == texts[index]) << index;
        EXPECT_EQ(state.FileName, "f" + std::to_string(index));
        EXPECT_EQ(list.ReasonAt(index), index % 21);
    }
    EXPECT_FALSE(list.Get(60, text, state));
    EXPECT_FALSE(list.Get(-1, text, state));
    EXPECT_EQ(list.ReasonAt(60), urIgnore);

    // A new step after going back drops the current snapshot and all later ones.
    list.SetPosition(20);
    const std::string fresh = Edited(rng, texts[20]);
    list.Add(fresh, StateOf(urPaste));
    ASSERT_EQ(list.Count(), 21);
    EXPECT_EQ(list.Position(), 20);
    EXPECT_FALSE(list.CanRedo());
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(list.Get(i, text, state));
        ASSERT_TRUE(text == texts[i]) << i;
    }
    ASSERT_TRUE(list.GetCurrent(text, state));
    EXPECT_TRUE(text == fresh);
    EXPECT_EQ(state.Reason, urPaste);
}

TEST(UndoHistory, TheLimitKeepsTheNewestSnapshots) {
    std::mt19937 rng(9);
    Tundolist list(2);
    std::vector<std::string> texts{RandomText(rng, 5000)};
    for (int i = 1; i < 5; ++i) texts.push_back(Edited(rng, texts.back()));
    for (const std::string& t : texts) list.Add(t, StateOf(urDelete));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Position(), 1);
    std::string text;
    TUndoState state;
    ASSERT_TRUE(list.Get(0, text, state));
    EXPECT_TRUE(text == texts[3]) << "the oldest kept rebuilds to its full text";
    ASSERT_TRUE(list.Get(1, text, state));
    EXPECT_TRUE(text == texts[4]);

    // 1 and negative values are refused, 0 lifts the limit, a lower one cuts the oldest.
    list.SetLimit(1);
    list.SetLimit(-3);
    EXPECT_EQ(list.Limit(), 2);
    list.SetLimit(0);
    for (int i = 0; i < 10; ++i) list.Add(Edited(rng, texts[4]), StateOf(urMoveUp));
    EXPECT_EQ(list.Count(), 12);
    list.SetPosition(5);
    list.SetLimit(4);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Position(), 0);
    list.TruncateFrom(0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.CanUndo());
}

TEST(UndoHistory, AStepCostsItsChangeNotTheHistory) {
    // 1000 steps over a 50 KB text, a few bytes changed each, with no limit: the history holds
    // one text and small deltas.
    std::mt19937 rng(1);
    Tundolist list(0);
    std::string text = RandomText(rng, 50000);
    for (int i = 0; i < 1000; ++i) {
        text[rng() % text.size()] ^= 0x21;
        list.Add(text, StateOf(urModify));
    }
    EXPECT_EQ(list.Count(), 1000);
    EXPECT_LT(list.MemorySize(), 50000u + 1000u * 2048u);
    std::string back;
    TUndoState state;
    ASSERT_TRUE(list.Get(999, back, state));
    EXPECT_TRUE(back == text);
}

// Groups of a document as the list shows them.
std::vector<int> GroupsOf(const TSpectrumFile& doc) {
    std::vector<int> groups;
    for (int i = 0; i < doc.BlockCount(); ++i) groups.push_back(doc.GetGroup(i));
    return groups;
}

TEST(UndoHistory, SnapshotGroupKeysReadBackAsTheSameGroupsAndDoNotShift) {
    TSpectrumFile doc;
    // Neighbouring groups of equal blocks, pairs and single blocks.
    for (int i = 0; i < 300; ++i) {
        doc.AddInfoBlock(tzxtextblock, {std::string(i % 3 == 0 ? "same" : "t" + std::to_string(i))}, false);
        if (i % 2) doc.AddDataBlock(standardblock, RawBytes(50, static_cast<char>(i)), 50, -1, true);
    }
    RawBytes plain;
    ASSERT_EQ(WriteMetaFile(doc, plain, true, nullptr), vmfOk);
    RawBytes stable = plain;
    ASSERT_TRUE(StabiliseSnapshotGroups(stable));
    EXPECT_NE(stable, plain);
    TSpectrumFile back;
    ASSERT_EQ(ReadMetaFile(back, stable, std::string(), 0, false, nullptr), vmfOk);
    EXPECT_EQ(GroupsOf(back), GroupsOf(doc));
    for (int i = 0; i < doc.BlockCount(); ++i) ASSERT_EQ(back.GetBlockRecord(i), doc.GetBlockRecord(i)) << i;

    // A block put in front moves every later group number; the snapshot's delta stays small.
    doc.InsertDataBlock(0, mcodeblock, RawBytes("new"), 3, -1);
    RawBytes after;
    ASSERT_EQ(WriteMetaFile(doc, after, true, nullptr), vmfOk);
    ASSERT_TRUE(StabiliseSnapshotGroups(after));
    Ttextanalysiselements delta(1024, 256);
    delta.Analyse(stable, after);
    EXPECT_TRUE(delta.Rebuild(stable) == after);
    EXPECT_LT(delta.MemorySize(), 3000u) << "of " << after.size() << " bytes";

    std::string broken = stable.substr(0, stable.size() - 10);
    const std::string copy = broken;
    EXPECT_FALSE(StabiliseSnapshotGroups(broken));
    EXPECT_EQ(broken, copy);
}

TEST(UndoHistory, HintsNameTheStep) {
    Tundolist list(20);
    EXPECT_EQ(UndoHint(list, urRestart), "removes the last changes");
    EXPECT_EQ(RedoHint(list), "restores the last changes");
    // The first delete stores the state before it; the hint names the change made since.
    list.Add("before delete", StateOf(urRestart));
    EXPECT_EQ(UndoHint(list, urDelete), "Undo: Delete selection");
    EXPECT_TRUE(list.CanUndo());
    EXPECT_FALSE(list.CanRedo());
    // Undo stores the present state under the last reason, then steps back.
    list.Add("after delete", StateOf(urDelete));
    list.SetPosition(0);
    EXPECT_EQ(UndoHint(list, urUndo), "removes the last changes");
    EXPECT_EQ(RedoHint(list), "Redo: Delete selection");
    EXPECT_FALSE(list.CanUndo());
    EXPECT_TRUE(list.CanRedo());
    list.SetPosition(1);
    EXPECT_EQ(UndoHint(list, urUndo), "Undo: Delete selection");
    EXPECT_EQ(UndoReasonText(20), std::string("Receive file"));
    EXPECT_EQ(UndoReasonText(99), std::string("Ignore"));
}

TEST(UndoHistory, SelectionElementsKeepRunsAndSingleRows) {
    struct Case { std::vector<bool> flags; std::vector<uint32_t> items; };
    const uint32_t r = TSelectionElements::RangeBit;
    const Case cases[] = {
        {{}, {}},
        {{false, true, false}, {1}},
        {{true, true, true, false, true}, {0, 2 | r, 4}},
        {{false, true, true, false, false, true, true}, {1, 2 | r, 5, 6 | r}},
    };
    for (const Case& c : cases) {
        TSelectionElements sel;
        sel.CaptureFrom(c.flags);
        EXPECT_EQ(sel.Items, c.items);
        EXPECT_EQ(sel.Flags(static_cast<int>(c.flags.size())), c.flags);
    }
    // Rows the document no longer has are skipped.
    TSelectionElements sel;
    sel.CaptureFrom(std::vector<bool>{false, false, true, true, true, true});
    EXPECT_EQ(sel.Flags(4), (std::vector<bool>{false, false, true, true}));
}

}  // namespace
}  // namespace vc
