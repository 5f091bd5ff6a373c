#include <gtest/gtest.h>
#include <QToolBar>
#include "controls/colourgrids.h"
#include <QAction>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QToolButton>

#include <filesystem>
#include <memory>

#include "controls/pathtext.h"
#include "model/filetypetable.h"
#include "model/saferegistry.h"
#include "model/userinterface.h"
#include "platform/commandline.h"
#include "platform/registry.h"
#include "quillmere/window/builtincharset.h"
#include "quillmere/window/quillmainform.h"
#include "windowfixture.h"

namespace vc::quill {
namespace {

const char kCur = static_cast<char>(item::Cursor);

class QuillWindow : public QuillWindowFixture {
protected:
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString()) {
        form_->KeyDown(key, mods);
        form_->KeyPress(text);
        form_->KeyUp(key, Qt::NoModifier);
    }
    std::string Row(int i) { return form_->Document().Rows[static_cast<size_t>(i)]; }
};

TEST_F(QuillWindow, EmptyDocumentShowsTheCursorLetterOfTheMode) {
    Tmainform& basic = Form(emBasic);
    EXPECT_EQ(basic.Painter().CursorLetter(basic.Painter().caret.state), "K");
    Tmainform& text = Form(emText);
    EXPECT_EQ(text.Painter().CursorLetter(text.Painter().caret.state), "L");
}

TEST_F(QuillWindow, TabRunsToTheNextMultipleOf128) {
    EXPECT_EQ(TRowPainter::TabWidth(128), 128);
    EXPECT_EQ(TRowPainter::TabWidth(130), 126);
    EXPECT_EQ(TRowPainter::TabWidth(0), 128);
    // In a row: the TAB after text ends on 128 whatever the text's width.
    Tmainform& f = Form(emText, {std::string("ab\t") + kCur});
    const auto pieces = f.Painter().Walk(f.Document(), 0, true);
    ASSERT_GE(pieces.size(), 3u);
    EXPECT_EQ(pieces[2].kind, dkTab);
    EXPECT_EQ(pieces[2].x + pieces[2].w, 128);
}

TEST_F(QuillWindow, KeysInsertWhatTheSpectrumKeyboardGives) {
    Form(emBasic);
    Key(Qt::Key_P);
    EXPECT_EQ(Row(0), std::string("\xF5") + kCur);  // K mode: PRINT
    Key(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(Row(0), std::string("\xF5\"") + kCur);  // then a quote
    // Shift with Ctrl held switches to extended mode; 8 then gives BRIGHT 0 and the mode ends.
    form_->KeyDown(Qt::Key_Control, Qt::ControlModifier);
    form_->KeyDown(Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
    form_->KeyUp(Qt::Key_Shift, Qt::NoModifier);
    EXPECT_EQ(form_->CursorMode(), 1);
    Key(Qt::Key_8);
    EXPECT_EQ(Row(0), std::string("\xF5\"\x13\x00", 4) + kCur);
    EXPECT_EQ(form_->CursorMode(), 0);
}

TEST_F(QuillWindow, GraphicsModeStaysIn48KAndEndsInBetaBasic) {
    Form(emBasic);
    Key(Qt::Key_9, Qt::ShiftModifier);  // enter graphics mode
    EXPECT_EQ(form_->CursorMode(), 2);
    Key(Qt::Key_1);
    EXPECT_EQ(Row(0), std::string("\x81") + kCur);
    EXPECT_EQ(form_->CursorMode(), 2);
    Key(Qt::Key_9);
    EXPECT_EQ(form_->CursorMode(), 0);
    form_->SetDialect(3);
    Key(Qt::Key_9, Qt::ShiftModifier);
    Key(Qt::Key_1);
    EXPECT_EQ(form_->CursorMode(), 0);
}

TEST_F(QuillWindow, TextModeLettersAndTab) {
    Form(emText);
    Key(Qt::Key_P, Qt::NoModifier, QStringLiteral("p"));
    Key(Qt::Key_Tab);
    EXPECT_EQ(Row(0), std::string("p\t") + kCur);
    Form(emBasic);
    Key(Qt::Key_Tab);
    EXPECT_EQ(Row(0), std::string(1, kCur));
}

TEST_F(QuillWindow, ChoosingAnInkAfterAnInkItemChangesIt) {
    Form(emBasic, {std::string("10 \x10\x02") + kCur + "X"});
    form_->SetAttributeAtCursor(item::Ink, 5);
    EXPECT_EQ(Row(0), std::string("10 \x10\x05") + kCur + "X");
    form_->SetAttributeAtCursor(item::Ink, 8);
    EXPECT_EQ(Row(0), std::string("10 \x10\x08") + kCur + "X");
    // Elsewhere the transparent ink inserts nothing; a real one is inserted.
    Form(emBasic, {std::string("  10 X") + kCur});
    form_->SetAttributeAtCursor(item::Ink, 8);
    EXPECT_EQ(Row(0), std::string("  10 X") + kCur);
    form_->SetAttributeAtCursor(item::Ink, 2);
    EXPECT_EQ(Row(0), std::string("  10 X\x10\x02") + kCur);
}

TEST_F(QuillWindow, ColourBarPickersShowTheCaretAndApplyTheirChoice) {
    Form(emText, {std::string("\x10\x02" "ab") + kCur});
    auto update = [&] {
        form_->RepaintEditor(false);
        form_->UpdateStatus();
    };
    update();
    EXPECT_EQ(form_->ColourGrid()->InkColour(), 2);
    EXPECT_EQ(form_->ColourGrid()->PaperColour(), 7);
    EXPECT_EQ(form_->BrightGrid()->Effect(), 0);
    EXPECT_EQ(form_->FlashGrid()->Effect(), 0);
    // The ink is the caret's already, so a click on a paper colour sets the paper.
    form_->ColourGrid()->ColourButton(1, 5)->click();
    EXPECT_EQ(Row(0), std::string("\x10\x02" "ab\x11\x05") + kCur);
    update();
    EXPECT_EQ(form_->ColourGrid()->PaperColour(), 5);
    QAction* bright1 = nullptr;
    for (QAction* a : form_->findChildren<QAction*>())
        if (a->text() == QStringLiteral("Bright &1")) bright1 = a;
    ASSERT_NE(bright1, nullptr);
    bright1->trigger();
    EXPECT_EQ(Row(0), std::string("\x10\x02" "ab\x11\x05\x13\x01") + kCur);
    update();
    EXPECT_EQ(form_->BrightGrid()->Effect(), 1);
    // On a selection the effect goes around it and what follows keeps its own.
    form_->Document().SelectionStart = {3, 0};  // positions count from 1
    form_->Document().SelectionEnd = {4, 0};
    form_->FlashGrid()->EffectButton(1)->click();
    std::string plain;
    for (char c : Row(0))
        if (c != kCur) plain += c;
    EXPECT_EQ(plain, std::string("\x10\x02" "\x12\x01" "a\x12\x00" "b\x11\x05\x13\x01", 12));
}

TEST_F(QuillWindow, ScreenFilesMustBeStandard) {
    std::string items, error;
    EXPECT_FALSE(ScreenToBlockItems(std::string(6913, '\0'), false, 0, items, error));
    EXPECT_EQ(error, "Screen file must be standard ZX-Spectrum format!");
    std::string screen(6912, '\0');
    screen[0] = '\x80';            // top left pixel of cell (0, 0)
    screen[6144] = '\x47';         // its attribute
    ASSERT_TRUE(ScreenToBlockItems(screen, true, 0, items, error));
    ASSERT_EQ(items.size(), 24u * (32u * 10u + 1u));
    EXPECT_EQ(items.substr(0, 10), std::string("\x1D\x80\0\0\0\0\0\0\0\x47", 10));
    // A quarter turn puts the top left pixel at the top right; the column runs from the bottom up,
    // so the cell is the last of the first row.
    ASSERT_TRUE(ScreenToBlockItems(screen, false, 1, items, error));
    EXPECT_EQ(items.substr(23 * 9, 9), std::string("\x1C\x01\0\0\0\0\0\0\0", 9));

    TScriptedUserInterface ui;
    SetUserInterface(&ui);
    Form(emText);
    QTemporaryDir dir;
    const QString name = dir.path() + QStringLiteral("/big.scr");
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(6913, '\0'));
    f.close();
    form_->InsertScreenAsBlocks(name, false, 0);
    SetUserInterface(nullptr);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Screen file must be standard ZX-Spectrum format!");
    EXPECT_EQ(Row(0), std::string(1, kCur));
}

TEST_F(QuillWindow, AsDialogShowsTheDatablockText) {
    SetCommandLineArguments(std::vector<std::string>{"/ASDIALOG=yes"});
    Form(emBasic);
    form_->FirstActivation();
    EXPECT_EQ(form_->StartMode(), 1);
    EXPECT_EQ(form_->PathLabel()->Caption(), "Editing datablock from main program...");
    EXPECT_EQ(form_->windowTitle(), QString::fromLatin1(QuillmereWindowTitle));
    // A toolbar torn off stays above every form.
    QToolBar* bar = form_->findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    emit bar->topLevelChanged(true);
    EXPECT_TRUE(bar->windowFlags() & Qt::WindowStaysOnTopHint);
    form_->Settings().Zoom = 3;
    form_->WriteSettings();
    TSafeRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\" + QuillmereModuleKey(1, 1)));
    EXPECT_EQ(reg.ReadIntegerDefault("Zoom", 0), 3);
}

TEST_F(QuillWindow, SettingsRoundTripAndRangesKeepDefaults) {
    {
        TSafeRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\" + QuillmereModuleKey(0, 1), true));
        reg.WriteInteger("WidenessFactor", 2);
        reg.WriteInteger("SmallnessFactor", 1);
        reg.WriteBool("UseSinclairFont", true);
        reg.WriteString("StandardBasicFontName", "Mono");
        reg.CloseKey();
    }
    Form(emBasic);
    form_->FirstActivation();
    EXPECT_EQ(form_->Settings().WidenessFactor, 0);
    EXPECT_EQ(form_->Settings().SmallnessFactor, 1);
    EXPECT_TRUE(form_->Settings().UseSinclairFont);
    EXPECT_EQ(form_->Settings().StandardBasicFontName, "Mono");
    form_->close();
    TSafeRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\" + QuillmereModuleKey(0, 1)));
    EXPECT_EQ(reg.ReadStringDefault("IconScaling", ""), "Small");
    EXPECT_EQ(reg.ReadIntegerDefault("UndoRange", 0), 20);
}

TEST(QuillCharset, BuiltInSetAndReplacement) {
    const std::string set = BuiltInCharset();
    ASSERT_EQ(set.size(), 2048u);
    EXPECT_EQ(set.substr(32 * 8, 8), std::string(8, '\0'));     // space
    EXPECT_NE(set.substr('A' * 8, 8), std::string(8, '\0'));
    EXPECT_EQ(set.substr(143 * 8, 8), std::string(8, '\xFF'));   // full block graphic
    EXPECT_EQ(set.substr(144 * 8, 8), set.substr('A' * 8, 8));   // UDG A
    const std::string replaced = CharsetWithOverride(std::string(1024, '\x55'));
    EXPECT_EQ(replaced.substr(0, 1024), std::string(1024, '\x55'));
    EXPECT_EQ(replaced.substr(1024), set.substr(1024));
    EXPECT_EQ(CharsetWithOverride(std::string(3000, '\x11')), std::string(2048, '\x11'));
}

// Fault: the type and path labels stayed on the old name once a syntax check had set a state.
TEST_F(QuillWindow, LabelsFollowTheNameAfterASyntaxCheck) {
    Form(emBasic);
    form_->SetSyntaxState(0);
    form_->DocumentName().Assign("/tmp/prog.tap", false, static_cast<filetypes>(1));
    EXPECT_EQ(form_->PathLabel()->Caption(), "/tmp/prog.tap");
    EXPECT_EQ(form_->FileTypeInfoLabel()->text(), "*.tap-file");
}

// Fault: a drag that ended below the last row lost its anchor and left the document without a
// cursor, so typing did nothing.
TEST_F(QuillWindow, DragBelowTheLastRowKeepsTheEndOfTheLastRow) {
    Form(emText, {std::string(1, kCur) + "abc", "de"});
    form_->show();
    form_->Relayout();
    form_->RepaintEditor(false);
    form_->MouseDown(1, 2);
    form_->MouseMove(5, form_->View()->height() - 1);
    form_->MouseUp(5, form_->View()->height() + 20);
    ASSERT_TRUE(form_->Document().CaretValid());
    EXPECT_EQ(form_->Document().CaretRow, 1);
    EXPECT_EQ(form_->Document().CaretPos, 3);
    EXPECT_TRUE(form_->Document().HasSelection());
    // Typing replaces the selection from the press point on.
    Key(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    ASSERT_EQ(form_->Document().Rows.size(), 1u);
    EXPECT_EQ(Row(0), std::string("x") + kCur);
}

}  // namespace
}  // namespace vc::quill

namespace vc::quill {
namespace {

TEST_F(QuillWindow, SyntaxHelpFollowsTheDialectAndTheKeyword) {
    Form(emBasic);
    const QStringList& lines = form_->SyntaxHelpLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("{PRINT} [#stream;] [item [;|,|' item]...]")));
    EXPECT_FALSE(lines.contains(QStringLiteral("{PLAY} string [,string]...")));  // 128K only
    form_->SetDialect(2);
    EXPECT_TRUE(form_->SyntaxHelpLines().contains(QStringLiteral("{PLAY} string [,string]...")));
    form_->SetDialect(4);
    EXPECT_TRUE(form_->SyntaxHelpLines().contains(QStringLiteral("{POP} [variable]")));
    EXPECT_TRUE(form_->SyntaxHelpLines().contains(QStringLiteral("{AUTO} [line [,step]]")));
    form_->SetDialect(1);
    Key(Qt::Key_P);
    form_->UpdateStatus();
    EXPECT_EQ(form_->SyntaxHelpButton()->text(), "PRINT [#stream;] [item [;|,|' item]...]");
    // Inside a string the status shows the position in it.
    Key(Qt::Key_P, Qt::ControlModifier);
    Key(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    form_->UpdateStatus();
    EXPECT_EQ(form_->SyntaxHelpButton()->text(), "String Pos: 0 (col=0)");
    form_->SetShiftDisplay(1);
    EXPECT_EQ(form_->SyntaxHelpButton()->text(), "Symbol Shift");
}

}  // namespace
}  // namespace vc::quill

namespace vc::quill {
namespace {

// Fault: the end of the selection went back to the value before the selection, so a PAPER item
// inside it no longer coloured the text after the selection.
TEST_F(QuillWindow, PaperOnASelectionKeepsWhatFollowsIt) {
    Form(emText, {std::string("\x11\x04") + "abcd" + kCur});
    form_->Document().SelectionStart = {4, 0};
    form_->Document().SelectionEnd = {5, 0};
    form_->SetAttributeAtCursor(item::Paper, 1);
    std::string simple;
    for (char c : Row(0))
        if (c != kCur) simple += c;
    EXPECT_EQ(simple, std::string("\x11\x04" "a\x11\x01" "b\x11\x04" "cd"));

    Form(emText, {std::string("\x11\x04") + "abcd\x11\x02" + "ef" + kCur});
    // Select "bcd\x11\x02e" (positions count the row without its cursor).
    form_->Document().SelectionStart = {4, 0};
    form_->Document().SelectionEnd = {10, 0};
    form_->SetAttributeAtCursor(item::Paper, 1);
    const std::string row = Row(0);
    std::string plain;
    for (char c : row)
        if (c != kCur) plain += c;
    EXPECT_EQ(plain, std::string("\x11\x04" "a\x11\x01" "bcde\x11\x02" "f"));
}

TEST_F(QuillWindow, BoldOnAndOffAgainLeavesNoStyleItem) {
    Form(emText, {std::string("ab") + kCur});
    form_->SetStyle(4, 4);
    EXPECT_EQ(Row(0), std::string("ab\x1B\x04\x04") + kCur);
    form_->SetStyle(4, 0);
    EXPECT_EQ(Row(0), std::string("ab") + kCur);
}

TEST_F(QuillWindow, NumberCodesAndPrintCallbacks) {
    TScriptedUserInterface ui;
    SetUserInterface(&ui);
    Form(emBasic);
    EXPECT_FALSE(form_->InsertNumberCode(QStringLiteral("x1")));
    EXPECT_TRUE(form_->InsertNumberCode(QStringLiteral("10")));
    SetUserInterface(nullptr);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Illegal number!");
    EXPECT_EQ(Row(0), std::string("\x0E\x00\x00\x0A\x00\x00", 6) + kCur);
    EXPECT_EQ(form_->PrintRowHeight(5), -1);
    EXPECT_GT(form_->PrintRowHeight(0), 0);
    QImage page(200, 50, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    form_->PrintDrawRow(p, 0, QRect(0, 0, 200, 50), form_->PrintRowHeight(0), 100);
    form_->PrintDrawRow(p, 9, QRect(0, 0, 200, 50), 10, 10);  // a bad row draws nothing
}

}  // namespace
}  // namespace vc::quill

namespace vc::quill {
namespace {

// While a key is held (its last key-down less than a second ago) an idle repaint paints the caret
// row only and reports that it did not finish; a repaint after the key-up paints everything.
TEST_F(QuillWindow, HeldKeysLeaveTheRestOfTheRepaintForLater) {
    TStringList rows(30, "  10 \xF5 1");
    rows[3] += kCur;
    Form(emBasic, rows);
    form_->show();
    EXPECT_TRUE(form_->RepaintEditor(true));
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Period, Qt::NoModifier, QStringLiteral("."));
    QApplication::sendEvent(form_->View(), &down);
    EXPECT_FALSE(form_->RepaintEditor(true));
    EXPECT_TRUE(form_->RepaintEditor(false));
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Period, Qt::NoModifier, QStringLiteral("."));
    QApplication::sendEvent(form_->View(), &up);
    EXPECT_TRUE(form_->RepaintEditor(true));
}

}  // namespace
}  // namespace vc::quill

namespace vc::quill {
namespace {

TEST_F(QuillWindow, DialectsInTextModeAreItemsAtTheCaret) {
    Form(emText);
    form_->SetDialect(1);
    EXPECT_EQ(Row(0), std::string("\x16\x01") + kCur);
    EXPECT_EQ(form_->Painter().CursorLetter(form_->Painter().caret.state), "K");
    Key(Qt::Key_P);
    EXPECT_EQ(Row(0), std::string("\x16\x01\xF5") + kCur);
    // Selecting Beta BASIC 4 in BASIC mode changes the base dialect of every row.
    Form(emBasic, {std::string("  10 \x88") + kCur});
    form_->SetDialect(4);
    EXPECT_EQ(form_->Document().RowLayouts[0].dialect, 4);
    const auto pieces = form_->Painter().Walk(form_->Document(), 0, true);
    bool keyword = false;
    for (const auto& p : pieces)
        if (p.pos == 6) keyword = p.kind == dkText && p.text.trimmed().size() > 1;
    EXPECT_TRUE(keyword);  // 136 is a Beta BASIC keyword, not a block graphic
}

}  // namespace
}  // namespace vc::quill

namespace vc::quill {
namespace {

TEST_F(QuillWindow, BlocksRasterWideTextAndTheBarCursor) {
    // An 8x8 block at x = 20 with a cell of 16 jumps to 32 with raster jumps on.
    Form(emBasic, {std::string("\x1C\x01\x02\x03\x04\x05\x06\x07\x08", 9) + kCur});
    form_->SetUseSinclairFont(true);  // an 8x8 font: the cell is the font height, 16
    TRowPainter& painter = form_->Painter();
    ASSERT_EQ(form_->Document().RowLayouts[0].cellHeight, 16);
    painter.marginWidth = 20;
    painter.view.rasterJumps = true;
    auto pieces = painter.Walk(form_->Document(), 0, true);
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces[0].kind, dkBlock8x8);
    EXPECT_EQ(pieces[0].x + pieces[0].gap, 32);
    painter.view.rasterJumps = false;
    painter.marginWidth = 0;
    // Wide text is 1.5 or 2 times as wide.
    form_->Settings().UseSinclairFont = true;
    Form(emBasic, {std::string("  10 \x1B\x20\x20" "AB") + kCur});
    form_->SetUseSinclairFont(true);
    pieces = form_->Painter().Walk(form_->Document(), 0, true);
    const int cell = form_->Document().RowLayouts[0].cellHeight;
    for (const auto& p : pieces)
        if (p.text == "A") EXPECT_EQ(p.w, cell * 3 / 2);
    // The bar cursor in text mode with the desktop's cursor on.
    Form(emText);
    form_->Painter().view.useWindowsCursor = true;
    pieces = form_->Painter().Walk(form_->Document(), 0, true);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].kind, dkBar);
}

}  // namespace
}  // namespace vc::quill

namespace vc::quill {
namespace {

TEST_F(QuillWindow, BoldOnASelection) {
    Form(emText, {std::string("abcd") + kCur});
    form_->Document().SelectionStart = {2, 0};
    form_->Document().SelectionEnd = {4, 0};
    form_->SetStyle(4, 4);
    std::string plain;
    for (char c : Row(0))
        if (c != kCur) plain += c;
    EXPECT_EQ(plain, std::string("a\x1B\x04\x04" "bc\x1B\x04\x00" "d", 10));
}

}  // namespace
}  // namespace vc::quill

namespace vc::quill {
namespace {

// With Shift a digit key arrives as the symbol above it; CAPS SHIFT + 9 still enters graphics mode.
TEST_F(QuillWindow, ShiftedDigitKeysAreDigits) {
    Form(emBasic);
    form_->show();
    QKeyEvent nine(QEvent::KeyPress, Qt::Key_ParenLeft, Qt::ShiftModifier, QStringLiteral("("));
    QApplication::sendEvent(form_.get(), &nine);
    EXPECT_EQ(form_->CursorMode(), 2);
    EXPECT_EQ(Row(0), std::string(1, kCur));
}

}  // namespace
}  // namespace vc::quill
