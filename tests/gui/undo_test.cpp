// Tarnwick's editing commands and their undo history: every edit one step, undo and redo giving back
// the document exactly, the hints, the action states of the block list and its mouse and keys.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/blocklistview.h"
#include "formats/disk/diskdocument.h"
#include "model/formatregistry.h"
#include "model/headerediting.h"
#include "model/metafile.h"
#include "model/newblocks.h"
#include "model/selection.h"
#include "model/userinterface.h"
#include "platform/commandline.h"
#include "platform/qt/blockclipboard.h"
#include "platform/registry.h"
#include "support/tapblocks.h"
#include "support/testsupport.h"
#include "dialogs/composer/composerentries.h"
#include "tarnwick_fixture.h"
#include "tarnwick/mainform.h"
#include "tarnwick/tarnwickapp.h"

namespace vc {
namespace {

// Runs the editing commands of the main form through their actions and compares the whole document
// before and after undo and redo. BuildDocument or the test itself fills the document and then
// calls RecordUndo(0), which makes that content the start of the history. A test selects rows with
// Select, triggers a command with Run and keeps texts from State, which are compared after
// stepping back or forward. Selection, action states and history all belong to the one main form,
// so the order of these calls matters.
class TarnwickUndo : public test::TarnwickFormsTest {
protected:
    TSpectrumFile& Doc() { return W().SpectrumFile(); }
    QAction* A(const char* name) { return W().Action(QString::fromLatin1(name)); }
    // Runs an action as the user would: the states first, then the command if it is enabled.
    void Run(const char* name) {
        // Triggering a disabled action does nothing at all, so a test would go on with an
        // unchanged document. The states are refreshed to suit the present selection and then
        // asserted. The assertion leaves only this helper, not the calling test.
        W().setbuttonstates();
        ASSERT_TRUE(A(name)->isEnabled()) << name;
        A(name)->trigger();
    }
    // Gives the first row of the type at or after from, or -1 if there is none. The result goes
    // straight into Select, which uses it as an index without a check, so callers look only for
    // types that the document holds at that point.
    int RowOf(blocktypes type, int from = 0) {
        for (int i = from; i < Doc().BlockCount(); ++i)
            if (Doc().GetBlockType(i) == type) return i;
        return -1;
    }
    // Replaces the whole selection, and an empty list clears it. The action states are brought up
    // to date at the end, so a test can read isEnabled() directly after this call.
    void Select(std::initializer_list<int> rows) {
        std::vector<bool> flags(static_cast<size_t>(Doc().BlockCount()), false);
        for (int r : rows) flags[static_cast<size_t>(r)] = true;
        W().BlocksListView()->SetSelectedFlags(flags, Doc().BlockCount());
        W().setbuttonstates();
    }
    // Everything of the document a save writes: each block's record and data (as its size and a
    // hash, to keep failures readable), and the file's name, kind and archive state.
    std::vector<std::string> State() {
        std::vector<std::string> s;
        for (int i = 0; i < Doc().BlockCount(); ++i) {
            // A block may have no data, which is written as "none" and so stays distinct from data
            // of length zero. The hash is compared only within one run of the program, as
            // std::hash promises no stable values beyond that.
            const RawBytes* data = Doc().GetBlockData(i);
            std::string record = Doc().GetBlockRecord(i);
            std::replace(record.begin(), record.end(), '\0', '|');
            s.push_back(record + " data " +
                        (data ? std::to_string(data->size()) + ":" + std::to_string(std::hash<std::string>{}(*data)) : "none"));
        }
        const TSpectrumFileName& name = W().DocumentName();
        // The file's name belongs to the state, so an undo that restores the blocks but leaves
        // another file's name fails the comparison.
        s.push_back(name.FileName() + "|" + std::to_string(name.InArchive()) + "|" + std::to_string(name.FileType()));
        return s;
    }
    std::string UndoHint() { return A("EditUndoAction")->toolTip().toStdString(); }
    std::string RedoHint() { return A("EditRedoAction")->toolTip().toStdString(); }

    // A meta block holding a bytes header and its data.
    void AddMetaBlock() {
        // The two blocks are built in a document of their own, written out as a meta file and
        // stored as the data of a single block. Exploding that block puts two blocks in the place
        // of one.
        TSpectrumFile inner;
        NewTapeBytesHeader(inner, 32768, 3, "inner", -1);
        inner.AddDataBlock(standardblock, RawBytes("abc"), 3, -1, true);
        RawBytes meta;
        ASSERT_EQ(WriteMetaFile(inner, meta, true, nullptr), vmfOk);
        Doc().AddBlock(metablock, {std::string("meta")}, meta, static_cast<int>(meta.size()), -1, false);
    }
    void BuildDocument() {
        // Gives nine blocks: the first text, the meta block, the "screen" header with its data,
        // the three parts of the group and two more texts. The group is there for the implode
        // command, and the texts at the ends for moving, cutting and pasting.
        TSpectrumFile& doc = Doc();
        doc.BeginUpdate();
        doc.AddInfoBlock(tzxtextblock, {std::string("first")}, false);
        AddMetaBlock();
        // A code block over the screen and the system variables: exploding splits it.
        RawBytes code(7000, '\0');
        for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<char>(i * 13);
        NewTapeBytesHeader(doc, 16384, static_cast<int>(code.size()), "screen", -1);
        doc.AddDataBlock(standardblock, code, static_cast<int>(code.size()), 1000, true);
        doc.AddInfoBlock(tzxgroupstartblock, {std::string("G")}, false);
        doc.AddDataBlock(standardblock, RawBytes("group data"), 10, -1, false);
        doc.AddPlainBlock(tzxgroupendblock, false);
        doc.AddInfoBlock(tzxtextblock, {std::string("second")}, false);
        doc.AddInfoBlock(tzxtextblock, {std::string("third")}, false);
        doc.EndUpdate();
        // Cleared after building, so that the first edit has to set the flag itself.
        doc.SetModified(false);
        W().RecordUndo(0);
        W().setbuttonstates();
    }
};

TEST_F(TarnwickUndo, UndoAndRedoGiveBackEveryStateOfASequenceOfEdits) {
    BuildDocument();
    // Holds one entry more than hints: step k leads from states[k - 1] to states[k] and is named
    // by hints[k - 1]. The undo and redo loops depend on that offset.
    std::vector<std::vector<std::string>> states{State()};
    std::vector<std::string> hints;
    auto step = [&](auto&& select, const char* action, const char* reason) {
        select();
        Run(action);
        states.push_back(State());
        hints.push_back(std::string("Undo: ") + reason);
        EXPECT_EQ(UndoHint(), hints.back()) << action;
        EXPECT_TRUE(Doc().Modified) << action;
    };
    // No two steps in a row have the same reason, since the history would merge them into one and
    // the count of undos would no longer fit. Many rows are looked up by type, because every edit
    // moves the blocks behind it.
    step([&] { Select({RowOf(metablock)}); }, "EditExplodeAction", "Explode block");
    step([&] { Select({0}); }, "EditMoveDownAction", "Move block(s) down");
    // The exploded meta block has left a header of its own near the top. The search starts at row
    // 3 to pass over it and reach the large code block.
    step([&] { Select({RowOf(standardblock, RowOf(tapebyteheader, 3))}); }, "EditExplodeAction", "Explode block");
    step([&] { Select({RowOf(screensblock) + 1}); }, "SeparateBlockAction", "Separate block(s)");
    step([&] { Select({Doc().BlockCount() - 1}); }, "EditMoveUpAction", "Move block(s) up");
    step([&] { Select({RowOf(screensblock) + 1}); }, "AppendBlockAction", "Append block(s)");
    step([&] { Select({RowOf(screensblock)}); }, "EditImplodeAction", "Implode blocks");
    step([&] { Select({0, 1}); }, "EditDeleteAction", "Delete selection");
    step([&] { Select({RowOf(tzxgroupstartblock)}); }, "EditImplodeAction", "Implode blocks");
    step([&] { Select({0}); }, "EditCutAction", "Cut to clipboard");
    step([&] { Select({Doc().BlockCount() - 1}); }, "EditPasteAction", "Paste from clipboard");
    ASSERT_TRUE(ui.messages.empty()) << ui.messages.front();
    // An edit that changed nothing would make the undo check meaningless, as both states would
    // agree anyway.
    for (size_t i = 1; i < states.size(); ++i) EXPECT_NE(states[i], states[i - 1]) << "step " << i << " changed nothing";

    // Back to the start, one step at a time; the hint names the step about to be undone.
    for (size_t k = states.size() - 1; k > 0; --k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(UndoHint(), hints[k - 1]);
        Run("EditUndoAction");
        EXPECT_EQ(State(), states[k - 1]);
        // Cuts off the six characters of "Undo: ", so that only the reason remains and can be
        // compared with the redo hint.
        EXPECT_EQ(RedoHint(), "Redo: " + hints[k - 1].substr(6));
    }
    W().setbuttonstates();
    EXPECT_FALSE(A("EditUndoAction")->isEnabled());
    // With nothing left to undo the hint falls back to its general text, which does not name a
    // step.
    EXPECT_EQ(UndoHint(), "removes the last changes");
    // And forward again to the end.
    for (size_t k = 1; k < states.size(); ++k) {
        SCOPED_TRACE(k);
        Run("EditRedoAction");
        EXPECT_EQ(State(), states[k]);
    }
    W().setbuttonstates();
    EXPECT_FALSE(A("EditRedoAction")->isEnabled());
    EXPECT_EQ(RedoHint(), "restores the last changes");
}

TEST_F(TarnwickUndo, ChangesOfOneKindInARowAreOneStepAndANewChangeDropsRedo) {
    BuildDocument();
    const std::vector<std::string> before = State();
    for (int k = 0; k < 3; ++k) {
        Select({0});
        Run("EditDeleteAction");
    }
    EXPECT_EQ(UndoHint(), "Undo: Delete selection");
    // The three deletes share one reason and form one step, so a single undo has to bring back all
    // that they removed.
    Run("EditUndoAction");
    EXPECT_EQ(State(), before) << "one undo restores the state before the first delete";
    EXPECT_EQ(RedoHint(), "Redo: Delete selection");
    W().setbuttonstates();
    EXPECT_TRUE(A("EditRedoAction")->isEnabled());

    // The clipboard is filled from a separate document, so preparing the paste does not touch the
    // history under test.
    TSpectrumFile clip;
    clip.AddInfoBlock(tzxtextblock, {std::string("pasted")}, false);
    ASSERT_TRUE(CopyBlocksToClipboard(clip));
    Select({0});
    Run("EditPasteAction");
    W().setbuttonstates();
    EXPECT_FALSE(A("EditRedoAction")->isEnabled()) << "the paste discards the redo part";
    EXPECT_EQ(RedoHint(), "restores the last changes");
    EXPECT_EQ(UndoHint(), "Undo: Paste from clipboard");
    Run("EditUndoAction");
    EXPECT_EQ(State(), before);
}

TEST_F(TarnwickUndo, TheRangeSettingBoundsTheHistory) {
    BuildDocument();
    // The limit counts stored snapshots, not edits. The actions below alternate because equal ones
    // in a row would share a snapshot and never reach the limit.
    W().UndoList().SetLimit(2);
    const char* actions[] = {"EditMoveDownAction", "EditDeleteAction", "EditMoveDownAction", "EditDeleteAction",
                             "EditMoveDownAction"};
    std::vector<std::vector<std::string>> states;
    for (const char* action : actions) {
        // Taken before the edit, so states[4] is the document just before the fifth action, the
        // state that a single undo has to give back.
        states.push_back(State());
        Select({0});
        Run(action);
    }
    EXPECT_EQ(W().UndoList().Count(), 2) << "five steps, two snapshots kept";
    // The undo stores the present state as well, which pushes out the older of the two.
    Run("EditUndoAction");
    // Before the undo the history held states[3] and states[4]. Storing the present state drops
    // states[3], which leaves states[4] and the newest one. That is enough for a redo but not for
    // a second undo.
    EXPECT_EQ(W().UndoList().Count(), 2);
    EXPECT_EQ(State(), states[4]) << "the oldest kept snapshot rebuilds whole";
    W().setbuttonstates();
    EXPECT_FALSE(A("EditUndoAction")->isEnabled());
    // Editing on after a redo has to respect the limit as well, so the count is checked once more.
    Run("EditRedoAction");
    Select({0});
    Run("EditMoveDownAction");
    EXPECT_EQ(W().UndoList().Count(), 2);
}

// The length is stored in 16 bits in the header, so it may not exceed 65535. The data repeat the
// first letter of the name: "first" with 100 gives a hundred times 'f', which keeps the contents
// of the two files apart.
RawBytes TapWithCode(const std::string& name, int length) {
    return test::TapBlock(0x00, test::TapeHeader(3, name, static_cast<uint16_t>(length), 32768, 32768)) +
           test::TapBlock(0xFF, RawBytes(static_cast<size_t>(length), static_cast<char>(name[0])));
}

TEST_F(TarnwickUndo, UndoingAReceivedFileGivesBackTheFileTheOldBlocksBelongTo) {
    if (!FindReader(wendletapefile)) GTEST_SKIP() << "the TAP format is not built";
    const std::string first = (files.path() / "first.tap").string();
    const std::string second = (files.path() / "second.tap").string();
    const RawBytes firstBytes = TapWithCode("first", 100);
    const RawBytes secondBytes = TapWithCode("second", 200);
    test::WriteFile(first, firstBytes);
    test::WriteFile(second, secondBytes);
    W().OpenFile(true, first, false);
    ASSERT_EQ(W().DocumentName().FileName(), first);
    const std::vector<std::string> before = State();

    // A file sent by another module replaces the document without restarting the history.
    W().RecordUndo(20);
    W().OpenFile(false, second, false);
    ASSERT_EQ(W().DocumentName().FileName(), second);
    const std::vector<std::string> received = State();
    EXPECT_EQ(UndoHint(), "Undo: Receive file");

    Run("EditUndoAction");
    EXPECT_EQ(State(), before) << "the old blocks come back with their own file name and kind";
    // Saves under the name that the undo brought back. If only the blocks had returned, this would
    // write them over second.tap, which the next check rules out.
    ASSERT_TRUE(W().Save());
    EXPECT_EQ(test::ReadFile(second), secondBytes) << "the received file is not overwritten";
    EXPECT_EQ(test::ReadFile(first), firstBytes) << "the old blocks saved as they were read";
    Run("EditRedoAction");
    EXPECT_EQ(State(), received);

    // Opening through the dialog road restarts the history.
    ui.answers.push_back(TAnswer::No);
    W().OpenFile(true, first, false);
    EXPECT_EQ(W().UndoList().Count(), 0);
    W().setbuttonstates();
    EXPECT_EQ(UndoHint(), "removes the last changes");
    EXPECT_FALSE(A("EditUndoAction")->isEnabled());
}

TEST_F(TarnwickUndo, UndoKeepsTheDiskImageOfTheSameFile) {
    TSpectrumFile& doc = Doc();
    NewTrdImage(doc, 1);
    ASSERT_NE(doc.DiskImage(), nullptr);
    // Kept as an address, because the test is about the same image object surviving, not an equal
    // one. State does not cover the image, so the pointer is compared on its own after undo and
    // redo.
    const Tcommondiskimagebase* image = doc.DiskImage();
    doc.BeginUpdate();
    for (int i = 0; i < 4; ++i) doc.AddDataBlock(standardblock, RawBytes(30, static_cast<char>('a' + i)), 30, -1, false);
    doc.EndUpdate();
    // The name is set before the history starts, so the first snapshot belongs to this file and
    // the undo finds the same name again.
    W().DocumentName().Assign((files.path() / "disk.trd").string(), false, trdfile);
    W().RecordUndo(0);
    const std::vector<std::string> before = State();
    Select({1});
    Run("EditDeleteAction");
    Run("EditUndoAction");
    EXPECT_EQ(State(), before);
    EXPECT_EQ(doc.DiskImage(), image) << "the image of the file stays with its blocks";
    Run("EditRedoAction");
    EXPECT_EQ(doc.BlockCount(), 3);
    EXPECT_EQ(doc.DiskImage(), image);
}

TEST_F(TarnwickUndo, TurboDataCommandsTakeOnlyTheAddition) {
    TSpectrumFile& doc = Doc();
    doc.BeginUpdate();
    NewTapeBytesHeader(doc, 32768, 3, "code", -1);
    // Row 0 is the header, row 1 this timing addition and row 2 the data. The turbo commands have
    // to take row 1 alone and leave the two others.
    doc.AddInfoBlock(tzxpuredata, {int64_t{855}, int64_t{1710}, int64_t{8}}, true);
    doc.AddDataBlock(standardblock, RawBytes("abc"), 3, -1, false);
    doc.EndUpdate();
    W().RecordUndo(0);
    const std::vector<std::string> before = State();
    Select({0});
    EXPECT_FALSE(A("DeleteTurboAction")->isEnabled()) << "the header is no turbo data";
    Select({1});
    EXPECT_TRUE(A("CopyTurboAction")->isEnabled());
    Run("DeleteTurboAction");
    ASSERT_EQ(doc.BlockCount(), 2);
    EXPECT_EQ(doc.GetBlockType(0), tapebyteheader);
    EXPECT_EQ(UndoHint(), "Undo: Delete turbo data");
    // Puts the addition back into row 1, so that the cut starts from the same three blocks as the
    // delete did.
    Run("EditUndoAction");
    EXPECT_EQ(State(), before);
    Select({1});
    Run("CutTurboAction");
    EXPECT_EQ(doc.BlockCount(), 2);
    EXPECT_EQ(UndoHint(), "Undo: Cut turbo data to clipboard");
    // Reads the clipboard into an empty document, so its count shows exactly what was cut: the
    // addition without the data it belongs to.
    TSpectrumFile clip;
    ASSERT_TRUE(PasteBlocksFromClipboard(clip));
    ASSERT_EQ(clip.BlockCount(), 1);
    EXPECT_EQ(clip.GetBlockType(0), tzxpuredata);
    // Delete (not the turbo one) takes the pair whole.
    Run("EditUndoAction");
    Select({1});
    Run("EditDeleteAction");
    EXPECT_EQ(doc.BlockCount(), 1);
}

// An explode the block refuses (its header promises other lengths) says so and leaves the
// document, its modified flag and the undo history as they were; the next edit is a step as usual.
TEST_F(TarnwickUndo, ARefusedExplodeLeavesNoStep) {
    BuildDocument();
    TSpectrumFile& doc = Doc();
    // Neither 300 nor 300 + 41 = 341 agrees with the 340 bytes of data added next, which is why
    // the block cannot be exploded.
    NewTapeProgramHeader(doc, 300, 41, "prog", -1);
    doc.AddDataBlock(standardblock, RawBytes(340, 'p'), 340, -1, true);
    // Adding the two blocks has changed the document, so the flag is cleared again. Otherwise it
    // would be true already and could not show whether the refused command sets it.
    doc.SetModified(false);
    const auto before = State();
    const int steps = W().UndoList().Count();
    const std::string hint = UndoHint();
    Select({doc.BlockCount() - 1});
    Run("EditExplodeAction");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], ExplodeFailedMessage);
    EXPECT_EQ(State(), before);
    EXPECT_FALSE(doc.Modified);
    EXPECT_EQ(W().UndoList().Count(), steps);
    EXPECT_EQ(UndoHint(), hint);

    Select({RowOf(metablock)});
    Run("EditExplodeAction");
    EXPECT_TRUE(doc.Modified);
    EXPECT_EQ(UndoHint(), "Undo: Explode block");
    Run("EditUndoAction");
    // The restored state includes the two program blocks added after the history began, so the
    // step must have stored the document as it was directly before the explode.
    EXPECT_EQ(State(), before);
}

TEST_F(TarnwickUndo, ActionStatesOfTheSelection) {
    TSpectrumFile& doc = Doc();
    doc.BeginUpdate();
    // The first block starts a group and the later ones join it, as i > 0 is false only for the
    // first. Rows 0 to 2 form one group and rows 3 and 4, from the next loop, another.
    for (int i = 0; i < 3; ++i) doc.AddDataBlock(standardblock, RawBytes(8, 'a'), 8, -1, i > 0);
    for (int i = 0; i < 2; ++i) doc.AddDataBlock(standardblock, RawBytes(8, 'b'), 8, -1, i > 0);
    doc.EndUpdate();
    Select({0, 1, 2});
    EXPECT_TRUE(W().ActionStates().modifiable) << "three rows of one group and one type";
    EXPECT_TRUE(A("EditModifyAction")->isEnabled()) << "the composer follows the selection";
    // The selection is the topmost group, so it can move down but has nothing above it to pass.
    EXPECT_TRUE(A("EditMoveDownAction")->isEnabled());
    EXPECT_FALSE(A("EditMoveUpAction")->isEnabled());
    EXPECT_TRUE(W().ActionStates().canChangeHeader);
    // Adjacent rows from two groups: moving needs only that they are adjacent, while modifying
    // needs one group.
    Select({2, 3});
    EXPECT_FALSE(W().ActionStates().modifiable) << "rows of two groups";
    EXPECT_TRUE(A("EditMoveUpAction")->isEnabled());
    Select({1, 3});
    EXPECT_FALSE(A("EditMoveUpAction")->isEnabled()) << "rows that are not adjacent";
    EXPECT_FALSE(A("EditMoveDownAction")->isEnabled());
    EXPECT_FALSE(W().ActionStates().canChangeHeader);
    // Deleting and cutting accept a selection with gaps, unlike the commands that move blocks or
    // change headers.
    EXPECT_TRUE(A("EditDeleteAction")->isEnabled());
    EXPECT_TRUE(A("EditCutAction")->isEnabled());
    Select({});
    EXPECT_FALSE(A("EditDeleteAction")->isEnabled());
    EXPECT_FALSE(A("EditExplodeAction")->isEnabled());
    EXPECT_FALSE(A("SeparateBlockAction")->isEnabled());
}

TEST_F(TarnwickUndo, DoubleClickAndEnterExplodeAMetaBlock) {
    // The mouse part takes its position from the layout of the list, so the window has to be shown
    // and its events run before a cell has a usable rectangle.
    W().show();
    QApplication::processEvents();
    for (bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Enter" : "double click");
        Doc().Clear();
        Doc().BeginUpdate();
        Doc().AddInfoBlock(tzxtextblock, {std::string("before")}, false);
        AddMetaBlock();
        Doc().EndUpdate();
        W().RecordUndo(0);
        SelectBlock(Doc(), 1);
        TBlocksListView* view = W().BlocksListView();
        if (byKey) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(view, &press);
        } else {
            // The rectangle is in viewport coordinates and an item view receives its mouse events
            // through the viewport, so the click is sent there. The key event above goes to the
            // view itself.
            const QRect cell = view->visualRect(view->model()->index(1, 1));
            QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(cell.center()), QPointF(view->viewport()->mapToGlobal(cell.center())),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &click);
        }
        // The text block and the meta block make two. The explode replaces the meta block with its
        // header and data, which gives three, and the undo brings the count back to two.
        ASSERT_EQ(Doc().BlockCount(), 3);
        EXPECT_EQ(Doc().GetBlockType(1), tapebyteheader);
        EXPECT_EQ(Doc().GetBlockType(2), standardblock);
        EXPECT_EQ(UndoHint(), "Undo: Explode block");
        Run("EditUndoAction");
        ASSERT_EQ(Doc().BlockCount(), 2);
        EXPECT_EQ(Doc().GetBlockType(1), metablock);
    }
    // Switched off, a double click on a meta block leaves it (the modify command's composer is
    // cancelled here), and so does one on a block that is no meta block: no change, no step.
    ComposerRunner() = [](TComposerCore&, TComposerRequest&, TComposerClosingAction&) { return false; };
    W().Settings().ExplodeMetablocksDblClick = false;
    const int steps = W().UndoList().Count();
    for (int row : {1, 0}) {
        SelectBlock(Doc(), row);
        // Calls the handler directly, which is enough here because the way from the mouse event to
        // it was covered by the loop above.
        W().BlocksListViewDblClick();
        EXPECT_EQ(Doc().BlockCount(), 2);
        EXPECT_EQ(Doc().GetBlockType(1), metablock);
    }
    // With the setting on again, a text block must still stay as it is, since the setting concerns
    // meta blocks only.
    W().Settings().ExplodeMetablocksDblClick = true;
    SelectBlock(Doc(), 0);
    W().BlocksListViewDblClick();
    EXPECT_EQ(Doc().BlockCount(), 2);
    EXPECT_EQ(W().UndoList().Count(), steps);
}

}  // namespace
}  // namespace vc
