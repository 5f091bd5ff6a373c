// The byte editor widget, offscreen: clicks and Shift-clicks select bytes, the keys change, delete
// and select, the idle work fills the status bar and reports the selection, typed buffers go in
// with their selection, and a denied editor ignores every key that would lose bytes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStatusBar>

#include <string>

#include "controls/byteeditor.h"
#include "model/userinterface.h"
#include "support/modaldriver.h"
#include "support/testsupport.h"

namespace vc {
namespace {

// Sends mouse and key events to a shown TByteEditor and checks the byte table behind it. Column 0
// shows the address, columns 1 to 8 the values and column 9 the text, so a click on row r and
// value column c means byte r * 8 + c - 1. Questions and messages go to the scripted ui, while the
// hooks InputQuery, SequenceQuery and FileQuery take the place of the editor's dialogs. Changes to
// the table show at once, but the selection report waits for the event loop to be idle.
class ByteEditorWidget : public ::testing::Test {
protected:
    void SetUp() override {
        SetUserInterface(&ui);
        // The editor needs a size, and its events handled, before visualRect can give Click the
        // place of a cell.
        editor.resize(640, 300);
        editor.show();
        QApplication::processEvents();
    }
    // The fixture's ui is destroyed after this, so its address must not stay set for whatever runs
    // next.
    void TearDown() override { SetUserInterface(nullptr); }

    // visualRect works in viewport coordinates, so the events go to the viewport and not to the
    // editor itself. The cell must be within the visible part for its centre to be a place a user
    // could click.
    void Click(int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QPoint at = editor.visualRect(editor.model()->index(row, column)).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, editor.viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, modifiers);
        QApplication::sendEvent(editor.viewport(), &press);
        // On release the button that caused the event is named, but it is no longer among the
        // buttons held down, as in Qt's own events.
        QMouseEvent release(QEvent::MouseButtonRelease, at, editor.viewport()->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, modifiers);
        QApplication::sendEvent(editor.viewport(), &release);
    }
    // sendEvent delivers the key directly and returns when it is handled, so the editor needs no
    // focus and the result can be checked on the next line.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&editor, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(&editor, &release);
    }
    // The value of a byte is its index, so a byte from the wrong place gives itself away. From 256
    // on the values would start again at 0.
    RawBytes Count(int n) {
        RawBytes bytes;
        for (int i = 0; i < n; ++i) bytes.push_back(static_cast<char>(i));
        return bytes;
    }

    // Declared before the editor, and so destroyed after it.
    TScriptedUserInterface ui;
    TByteEditor editor;
};

TEST_F(ByteEditorWidget, ColumnsAndCells) {
    // Nine bytes fill one row of eight and put one byte in a second row, which gives a partly
    // filled row to check.
    editor.Table().SetDataBlock(Count(9));
    editor.Table().SetStartAddress(16384);
    editor.Table().SetDisplayMode(bd_hexadecimal);
    QAbstractItemModel* m = editor.model();
    ASSERT_EQ(m->columnCount(), 10);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("address"));
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("+0"));
    EXPECT_EQ(m->headerData(9, Qt::Horizontal).toString(), QStringLiteral("text"));
    EXPECT_EQ(editor.columnWidth(0), 60);
    EXPECT_EQ(editor.columnWidth(4), 40);
    EXPECT_EQ(editor.columnWidth(9), 110);
    ASSERT_EQ(m->rowCount(), 2);
    // 16384 is 4000 in hexadecimal.
    EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("4000"));
    EXPECT_EQ(m->index(1, 1).data().toString(), QStringLiteral("08"));
    // Byte 8 has the value 8, a control character, which the text column shows as a dot.
    EXPECT_EQ(m->index(1, 9).data().toString(), QStringLiteral("."));

    TByteArea* area = editor.AddArea();
    // Two bytes from byte 2 on: they stand in columns 3 and 4 of row 0.
    area->SetStart(2);
    area->SetCount(2);
    // The middle byte is green, so this value would look the same with red and blue swapped.
    area->SetCellColor(0x00FF00);
    EXPECT_EQ(m->index(0, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(0, 255, 0));
    editor.Table().SetSelStart(2);
    editor.Table().SetSelStop(2);
    EXPECT_EQ(m->index(0, 3).data(Qt::BackgroundRole).value<QColor>(), editor.SelectionColor())
        << "the selection is drawn over the area";
    EXPECT_TRUE(m->index(0, 3).data(Qt::FontRole).value<QFont>().bold());
}

TEST_F(ByteEditorWidget, ClicksAndShiftClicksSelect) {
    editor.Table().SetDataBlock(Count(9));
    // By its place the cell would be byte 1 * 8 + 7 - 1 = 14, and the buffer ends at 8.
    Click(1, 7);  // the seventh value cell of the last row: beyond the end, so the last byte
    EXPECT_EQ(editor.Table().SelStart(), 8);
    EXPECT_EQ(editor.Table().SelStop(), 8);
    // This is byte 2, so the stop now lies before the start: a selection may run backwards.
    Click(0, 3, Qt::ShiftModifier);
    EXPECT_EQ(editor.Table().SelStart(), 8) << "Shift keeps the start";
    EXPECT_EQ(editor.Table().SelStop(), 2);
    Click(0, 0);  // the address column changes nothing
    EXPECT_EQ(editor.Table().SelStop(), 2);
    Click(0, 5);
    EXPECT_EQ(editor.Table().SelStart(), 4);
    EXPECT_EQ(editor.Table().SelStop(), 4);
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(editor.Table().SelStart(), 0);
    EXPECT_EQ(editor.Table().SelStop(), 8);
}

TEST_F(ByteEditorWidget, IdleWorkFillsTheStatusAndReportsTheSelection) {
    QStatusBar bar;
    editor.SetStatusBar(&bar);
    // The text is there as soon as the bar is set, with no event processing in between.
    EXPECT_EQ(bar.currentMessage(), QStringLiteral("empty"));
    int events = 0;
    // -2 is neither a byte index nor the -1 of an empty selection, so a value never reported would
    // stand out.
    int lastMin = -2;
    int lastMax = -2;
    editor.OnSelectionChanged = [&](TByteEditor&, bool valid, int min, int max) {
        ++events;
        EXPECT_TRUE(valid);
        lastMin = min;
        lastMax = max;
    };
    editor.Table().SetDataBlock(Count(9));
    // The start is byte 5 and the Shift-click puts the stop at byte 1; the report gives them in
    // order, as 1 and 5.
    Click(0, 6);
    Click(0, 2, Qt::ShiftModifier);
    EXPECT_EQ(events, 0) << "reported on idle, not at once";
    QApplication::processEvents();
    // Two clicks, one report: changes made before the idle time are told together.
    EXPECT_EQ(events, 1);
    EXPECT_EQ(lastMin, 1);
    EXPECT_EQ(lastMax, 5);
    EXPECT_EQ(bar.currentMessage(), QStringLiteral("9 bytes;  selected byte(s): 1...5 (=5 bytes)"));
}

TEST_F(ByteEditorWidget, DeleteAnsweredNoKeepsEverything) {
    editor.Table().SetDataBlock(Count(8));
    Click(0, 3);
    ui.answers = {TAnswer::No};
    Key(Qt::Key_Delete);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(editor.Table().DataBlock(), Count(8));
    EXPECT_EQ(editor.Table().SelStart(), 2);
    // The refused deletion left byte 2 selected, so the same key can now delete it without another
    // click.
    ui.answers = {TAnswer::Yes};
    Key(Qt::Key_Delete);
    EXPECT_EQ(editor.Table().DataSize(), 7);
}

TEST_F(ByteEditorWidget, EnterChangesTheClickedByte) {
    editor.Table().SetDataBlock(Count(16));
    editor.Table().SetDisplayMode(bd_hexadecimal);
    QString caption;
    QString prompt;
    QString shown;
    // Lower case letters are accepted as hexadecimal digits.
    QString answer = QStringLiteral("ff");
    int changes = 0;
    editor.Table().OnDatablockChanged = [&] { ++changes; };
    // The text works both ways: it comes in holding the current value and goes out as the answer.
    // Returning true stands for OK.
    editor.InputQuery = [&](const QString& c, const QString& p, QString& text) {
        caption = c;
        prompt = p;
        shown = text;
        text = answer;
        return true;
    };
    // Row 1, column 3 is byte 8 + 2 = 10. Its address and its value both read A, since Count gives
    // a byte its own index.
    Click(1, 3);
    Key(Qt::Key_Return);
    EXPECT_EQ(caption, QStringLiteral("Change value (hexadecimal)"));
    EXPECT_EQ(prompt, QStringLiteral("new value for address A:"));
    EXPECT_EQ(shown, QStringLiteral("A"));
    EXPECT_EQ(editor.Table().SelStart(), 10) << "row 1 holds bytes 8 to 15";
    EXPECT_EQ(static_cast<uint8_t>(editor.Table().DataBlock()[10]), 255);
    EXPECT_EQ(changes, 1);
    answer.clear();  // an empty answer changes nothing and tells nobody
    Key(Qt::Key_Enter);
    EXPECT_EQ(static_cast<uint8_t>(editor.Table().DataBlock()[10]), 255);
    EXPECT_EQ(changes, 1);
    Click(1, 5, Qt::ShiftModifier);  // two bytes selected: no change box
    // The caption of the earlier change would still be there otherwise, and hide that no box came
    // up.
    caption.clear();
    Key(Qt::Key_Return);
    EXPECT_TRUE(caption.isEmpty());
}

// Digits typed are no search of the address column; the change box is wide enough for its caption.
TEST_F(ByteEditorWidget, DigitsDoNotJumpAndTheChangeBoxShowsItsCaption) {
    // 200 bytes make 25 rows, and address 16 begins row 2, so a search for the typed digits would
    // have a row to find.
    editor.Table().SetDataBlock(Count(200));
    editor.setFocus();
    editor.setCurrentIndex(editor.model()->index(0, 0));
    for (const char* digit : {"1", "6"}) {
        // Qt's item views search by the text of the event, so it does not matter that both events
        // carry the code of the key 1.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QString::fromLatin1(digit));
        QApplication::sendEvent(&editor, &press);
    }
    EXPECT_EQ(editor.currentIndex().row(), 0) << "no jump to the row of address 16";

    editor.Table().SetDisplayMode(bd_hexadecimal);
    // The title bar holds the caption beside its buttons: room for ten more characters at least.
    int width = 0, needed = 0;
    // No InputQuery is set here, so Enter opens the real box and does not return until it is
    // closed. The driver must therefore be set up before the key is sent, and has to reject the
    // box itself.
    test::WhenShown<QInputDialog>([&](QInputDialog* box) {
        width = box->width();
        const QFontMetrics metrics(box->font());
        needed = metrics.horizontalAdvance(box->windowTitle()) + 10 * metrics.averageCharWidth();
        box->reject();
    });
    Click(0, 1);
    Key(Qt::Key_Return);
    EXPECT_GE(width, needed) << "caption Change value (hexadecimal)";
}

TEST_F(ByteEditorWidget, TypedBufferGoesInBeforeTheSelectionAndIsSelected) {
    editor.Table().SetDataBlock(Count(8));
    // Insertion needs a selection; the new bytes go in before byte 4.
    editor.Table().SetSelStart(4);
    editor.Table().SetSelStop(4);
    QString caption;
    editor.SequenceQuery = [&](int mode, const QString& c, int& repetitions, RawBytes& bytes) {
        EXPECT_EQ(mode, 0);
        caption = c;
        // Three times two bytes make six: the size goes from 8 to 14 and the selection covers 4 to
        // 9. Adding the same again at the end gives 20.
        repetitions = 3;
        bytes = RawBytes("\x01\x02", 2);
        return true;
    };
    ASSERT_TRUE(editor.InsertBuffer(ics_small));
    EXPECT_EQ(caption, QStringLiteral("Insert a buffer (decimal)..."));
    EXPECT_EQ(editor.Table().DataSize(), 14);
    EXPECT_EQ(editor.Table().SelStart(), 4);
    EXPECT_EQ(editor.Table().SelStop(), 9);
    ASSERT_TRUE(editor.AddBuffer(ics_small));
    EXPECT_EQ(caption, QStringLiteral("Add a buffer (decimal)..."));
    EXPECT_EQ(editor.Table().DataSize(), 20);
    // Returning false stands for a cancelled dialog; the call fails and the size stays.
    editor.SequenceQuery = [](int, const QString&, int&, RawBytes&) { return false; };
    EXPECT_FALSE(editor.AddBuffer(ics_small));
    EXPECT_EQ(editor.Table().DataSize(), 20);
}

TEST_F(ByteEditorWidget, DeniedEditorIgnoresEveryWayOfLosingBytes) {
    editor.Table().SetDataBlock(Count(8));
    editor.Table().SetDenied(true);
    bool asked = false;
    // The assignment is also the result, so a query that did come up would be noted and answered
    // with yes, and the edit would go on to change the bytes.
    editor.InputQuery = [&](const QString&, const QString&, QString&) { return asked = true; };
    editor.SequenceQuery = [&](int, const QString&, int&, RawBytes&) { return asked = true; };
    editor.FileQuery = [&](bool) {
        asked = true;
        return QString();
    };
    // With a Yes waiting, a deletion that asked after all would go through and be seen in the
    // bytes.
    ui.answers = {TAnswer::Yes};
    Click(0, 2);
    Key(Qt::Key_Delete);
    Key(Qt::Key_Return);
    EXPECT_FALSE(editor.InsertBuffer(ics_small));
    EXPECT_FALSE(editor.AddBuffer(ics_small));
    EXPECT_FALSE(editor.InsertFile(false));
    EXPECT_FALSE(editor.AddFile());
    EXPECT_FALSE(editor.OpenFile(false));
    EXPECT_FALSE(asked);
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_EQ(editor.Table().DataBlock(), Count(8));
    EXPECT_EQ(editor.Table().SelStart(), 1) << "selecting is still allowed";
}

TEST_F(ByteEditorWidget, FileCommandsReportErrorsAndKeepTheBytes) {
    test::TempDir dir;
    editor.Table().SetDataBlock(Count(4));
    // With a selection in place, the failures below come from the files and not from having
    // nothing selected.
    editor.Table().SelectAll();
    const QString missing = QString::fromStdString((dir / "missing.bin").string());
    EXPECT_FALSE(editor.InsertFileNamed(missing, false));
    EXPECT_FALSE(editor.AddFileNamed(missing));
    // The folder does not exist, so the file can't be created.
    EXPECT_FALSE(editor.SaveSelectionNamed(QString::fromStdString((dir / "none/x.bin").string())));
    // One message for each of the three failed calls.
    EXPECT_EQ(ui.messages.size(), 3u);
    EXPECT_EQ(editor.Table().DataBlock(), Count(4));

    const QString saved = QString::fromStdString((dir / "part.bin").string());
    editor.Table().SetSelStart(1);
    editor.Table().SetSelStop(2);
    ASSERT_TRUE(editor.SaveSelectionNamed(saved));
    EXPECT_EQ(editor.LastSavedFile(), saved);
    editor.Table().SetSelStart(0);
    editor.Table().SetSelStop(0);
    ASSERT_TRUE(editor.InsertFileNamed(saved, false));
    // The saved bytes 1 and 2 stand before byte 0. The length is given because the literal holds a
    // zero byte.
    EXPECT_EQ(editor.Table().DataBlock(), RawBytes("\x01\x02\x00\x01\x02\x03", 6));
    EXPECT_EQ(editor.Table().SelStop(), 1);
    // An empty name means the dialog was cancelled. Opening gives the saved file, so AddFile
    // brings 6 + 2 = 8 bytes, while saving is called off.
    editor.FileQuery = [&](bool save) { return save ? QString() : saved; };
    ASSERT_TRUE(editor.AddFile());
    EXPECT_EQ(editor.Table().DataSize(), 8);
    EXPECT_FALSE(editor.SaveSelection()) << "a cancelled save dialog";
}

}  // namespace
}  // namespace vc
