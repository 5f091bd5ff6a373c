// Quillmere's toolbars and action states: the fourteen bars and the layout kept when the window
// closes, the edit shortcuts as keys typed by a user, the numerator and file-window toggles, the
// states by mode and hosting, the Object menu, the about box, and what closing the window takes
// with it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "controls/formresizing.h"
#include "dialogs/aboutform.h"
#include "model/filetypetable.h"
#include "model/saferegistry.h"
#include "model/userinterface.h"
#include "platform/commandline.h"
#include "quillmere/editor/editoritems.h"
#include "quillmere/files/filelistform.h"
#include "quillmere/files/quillfiles.h"
#include "quillmere/window/analysisform.h"
#include "quillmere/window/filecommands.h"
#include "quillmere/window/mainbars.h"
#include "quillmere/window/optionsform.h"
#include "quillmere/window/quillmainform.h"
#include "quillmere/window/searchform.h"
#include "quillmere/window/virtualkeyboard.h"
#include "support/testsupport.h"
#include "windowfixture.h"

namespace vc::quill {
namespace {

// The caret is stored in the row text itself as one item byte, so the rows given to a window and
// the rows expected from it both carry this string at the caret's place.
const std::string kCur(1, static_cast<char>(item::Cursor));

// The order matters: entry i is compared with Toolbars()[i] and with entry i + 1 of the toolbars
// submenu, where the menu bar comes first.
const char* const kBarTitles[14] = {"File bar",    "Clipboard bar", "Text style bar", "Color attribute bar",
                                    "Pixel mode bar", "Token mode bar", "View bar 2", "Font bar",
                                    "Basic mode bar", "Help bar",    "Tools bar",      "Undo redo bar",
                                    "Numerator bar", "View bar"};

// A tape of one program, 10 CLS and 20 STOP.
std::string WriteProgramTape(const QTemporaryDir& folder) {
    // The length is passed because the data holds zero bytes; without it the string would end at
    // the first of them and be empty.
    const std::string program("\x00\x0A\x02\x00\xFB\x0D\x00\x14\x02\x00\xE2\x0D", 12);
    // Frames a body for the tape: two length bytes, low one first, then the body, then the XOR of
    // all its bytes. The length counts the checksum too, so the 18-byte header below gets 19, 0
    // and the 13-byte program body gets 14, 0.
    auto block = [](const std::string& body) {
        char sum = 0;
        for (char c : body) sum = static_cast<char>(sum ^ c);
        const size_t length = body.size() + 1;
        return std::string{static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)} + body + sum;
    };
    // The literal is split after the second zero because a hex escape takes every hex digit that
    // follows, and the "de" of "demo" would be swallowed by it. The name is padded to ten
    // characters, which makes 12 bytes in all.
    std::string header("\x00\x00" "demo      ", 12);
    // The program's size is written twice, each time as one byte followed by a zero high byte.
    // That is right only while the program stays under 256 bytes; here it is 12.
    header += {static_cast<char>(program.size()), 0, 0, static_cast<char>(0x80), static_cast<char>(program.size()), 0};
    const std::string name = folder.filePath(QStringLiteral("program.tap")).toStdString();
    // The 0xFF is put in front of the program before framing, so both the length and the checksum
    // cover it. The stream is a temporary that closes at the end of this statement, so the file is
    // complete when its name is returned.
    std::ofstream(name, std::ios::binary) << block(header) << block('\xFF' + program);
    return name;
}

// A document of several rows with the caret in the middle one.
TStringList SeveralRows() { return {"first row", "second " + kCur + "row", "third row", "fourth row"}; }

// Tests make a window with Form and, where they need the file side, put a TQuillFiles built on
// that window into files_. From then on files_ must be released before that window is replaced or
// torn down.
class QuillMainBars : public QuillWindowFixture {
protected:
    // The hooks are static and would carry over into the next test, where the locals their lambdas
    // captured no longer exist. The file side goes before the base teardown because it was built
    // on the window.
    void TearDown() override {
        TFileCommands::FileNameHook = nullptr;
        Toptionsform::ExecHook = nullptr;
        files_.reset();
        QuillWindowFixture::TearDown();
    }
    // Searches the window and everything below it by object name. A name that is not found gives
    // null, so several tests assert the pointer before using it.
    QAction* Action(const char* name) { return form_->findChild<QAction*>(QString::fromLatin1(name)); }
    // The window shown and active, so that its shortcuts take the keys.
    void Activate() {
        // The assertion below leaves only this helper when it fails, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        form_->show();
        form_->activateWindow();
        form_->View()->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
        form_->RepaintEditor(false);
    }
    // Row numbers start at 0 here. Editor positions are written column first, with columns from 1
    // and rows from 0, so the same row is {1, i} at its first column.
    std::string Row(int i) { return form_->Document().Rows[static_cast<size_t>(i)]; }
    // A started window (its settings read) with its file side, showing the file window of a tape.
    Tfilelistform& StartedWithAProgramTape(const QTemporaryDir& folder) {
        // The order counts: the settings are read first, then the file side is built on the
        // window, and only then is the tape opened, so that there is a file window to show it.
        Tmainform& f = Form(emText, SeveralRows());
        f.FirstActivation();
        files_ = std::make_unique<TQuillFiles>(f, false);
        f.show();
        f.FileCommands().OpenDocument(WriteProgramTape(folder));
        // The window belongs to files_, so the reference is good only until files_ is reset.
        return files_->FileWindow();
    }

    // Must stay declared before scope_, which is constructed from it; members are destroyed in
    // reverse order, so the scope also ends while ui_ still exists.
    TScriptedUserInterface ui_;
    TUserInterfaceScope scope_{ui_};
    std::unique_ptr<TQuillFiles> files_;
};

// A round trip through two windows: closing the first stores the layout, and the FirstActivation
// of the second brings it back. An unusual arrangement is chosen so that the default one cannot
// pass for it.
TEST_F(QuillMainBars, ClosingWritesALayoutThatHoldsAllFourteenToolbars) {
    Tmainform& first = Form(emText, SeveralRows());
    first.FirstActivation();
    first.show();
    ASSERT_EQ(first.Bars().Toolbars().size(), 14u);
    for (size_t i = 0; i < 14; ++i) {
        QToolBar* bar = first.Bars().Toolbars()[i];
        EXPECT_EQ(bar->windowTitle(), QString::fromLatin1(kBarTitles[i]));
        EXPECT_FALSE(bar->objectName().isEmpty()) << "a bar without a name is left out of the layout";
        EXPECT_FALSE(bar->actions().isEmpty()) << kBarTitles[i];
    }
    // Every bar is put away but the numerator's, which moves to the bottom.
    for (QToolBar* bar : first.Bars().Toolbars()) bar->hide();
    QToolBar* numerator = first.Bars().Toolbar(QStringLiteral("Numerator bar"));
    // addToolBar moves a bar the window already has instead of adding a second one. The loop above
    // hid this bar, so it is shown again afterwards.
    first.addToolBar(Qt::BottomToolBarArea, numerator);
    numerator->show();
    ASSERT_TRUE(first.close());

    Tmainform& second = Form(emText, SeveralRows());
    second.FirstActivation();
    second.show();
    for (QToolBar* bar : second.Bars().Toolbars()) {
        // isHidden tells whether the bar itself was put away, whatever the state of its window, so
        // it suits a stored layout better than isVisible.
        const bool isNumerator = bar->windowTitle() == u"Numerator bar";
        EXPECT_EQ(bar->isHidden(), !isNumerator) << bar->windowTitle().toStdString();
    }
    EXPECT_EQ(second.toolBarArea(second.Bars().Toolbar(QStringLiteral("Numerator bar"))), Qt::BottomToolBarArea);
}

TEST_F(QuillMainBars, TheToolbarsSubmenuListsTheMenuBarAndEveryBar) {
    Tmainform& f = Form(emText, SeveralRows());
    f.show();
    QMenu* menu = f.Bars().ToolbarsMenu();
    ASSERT_TRUE(menu);
    // The submenu is never opened on screen, so the signal that comes before opening is sent by
    // hand to bring its entries up to date.
    emit menu->aboutToShow();
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 15) << "the menu bar and the fourteen bars, not the bars of other windows";
    EXPECT_EQ(items[0]->text(), QStringLiteral("Main menu bar"));
    for (int i = 0; i < 14; ++i) EXPECT_EQ(items[i + 1]->text(), QString::fromLatin1(kBarTitles[i])) << "in the docks' order";
    for (QAction* item : items) EXPECT_TRUE(item->isChecked()) << item->text().toStdString();
    QAction* font = nullptr;
    for (QAction* item : items)
        if (item->text() == u"Font bar") font = item;
    ASSERT_TRUE(font);
    font->trigger();
    EXPECT_TRUE(f.Bars().Toolbar(QStringLiteral("Font bar"))->isHidden());
    items[0]->trigger();
    EXPECT_TRUE(f.menuBar()->isHidden());
    // Sent again so that the check marks are taken anew after the two triggers. The entry is then
    // fetched from the menu rather than from items, which was read before this refresh.
    emit menu->aboutToShow();
    EXPECT_FALSE(menu->actions()[0]->isChecked());
}

// Ctrl with a key does what the edit shortcuts assign, with the Sinclair keyboard emulation off and
// in text mode; Ctrl+S saves.
TEST_F(QuillMainBars, EditShortcutsDoTheirCommands) {
    QTemporaryDir folder;
    // One shortcut: before prepares a fresh, active window, then Ctrl with key is sent to the
    // editor view, and check looks at the result after a relayout.
    struct TCase {
        const char* name;
        int key;
        std::function<void(Tmainform&)> before;
        std::function<void(Tmainform&)> check;
    };
    // These stay outside the loop because the lambdas in the table hold them by reference and run
    // later, when their case comes up.
    QString asked;
    QString modal;
    const std::string saved = folder.filePath(QStringLiteral("shortcut.qme")).toStdString();
    const std::vector<TCase> cases = {
        {"Ctrl+N opens the new-file dialog", Qt::Key_N,
         [&](Tmainform&) {
             // The dialog is modal and would hold up the key click for good. The timer fires
             // inside the dialog's own event loop, notes its name and closes it. If no dialog
             // comes up, modal stays empty and the check fails.
             QTimer::singleShot(0, [&] {
                 if (QWidget* w = QApplication::activeModalWidget()) {
                     modal = w->objectName();
                     w->close();
                 }
             });
         },
         [&](Tmainform&) { EXPECT_EQ(modal, QStringLiteral("newfileform")); }},
        {"Ctrl+O asks for a file to open", Qt::Key_O,
         [&](Tmainform&) {
             // Keeps the caption for the check. The hook remains set for the cases that follow and
             // is taken away in TearDown.
             TFileCommands::FileNameHook = [&](const QString& caption, const QString&, bool) {
                 asked = caption;
                 return QString();
             };
         },
         [&](Tmainform&) { EXPECT_EQ(asked, QStringLiteral("Open")); }},
        {"Ctrl+S saves", Qt::Key_S,
         [&](Tmainform& f) {
             // The document gets its file name beforehand, so saving has a target, and is marked
             // as modified, so the check can see the save clear that mark.
             f.DocumentName().Assign(saved, false, qmefile);
             f.FileCommands().SetModified(true);
         },
         [&](Tmainform& f) {
             EXPECT_TRUE(std::filesystem::exists(saved));
             EXPECT_FALSE(f.Document().Modified);
         }},
        {"Ctrl+C copies", Qt::Key_C, [](Tmainform& f) { f.Document().SelectAll(); },
         [](Tmainform&) { EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("third row"))); }},
        {"Ctrl+X cuts", Qt::Key_X, [](Tmainform& f) { f.Document().SelectAll(); },
         [](Tmainform& f) {
             // Cutting all four rows leaves one row, not none: a document with everything removed
             // still has a row.
             EXPECT_EQ(f.Document().Rows.size(), 1u);
             EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("fourth row")));
         }},
        {"Ctrl+V pastes", Qt::Key_V, [](Tmainform&) { QGuiApplication::clipboard()->setText(QStringLiteral("pasted")); },
         [](Tmainform& f) { EXPECT_NE(f.Document().Rows[1].find("pasted"), std::string::npos); }},
        {"Ctrl+A selects all", Qt::Key_A, [](Tmainform&) {},
         [](Tmainform& f) {
             TEditorPosition from, to;
             ASSERT_TRUE(f.Document().GetSelectionRange(from, to));
             // Column first, then row: the selection begins at column 1 of row 0 and must reach
             // row 3, the last of the four.
             EXPECT_EQ(from, (TEditorPosition{1, 0}));
             EXPECT_EQ(to.row, 3);
         }},
        {"Ctrl+F shows the search window", Qt::Key_F, [](Tmainform&) {},
         [](Tmainform& f) { EXPECT_TRUE(f.SearchForm()->isVisible()); }},
        {"Ctrl+I sets INVERSE", Qt::Key_I, [](Tmainform&) {},
         [](Tmainform& f) { EXPECT_EQ(f.Document().Rows[1], "second \x14\x01" + kCur + "row"); }},
        {"Ctrl+Z undoes", Qt::Key_Z,
         [](Tmainform& f) {
             f.KeyPress(QStringLiteral("x"));
             f.Relayout();
         },
         [](Tmainform& f) { EXPECT_EQ(f.Document().Rows[1], "second " + kCur + "row"); }},
        {"Ctrl+Y redoes", Qt::Key_Y,
         [this](Tmainform& f) {
             // Redo needs a step that was taken back, so an "x" is typed and undone first. The
             // repaint between them refreshes the undo action, and the one at the end does so for
             // redo before its key arrives.
             f.KeyPress(QStringLiteral("x"));
             f.Relayout();
             f.RepaintEditor(false);
             Action("EditUndoAction")->trigger();
             f.RepaintEditor(false);
         },
         [](Tmainform& f) { EXPECT_EQ(f.Document().Rows[1], "second x" + kCur + "row"); }},
    };
    // Each case gets its own window and file side, so a selection, an edit or an open search
    // window from one case cannot help the next.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Tmainform& f = Form(emText, SeveralRows());
        f.Settings().EmulateSinclairKeyboard = false;
        files_ = std::make_unique<TQuillFiles>(f, false);
        ASSERT_NO_FATAL_FAILURE(Activate());
        c.before(f);
        // The setup may have changed the document directly. The repaint brings the enabled states
        // of the actions up to date, and the shortcut of a disabled action does nothing.
        f.RepaintEditor(false);
        QTest::keyClick(f.View(), static_cast<Qt::Key>(c.key), Qt::ControlModifier);
        f.Relayout();
        c.check(f);
        // Released here because the next round's Form call makes a new window, and this file side
        // was built on the current one.
        files_.reset();
    }
    // Ctrl+0 to Ctrl+7 choose the ink: the INK item before the caret takes it.
    for (int ink = 0; ink <= 7; ++ink) {
        SCOPED_TRACE(ink);
        // The item starts with a different ink from the one chosen, so a key that does nothing
        // cannot pass: ink 0 starts from 1, and ink 7 wraps round to 0.
        const char other = static_cast<char>((ink + 1) % 8);
        Tmainform& f = Form(emText, {"ink \x10" + std::string(1, other) + kCur, "next row"});
        ASSERT_NO_FATAL_FAILURE(Activate());
        QTest::keyClick(f.View(), static_cast<Qt::Key>(Qt::Key_0 + ink), Qt::ControlModifier);
        // The value is added as a one-character string because ink 0 is a zero byte, which would
        // end a plain literal.
        EXPECT_EQ(Row(0), "ink \x10" + std::string(1, static_cast<char>(ink)) + kCur);
    }
}

// While the emulation is on, Ctrl in a BASIC row is SYMBOL SHIFT: Ctrl+S types and saves nothing;
// with the emulation switched off the same key saves.
TEST_F(QuillMainBars, CtrlIsSymbolShiftWhileTheSinclairKeyboardIsEmulated) {
    QTemporaryDir folder;
    const std::string saved = folder.filePath(QStringLiteral("basic.qme")).toStdString();
    Tmainform& f = Form(emBasic, {"10 PRINT 1", "20 " + kCur, "30 STOP"});
    ASSERT_TRUE(f.Settings().EmulateSinclairKeyboard);
    ASSERT_NO_FATAL_FAILURE(Activate());
    // One name and one modified mark serve both key presses. The file must still be missing after
    // the first, so its appearance after the second can only come from that press.
    f.DocumentName().Assign(saved, false, qmefile);
    f.FileCommands().SetModified(true);
    EXPECT_FALSE(f.Bars().EditShortcuts());
    QTest::keyClick(f.View(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(std::filesystem::exists(saved));
    EXPECT_NE(Row(1), "20 " + kCur) << "the key typed its SYMBOL SHIFT character";

    Action("SinclairKeyboardAction")->trigger();
    EXPECT_TRUE(f.Bars().EditShortcuts());
    QTest::keyClick(f.View(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(std::filesystem::exists(saved));
}

TEST_F(QuillMainBars, NumeratorCommandsNumberTheCaretRowAndShowItsState) {
    Tmainform& f = Form(emText, SeveralRows());
    // The increment for text mode and the document's own numbering values are set here so that the
    // result does not hang on defaults; the start value of 100 is checked at the end.
    f.Settings().AutoNumerateIncrementTextMode = 5;
    f.Document().Autonumber = {100, 5, 10, 10};
    QAction* increment = Action("AutonumerateAction");
    QAction* start = Action("AutonumerateStartAction");
    ASSERT_TRUE(increment && start);
    EXPECT_TRUE(f.Bars().Toolbar(QStringLiteral("Numerator bar"))->actions().contains(increment));
    f.RepaintEditor(false);
    EXPECT_FALSE(increment->isChecked());

    increment->trigger();
    f.RepaintEditor(false);
    EXPECT_TRUE(HasNumerator(Row(1)));
    EXPECT_TRUE(increment->isChecked() && start->isChecked()) << "both show that the row has a numerator";
    EXPECT_TRUE(f.Document().Modified) << "a numerator is a change to save";
    EXPECT_FALSE(HasNumerator(Row(0)));
    EXPECT_FALSE(HasNumerator(Row(2)));

    // The same command takes the numerator off again when the caret row has one, which also leaves
    // the row bare for the start command below.
    increment->trigger();
    f.RepaintEditor(false);
    EXPECT_FALSE(HasNumerator(Row(1)));
    EXPECT_FALSE(increment->isChecked());

    start->trigger();
    f.RepaintEditor(false);
    EXPECT_TRUE(HasNumerator(Row(1)));
    EXPECT_EQ(f.Document().ComputeAutoNumber(1), 100) << "the start value of text mode";

    // Moving to a row without one unchecks them.
    f.Document().CaretDown(false, false, false);
    f.Relayout();
    f.RepaintEditor(false);
    EXPECT_FALSE(increment->isChecked());
}

// Which actions each mode and the hosted editing dialog offer.
TEST_F(QuillMainBars, ActionsFollowTheModeAndTheHosting) {
    // A row of the table gives one action and whether it is enabled in each of three situations;
    // the check below picks the column through a pointer to member.
    struct TState {
        const char* action;
        bool text, basic, hosted;
    };
    const TState states[] = {
        {"FileOpenAction", true, true, false},       {"FileNewAction", true, true, false},
        {"FileSaveAsAction", true, true, false},     {"BasicFontAction", false, true, true},
        {"SyntaxCheckAction", false, true, true},    {"ScanVariablesAction", false, true, true},
        {"SearchLineNumberAction", false, true, true}, {"AutonumerateAction", true, false, false},
        {"AutonumerateStartAction", true, false, false}, {"ItalicAction", true, false, false},
        {"NormalTextAction", true, false, false},    {"SmallAction", true, true, true},
        {"FontAction", true, false, false},          {"InsertFileObjectAction", true, false, false},
        {"InsertTransparentBlockAction", true, false, false}, {"ShowRasterJumpAction", true, false, false},
        {"ReplaceTokensAction", false, true, true},  {"ForceLetterModeAction", false, true, true},
    };
    // Goes through form_ and Action instead of a kept reference, because the hosted part replaces
    // the window. A missing action ends only this call, and the other situations are still
    // checked.
    auto check = [&](const char* situation, bool TState::*column) {
        SCOPED_TRACE(situation);
        form_->RepaintEditor(false);
        for (const TState& s : states) {
            QAction* a = Action(s.action);
            ASSERT_TRUE(a) << s.action;
            EXPECT_EQ(a->isEnabled(), s.*column) << s.action;
        }
        // These menus are offered in text mode only, so the expected state is simply whether the
        // text column is the one being checked.
        for (QMenu* blocks : form_->findChildren<QMenu*>(QStringLiteral("Menu_InsertScreenAsBlocks")))
            EXPECT_EQ(blocks->menuAction()->isEnabled(), column == &TState::text);
    };
    Form(emText, SeveralRows());
    files_ = std::make_unique<TQuillFiles>(*form_, false);
    check("text mode", &TState::text);
    form_->SetEditorMode(emBasic);
    form_->Document().SetRows({"10 PRINT " + kCur, "20 STOP"});
    form_->Relayout();
    check("BASIC mode", &TState::basic);
    // The file side goes first, since the Form call below replaces the window it was built on.
    files_.reset();

    // Set before the window is made and activated, so that the window starts as the hosted editing
    // dialog.
    SetCommandLineArguments(std::vector<std::string>{"/ASDIALOG=YES"});
    Form(emBasic, {"10 PRINT " + kCur, "20 STOP"});
    form_->FirstActivation();
    files_ = std::make_unique<TQuillFiles>(*form_, false);
    // With a change waiting, an ordinary document would have something to save, so the disabled
    // save action below is due to the hosting.
    form_->FileCommands().SetModified(true);
    check("hosted", &TState::hosted);
    EXPECT_FALSE(Action("FileSaveAction")->isEnabled()) << "a hosted editor hands its block back instead";
}

TEST_F(QuillMainBars, UndoAndRedoAreEnabledOnlyWithAStepToTake) {
    Tmainform& f = Form(emText, SeveralRows());
    // Makes the rows the window was given the starting point of the undo history. Without a known
    // start the first check, that there is nothing to undo, would have no footing.
    f.Document().RecordUndoStep(ukRestart);
    QAction* undo = Action("EditUndoAction");
    QAction* redo = Action("EditRedoAction");
    f.RepaintEditor(false);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    f.KeyPress(QStringLiteral("a"));
    f.Relayout();
    f.RepaintEditor(false);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled()) << "nothing to redo after an edit";
    undo->trigger();
    f.RepaintEditor(false);
    EXPECT_FALSE(undo->isEnabled()) << "back at the start";
    EXPECT_TRUE(redo->isEnabled());
    redo->trigger();
    f.RepaintEditor(false);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled()) << "at the newest step";
}

TEST_F(QuillMainBars, TheObjectMenuShowsWhileAnObjectIsSelected) {
    const std::string object = MakeEmbeddedFileItem("bin", std::string("\x01\x02\x03", 3));
    Tmainform& f = Form(emText, {"before", "a" + object + kCur + "b", "after"});
    QMenu* menu = f.findChild<QMenu*>(QStringLiteral("Menu_Object"));
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->actions().contains(Action("ExecuteObjectAction")));
    EXPECT_TRUE(menu->actions().contains(Action("SaveObjectAsAction")));
    f.RepaintEditor(false);
    EXPECT_FALSE(menu->menuAction()->isVisible());
    EXPECT_FALSE(Action("SaveObjectAsAction")->isEnabled());

    // The "a" takes column 1, so the object begins at column 2 and the end, 2 plus its size, lies
    // just past it. The fields are set directly, so the menu follows only at the next repaint.
    f.Document().SelectionStart = {2, 1};
    f.Document().SelectionEnd = {2 + static_cast<int>(object.size()), 1};
    f.RepaintEditor(false);
    EXPECT_TRUE(menu->menuAction()->isVisible());
    EXPECT_TRUE(Action("ExecuteObjectAction")->isEnabled());
    EXPECT_TRUE(Action("SaveObjectAsAction")->isEnabled());

    f.Document().SelectionEnd = {3 + static_cast<int>(object.size()), 1};  // the "b" as well
    f.RepaintEditor(false);
    EXPECT_FALSE(menu->menuAction()->isVisible());
}

TEST_F(QuillMainBars, InverseAndNormalAreTogglesShowingTheCaret) {
    Tmainform& f = Form(emText, {"plain " + kCur, "second row"});
    QAction* inverse = Action("InverseAction");
    QAction* normal = Action("NormalTextAction");
    ASSERT_TRUE(inverse && normal && inverse->isCheckable() && normal->isCheckable());
    f.RepaintEditor(false);
    EXPECT_FALSE(inverse->isChecked());
    EXPECT_TRUE(normal->isChecked());
    inverse->trigger();
    f.RepaintEditor(false);
    // Triggering puts the INVERSE item, its code and the value 1, in front of the caret, and the
    // check marks are then read from the text at the caret.
    EXPECT_EQ(Row(0), "plain \x14\x01" + kCur);
    EXPECT_TRUE(inverse->isChecked());
    inverse->trigger();
    f.RepaintEditor(false);
    EXPECT_FALSE(inverse->isChecked());
    // The normal toggle answers to bold as well as to INVERSE: its mark goes when bold is set and
    // comes back when normal is triggered.
    Action("BoldAction")->trigger();
    f.RepaintEditor(false);
    EXPECT_FALSE(normal->isChecked());
    normal->trigger();
    f.RepaintEditor(false);
    EXPECT_TRUE(normal->isChecked());
}

TEST_F(QuillMainBars, TheFileWindowCanBeShownAgainAfterItWasClosed) {
    Tmainform& f = Form(emText, SeveralRows());
    files_ = std::make_unique<TQuillFiles>(f, false);
    f.show();
    QAction* toggle = Action("ShowFileAction");
    ASSERT_TRUE(toggle);
    f.UpdateStatus();
    EXPECT_FALSE(toggle->isEnabled()) << "no file window for an own document";
    QTemporaryDir folder;
    f.FileCommands().OpenDocument(WriteProgramTape(folder));
    f.UpdateStatus();
    Tfilelistform& window = files_->FileWindow();
    ASSERT_EQ(f.Document().EditorMode, emBasic);
    ASSERT_TRUE(window.isVisible());
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_TRUE(toggle->isChecked());
    // Closing only hides the window, so the same reference can be used after it. No UpdateStatus
    // is called from here on: the check mark has to follow the closing and the showing by itself.
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(toggle->isChecked()) << "closing it unchecks its toggle";
    toggle->trigger();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(toggle->isChecked());
}

TEST_F(QuillMainBars, TheFileWindowKeepsItsPlaceWithTheSettings) {
    QRect placed;
    {
        // The block ends the first session: the reference to the window is of no use once files_
        // is reset, so the geometry is copied out to placed before that.
        QTemporaryDir folder;
        Tfilelistform& window = StartedWithAProgramTape(folder);
        ASSERT_TRUE(window.isVisible());
        window.resize(500, 280);
        window.move(210, 170);
        // Read back rather than built from the numbers above, because move places the window's
        // frame while geometry leaves the frame out.
        placed = window.geometry();
        ASSERT_TRUE(form_->close());
        files_.reset();
    }
    TSafeRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\" + QuillmereModuleKey(0, 1)));
    // The fallback of 0 makes a width that was never written fail the check.
    EXPECT_EQ(reg.ReadIntegerDefault("FileWindowWidth", 0), 500);
    reg.CloseKey();
    // The next start makes the window where it was.
    Tmainform& f = Form(emText, SeveralRows());
    // The settings are read before the file side is made, so the new file window can take its
    // stored place.
    f.FirstActivation();
    files_ = std::make_unique<TQuillFiles>(f, false);
    Tfilelistform& window = files_->FileWindow();
    window.show();
    EXPECT_EQ(window.geometry(), placed);
}

// A size chosen in the options grows the file window where it stands; every other dialog is
// centred on the screen at a new size, and the file window was too.
TEST_F(QuillMainBars, ANewSizeFromTheOptionsLeavesTheFileWindowInItsPlace) {
    QTemporaryDir folder;
    Tfilelistform& window = StartedWithAProgramTape(folder);
    ASSERT_TRUE(window.isVisible());
    window.setGeometry(20, 30, 400, 260);
    // Answers for the options dialog: chooses the medium size and reports it as accepted, so
    // nobody has to press a button.
    Toptionsform::ExecHook = [](Toptionsform& d) {
        d.LayoutButtonMedium->setChecked(true);
        return static_cast<int>(QDialog::Accepted);
    };
    form_->EditOptions();
    ASSERT_EQ(form_->Settings().IconScaling, ics_medium);
    // Both sides grow by half, 400 to 600 and 260 to 390, while the corner stays at 20, 30.
    EXPECT_EQ(window.geometry(), QRect(20, 30, 600, 390));
}

TEST_F(QuillMainBars, TheAboutBoxNamesQuillmereWithItsPicture) {
    Tmainform& f = Form(emText, SeveralRows());
    QAction* about = Action("AboutAction");
    ASSERT_TRUE(about);
    EXPECT_TRUE(f.Bars().Toolbar(QStringLiteral("Help bar"))->actions().contains(about));
    // The checks on the box run only if the timer finds it, so this flag makes the test fail when
    // no about box appears.
    bool shown = false;
    QTimer::singleShot(0, [&] {
        if (auto* box = dynamic_cast<Taboutform*>(QApplication::activeModalWidget())) {
            shown = true;
            EXPECT_EQ(box->windowTitle(), QStringLiteral("About Quillmere ..."));
            EXPECT_EQ(box->Image()->pixmap().size(), QSize(512, 128));
            EXPECT_TRUE(box->VersionLabel()->text().startsWith(QStringLiteral("version ")));
            // Ends the modal dialog, which lets the trigger call below return.
            box->accept();
        }
    });
    about->trigger();
    EXPECT_TRUE(shown);
}

TEST_F(QuillMainBars, TheOptionsDialogAndTheStatusBarFollowTheScaling) {
    {
        // The scaling is written and the key closed before the window exists, since
        // FirstActivation is what reads it.
        TSafeRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\" + QuillmereModuleKey(0, 1), true));
        reg.WriteString("IconScaling", "Large");
        reg.CloseKey();
    }
    Tmainform& f = Form(emText, SeveralRows());
    f.FirstActivation();
    f.resize(1200, 700);
    f.show();
    // Made after the scaling was handed out, it still opens at Large.
    Toptionsform* options = f.OptionsForm();
    options->show();
    EXPECT_EQ(options->font().pixelSize(), ScaledFontHeight(ics_large));
    options->hide();
    for (QToolBar* bar : f.Bars().Toolbars()) EXPECT_EQ(bar->iconSize(), QSize(32, 32));

    f.SetSyntaxMessage(QStringLiteral("Expecting , ; : ' NewLine after PRINT in line 20, statement 2"));
    f.SetSyntaxState(1);
    // Lets the pending layout run, because the new message changes the sizes that are measured
    // next.
    QApplication::processEvents();
    // The fields side by side, each as wide as its text, none over the next one.
    std::vector<QWidget*> fields;
    for (const char* name : {"XYInfoLabel", "ModifiedInfoLabel", "FileTypeInfoLabel", "BasicModeInfoLabel"})
        fields.push_back(f.statusBar()->findChild<QLabel*>(QString::fromLatin1(name)));
    fields.push_back(f.SyntaxHelpButton());
    for (size_t i = 0; i < fields.size(); ++i) {
        ASSERT_TRUE(fields[i]);
        // The last field is the help button and not a label, so the cast gives null for it; its
        // width is checked separately below, with 8 pixels to spare.
        if (auto* label = qobject_cast<QLabel*>(fields[i]))
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << i;
        // right() is the last pixel inside a field, so neighbours that just touch pass: a field at
        // 0 that is 50 wide ends at 49 and the next may start at 50.
        if (i > 0) EXPECT_LE(fields[i - 1]->geometry().right(), fields[i]->geometry().left()) << i;
    }
    QToolButton* button = f.SyntaxHelpButton();
    EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()) + 8)
        << "the whole message shows";
}

TEST_F(QuillMainBars, ClosingTheWindowTakesItsToolWindowsWithIt) {
    Tmainform& f = Form(emBasic, {"10 LET a=1" + kCur, "20 PRINT a"});
    f.show();
    f.ShowKeyboardWindow();
    Action("ScanVariablesAction")->trigger();
    // The action makes the analysis window, which is a child of the main window and so can be
    // found by its type alone.
    auto* analysis = f.findChild<TBasicAnalysisForm*>();
    ASSERT_TRUE(analysis);
    ASSERT_TRUE(f.KeyboardForm()->isVisible());
    ASSERT_TRUE(analysis->isVisible());
    bool closed = false;
    f.OnClosed = [&] { closed = true; };
    ASSERT_TRUE(f.close());
    // Closing hides the main window without destroying it, so its tool windows can still be asked
    // for their state.
    EXPECT_FALSE(f.KeyboardForm()->isVisible());
    EXPECT_FALSE(analysis->isVisible());
    EXPECT_TRUE(closed) << "the program ends with it";
}

}  // namespace
}  // namespace vc::quill
