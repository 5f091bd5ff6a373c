// Quillmere's window around its editing: the undo and redo hints, Paste following the clipboard,
// the popup for a hidden menu bar, context help, icon scaling, and the hosted save.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <filesystem>
#include <memory>

#include "controls/apphelpers.h"
#include "controls/formresizing.h"
#include "controls/visualblocks.h"
#include "model/saferegistry.h"
#include "model/userinterface.h"
#include "platform/commandline.h"
#include "platform/registry.h"
#include "quillmere/files/filelistform.h"
#include "quillmere/files/quillfiles.h"
#include "quillmere/window/filecommands.h"
#include "quillmere/window/mainextras.h"
#include "quillmere/window/quillmainform.h"
#include "windowfixture.h"
#include "support/testsupport.h"

namespace vc::quill {
namespace {

// Drives the main form through its actions, key and mouse input, the clipboard and the file
// commands, then checks the state the window is left in. Each test builds the form through the
// fixture's Form call with an editor mode, while a scripted user interface collects the messages
// that would otherwise be shown. Edits are checked on the raw document rows. The cursor is itself
// a character in its row, which is why kCur turns up in the expected strings.
const char kCur = static_cast<char>(item::Cursor);

class QuillMainSteps : public QuillWindowFixture {
protected:
    // Matches the whole visible text, including the ampersand of the shortcut, and returns the
    // first hit. The result is null when no action carries the text, so callers assert it before
    // use.
    QAction* ActionWithText(const QString& text) {
        for (QAction* a : form_->findChildren<QAction*>())
            if (a->text() == text) return a;
        return nullptr;
    }

    TScriptedUserInterface ui_;
    // Must stay declared after ui_: members are built in declaration order and destroyed in
    // reverse, so the scope starts with a finished interface and ends before that interface is
    // gone.
    TUserInterfaceScope scope_{ui_};
};

TEST_F(QuillMainSteps, UndoAndRedoHintsNameTheStepTheyWouldTake) {
    Tmainform& f = Form(emText);
    QAction* undo = ActionWithText(QStringLiteral("&Undo"));
    QAction* redo = ActionWithText(QStringLiteral("&Redo"));
    ASSERT_TRUE(undo && redo);
    // Gives the undo record its starting point before any edit, so the hint checked next must not
    // name a step yet.
    f.Document().RecordUndoStep(ukRestart);
    f.UpdateStatus();
    EXPECT_FALSE(undo->toolTip().startsWith(QStringLiteral("Undo:"))) << "nothing to undo";

    // Three characters in a row, then a colour: two steps.
    for (auto [key, text] : {std::pair{Qt::Key_A, "a"}, std::pair{Qt::Key_B, "b"}, std::pair{Qt::Key_C, "c"}}) {
        // One keystroke takes three calls: the key code goes down, the character arrives as text,
        // and the key is released.
        f.KeyDown(key, Qt::NoModifier);
        f.KeyPress(QString::fromLatin1(text));
        f.KeyUp(key, Qt::NoModifier);
    }
    f.Relayout();
    f.SetAttributeAtCursor(item::Ink, 2);
    // An attribute sits in the row as two bytes, the item code and its value. Ink 2 therefore adds
    // 0x10 0x02 in front of the cursor, after the three letters.
    ASSERT_EQ(f.Document().Rows[0], std::string("abc\x10\x02") + kCur);
    f.UpdateStatus();
    EXPECT_EQ(undo->toolTip(), QStringLiteral("Undo: Changing colour"));
    EXPECT_FALSE(redo->toolTip().startsWith(QStringLiteral("Redo:"))) << "nothing to redo";

    // Takes back the colour only: both attribute bytes go, the letters stay. The step moves over
    // to the redo hint and the typing below it becomes the next undo.
    undo->trigger();
    f.UpdateStatus();
    EXPECT_EQ(f.Document().Rows[0], std::string("abc") + kCur);
    EXPECT_EQ(undo->toolTip(), QStringLiteral("Undo: Inserting text"));
    EXPECT_EQ(redo->toolTip(), QStringLiteral("Redo: Changing colour"));
    undo->trigger();
    f.UpdateStatus();
    EXPECT_EQ(f.Document().Rows[0], std::string(1, kCur)) << "the three characters went as one step";
    EXPECT_FALSE(undo->toolTip().startsWith(QStringLiteral("Undo:")));
    EXPECT_EQ(redo->toolTip(), QStringLiteral("Redo: Inserting text"));
}

TEST_F(QuillMainSteps, PasteFollowsTheClipboard) {
    Form(emText);
    QAction* paste = form_->findChild<QAction*>(QStringLiteral("EditPasteAction"));
    ASSERT_TRUE(paste);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard is shared by the whole process, so it is emptied first to give a known start.
    clipboard->clear();
    EXPECT_FALSE(paste->isEnabled());
    clipboard->setText(QStringLiteral("10 PRINT"));
    // No event loop runs between the change and the check, so the action has to follow the
    // clipboard at once.
    EXPECT_TRUE(paste->isEnabled());
    auto* picture = new QMimeData;
    picture->setData(QStringLiteral("application/x-other"), QByteArray("x"));
    // The clipboard takes ownership of the data object, so the test must not delete it.
    clipboard->setMimeData(picture);
    EXPECT_FALSE(paste->isEnabled()) << "neither text nor the private format";
    auto* own = new QMimeData;
    // The length of 5 is needed because the data holds zero bytes; without it the array would end
    // after the first byte. The literal is split because an "a" straight after \x00 would be read
    // as part of the hex escape.
    own->setData(QString::fromLatin1(QuillmereClipboardMimeType), QByteArray("\x01\x00\x00\x00" "a", 5));
    clipboard->setMimeData(own);
    EXPECT_TRUE(paste->isEnabled());
    clipboard->clear();
    EXPECT_FALSE(paste->isEnabled());
}

TEST_F(QuillMainSteps, TheWindowPopupBringsBackAHiddenMenuBar) {
    Tmainform& f = Form(emText);
    f.show();
    TMainExtras& extras = f.Extras();
    EXPECT_FALSE(extras.FillReactivatePopup()) << "offered only while the menu bar is hidden";
    f.menuBar()->hide();
    ASSERT_TRUE(extras.FillReactivatePopup());
    const QList<QAction*> items = extras.ReactivateMainMenuPopUp()->actions();
    // There is one item although the popup was already asked for once above, so the refused call
    // left nothing behind.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->text(), QStringLiteral("&Reactivate main menu bar"));
    items[0]->trigger();
    EXPECT_FALSE(f.menuBar()->isHidden());
    EXPECT_FALSE(extras.FillReactivatePopup());
}

TEST_F(QuillMainSteps, ContextHelpTakesTheNextPressAndShowsTheHelpUnderIt) {
    Tmainform& f = Form(emText, {std::string("ab") + kCur});
    f.show();
    // The help number travels as a dynamic property of the widget. The value only has to be
    // recognisable when it comes back from LastHelpContext.
    f.View()->setProperty("helpContext", 42);
    TMainExtras& extras = f.Extras();
    QAction* action = f.findChild<QAction*>(QStringLiteral("HelpContextAction"));
    ASSERT_TRUE(action);
    action->trigger();
    EXPECT_TRUE(extras.ContextHelpMode());
    EXPECT_TRUE(action->isChecked());
    ASSERT_TRUE(QApplication::overrideCursor());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WhatsThisCursor);

    // sendEvent delivers the press before it returns and passes event filters on the way, so the
    // effects can be checked on the next line without running an event loop.
    auto press = [&](Qt::MouseButton button) {
        const QPoint local(2, 2);
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(local), QPointF(f.View()->mapToGlobal(local)), button, button,
                      Qt::NoModifier);
        QApplication::sendEvent(f.View(), &e);
    };
    // Drops earlier messages, because the check below compares the whole list and must see only
    // what the press caused.
    ui_.messages.clear();
    press(Qt::LeftButton);
    EXPECT_FALSE(extras.ContextHelpMode());
    EXPECT_FALSE(action->isChecked());
    EXPECT_EQ(extras.LastHelpContext(), 42);
    EXPECT_EQ(f.Document().Rows[0], std::string("ab") + kCur) << "the press did not reach the editor";
    EXPECT_FALSE(QApplication::overrideCursor());
    EXPECT_EQ(ui_.messages, std::vector<std::string>{NoHelpMessage}) << "the help of context 42 was asked for";

    // The mode ends after one press: the next goes to the editor.
    press(Qt::LeftButton);
    // The helper sends only the press, so the release is supplied here to complete the click. At x
    // = 2 the click lands before the first letter, and the cursor moves from behind "ab" to in
    // front of it.
    f.MouseUp(2, 2);
    EXPECT_EQ(f.Document().Rows[0], kCur + std::string("ab"));
}

TEST_F(QuillMainSteps, IconScalingReachesFontsDialogsAndTheFileWindow) {
    {
        TSafeRegistry reg;
        // The setting has to be stored before the form is activated, since the activation below is
        // expected to pick it up.
        ASSERT_TRUE(reg.OpenKey("\\" + QuillmereModuleKey(0, 1), true));
        reg.WriteString("IconScaling", "Large");
        reg.CloseKey();
    }
    QDialog dialog;
    // Exists before the form is activated, so the scaling has a dialog to reach. The dialog is
    // never shown, which is why the value is checked as pending.
    auto* resizer = new TDialogResizing(&dialog);
    Tmainform& f = Form(emText);
    f.FirstActivation();
    EXPECT_EQ(f.menuBar()->font().pixelSize(), ScaledFontHeight(ics_large));
    EXPECT_EQ(f.SyntaxHelpButton()->font().pixelSize(), ScaledFontHeight(ics_large));
    EXPECT_EQ(resizer->PendingScaling(), ics_large) << "every dialog gets the scaling";
    {
        // The inner block destroys the file window before the last AfterScaling call, which then
        // has to work with only the main form.
        TQuillFiles files(f, false);
        EXPECT_EQ(files.FileWindow().VisualBlocks()->IconWidth(), 240) << "the file window starts at the setting";
        f.Extras().AfterScaling(ics_medium);
        EXPECT_EQ(files.FileWindow().VisualBlocks()->IconWidth(), 180) << "and follows a change";
        EXPECT_EQ(f.menuBar()->font().pixelSize(), ScaledFontHeight(ics_medium));
    }
    f.Extras().AfterScaling(ics_small);  // without a file window
    EXPECT_EQ(f.menuBar()->font().pixelSize(), ScaledFontHeight(ics_small));
}

TEST_F(QuillMainSteps, TheFileWindowShowsItsProgressOnlyWhileItWorks) {
    Tmainform& f = Form(emText);
    TQuillFiles files(f, false);
    TFileWindow& window = files.FileWindow().Window();
    QProgressBar* bar = files.FileWindow().ProgressBar();
    // Both pointers are checked first because the lines below go through them. Values set on the
    // window's Progress must arrive in the bar.
    ASSERT_TRUE(window.Progress && bar);
    window.Progress->SetMax(10);
    window.Progress->SetPosition(4);
    EXPECT_EQ(bar->maximum(), 10);
    EXPECT_EQ(bar->value(), 4);
    // A file that cannot be read leaves the bar hidden again.
    EXPECT_FALSE(f.FileCommands().Container.LoadFile((settings_.path() + "/none.tap").toStdString(), false, true));
    // isHidden asks about the bar's own state; isVisible would also be false merely because a
    // parent window is not shown.
    EXPECT_TRUE(bar->isHidden());
}

TEST_F(QuillMainSteps, AHostedSaveCountsAsSavedOnlyOnceTheHostHasTheBlock) {
    // Must come before the form is built and activated, so that the start mode checked below can
    // reflect the argument.
    SetCommandLineArguments(std::vector<std::string>{"/ASDIALOG=YES"});
    Tmainform& f = Form(emBasic);
    f.FirstActivation();
    ASSERT_EQ(f.StartMode(), 1);
    f.show();
    TFileCommands& commands = f.FileCommands();
    bool modifiedWhileSending = false;
    bool sent = false;
    // Stands in for the host. It notes the modified flag at the moment of sending and answers with
    // whatever sent holds, so one callback serves both the failing and the successful save.
    commands.SendToHost = [&] {
        modifiedWhileSending = f.Document().Modified;
        return sent;
    };
    commands.SetModified(true);
    EXPECT_FALSE(commands.SaveDocument()) << "a failed send is no save";
    EXPECT_TRUE(modifiedWhileSending);
    EXPECT_TRUE(f.Document().Modified) << "the changes stay unsaved";
    EXPECT_TRUE(f.isVisible());

    sent = true;
    // Reset so that a true value afterwards can only come from the second send.
    modifiedWhileSending = false;
    EXPECT_TRUE(commands.SaveDocument());
    EXPECT_TRUE(modifiedWhileSending) << "the flag is cleared after the send, not before";
    EXPECT_FALSE(f.Document().Modified);
    EXPECT_FALSE(f.isVisible());
    // The callback refers to local variables of this test, so it is removed before they go out of
    // scope.
    commands.SendToHost = nullptr;
}

}  // namespace
}  // namespace vc::quill
