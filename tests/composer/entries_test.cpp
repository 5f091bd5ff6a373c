// Entry operations over a document with the window replaced by a scripted runner, and the forced
// builds that never need one.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "dialogs/composer/composerentries.h"
#include "formats/formats.h"
#include "formats/tape/tzxformat.h"
#include "model/headerrecords.h"
#include "model/selection.h"
#include "model/userinterface.h"

namespace vc {
namespace {

// Runs the composer's entry operations (insert, append, edit, rebuild, change headers) on a
// document with a plain block list as its view. Where an operation would open the window it calls
// ComposerRunner, which a test replaces with a function that fills the core, sets the closing
// action and builds; the operation then puts the result into doc. Forced rebuilds and the header
// changer work without a runner. Selection is kept in the list, so its item count has to be
// brought up to date before a test selects blocks. Runner, recent types and message queue are
// shared by all tests.
class ComposerEntries : public ::testing::Test {
protected:
    TScriptedUserInterface ui;
    TUserInterfaceScope scope{ui};
    TSpectrumFile doc;
    TPlainBlockList list;
    std::string mode = "Dec";

    void SetUp() override { doc.SetListView(&list); }
    // The list is declared after doc and so destroyed before it; detaching it keeps doc from
    // holding a pointer to a dead view. The runner outlives the fixture and would otherwise stay
    // set for the next test.
    void TearDown() override {
        ComposerRunner() = nullptr;
        doc.SetListView(nullptr);
    }
    // The window's part: choose the type, set values, press the closing action.
    void Script(blocktypes type, TComposerClosingAction press,
                std::vector<std::pair<int, std::string>> values = {}) {
        // The arguments are captured by copy, since the runner is called after Script has
        // returned. It reports the result of the build even for ca_cancel, so the operation has to
        // look at the action as well to know whether anything is to be inserted.
        ComposerRunner() = [=](TComposerCore& core, TComposerRequest&, TComposerClosingAction& action) {
            if (core.CurrentBlockType != type) core.SelectBlockType(type);
            for (const auto& [row, text] : values) core.SetRowValue(row, text, false, false, true);
            action = press;
            return core.BuildBlock();
        };
    }
    void AddBlock(blocktypes type, std::vector<std::pair<int, std::string>> values = {}) {
        // A build fills its working document afresh; the blocks are then put at the end.
        TSpectrumFile scratch;
        // Building in doc itself would replace the blocks that earlier calls put there.
        TComposerCore core(scratch);
        ASSERT_TRUE(core.SelectBlockType(type));
        for (const auto& [row, text] : values) core.SetRowValue(row, text, false, false, true);
        ASSERT_TRUE(core.BuildBlock()) << (ui.messages.empty() ? "" : ui.messages.back());
        int at = doc.BlockCount();
        PasteBlocks(doc, scratch, at, false, false, false);
        // The list is brought to the new count and its selection emptied, because a selected block
        // would decide where the next insert goes.
        list.SetItemCount(doc.BlockCount());
        list.selected.assign(list.selected.size(), false);
    }
    // Offers all composable types and hands back where the new blocks went and how many there are.
    bool Compose(int& index, int& added) {
        Tblockarray types;
        GetComposableBlockTypes(types);
        return ComposeNewDatablock(mode, 0, doc, 2, types, index, added, false,
                                   "Add/insert a new datablock...");
    }
};

TEST_F(ComposerEntries, InsertWithoutSelectionAppendsAndInsertGoesBeforeTheSelection) {
    AddBlock(tapebyteheader, {{1, "first"}});
    AddBlock(tapebyteheader, {{1, "second"}});
    int index = 0, added = 0;
    Script(tapescreensheader, ca_closeinsert, {{1, "shot"}});
    ASSERT_TRUE(Compose(index, added));
    // Nothing is selected, so the block goes behind the two existing ones, at index 2.
    EXPECT_EQ(index, 2);
    EXPECT_EQ(added, 1);
    ASSERT_EQ(doc.BlockCount(), 3);
    EXPECT_EQ(doc.GetBlockType(2), tapescreensheader);

    // The list has to know the third block before a selection is made; the next insert then goes
    // to index 1, in front of the selected block.
    list.SetItemCount(doc.BlockCount());
    SelectBlock(doc, 1);
    ASSERT_TRUE(Compose(index, added));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(doc.GetBlockType(1), tapescreensheader);
    EXPECT_EQ(doc.BlockCount(), 4);

    // Cancel and Connect put nothing in.
    Script(tapescreensheader, ca_cancel);
    // The scripted build itself succeeds here; it is the cancel action that keeps the block out
    // and sets the index to -1.
    EXPECT_FALSE(Compose(index, added));
    EXPECT_EQ(index, -1);
    EXPECT_EQ(doc.BlockCount(), 4);
}

TEST_F(ComposerEntries, RecentTypesFollowSuccessfulBuildsOnly) {
    // The list is shared by the whole program and may hold types from earlier tests.
    RecentBlockTypes().clear();
    for (int i = 0; i < 20; ++i) AddRecentBlockType(static_cast<blocktypes>(BlockDescriptors[i].BlockType));
    EXPECT_EQ(RecentBlockTypes().size(), 16u);
    // After 20 additions the descriptors 4 to 19 are left, the newest in front. Number 10 is among
    // them, so adding it again moves it to the front without a second entry and the size stays 16.
    AddRecentBlockType(BlockDescriptors[10].BlockType);
    EXPECT_EQ(RecentBlockTypes().front(), BlockDescriptors[10].BlockType);
    EXPECT_EQ(std::count(RecentBlockTypes().begin(), RecentBlockTypes().end(),
                         BlockDescriptors[10].BlockType), 1);
    AddRecentBlockType(noblock);  // no descriptor: ignored
    EXPECT_EQ(RecentBlockTypes().size(), 16u);
}

TEST_F(ComposerEntries, ForcedRebuildNeedsNoWindow) {
    AddBlock(tapebyteheader, {{1, "code"}, {2, "32768"}, {3, "100"}});
    // A runner that reports a failure is stronger than none: it proves that the rebuild does not
    // even try to open the window.
    ComposerRunner() = [](TComposerCore&, TComposerRequest&, TComposerClosingAction&) {
        ADD_FAILURE() << "a forced build showed the window";
        return false;
    };
    const std::string name = doc.GetNameText(0);
    ASSERT_TRUE(RebuildBlockAsType(0, doc, 0, dskbyteheader));
    ASSERT_EQ(doc.BlockCount(), 1);
    EXPECT_EQ(doc.GetBlockType(0), dskbyteheader);
    // Start address and length have been carried over to the disk header, and the name has become
    // upper case on the way.
    EXPECT_NE(doc.GetNameText(0).find("\"CODE\" CODE 32768,100"), std::string::npos) << name;
    EXPECT_TRUE(doc.Modified);
}

TEST_F(ComposerEntries, HeaderWithTurboAdditionStaysOneGroupAfterEditing) {
    AddBlock(tapebyteheader, {{1, "code"}});
    SelectBlock(doc, 0);
    // Closing with connect puts the turbo block into the group of the selected header instead of a
    // group of its own.
    Script(tzxturbodata, ca_closeconnect);
    ASSERT_TRUE(AppendTurboDatablock(0, doc));
    ASSERT_EQ(doc.BlockCount(), 2);
    EXPECT_EQ(doc.GetBlockType(1), tzxturbodata);
    EXPECT_EQ(doc.GetGroup(0), doc.GetGroup(1));

    list.SetItemCount(doc.BlockCount());
    SelectBlock(doc, 0);  // the header alone: its addition stays in the document
    // Plays the window for an edit: it checks what the request offers, selects the preselected
    // type as the window would, and changes only the name, so the other rows keep the values of
    // the edited block.
    ComposerRunner() = [](TComposerCore& core, TComposerRequest& request, TComposerClosingAction& action) {
        EXPECT_EQ(request.Caption, "Edit datablock");
        EXPECT_EQ(request.PreselectedBlockType, tapebyteheader);
        core.SelectBlockType(request.PreselectedBlockType);
        core.SetRowValue(1, "renamed", false, false, true);
        action = ca_ok;
        return core.BuildBlock();
    };
    ASSERT_TRUE(EditSelectedDatablock(mode, 0, doc));
    // Only the selected header has been exchanged. A count of 1 would mean that its turbo block
    // was lost, a count of 3 that the old header had stayed.
    ASSERT_EQ(doc.BlockCount(), 2);
    EXPECT_EQ(doc.GetBlockType(0), tapebyteheader);
    EXPECT_NE(doc.GetNameText(0).find("\"renamed"), std::string::npos);
    EXPECT_EQ(doc.GetBlockType(1), tzxturbodata);
    EXPECT_EQ(doc.GetGroup(0), doc.GetGroup(1));
}

// A tape program header can turn into other headers, so eight types are offered with one
// preselected; a turbo block is offered only its own type. The flag is written by both calls, as
// its change from true to false shows.
TEST_F(ComposerEntries, OfferedTypesOfHeaderFamilies) {
    bool preselect = false;
    Tblockarray t = OfferedEditTypes(tapeprogramheader, preselect);
    EXPECT_TRUE(preselect);
    EXPECT_EQ(t.size(), 8u);
    t = OfferedEditTypes(tzxturbodata, preselect);
    EXPECT_FALSE(preselect);
    EXPECT_EQ(t, Tblockarray{tzxturbodata});
}

TEST_F(ComposerEntries, AddFirstReplacesTheFormatGroup) {
    AddBlock(tapebyteheader, {{1, "code"}});
    // A disk format is a group of several blocks, so replacing it has to remove them all and not
    // just the first.
    AddBlock(dskformat_180k_plus3, {{1, "1"}});
    const int before = doc.BlockCount();
    ASSERT_GT(before, 1);
    int index = 0, added = 0;
    Script(dskformat_180k_CPCdata, ca_closeaddfirst, {{1, "1"}});
    // Declining must leave the document as it was, with the old format group complete.
    ui.answers = {TAnswer::No};
    EXPECT_FALSE(Compose(index, added));
    EXPECT_EQ(doc.BlockCount(), before);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_NE(ui.questions[0].find("There already exists a disk format block/group. Proceeding"),
              std::string::npos);

    ui.answers = {TAnswer::Yes};
    ASSERT_TRUE(Compose(index, added));
    EXPECT_EQ(index, 1);  // where the old format group began
    EXPECT_EQ(doc.GetBlockType(0), tapebyteheader);
    // A format group has one block of this type, so counting them counts the groups: the new one
    // has replaced the old one and not joined it.
    int formatGroups = 0;
    for (int i = 0; i < doc.BlockCount(); ++i)
        if (doc.GetBlockType(i) == commondisktypeinfo) ++formatGroups;
    EXPECT_EQ(formatGroups, 1);
    // The tape header is the one block that stays; everything else comes from the new build.
    EXPECT_EQ(doc.BlockCount(), 1 + added);
}

// Stands in for the progress window and records what the header changer tells it. A stop is
// reported once the position last set equals stopAt, so the block at that position is still
// changed and the run ends after it.
class StopAfter : public TComposerProgress {
public:
    int stopAt = -1, started = 0, finished = 0, last = -1;
    std::string caption;
    void Start(int, const std::string& c, bool stoppable) override {
        ++started;
        caption = c;
        EXPECT_TRUE(stoppable);
        // The message queue must already be held when the progress appears, because a message
        // handled from then on could change the document in the middle of the walk.
        EXPECT_TRUE(DeferredMessages().Held());
    }
    // Called within SetPosition, which lets a test act while the run is under way.
    std::function<void()> onStep;
    void SetPosition(int p) override {
        last = p;
        if (onStep) onStep();
    }
    bool StopRequested() const override { return last == stopAt; }
    void Finish() override { ++finished; }
};

TEST_F(ComposerEntries, HeaderChangeStopsAfterTheCurrentBlockAndHoldsMessages) {
    for (int i = 0; i < 6; ++i) AddBlock(tapebyteheader, {{1, "b" + std::to_string(i)}});
    SelectBlockRange(doc, 0, 5);
    StopAfter progress;
    progress.stopAt = 2;
    int ran = 0;
    bool blocksDuring = true;
    // A message that arrives while the change walks the rows waits until it ends.
    ComposerRunner() = nullptr;
    // First the queue by itself: a posted message waits while the queue is held and runs on
    // release. The change below relies on this.
    DeferredMessages().Hold();
    DeferredMessages().Post([&] { ++ran; blocksDuring = doc.GetBlockType(3) == tapebyteheader; });
    EXPECT_EQ(ran, 0);
    DeferredMessages().Release();
    EXPECT_EQ(ran, 1);
    ran = 0;
    // The chooser gets the preselected header family and writes its choice back to the same
    // variable: 1 is tape, 2 is +3 disk.
    auto chooser = [&](int& group) {
        EXPECT_EQ(group, 1);  // a tape file preselects tape headers
        group = 2;
        return true;
    };
    // Posts a message at the first block and checks at every step that it has not run. Only the
    // end of the change may release it.
    progress.onStep = [&] {
        if (progress.last == 0) DeferredMessages().Post([&] { ++ran; });
        EXPECT_EQ(ran, 0);
    };
    ASSERT_TRUE(ChangeBlockHeaders(0, doc, wendletapefile, chooser, &progress));
    EXPECT_EQ(progress.caption, "Changing headers...");
    EXPECT_EQ(progress.finished, 1);
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(DeferredMessages().Held());
    // Stopping at position 2 leaves blocks 0 to 2 changed and 3 to 5 as they were. What was done
    // before the stop is kept, and the change still returns true.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(doc.GetBlockType(i), dskbyteheader) << i;
    for (int i = 3; i < 6; ++i) EXPECT_EQ(doc.GetBlockType(i), tapebyteheader) << i;

    // A message posted while the run holds the queue runs only after it.
    progress.stopAt = -1;
    SelectBlockRange(doc, 0, 5);
    // Stays at -1 if the message does not run at all. Otherwise it takes the count of finished
    // runs at that moment: the first run made it 1, so 2 proves that this run's Finish came before
    // the queue was released.
    int seenDuring = -1;
    auto chooser2 = [&](int& group) {
        group = 1;
        return true;
    };
    progress.onStep = [&] {
        if (progress.last == 0) DeferredMessages().Post([&] { seenDuring = progress.finished; });
    };
    ASSERT_TRUE(ChangeBlockHeaders(0, doc, dskfile, chooser2, &progress));
    EXPECT_EQ(seenDuring, 2);
    EXPECT_EQ(doc.GetBlockType(0), tapebyteheader);
}

// The header changer puts every rebuilt header where rebuilding it alone would: in its place and
// its group, whatever the group holds around it, the other blocks and group numbers untouched.
TEST_F(ComposerEntries, HeaderChangerGivesWhatRebuildingEachHeaderGives) {
    // Builds the same document from nothing each time, since it is needed twice for a family: once
    // for the single rebuilds and once for the changer.
    auto layout = [this] {
        doc.Clear();
        doc.AddDataBlock(mcodeblock, RawBytes(3, '\x04'), 3, 1000, false);  // a group without a header
        AddBlock(tapeprogramheader, {{1, "prog"}, {2, "4"}});  // a header with its data
        doc.AddDataBlock(programblock, RawBytes(4, '\x01'), 4, 1000, true);
        AddBlock(tapebyteheader, {{1, "alone"}, {2, "32768"}, {3, "2"}});  // a group of its own
        doc.AddDataBlock(mcodeblock, RawBytes(2, '\x02'), 2, 1000, false);
        AddBlock(tapescreensheader, {{1, "shot"}});  // between two data blocks of its group
        // AddBlock has given the header a group of its own. Lowering its number by one moves it
        // into the group of the data block before it, and the next data block then joins as well,
        // so the header stands in the middle.
        doc.ShiftGroupNumbers(doc.BlockCount() - 1, -1);
        doc.AddDataBlock(mcodeblock, RawBytes(2, '\x02'), 2, 1000, true);
        AddBlock(tapebyteheader, {{1, "last"}, {2, "0"}, {3, "1"}});
        doc.AddDataBlock(mcodeblock, RawBytes(1, '\x03'), 1, 1000, true);
        list.SetItemCount(doc.BlockCount());
    };
    // Takes the stored record and the data of all blocks, so any difference between the two ways
    // shows up, also in blocks that are not headers.
    auto records = [this] {
        std::vector<std::string> all;
        for (int i = 0; i < doc.BlockCount(); ++i)
            all.push_back(doc.Blocks()[static_cast<size_t>(i)].record + "|" + doc.GetBlockDataString(i));
        return all;
    };
    for (int group = 1; group <= 4; ++group) {
        SCOPED_TRACE(group);
        layout();
        for (int row = 0; row < doc.BlockCount(); ++row) {
            const blocktypes n = ConvertHeaderType(doc.GetBlockType(row), static_cast<uint8_t>(group), 0x3F);
            // Rows without a counterpart in the chosen family, and headers that already belong to
            // it, are passed over. A rebuild puts one header in the place of another, so the row
            // numbers stay valid during the loop.
            if (n != noblock && n != doc.GetBlockType(row)) {
                ASSERT_TRUE(RebuildBlockAsType(0, doc, row, n));
            }
        }
        const std::vector<std::string> oneByOne = records();
        layout();
        SelectBlockRange(doc, 0, doc.BlockCount() - 1);
        const bool changed = ChangeBlockHeaders(0, doc, wendletapefile, [group](int& g) {
            g = group;
            return true;
        }, nullptr);
        // All headers in the layout are tape headers, so family 1 has nothing to change and the
        // changer has to say so.
        EXPECT_EQ(changed, group != 1);
        EXPECT_EQ(records(), oneByOne);
    }
}

// A TZX jump to a header that stands alone in its group names the same header once the header
// changer has rebuilt it (deleted and pasted one by one, the jump went to the group before).
TEST_F(ComposerEntries, HeaderChangerKeepsTheJumpsToTheHeaders) {
    RegisterFormats();
    // Makes a TZX block around a tape header. The name is filled up to 10 characters, which gives
    // 18 bytes, and the XOR of these is added as the parity byte. The length of 19 fits in its low
    // byte, so the high byte is zero.
    auto header = [](const std::string& name) {
        std::string h = std::string(1, '\0') + '\x03' + (name + std::string(10, ' ')).substr(0, 10) +
                        std::string("\x02\x00\x00\x80\x00\x80", 6);
        char parity = 0;
        for (char c : h) parity = static_cast<char>(parity ^ c);
        h += parity;
        return std::string("\x10\xE8\x03", 3) + static_cast<char>(h.size()) + '\0' + h;
    };
    // The jump is relative and counts blocks: 2 leads from the jump past the first header to the
    // second.
    const std::string tzx = std::string("ZXTape!\x1A\x01\x14", 10) + std::string("\x23\x02\x00", 3) +
                            header("first") + header("second") + header("third");
    ASSERT_EQ(LoadTZXFile(doc, tzx, "", static_cast<int64_t>(tzx.size()), false, false, false, nullptr, nullptr),
              0);
    list.SetItemCount(doc.BlockCount());
    // -1 means not found, and the assertions after the loop stop the test before such an index is
    // used.
    int jump = -1, second = -1;
    for (int i = 0; i < doc.BlockCount(); ++i) {
        if (doc.GetBlockType(i) == tzxjumpblock) jump = i;
        if (doc.GetBlockType(i) == tapebyteheader && doc.GetNameText(i).find("second") != std::string::npos) second = i;
    }
    ASSERT_GE(jump, 0);
    ASSERT_GE(second, 0);
    // Reads the first field of the jump's values, which holds the group number it leads to. It is
    // read afresh on each call because the change may have rewritten it.
    auto target = [&] {
        std::string values;
        doc.GetBlockValues(jump, values);
        return std::stoi(values.substr(0, values.find('\x01')));
    };
    const int before = target();
    ASSERT_EQ(before, doc.GetGroup(second));
    SelectBlockRange(doc, 0, doc.BlockCount() - 1);
    ASSERT_TRUE(ChangeBlockHeaders(0, doc, tzxfile, [](int& g) {
        g = 2;
        return true;
    }, nullptr));
    EXPECT_EQ(doc.GetBlockType(second), dskbyteheader);
    // Both checks are needed: the jump keeps its number, and the header still has the group of
    // that number. Renumbered groups would pass the first and fail the second.
    EXPECT_EQ(target(), before);
    EXPECT_EQ(target(), doc.GetGroup(second));
}

// Tape headers changed to +3 headers and back keep their names: the 8.3 form goes back to the
// plain name, the header's bytes included.
TEST_F(ComposerEntries, HeaderNamesSurviveTheRoundTripToDiskHeaders) {
    // A tape name of nine characters is split for the disk, ECHO-HELP into ECHO-HEL.P, and joined
    // again on the way back. There the dot stands behind eight full characters; in GAME.BIN it
    // stands behind four, belongs to the name and is kept.
    struct Case {
        const char* tape;
        const char* dsk;   // the name column on the disk header
        const char* back;  // and on the tape header again
    } cases[] = {
        {"ECHO-HELP", "ECHO-HEL.P", "ECHO-HELP"},
        {"e-frst", "E-FRST", "E-FRST"},  // +3 names are upper case
        {"GAME.BIN", "GAME.BIN", "GAME.BIN"},
        {"LOADER", "LOADER", "LOADER"},
    };
    auto name = [this] {
        std::string values;
        doc.GetBlockValues(0, values);
        return values.substr(0, values.find('\x01'));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tape);
        doc.Clear();
        AddBlock(tapeprogramheader, {{1, c.tape}, {2, "100"}});
        ASSERT_TRUE(RebuildBlockAsType(0, doc, 0, dskprogramheader));
        EXPECT_EQ(name(), c.dsk);
        ASSERT_TRUE(RebuildBlockAsType(0, doc, 0, tapeprogramheader));
        EXPECT_EQ(name(), c.back);
        const std::string bytes = doc.GetBlockDataString(0);
        // The tape header has 17 bytes here, without flag and parity. The name takes bytes 1 to
        // 10, filled up with blanks, so the stored bytes are checked as well as the name column.
        ASSERT_EQ(bytes.size(), 17u);
        EXPECT_EQ(bytes.substr(1, 10), (c.back + std::string(10, ' ')).substr(0, 10));
        // Starts from the tape header just restored, so the name has now been through three
        // rebuilds.
        ASSERT_TRUE(RebuildBlockAsType(0, doc, 0, mgtprogramheader));
        EXPECT_EQ(name(), c.back) << "an MGT name is as long as a tape name";
    }
}

}  // namespace
}  // namespace vc
