// The composer window offscreen: closing actions per type, an edited header's values, the keyboard
// flow of the value list, the small dialogs, and a header change stopped from the progress form.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>

#include "controls/byteeditor.h"
#include "controls/databasegrid.h"
#include "dialogs/composerform.h"
#include "dialogs/composersubforms.h"
#include "formats/disk/dskformat.h"
#include "formats/screen/spectrumcolors.h"
#include <QSpinBox>
#include "model/selection.h"
#include "model/userinterface.h"

namespace vc {
namespace {

// Sends press and release directly to the widget, so the handlers have run when it returns and no
// keyboard focus is needed. Line edits insert the event's text, not its key code, so typed
// characters must be passed in text.
void Key(QWidget* w, int key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// Messages go to the scripted interface while the scope lives, so no dialog can block a test. The
// members depend on their order: the scope refers to ui and the core works on working, so each is
// declared after what it uses and destroyed before it.
class ComposerWindow : public ::testing::Test {
protected:
    TScriptedUserInterface ui;
    TUserInterfaceScope scope{ui};
    TSpectrumFile working;
    TComposerCore core{working};
    TComposerRequest request;

    // A test fills in the request before calling this, since the form is constructed from it and
    // prepared at once. The form is returned unshown; tests that need layout, focus or real
    // visibility call show themselves. It must not outlive the fixture's core.
    std::unique_ptr<Tdatablockcomposerform> Open() {
        auto form = std::make_unique<Tdatablockcomposerform>(nullptr, core, request);
        form->Prepare();
        return form;
    }
};

TEST_F(ComposerWindow, HardwareInfoShowsAddAndInsertNotOk) {
    GetComposableBlockTypes(request.ComposableTypes);
    auto form = Open();
    EXPECT_GT(form->Tabs()->count(), 4);
    form->SelectType(tzxhardwareblock);
    ASSERT_EQ(core.CurrentBlockType, tzxhardwareblock);
    // This is the visible property of the action, not of a widget, so it can be checked although
    // the form was never shown.
    EXPECT_FALSE(form->ClosingAction(ca_ok)->isVisible());
    EXPECT_TRUE(form->ClosingAction(ca_closeadd)->isVisible());
    EXPECT_TRUE(form->ClosingAction(ca_closeinsert)->isVisible());
    EXPECT_TRUE(form->ClosingAction(ca_cancel)->isVisible());
    // The model counts rows from 0, while the core counts its values from 1: model row 0 is
    // core.Value(1).
    EXPECT_EQ(form->ValueList()->model()->rowCount(), core.RowCount());
    EXPECT_EQ(form->ValueList()->model()->index(0, 0).data().toString(), QStringLiteral("count:"));
}

TEST_F(ComposerWindow, BlockTypeRowsAreAsHighAsTheIconsOfTheScaling) {
    GetComposableBlockTypes(request.ComposableTypes);
    request.IconScaling = ics_large;
    auto form = Open();
    form->show();
    QApplication::processEvents();
    QComboBox* combo = form->TypeCombo();
    ASSERT_GT(combo->count(), 0);
    EXPECT_EQ(combo->iconSize().height(), 32);
    QStyleOptionViewItem option;
    // The size hint depends on the font and style in the option, so these are taken from the
    // popup's own view.
    option.initFrom(combo->view());
    // The icon size alone does not fix the height of the popup rows; the delegate must report 32
    // as well.
    EXPECT_EQ(combo->itemDelegate()->sizeHint(option, combo->model()->index(0, 0)).height(), 32);
    form->hide();
}

TEST_F(ComposerWindow, EditedCustomHeaderShowsEveryFieldAndItsPause) {
    {
        // A separate core builds the header into the working document, so the fixture's own core
        // has seen none of these values when the form opens.
        TComposerCore maker(working);
        ASSERT_TRUE(maker.SelectBlockType(tapecustomheader));
        maker.SetRowValue(1, "custom", false, false, true);
        // Value 6 is the pause, found again below as model row 5.
        maker.SetRowValue(6, "1000", false, false, true);
        ASSERT_TRUE(maker.BuildBlock());
    }
    bool preselect = false;
    request.ComposableTypes = OfferedEditTypes(tapecustomheader, preselect);
    request.PreselectedBlockType = tapecustomheader;
    request.SourceBlockType = tapecustomheader;
    request.EditMode = true;
    request.MemoryEditorMode = 0;
    request.Caption = "Edit datablock";
    auto form = Open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Edit datablock"));
    EXPECT_EQ(core.CurrentBlockType, tapecustomheader);
    ASSERT_EQ(form->ValueList()->model()->rowCount(), 6);
    // Only the first six characters are compared because the name is padded to its fixed length.
    EXPECT_EQ(form->ValueList()->model()->index(0, 1).data().toString().left(6), QStringLiteral("custom"));
    EXPECT_EQ(form->ValueList()->model()->index(5, 0).data().toString(), QStringLiteral("pause in ms:"));
    EXPECT_EQ(form->ValueList()->model()->index(5, 1).data().toString(), QStringLiteral("1000"));
    // Editing offers OK in place of the two adding actions, the reverse of composing a new
    // hardware info block.
    EXPECT_TRUE(form->ClosingAction(ca_ok)->isVisible());
    EXPECT_FALSE(form->ClosingAction(ca_closeadd)->isVisible());
    EXPECT_FALSE(form->ClosingAction(ca_closeinsert)->isVisible());
}

TEST_F(ComposerWindow, KeyboardTypesValuesAndEnterGoesOn) {
    request.ComposableTypes = {tapebyteheader, tapescreensheader};
    auto form = Open();
    form->show();
    form->SelectType(tapebyteheader);
    TDatabaseGrid* list = form->ValueList();
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 1));
    // Typing opens the cell's editor; Enter stores the value and the next row follows.
    list->edit(list->currentIndex());
    // While a cell is being edited the view returns its editor as the index widget of that cell,
    // so the tests can reach the line edit without knowing its name. It is null when no editor has
    // opened.
    auto* edit = qobject_cast<QLineEdit*>(list->indexWidget(list->currentIndex()));
    ASSERT_NE(edit, nullptr);
    edit->setText(QStringLiteral("loader"));
    Key(edit, Qt::Key_Return);
    QApplication::processEvents();
    // The stored name carries padding after its six letters, hence the substr.
    EXPECT_EQ(core.Value(1).substr(0, 6), "loader");
    // This Enter goes to the form, since the cell editor has finished with the first one. The
    // current cell is then the value of the second row.
    Key(form.get(), Qt::Key_Return);
    EXPECT_EQ(list->currentIndex().row(), 1);
    // The parameter column is never edited.
    list->setCurrentIndex(list->model()->index(1, 0));
    // Making a cell of column 0 current ends up on the value beside it in the same row.
    EXPECT_EQ(list->currentIndex().column(), 1);
    // The start address takes only what its mask allows.
    list->edit(list->currentIndex());
    edit = qobject_cast<QLineEdit*>(list->indexWidget(list->currentIndex()));
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(edit->validator(), nullptr);
    QString typed = QStringLiteral("12x");
    int pos = 0;
    // The answer has to be Invalid and not Intermediate, because a line edit refuses a keystroke
    // only when the validator says Invalid.
    EXPECT_EQ(edit->validator()->validate(typed, pos), QValidator::Invalid);
    // Add builds and closes; the type moves to the front of the recently used list.
    Key(edit, Qt::Key_Escape);
    form->ClosingAction(ca_closeadd)->trigger();
    EXPECT_TRUE(form->Built());
    EXPECT_EQ(form->Closing(), ca_closeadd);
    ASSERT_EQ(working.BlockCount(), 1);
    // The list of recent types is reached through a free function and not through the form, so it
    // can be read after the form has closed.
    EXPECT_EQ(RecentBlockTypes().front(), tapebyteheader);
}

// A click on the selected value cell and typing at once: every character typed is kept, and the
// number as typed, whatever the delay of the click-to-edit of the toolkit.
TEST_F(ComposerWindow, TextTypedRightAfterAClickOnTheSelectedCellIsKept) {
    // The interval belongs to the whole application, so it is saved here and put back at the end.
    // Item views wait this long after a click on a selected cell before opening the editor; 40 ms
    // makes that happen well within the 150 ms wait below.
    const int interval = QApplication::doubleClickInterval();
    QApplication::setDoubleClickInterval(40);
    request.ComposableTypes = {tapebyteheader};
    auto form = Open();
    form->show();
    form->activateWindow();
    QApplication::processEvents();
    QAbstractItemView* list = form->ValueList();
    auto typeInto = [&](int row, const QString& text) {
        const QModelIndex index = list->model()->index(row, 1);
        // The cell is made current before the click, so the click falls on an already selected
        // cell, which is the case that starts the delayed edit.
        list->setCurrentIndex(index);
        QApplication::processEvents();
        const QPoint at = list->visualRect(index).center();
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // A release reports the left button as its cause but no longer among the buttons held
            // down, as a real mouse event does.
            QMouseEvent click(t, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                              t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(list->viewport(), &click);
        }
        // Keys go where a user's would: the open cell editor, else the list.
        auto target = [&]() -> QWidget* {
            // Looked up afresh for each key: the first character can open an editor, and the
            // following ones must then go to that editor and no longer to the list.
            if (QWidget* editor = list->indexWidget(list->currentIndex())) return editor;
            return list;
        };
        // Only the text carries the character; the key code plays no part in what is inserted.
        for (QChar c : text) Key(target(), Qt::Key_unknown, QString(c));
        // Runs the event loop past the 40 ms delay with the typed text still uncommitted. A
        // delayed edit that started over at this point would lose or replace that text, and the
        // value stored by Enter would show it.
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 150) QApplication::processEvents();
        Key(target(), Qt::Key_Return);
        QApplication::processEvents();
    };
    typeInto(0, QStringLiteral("Composed"));
    // The name is padded to ten characters: the eight typed and two spaces. The number below is
    // stored without padding.
    EXPECT_EQ(core.Value(1), "Composed  ");
    typeInto(1, QStringLiteral("1500"));
    EXPECT_EQ(core.Value(2), "1500");
    QApplication::setDoubleClickInterval(interval);
}

// While a value is being typed the dialog cannot end: its closing actions wait for the value.
TEST_F(ComposerWindow, ClosingActionsWaitWhileAValueIsTyped) {
    request.ComposableTypes = {tapebyteheader};
    auto form = Open();
    form->show();
    TDatabaseGrid* list = form->ValueList();
    list->setCurrentIndex(list->model()->index(1, 1));
    list->edit(list->currentIndex());
    auto* edit = qobject_cast<QLineEdit*>(list->indexWidget(list->currentIndex()));
    ASSERT_NE(edit, nullptr);
    // Cancel is covered too: while an editor is open, none of these three can end the dialog.
    for (TComposerClosingAction a : {ca_closeadd, ca_closeinsert, ca_cancel})
        EXPECT_FALSE(form->ClosingAction(a)->isEnabled()) << a;
    edit->setText(QStringLiteral("32768"));
    // Enter commits the value and closes the editor, which is what enables the actions again.
    Key(edit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(core.Value(2), "32768");
    for (TComposerClosingAction a : {ca_closeadd, ca_closeinsert, ca_cancel})
        EXPECT_TRUE(form->ClosingAction(a)->isEnabled()) << a;
}

// A +3 name typed into its cell is made 8.3 by its own rule: split at the ".", padded to 8 and 3.
TEST_F(ComposerWindow, PlusThreeNamesTypedAreNormalisedBeforeTheMask) {
    request.ComposableTypes = {dskprogramheader};
    auto form = Open();
    form->show();
    form->activateWindow();
    QApplication::processEvents();
    TDatabaseGrid* list = form->ValueList();
    // The first two names have a dot, so each side is padded on its own: "game" becomes "GAME" and
    // four spaces. The last has none, so its first eight characters are the name and the remaining
    // "12" is the extension, padded with one space.
    struct Case {
        const char* typed;
        const char* value;
    } cases[] = {{"game.bin", "GAME    .BIN"}, {"HELLO.BAS", "HELLO   .BAS"}, {"LONGNAME12", "LONGNAME.12 "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        list->setCurrentIndex(list->model()->index(0, 1));
        list->edit(list->currentIndex());
        auto* edit = qobject_cast<QLineEdit*>(list->indexWidget(list->currentIndex()));
        ASSERT_NE(edit, nullptr);
        // The cell still holds the value of the previous case, which would otherwise stay in front
        // of the typed characters.
        edit->clear();
        // Typed one key at a time, because setText would not pass through the validator and a mask
        // refusing a character would go unnoticed.
        for (char ch : std::string(c.typed)) Key(edit, Qt::Key_unknown, QString(QChar(ch)));
        // The text is still exactly as typed, in its own case and without padding; the 8.3 form is
        // made only when Enter commits it.
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.typed)) << "every character is taken";
        Key(edit, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(core.Value(1), c.value);
        EXPECT_EQ(core.Memory, c.value) << "the memory editor holds the name as shown";
    }
}

// The turbo data composer opens without its memory editor: the parameter names are whole, and the
// values keep room beside them.
TEST_F(ComposerWindow, TurboParameterNamesAreReadable) {
    request.ComposableTypes = {tzxturbodata};
    request.PreselectedBlockType = tzxturbodata;
    request.MemoryEditorMode = 0;
    request.Caption = "Append turbo datablock...";
    auto form = Open();
    form->show();
    QApplication::processEvents();
    // A second round delivers the events that the first layout pass may itself have posted.
    QApplication::processEvents();
    TDatabaseGrid* list = form->ValueList();
    const QFontMetrics metrics(list->font());
    // The needed width is measured from the model's own texts in the grid's font, so the check
    // follows the font of the platform and any renamed parameter.
    int widest = 0;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        widest = std::max(widest, metrics.horizontalAdvance(list->model()->index(r, 0).data().toString()));
    ASSERT_GT(widest, 0);
    EXPECT_GE(list->columnWidth(0), widest + 4) << "pilot tone pulse length and the others whole";
    // Widening the name column must not be paid for by the values, so they have to keep room for
    // about twelve average characters.
    EXPECT_GE(list->columnWidth(1), 12 * metrics.averageCharWidth()) << "the values keep their room";
    EXPECT_FALSE(form->MemoryEditor()->isVisible());
}

// Help asks for the block type's topic in the data block help file; Find next is there only with
// bytes to search and a sequence searched before.
TEST_F(ComposerWindow, HelpTopicOfTheTypeAndFindNextOnlyWithSomethingToFind) {
    request.ComposableTypes = {standardblock};
    auto form = Open();
    QString file;
    int context = -1;
    // The viewer is a static hook shared by all composer forms. The lambda refers to locals of
    // this test, so the hook is cleared right after the trigger, before any check.
    Tdatablockcomposerform::HelpViewer = [&](const QString& f, int c) {
        file = f;
        context = c;
        return true;
    };
    ASSERT_TRUE(form->HelpAction()->isEnabled());
    form->HelpAction()->trigger();
    Tdatablockcomposerform::HelpViewer = nullptr;
    EXPECT_TRUE(file.endsWith(QStringLiteral("/datablocks.chm")));
    // The help context is the number of the block type itself, so the value of the enumerator
    // decides which topic opens.
    EXPECT_EQ(context, static_cast<int>(standardblock));

    // Both conditions are tested apart: first neither bytes nor a sequence, then bytes alone, then
    // both, and at the end the sequence without bytes.
    EXPECT_FALSE(form->FindNextAction()->isEnabled()) << "nothing searched yet";
    core.SetRowValue(1, "4", false, false, true);
    form->MemoryEditor()->Table().SetDataBlock(RawBytes("abab"));
    EXPECT_FALSE(form->FindNextAction()->isEnabled());
    // The search leaves its sequence behind for Find next, and that enables the action.
    form->FindBytes(RawBytes("b"));
    EXPECT_TRUE(form->FindNextAction()->isEnabled());
    form->MemoryEditor()->Table().SetDataBlock(RawBytes());
    EXPECT_FALSE(form->FindNextAction()->isEnabled()) << "no bytes to search";
}

// At the small size the memory editor shows a whole row of eight bytes and their text, with all its
// commands in view (none behind the toolbar's overflow button); at every size the window fits the
// screen it opens on.
TEST_F(ComposerWindow, MemoryEditorShowsWholeRowsAndTheWindowFitsTheScreen) {
    GetComposableBlockTypes(request.ComposableTypes);
    for (Ticonscaling scaling : {ics_small, ics_large}) {
        SCOPED_TRACE(scaling);
        // The scaling is part of the request, so a new form is opened for each size.
        request.IconScaling = scaling;
        auto form = Open();
        form->SelectType(standardblock);
        form->show();
        // Several rounds of events let the nested layouts settle before widths are read.
        for (int i = 0; i < 4; ++i) QApplication::processEvents();
        const QRect area = form->screen()->availableGeometry();
        EXPECT_LE(form->width(), area.width());
        EXPECT_LE(form->height(), area.height());
        // Whole rows are asked for at the small size only; at the large size the window just has
        // to fit the screen.
        if (scaling != ics_small) continue;
        TByteEditor* bytes = form->MemoryEditor();
        // The width needed is that of all columns plus the vertical scroll bar, whose size hint is
        // used so that the sum holds whether or not the bar is showing.
        int row = bytes->verticalScrollBar()->sizeHint().width();
        for (int c = 0; c < bytes->model()->columnCount(); ++c) row += bytes->columnWidth(c);
        EXPECT_GE(bytes->width(), row) << "address, eight bytes and the text";
        // An action moved behind the overflow button still reports itself visible, but its widget
        // on the bar is hidden. So the widget is asked, for each action that is visible and no
        // separator.
        for (QToolBar* bar : form->findChildren<QToolBar*>())
            for (QAction* a : bar->actions())
                if (a->isVisible() && !a->isSeparator())
                    if (QWidget* w = bar->widgetForAction(a))
                        EXPECT_TRUE(w->isVisible()) << a->text().toStdString() << " is in view";
    }
}

TEST(ComposerDialogs, AttributesHeaderChangerAndPulses) {
    TEditFileAttributesForm attributes(nullptr);
    attributes.Prepare("AR", true, true, true);
    // The letters come out in the order of the boxes, not in the order they were given.
    EXPECT_EQ(attributes.Result(), "RA");
    // The last flag is off, so the third box is disabled and the A given in the text is missing
    // from the result.
    attributes.Prepare("RHA", true, true, false);
    EXPECT_FALSE(attributes.Box(2)->isEnabled());
    EXPECT_EQ(attributes.Result(), "RH");

    THeaderChangerForm changer(nullptr);
    int group = 0;
    changer.Prepare(0);
    EXPECT_FALSE(changer.TakeResult(group)) << "nothing chosen at the first call";
    changer.Prepare(2);
    ASSERT_TRUE(changer.TakeResult(group));
    EXPECT_EQ(group, 2);
    // Group 2 is the entry for the DSK headers, the number the header change tests further down
    // return from their choosers.
    EXPECT_EQ(changer.List()->currentItem()->text(), QStringLiteral("DSK headers"));
    changer.Prepare(5);  // another medium keeps the previous choice
    ASSERT_TRUE(changer.TakeResult(group));
    EXPECT_EQ(group, 2);
    // At the small and the large size the captions are whole in the grid of the list, all four
    // items in view.
    auto captionsWhole = [&changer](const char* size) {
        const QFontMetrics metrics(changer.List()->font());
        for (int i = 0; i < changer.List()->count(); ++i) {
            QListWidgetItem* item = changer.List()->item(i);
            // The grid cell of an item has to be as wide as its caption in the list's font, or the
            // caption would be cut off or wrapped.
            EXPECT_GE(changer.List()->visualItemRect(item).width(), metrics.horizontalAdvance(item->text())) << size << i;
            EXPECT_TRUE(changer.List()->viewport()->rect().contains(changer.List()->visualItemRect(item))) << size << i;
        }
    };
    changer.show();
    QApplication::processEvents();
    captionsWhole("small");
    changer.SetIconScaling(ics_large);
    QApplication::processEvents();
    captionsWhole("large");
    changer.hide();

    TPulseSequenceEditorForm pulses(nullptr);
    // Equal pulses in a row are gathered into one line with a repeat count, so three times 100
    // becomes one row and the result reads "100 *3".
    pulses.Prepare("100, 100, 100", 0, true, true, nullptr);
    ASSERT_EQ(pulses.Table()->model()->rowCount(), 1);
    EXPECT_EQ(pulses.Table()->model()->index(0, 1).data().toString(), QStringLiteral("100"));
    EXPECT_EQ(pulses.Table()->model()->index(0, 2).data().toString(), QStringLiteral("3"));
    EXPECT_EQ(pulses.Result(true), "100 *3");
    // The table takes the column first and counts rows from 1, so this is the repeat count of the
    // first line, model cell (0, 2).
    pulses.Table()->Table().SetCell(2, 1, "300");
    // The editor's own result is fed back in with a limit of 255. The 300 repeats are a single
    // line but count as 300 pulses, so the limit is exceeded and OK is disabled.
    pulses.Prepare(pulses.Result(true), 255, true, true, nullptr);
    EXPECT_EQ(pulses.Status()->text(), QStringLiteral("1 lines, >255 (non-TZX!) pulses (max=255)"));
    EXPECT_FALSE(pulses.OkButton()->isEnabled());
}

// The pulse table: symbols picked by name in symbol mode, what each column's mask lets be typed and
// the range a value is kept in, and Enter through the cells and onto a new line.
TEST(ComposerDialogs, PulseEditorSymbolsMasksAndEnter) {
    TPulseSequenceEditorForm pulses(nullptr);
    const std::vector<std::string> names{"pilot", "sync", "zero", "one"};
    // Symbols are numbered from 0 in the list of names, so #2 is "zero" and #3 is "one".
    pulses.Prepare("#2 *5, #3", 0, true, false, &names);
    pulses.show();
    QApplication::processEvents();
    TDatabaseGrid* grid = pulses.Table();
    // The same model serves all later calls of Prepare on this form, so the pointer stays in use
    // after the switch to plain mode.
    QAbstractItemModel* m = grid->model();
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Symbol"));
    ASSERT_EQ(m->rowCount(), 2);
    EXPECT_EQ(m->index(0, 1).data().toString(), QStringLiteral("zero")) << "a symbol shows its name";
    EXPECT_EQ(m->index(0, 2).data().toString(), QStringLiteral("5"));
    EXPECT_EQ(m->index(1, 1).data().toString(), QStringLiteral("one"));
    // The pick list over the current symbol cell offers every name; choosing one stores its number.
    grid->setCurrentIndex(m->index(1, 1));
    ASSERT_TRUE(pulses.SymbolList()->isVisibleTo(&pulses));
    ASSERT_EQ(pulses.SymbolList()->count(), 4);
    EXPECT_EQ(pulses.SymbolList()->itemText(1), QStringLiteral("sync"));
    // Emitted by hand, because a combo box sends activated only for a choice made by the user, not
    // when its index is set from code. Index 1 is stored as #1 in the second line.
    emit pulses.SymbolList()->activated(1);
    EXPECT_EQ(pulses.Result(true), "#2 *5, #1");

    // Plain mode: the masks let digits in only, and a value is kept in its range.
    pulses.Prepare("100, 200", 255, true, false, nullptr);
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Duration"));
    EXPECT_FALSE(pulses.SymbolList()->isVisibleTo(&pulses));
    grid->setCurrentIndex(m->index(0, 2));
    grid->edit(grid->currentIndex());
    auto* edit = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(edit->validator(), nullptr);
    QString typed = QStringLiteral("12x");
    int pos = 0;
    EXPECT_EQ(edit->validator()->validate(typed, pos), QValidator::Invalid);
    typed = QStringLiteral("123456");
    EXPECT_EQ(edit->validator()->validate(typed, pos), QValidator::Invalid) << "repeats take five digits";
    // setText does not ask the validator. The 0 consists of allowed digits but lies below the
    // range, so it is raised to 1 when Enter commits it.
    edit->setText(QStringLiteral("0"));
    Key(edit, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(m->index(0, 2).data().toString(), QStringLiteral("1")) << "repeats are 1 to 65535";
    grid->model()->setData(m->index(1, 1), QStringLiteral("99999999999"));
    EXPECT_EQ(grid->Table().Cell(1, 2), "999999999") << "a digit that would leave the range is skipped";

    // Enter: duration to repeats, repeats to the next line's duration, after the last a new line.
    grid->setFocus();
    grid->setCurrentIndex(m->index(0, 1));
    Key(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex().column(), 2);
    Key(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex(), m->index(1, 1));
    // The first of these goes from the duration to the repeats of the last line, the second has no
    // line left to go to and adds one.
    Key(grid, Qt::Key_Return);
    Key(grid, Qt::Key_Return);
    EXPECT_EQ(m->rowCount(), 3);
    EXPECT_EQ(grid->currentIndex(), m->index(2, 1));
    EXPECT_EQ(m->index(2, 0).data().toString(), QStringLiteral("3")) << "the new line is numbered";
}

TEST(ComposerDialogs, ByteSequenceKeepsItsBytesAcrossNotations) {
    Teditbytesform form(nullptr);
    form.Prepare(QStringLiteral("Find bytes ..."), 0, RawBytes("AB"));
    // Notation 0 is decimal, 1 is hexadecimal and 2 is quoted text; the same two bytes are written
    // in each.
    EXPECT_EQ(form.Memo()->toPlainText(), QStringLiteral("65 66"));
    form.SetNotation(2);
    EXPECT_EQ(form.Memo()->toPlainText(), QStringLiteral("\"AB\""));
    form.SetNotation(1);
    EXPECT_EQ(form.Memo()->toPlainText(), QStringLiteral("41 42"));
    EXPECT_EQ(form.Bytes(), RawBytes("AB"));
    form.SetNotation(0);
    form.Memo()->setPlainText(QStringLiteral("65\n300 66"));
    // Changing the notation reads the memo in the old notation and writes it in the new one. The
    // line break separates values as a space does, and 300 does not fit a byte, so 65 and 66
    // remain.
    form.SetNotation(1);
    EXPECT_EQ(form.Bytes(), RawBytes("AB")) << "a value above 255 is dropped";
}

TEST(ComposerDialogs, SkipAndExpandFields) {
    Tskipexpandform form(nullptr);
    // The arguments are length, address, skip and expand. A skip of -10 puts ten zeros in front,
    // the 50 bytes follow, and filling up to 100 leaves 100 - 10 - 50 = 40 zeros at the end.
    form.Prepare(50, 0, -10, 100);
    TSkipExpandValues v = form.Values();
    const TSkipExpandLayout l = SkipExpandLayout(v, false);
    EXPECT_EQ(l.FrontZeros, 10);
    EXPECT_EQ(l.Kept, 50);
    EXPECT_EQ(l.EndZeros, 40);
    form.Prepare(50, 70000, 0, -1);
    // Field 0 is the address, held to the last one of the 64K space.
    EXPECT_EQ(form.Field(0)->text(), QStringLiteral("65535"));
    form.Prepare(50, 65000, 0, 1000);
    // The expanded block must end within 64K: from 65000 there is room for 65536 - 65000 = 536
    // bytes.
    EXPECT_EQ(form.Field(2)->text(), QStringLiteral("536"));
    form.Field(2)->clear();
    // An empty field reads as -1, the value for no expansion, and not as a length of 0.
    EXPECT_EQ(form.Values().Expand, -1);
    form.show();
    form.grab();  // the drawing paints without fault
}

// The drawing's arrows lead from the first and last kept byte as stored to their place in the
// effective block; red dotted lines mark the kept bytes on the stored bar when some are cut; the
// start address stands over its place, kept clear of the end labels, joined to the bar in red.
TEST(ComposerDialogs, SkipAndExpandDrawingArrowsMarksAndAddress) {
    const QFont font;
    const QFontMetrics metrics(font);
    const QSize size(400, 260);
    // The first pair of addresses is where the first kept byte is stored and where it lands, the
    // second pair the same for the last one. A screen of 6912 bytes at 16384 ends at 16384 + 6912
    // - 1 = 23295. Ten zeros in front move 1000 to 1010 and 1049 to 1059. In the last case bytes
    // 2020 to 2039 land on 2000 to 2019.
    struct Case {
        const char* what;
        TSkipExpandValues v;
        int fromFirst, toFirst, fromLast, toLast;  // addresses the arrows join
        std::vector<int> dotted;                   // addresses marked on the stored bar
    } cases[] = {
        {"a screen kept whole", {6912, 16384, 0, -1}, 16384, 16384, 23295, 23295, {}},
        {"zeroes before and after", {50, 1000, -10, 100}, 1000, 1010, 1049, 1059, {}},
        {"cut at both ends", {50, 2000, 30, 20}, 2020, 2000, 2039, 2019, {2020, 2039}},
    };
    // Each case is copied, because the values are normalised in place before the figure is made
    // from them.
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        NormaliseSkipExpand(c.v);
        // The figure is computed from values, size and font metrics alone, so the geometry can be
        // checked without showing or painting a form.
        const TSkipExpandFigure f = SkipExpandFigureOf(c.v, size, metrics);
        ASSERT_EQ(f.arrows.size(), 2u);
        // An arrow is a line of several points that starts 5 pixels below the stored bar and stops
        // 10 pixels above the effective one.
        EXPECT_EQ(f.arrows[0].first(), QPoint(f.X(c.fromFirst), f.bar0.bottom() + 5));
        EXPECT_EQ(f.arrows[0].last(), QPoint(f.X(c.toFirst), f.bar1.top() - 10));
        EXPECT_EQ(f.arrows[1].first().x(), f.X(c.fromLast));
        EXPECT_EQ(f.arrows[1].last().x(), f.X(c.toLast));
        EXPECT_EQ(f.arrows[0][1].y() - f.arrows[0][0].y(), 15) << "straight down first";
        EXPECT_EQ(f.arrowHeads.size(), 4u);
        std::vector<int> dotted;
        for (int a : c.dotted) dotted.push_back(f.X(a));
        // The marks are compared as x positions in ascending order of address; with nothing cut
        // off the list must be empty.
        EXPECT_EQ(f.dottedX, dotted);
        EXPECT_EQ(f.addressText, QString::number(c.v.Address));
        EXPECT_EQ(f.addressLine.p2(), QPoint(f.X(c.v.Address), f.bar0.top())) << "the red line meets the bar";
        // The label may be pushed aside to keep clear of the end labels, so the line starts at the
        // label's centre and not straight above the address.
        EXPECT_EQ(f.addressLine.p1().x(), f.addressLabel.center().x());
    }
    // No kept bytes, no arrows; at address 0 no address label; near the ends the label keeps clear.
    EXPECT_TRUE(SkipExpandFigureOf({50, 0, 50, 50}, size, metrics).arrows.empty());
    EXPECT_TRUE(SkipExpandFigureOf({50, 0, 0, -1}, size, metrics).addressText.isEmpty());
    // Address 100 is so close to 0 that its label would run into the zero label, and 65400 does
    // the same at the top end. A gap of 10 pixels must be left in both cases.
    const TSkipExpandFigure low = SkipExpandFigureOf({50, 100, 0, -1}, size, metrics);
    EXPECT_GE(low.addressLabel.left(), low.zeroLabel.right() + 10);
    const TSkipExpandFigure high = SkipExpandFigureOf({50, 65400, 0, -1}, size, metrics);
    EXPECT_LE(high.addressLabel.right(), high.topLabel.left() - 10);
}

TEST(ComposerDialogs, PaletteEditorScrollBarsCanBeDragged) {
    TPaletteEditorForm form(nullptr);
    form.show();
    QApplication::processEvents();
    // The width is known only after layout, hence the show and the round of events before it.
    for (int i = 0; i < 3; ++i) EXPECT_GE(form.ScrollBar(i)->width(), 100) << i;
}

TEST(ComposerDialogs, PaletteEditorWorksOnThePaletteAndPutsItBack) {
    // The form edits this shared palette itself, not a copy of it. So the colours and the mode are
    // saved first and compared after each End.
    TULAColorPalette& p = SpectrumPalette();
    const TULAColors before = p.Colors;
    const bool mode = p.ULAplusMode;
    uint8_t palette[64] = {};
    TPaletteEditorForm form(nullptr);
    form.Begin(palette);
    EXPECT_EQ(form.Selected(), 0);
    // In ULAplus mode red and green have three bits and blue has two, so their sliders end at 7, 7
    // and 3.
    EXPECT_EQ(form.Slider(0)->maximum(), 7);
    EXPECT_EQ(form.Slider(2)->maximum(), 3);
    EXPECT_EQ(form.NameLabel()->text(), QStringLiteral("Current color: [black]"));
    form.SelectColour(9);  // paper 1 of CLUT 0
    form.SetSliders(7, 7, 3);
    EXPECT_NE(form.NameLabel()->text(), QStringLiteral("Current color: [black]"));
    EXPECT_TRUE(form.NameLabel()->text().startsWith(QStringLiteral("Current color: [")));
    form.Slider(0)->setValue(9);
    EXPECT_EQ(form.Slider(0)->value(), 7) << "red stops at 7";
    uint8_t cancelled[64] = {};
    // On cancel End returns false, entry 9 of the caller's buffer stays 0, and the shared colours
    // and mode are back as before.
    EXPECT_FALSE(form.End(false, cancelled));
    EXPECT_EQ(cancelled[9], 0);
    EXPECT_EQ(p.Colors, before);
    EXPECT_EQ(p.ULAplusMode, mode);

    form.Begin(palette);
    form.SelectColour(9);
    form.SetSliders(7, 7, 3);
    EXPECT_TRUE(form.End(true, palette));
    // All eight bits are set: 7, 7 and 3 fill the three, three and two bits of the byte. The
    // result reaches the caller's buffer, while the shared palette is put back here too.
    EXPECT_EQ(palette[9], 255);
    EXPECT_EQ(p.Colors, before);
    uint8_t untouched[64];
    std::fill(std::begin(untouched), std::end(untouched), 0x42);
    form.Begin(untouched);
    // The buffer is altered behind the form's back after Begin. If OK wrote back what it had read,
    // 0x42 would return; finding 0x11 proves that nothing was written.
    std::fill(std::begin(untouched), std::end(untouched), 0x11);
    EXPECT_TRUE(form.End(true, untouched));
    EXPECT_EQ(untouched[0], 0x11) << "OK without a change leaves the buffer";
}

TEST(ComposerDialogs, PaletteSelectorSwitchesModesAndIsHiddenForEditing) {
    TULAColorPalette& p = SpectrumPalette();
    const bool mode = p.ULAplusMode;
    TPaletteEditorForm form(nullptr);
    QToolBar* bar = form.PaletteSelector();
    ASSERT_EQ(bar->actions().size(), 9);
    EXPECT_EQ(bar->actions()[0]->text(), QStringLiteral("Toggle ULA+ mode"));
    EXPECT_EQ(bar->actions()[8]->text(), QStringLiteral("ULA+ palette 3"));
    // The first action toggles the mode, the next four are the global palettes 0 to 3 and the last
    // four the ULA+ palettes 0 to 3. Choosing one also switches to its mode and selects its first
    // colour, palette * 16: 16 here and 32 for ULA+ palette 2.
    bar->actions()[2]->trigger();  // Global palette 1
    EXPECT_FALSE(p.ULAplusMode);
    EXPECT_EQ(form.Selected(), 16);
    // Outside ULAplus mode a channel is a full byte, so the range is 0 to 255.
    EXPECT_EQ(form.Slider(0)->maximum(), 255);
    EXPECT_EQ(form.Slider(0)->singleStep(), 8);
    bar->actions()[7]->trigger();  // ULA+ palette 2
    EXPECT_TRUE(p.ULAplusMode);
    EXPECT_EQ(form.Selected(), 32);
    EXPECT_EQ(form.Slider(0)->maximum(), 7);
    EXPECT_EQ(form.Slider(0)->singleStep(), 8) << "the spin edits step by 8 in either mode";
    form.Slider(0)->setValue(3);
    // A step of 8 from 3 would give 11, beyond the ULAplus limit for red, so it ends at 7.
    form.Slider(0)->stepUp();
    EXPECT_EQ(form.Slider(0)->value(), 7) << "a step stops at the end of the range";
    // Choosing palettes outside Begin and End changes the shared mode for good, so the test
    // restores it itself.
    p.SetULAplusMode(mode);

    uint8_t palette[64] = {};
    form.show();
    form.Begin(palette);
    // The form is shown before Begin, so the bar is hidden by the editing and not merely because
    // its window is not on screen.
    EXPECT_FALSE(bar->isVisible());
    form.End(false, palette);
    EXPECT_EQ(p.ULAplusMode, mode);
}

TEST(ComposerDialogs, PaletteEditorHexagonPickerSetsTheSelectedColour) {
    TULAColorPalette& p = SpectrumPalette();
    const TULAColors before = p.Colors;
    uint8_t palette[64] = {};
    TPaletteEditorForm form(nullptr);
    form.resize(600, 700);
    form.show();
    form.Begin(palette);
    form.SelectColour(3);
    THexaColorPicker* picker = form.Picker();
    unsigned r = 0, g = 0, b = 0;
    // The return value says whether the point lies on a colour; r, g and b have a meaning only
    // when it is true.
    EXPECT_FALSE(picker->ColourAt(QPoint(0, 0), r, g, b)) << "a corner lies outside the hexagon";
    const QPoint centre = picker->rect().center();
    ASSERT_TRUE(picker->ColourAt(centre, r, g, b));
    // The pixel in the middle need not be pure white, so a little tolerance is left. Reduced to
    // three or two bits it still gives the highest value of each channel.
    EXPECT_GT(r, 240u);
    EXPECT_GT(g, 240u);
    EXPECT_GT(b, 240u);
    // A click in the middle picks white: the ULAplus byte with every bit set.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(centre), picker->mapToGlobal(QPointF(centre)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Sent straight to the picker, in its own coordinates, so the test needs neither a real
    // pointer nor focus.
    QApplication::sendEvent(picker, &press);
    EXPECT_EQ(form.Slider(0)->value(), 7);
    EXPECT_EQ(form.Slider(1)->value(), 7);
    EXPECT_EQ(form.Slider(2)->value(), 3);
    // Rendering the picker once runs its painting code with a colour selected.
    picker->grab();
    EXPECT_TRUE(form.End(true, palette));
    EXPECT_EQ(palette[3], 255);
    EXPECT_EQ(p.Colors, before);
    form.hide();
}

TEST(ComposerDialogs, PaletteEditorScrollBarsFollowTheSpinEdits) {
    TULAColorPalette& p = SpectrumPalette();
    const TULAColors before = p.Colors;
    uint8_t palette[64] = {};
    TPaletteEditorForm form(nullptr);
    form.Begin(palette);
    form.SelectColour(9);
    EXPECT_EQ(form.ScrollBar(0)->maximum(), 7);
    EXPECT_EQ(form.ScrollBar(2)->maximum(), 3);
    form.ScrollBar(1)->setValue(7);
    // The bar has the same range as the spin edit, so 9 is cut to 7 before it is passed on.
    form.ScrollBar(0)->setValue(9);
    form.ScrollBar(2)->setValue(3);
    EXPECT_EQ(form.Slider(0)->value(), 7) << "red stops at 7";
    EXPECT_EQ(form.Slider(1)->value(), 7);
    // The link works in both directions: here the spin edit moves the bar, above the bars moved
    // the spin edits.
    form.Slider(2)->setValue(2);
    EXPECT_EQ(form.ScrollBar(2)->value(), 2);
    // Blue goes back to 3 so that the stored byte has every bit set, 255.
    form.ScrollBar(2)->setValue(3);
    EXPECT_TRUE(form.End(true, palette));
    EXPECT_EQ(palette[9], 255);
    EXPECT_EQ(p.Colors, before);
}

TEST(ComposerDialogs, ProgressShowsInTheMainCaptionAndLeavesEveryTitleAsItWas) {
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Tarnwick    [a.tap]"));
    main.show();
    const QString application = QCoreApplication::applicationName();
    TProgressbarForm progress(&main);
    progress.Start(200, "Changing headers...", false);
    progress.SetPosition(50);
    // 50 of 200 steps is 25 %. The percentage follows the application's name and replaces the
    // document title until Finish puts that back.
    EXPECT_EQ(main.windowTitle().toStdString(), application.toStdString() + " (25 %)");
    progress.Finish();
    EXPECT_EQ(main.windowTitle().toStdString(), "Tarnwick    [a.tap]");
    // The display name was never set: it still follows the application's name, and the window
    // system adds nothing to the titles of the program's windows.
    QCoreApplication::setApplicationName(QStringLiteral("Renamed"));
    // Qt falls back to the application name only as long as no display name has been set, so a
    // display name left behind by the progress form would show up here.
    EXPECT_EQ(QGuiApplication::applicationDisplayName().toStdString(), "Renamed");
    QCoreApplication::setApplicationName(application);
}

TEST(ComposerDialogs, StoppedHeaderChangeEndsAfterTheCurrentBlock) {
    QMainWindow main;
    main.show();
    // A top-level window with no relation to main: the run must disable it as well, not only the
    // parent of the progress form.
    QWidget other;
    other.show();
    TSpectrumFile doc;
    TPlainBlockList list;
    // The document keeps a pointer to the list, which is declared later and destroyed first. It is
    // therefore detached at the end of the test.
    doc.SetListView(&list);
    {
        TSpectrumFile one;
        TComposerCore core(one);
        ASSERT_TRUE(core.SelectBlockType(tapebyteheader));
        ASSERT_TRUE(core.BuildBlock());
        // The 2000 insertions are bracketed as one update of the document.
        doc.BeginUpdate();
        for (int i = 0; i < 2000; ++i) {
            // The insert position is passed as a variable and set to the end before each paste, so
            // every copy is appended.
            int at = doc.BlockCount();
            PasteBlocks(doc, one, at, false, false, false);
        }
        doc.EndUpdate();
    }
    // The list must know how many items it has before a range of them can be selected.
    list.SetItemCount(doc.BlockCount());
    SelectBlockRange(doc, 0, doc.BlockCount() - 1);
    TProgressbarForm progress(&main);
    bool disabledWhileRunning = false;
    // A timer of 0 ms fires as soon as events are processed, which first happens inside the header
    // change. So Stop is clicked during the run, without a second thread.
    QTimer::singleShot(0, &progress, [&] {
        // Recorded here because the windows are enabled again by the time the call returns.
        disabledWhileRunning = !main.isEnabled() && !other.isEnabled();
        progress.StopButton()->click();
    });
    auto chooser = [](int& group) {
        group = 2;
        return true;
    };
    // A stopped run still returns true; only the blocks tell how far it came. Block 0 was
    // converted, and the rest keep their tape headers.
    ASSERT_TRUE(ChangeBlockHeaders(0, doc, wendletapefile, chooser, &progress));
    EXPECT_TRUE(disabledWhileRunning);
    EXPECT_EQ(doc.GetBlockType(0), dskbyteheader);
    EXPECT_EQ(doc.GetBlockType(1), tapebyteheader) << "the run ends after the current block";
    EXPECT_EQ(doc.GetBlockType(1999), tapebyteheader);
    EXPECT_TRUE(main.isEnabled());
    EXPECT_TRUE(other.isEnabled());
    EXPECT_FALSE(progress.isVisible());
    doc.SetListView(nullptr);
}

TEST(ComposerDialogs, ProgramChangedToDskHeadersIsInTheDirectory) {
    TScriptedUserInterface ui;
    TUserInterfaceScope scope{ui};
    TSpectrumFile doc;
    TPlainBlockList list;
    doc.SetListView(&list);
    {
        TComposerCore core(doc);
        ASSERT_TRUE(core.SelectBlockType(remlinecode));
        core.SetRowValue(1, "3", false, false, true);
        // The three bytes are put in the core directly, in place of typing them in a memory
        // editor.
        core.Memory = "\x01\x02\x03";
        core.SetRowValue(2, "10", false, false, true);
        core.SetRowValue(3, "1", false, false, true);  // with its program header
        core.SetRowValue(4, "hello", false, false, true);
        ASSERT_TRUE(core.BuildBlock());
    }
    // One build adds two blocks, the program header and then its data, and both are selected for
    // the change.
    ASSERT_EQ(doc.BlockCount(), 2);
    ASSERT_EQ(doc.GetBlockType(0), tapeprogramheader);
    list.SetItemCount(2);
    SelectBlockRange(doc, 0, 1);
    auto chooser = [](int& group) {
        group = 2;  // "DSK headers"
        return true;
    };
    // No progress form is passed, so the change runs straight through without one.
    ASSERT_TRUE(ChangeBlockHeaders(0, doc, wendletapefile, chooser, nullptr));
    ASSERT_EQ(doc.GetBlockType(0), dskprogramheader);

    {
        // A +3 disk format in front, as a new DSK document has.
        TSpectrumFile format;
        TComposerCore core(format);
        ASSERT_TRUE(core.SelectBlockType(dskformat_180k_plus3));
        core.SetRowValue(1, "1", false, false, true);
        ASSERT_TRUE(core.BuildBlock());
        // Position 0 puts the format block in front of the header and the data, where the save
        // needs to find the disk's layout.
        int at = 0;
        PasteBlocks(doc, format, at, false, false, false);
    }
    RawBytes image;
    bool leftOut = false;
    // 0 means success. On failure the last message shown to the scripted interface is added to the
    // test output.
    ASSERT_EQ(SaveDSKFile(doc, image, leftOut, true, nullptr), 0)
        << (ui.messages.empty() ? "" : ui.messages.back());
    // Tells whether blocks had to be omitted from the image; here everything must have found its
    // place.
    EXPECT_FALSE(leftOut);
    TSpectrumFile back;
    // Loaded into a fresh document, so what is found below can only come from the image itself.
    ASSERT_EQ(LoadDSKFile(back, image, "", static_cast<int64_t>(image.size()), true, nullptr), 0);
    bool found = false;
    // The blocks are searched for type and name, so their order in the loaded document does not
    // matter. The name typed as "hello" is in capitals as a +3 file name, and find ignores what is
    // padded around it.
    for (int i = 0; i < back.BlockCount(); ++i)
        if (back.GetBlockType(i) == dskprogramheader && back.GetNameText(i).find("HELLO") != std::string::npos)
            found = true;
    EXPECT_TRUE(found) << "the program is a file of the disk's directory";
    doc.SetListView(nullptr);
}

}  // namespace
}  // namespace vc
