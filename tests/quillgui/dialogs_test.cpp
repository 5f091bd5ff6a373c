// The editor's search window, renumbering and options dialogs and the virtual keyboard, driven
// offscreen through their controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cmath>
#include <filesystem>
#include <memory>

#include "dialogs/composersubforms.h"
#include "model/userinterface.h"
#include "platform/commandline.h"
#include "platform/registry.h"
#include "quillmere/window/optionsform.h"
#include "quillmere/window/quillmainform.h"
#include "quillmere/window/renumberform.h"
#include "quillmere/window/searchform.h"
#include "quillmere/window/virtualkeyboard.h"

namespace vc::quill {
namespace {

using namespace std::string_literals;

// The cursor is a byte stored in the row's own text. Expected rows therefore spell out where it
// stands, and it takes up a column wherever it stands ahead of other text.
const char kCur = static_cast<char>(item::Cursor);

// Each test runs with the settings directory pointed at a temporary one and an empty argument
// list, both set before Form() builds a window. The ExecHooks are static, so TearDown clears them;
// a hook left behind could run in a later test with references to locals that are gone.
class QuillDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(settings_.isValid());
        SetSettingsDirectory(std::filesystem::path(settings_.path().toStdString()));
        SetCommandLineArguments(std::vector<std::string>{});
    }
    void TearDown() override {
        // The window goes first, while the settings directory it was built with is still set.
        form_.reset();
        SetSettingsDirectory({});
        TRenumberingForm::ExecHook = nullptr;
        Toptionsform::ExecHook = nullptr;
    }
    // Replaces the previous window, so references taken from an earlier call, or from its search
    // form, dangle afterwards. Tests that call this twice go through form_ or fetch the search
    // form again.
    Tmainform& Form(int mode, const TStringList& rows) {
        form_ = std::make_unique<Tmainform>();
        form_->resize(640, 400);
        form_->SetEditorMode(mode);
        // Switched off before the rows go in, since the tests give rows as raw bytes, token codes
        // included, and compare them byte for byte.
        form_->Document().ReplaceTokens = false;
        form_->Document().SetRows(rows);
        form_->Relayout();
        return *form_;
    }

    QTemporaryDir settings_;
    std::unique_ptr<Tmainform> form_;
};

// Sends a left click to the widget's centre. With the default type both press and release go out;
// with one of the two given, only that half does, so a test can look at the state while the key is
// held. sendEvent delivers before it returns, so checks may follow at once.
void Click(QWidget* w, QEvent::Type type = QEvent::None) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        if (type != QEvent::None && t != type) continue;
        // Qt's buttons() describes the state after the event, hence no button on the release.
        QMouseEvent e(t, at, w->mapToGlobal(at), Qt::LeftButton,
                      t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
}

// Searches start at the caret and do not wrap, which is why each repeated click below expects a
// message instead of the same match.
TEST_F(QuillDialogs, SearchWindowFindsAcrossAnInkItemAndTokensAndGoesToLines) {
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    // The literal is split before B because \x02B would otherwise be read as one hex escape.
    Tmainform& f = Form(emText, {kCur + "xA\x10\x02" "B"s});
    Tsearchtextform& s = *f.SearchForm();
    s.SearchEdit()->setText(QStringLiteral("ab"));
    s.SearchButton()->click();
    // Positions are {column, row}, columns from 1 and rows from 0. With the cursor byte no longer
    // ahead of the match, x is 1, A is 2, the two ink bytes are 3 and 4 and B is 5, so the end, 6,
    // is one past the match. Lower-case "ab" matching also shows that case is ignored by default.
    EXPECT_EQ(f.Document().SelectionStart, (TEditorPosition{2, 0}));
    EXPECT_EQ(f.Document().SelectionEnd, (TEditorPosition{6, 0}));
    s.SearchButton()->click();
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"Search text not found!"}));

    // Token search for PRINT in 48K finds the token 245.
    const std::string print(1, static_cast<char>(245));
    Form(emBasic, {kCur + "  10 "s + "\"PRINT\":" + print + "1"});
    Tsearchtextform& t = *form_->SearchForm();
    t.SearchEdit()->setText(QStringLiteral("PRINT"));
    t.TokenSearchCheckBox()->setChecked(true);
    EXPECT_TRUE(t.DialectComboBox()->isEnabled());
    EXPECT_EQ(t.TokenDialect(), 1);
    t.SearchButton()->click();
    // The spelled-out word in quotes fills columns 7 to 11 and must be passed over; the quote is
    // 12, the colon 13 and the token 14.
    EXPECT_EQ(form_->Document().SelectionStart, (TEditorPosition{14, 0}));

    // Go to line 15 with lines 10 and 20: the start of line 20's row; line 25 does nothing.
    Form(emBasic, {kCur + "  10 REM"s, "  20 REM"});
    // With 11 as first argument the second is a line number. A missing number goes to the next
    // higher line; past the last line the call returns false and the caret keeps its row.
    EXPECT_TRUE(form_->GotoItemOrLine(11, 15));
    EXPECT_EQ(form_->Document().CaretRow, 1);
    EXPECT_EQ(form_->Document().CaretPos, 1);
    EXPECT_FALSE(form_->GotoItemOrLine(11, 25));
    EXPECT_EQ(form_->Document().CaretRow, 1);

    // The go-to page finds the next INK item.
    Form(emText, {kCur + "ab\x10\x03" "c"s});
    form_->SearchForm()->PageControl()->setCurrentIndex(2);
    form_->SearchForm()->GotoItemComboBox()->setCurrentIndex(1);
    form_->SearchForm()->GotoButton()->click();
    // The caret lands behind the whole item, code and parameter, so the next click starts after it
    // and finds no other.
    EXPECT_EQ(form_->Document().Rows[0], "ab\x10\x03"s + kCur + "c");
    ui.messages.clear();
    form_->SearchForm()->GotoButton()->click();
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"Item not found!"}));
}

TEST_F(QuillDialogs, ReplaceAllRefusesAnEmptySearchTextAndIsOneUndoStep) {
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    Tmainform& f = Form(emText, {kCur + "a-a"s, "a"});
    Tsearchtextform& s = *f.SearchForm();
    s.PageControl()->setCurrentIndex(1);
    EXPECT_TRUE(s.PromptCheckBox()->isEnabled());
    // Prompting is on in a new window, as the last part of this test relies on; left on, Replace
    // all would ask about each match.
    s.PromptCheckBox()->setChecked(false);
    s.ReplaceEdit()->setText(QStringLiteral("x"));
    // An empty search text would match at the caret for ever.
    s.ReplaceAllButton()->click();
    EXPECT_EQ(f.Document().Rows[0], kCur + "a-a"s);
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"Search text not found!"}));

    // The search text of the Replace page, not the one of the Search page.
    s.SearchEdit()->setText(QStringLiteral("-"));
    s.ReplaceSearchEdit()->setText(QStringLiteral("a"));
    s.ReplaceEdit()->setText(QString());
    s.ReplaceAllButton()->click();
    EXPECT_EQ(f.Document().Rows[0], kCur + "a-a"s) << "an empty replacement does nothing";
    f.Document().RecordUndoStep(ukRestart);
    s.ReplaceEdit()->setText(QStringLiteral("bb"));
    ui.messages.clear();
    EXPECT_TRUE(s.ReplaceAllButton()->isEnabled());
    EXPECT_EQ(s.SearchText(), "a");
    s.ReplaceAllButton()->click();
    // The streamed messages[0] is evaluated only when the check fails, that is when there is a
    // message to show.
    EXPECT_TRUE(ui.messages.empty()) << ui.messages[0];
    EXPECT_EQ(f.Document().Rows[0], "bb-bb");
    // The caret ends behind the last replacement, so the cursor byte has moved from the first row
    // to the second.
    EXPECT_EQ(f.Document().Rows[1], "bb"s + kCur);
    EXPECT_EQ(f.Document().Undo.Count(), 1) << "exactly one undo step";

    // Replace: the next match only, as one undo step.
    Form(emText, {kCur + "a a"s});
    Tsearchtextform& r = *form_->SearchForm();
    r.PageControl()->setCurrentIndex(1);
    r.ReplaceSearchEdit()->setText(QStringLiteral("A"));
    r.ReplaceEdit()->setText(QStringLiteral("xy"));
    form_->Document().RecordUndoStep(ukRestart);
    r.ReplaceButton()->click();
    // The upper-case search text matches the lower-case letter. The caret stops behind the
    // replacement and the second match stays.
    EXPECT_EQ(form_->Document().Rows[0], "xy"s + kCur + " a");
    EXPECT_EQ(form_->Document().Undo.Count(), 1);
    EXPECT_EQ(form_->Document().UndoHintKind(), ukReplaceText) << "the step an undo reverts";

    // Prompting: No leaves a match, Cancel ends.
    Form(emText, {kCur + "a a a"s});
    Tsearchtextform& p = *form_->SearchForm();
    p.PageControl()->setCurrentIndex(1);
    p.ReplaceSearchEdit()->setText(QStringLiteral("a"));
    p.ReplaceEdit()->setText(QStringLiteral("b"));
    // Answers are used in order, one for each match: the first a stays, the second becomes b, and
    // Cancel stops at the third.
    ui.answers = {TAnswer::No, TAnswer::Yes, TAnswer::Cancel};
    p.ReplaceAllButton()->click();
    // Only the first three bytes are compared, which leaves open where the cursor byte ends up
    // behind them.
    EXPECT_EQ(form_->Document().Rows[0].substr(0, 3), "a b");
    EXPECT_EQ(ui.questions.size(), 3u);
}

// The search form is built here without a main window, so its controls and the OnReplace callback
// are tested alone.
TEST_F(QuillDialogs, SearchWindowOptionsFollowThePage) {
    Tsearchtextform s;
    EXPECT_EQ(s.windowTitle(), QStringLiteral("Search/replace text..."));
    EXPECT_FALSE(s.DialectComboBox()->isEnabled());
    EXPECT_FALSE(s.PromptCheckBox()->isEnabled());
    s.PageControl()->setCurrentIndex(2);
    EXPECT_FALSE(s.CaseSensitiveCheckBox()->isEnabled());
    EXPECT_FALSE(s.TokenSearchCheckBox()->isEnabled());
    s.PageControl()->setCurrentIndex(0);
    EXPECT_TRUE(s.CaseSensitiveCheckBox()->isEnabled());
    EXPECT_FALSE(s.DialectComboBox()->isEnabled()) << "token search is off";

    const int wide = s.width();
    s.OptionsButton(1)->click();
    EXPECT_FALSE(s.OptionsShown());
    // The options panel accounts for 185 pixels of the window's width, taken off when hidden and
    // given back when shown.
    EXPECT_EQ(s.width(), wide - 185);
    EXPECT_FALSE(s.OptionsButton(0)->isChecked()) << "the three buttons go together";
    s.OptionsButton(2)->click();
    EXPECT_EQ(s.width(), wide);

    // Shown, the window's layout holds its minimum width: hiding the panel must still narrow it.
    s.show();
    // Measured again after show(), since the layout may have changed the width taken earlier.
    const int shown = s.width();
    s.OptionsButton(0)->click();
    EXPECT_EQ(s.width(), shown - 185);
    s.OptionsButton(0)->click();
    EXPECT_EQ(s.width(), shown);
    s.hide();

    int fired = 0;
    s.OnReplace = [&] { ++fired; };
    s.ReplaceButton()->click();
    EXPECT_EQ(fired, 0) << "no replacement text";
    s.ReplaceEdit()->setText(QStringLiteral("x"));
    s.ReplaceButton()->click();
    EXPECT_EQ(fired, 1);
}

TEST(ProgressForm, AStoppableRunLeavesToolWindowsEnabled) {
    // Windows are disabled in no fixed order; a tool window over the main window must come back too.
    QWidget main;
    main.show();
    // Must be declared after main: the tool windows are also its children, so they have to be
    // destroyed first. Were main to go first, it would delete them and the unique_ptrs would
    // delete them again.
    std::vector<std::unique_ptr<QWidget>> tools;
    for (int i = 0; i < 8; ++i) {
        tools.push_back(std::make_unique<QWidget>(&main, Qt::Tool));
        tools.back()->show();
    }
    TProgressbarForm progress(&main);
    progress.Start(10, "Replacing...", true);
    EXPECT_FALSE(main.isEnabled());
    progress.Finish();
    EXPECT_TRUE(main.isEnabled());
    for (const auto& t : tools) EXPECT_TRUE(t->isEnabled());
}

// Turns the keyboard's callbacks into strings in the order they arrive, so one vector comparison
// checks order, codes and modifiers together. "down 53S" is key code 53 with Shift; C stands for
// Control, and characters carry no modifier. The callbacks keep a pointer to this log, so it must
// not be moved or destroyed while events still come in.
struct TKeyEventLog {
    std::vector<std::string> events;
    void Attach(TKeyboardform& k) {
        auto shift = [](Qt::KeyboardModifiers m) {
            return std::string(m & Qt::ShiftModifier ? "S" : "") + (m & Qt::ControlModifier ? "C" : "");
        };
        k.OnKeyDown = [this, shift](uint16_t c, Qt::KeyboardModifiers m) { events.push_back("down " + std::to_string(c) + shift(m)); };
        k.OnKeyUp = [this, shift](uint16_t c, Qt::KeyboardModifiers m) { events.push_back("up " + std::to_string(c) + shift(m)); };
        k.OnChar = [this](uint8_t c) { events.push_back("char " + std::to_string(c)); };
    }
};

TEST(VirtualKeyboard, ClicksReportKeysAndCharacters) {
    TKeyboardform k;
    k.show();
    TKeyEventLog log;
    log.Attach(k);
    ASSERT_EQ(k.Button(4)->KeyCode(), 53);

    // Windows mode: CAPS SHIFT, then 5 is the cursor key left; releasing 5 releases CAPS SHIFT.
    Click(k.Button(kCapsShiftKey));
    // A shift key stays down after its click, so that the mouse can go on to a second key.
    EXPECT_TRUE(k.Button(kCapsShiftKey)->Pressed());
    Click(k.Button(4), QEvent::MouseButtonPress);
    // Key 5 is reported under its own code, 53, and then as the cursor key, 37.
    EXPECT_EQ(log.events, (std::vector<std::string>{"down 16S", "char 16", "down 53S", "down 37"}));
    log.events.clear();
    Click(k.Button(4), QEvent::MouseButtonRelease);
    // The shift key's own release comes last and without the S, its modifier being cleared by
    // then.
    EXPECT_EQ(log.events, (std::vector<std::string>{"up 53S", "up 16"}));
    EXPECT_FALSE(k.Button(kCapsShiftKey)->Pressed());

    // SYMBOL SHIFT with P gives the double quote; a plain letter its lower case.
    log.events.clear();
    Click(k.Button(kSymbolShiftKey));
    Click(k.Button(19));
    Click(k.Button(20));
    // The A that follows has no C and gives 97, which shows that releasing P also let go of SYMBOL
    // SHIFT.
    EXPECT_EQ(log.events, (std::vector<std::string>{"down 17C", "char 17", "down 80C", "char 34", "up 80C", "up 17",
                                                    "down 65", "char 97", "up 65"}));

    // Both shift keys stay down until the second is released.
    Click(k.Button(kCapsShiftKey));
    Click(k.Button(kSymbolShiftKey), QEvent::MouseButtonPress);
    EXPECT_TRUE(k.Button(kCapsShiftKey)->Pressed());
    EXPECT_TRUE(k.Button(kSymbolShiftKey)->Pressed());
    Click(k.Button(kSymbolShiftKey), QEvent::MouseButtonRelease);
    EXPECT_FALSE(k.Button(kCapsShiftKey)->Pressed());
    EXPECT_FALSE(k.Button(kSymbolShiftKey)->Pressed());

    // A Spectrum mode sends the key code as the character.
    k.SetMode(1);
    log.events.clear();
    Click(k.Button(10));
    // In Windows mode an unshifted letter gives its lower case, as 65 gave 97 above; here 81 comes
    // back as 81.
    EXPECT_EQ(log.events, (std::vector<std::string>{"down 81", "char 81", "up 81"}));

    // The PC keyboard only animates the keys.
    log.events.clear();
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    // Sent straight to the form, so the test needs no keyboard focus. The left cursor key presses
    // both keys that make it up, 5 and CAPS SHIFT.
    QApplication::sendEvent(&k, &left);
    EXPECT_TRUE(k.Button(4)->Pressed());
    EXPECT_TRUE(k.Button(kCapsShiftKey)->Pressed());
    QKeyEvent leftUp(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(&k, &leftUp);
    EXPECT_FALSE(k.Button(4)->Pressed());
    EXPECT_TRUE(log.events.empty());
}

TEST(VirtualKeyboard, KeysAreScaledFromTheirLargeImage) {
    TKeyboardform k;
    k.resize(562, 216);
    k.show();
    k.PlaceKeys();
    const TSpectrumButton* q = k.Button(10);
    // Key widths are fractions of the paint box, rounded to the nearest pixel, so the expected
    // value has to round the same way.
    EXPECT_EQ(q->width(), static_cast<int>(std::lround(0.072 * k.PaintBox()->width())));
    EXPECT_EQ(k.Button(39)->width(), static_cast<int>(std::lround(0.105 * k.PaintBox()->width())));
    // Pressed and released faces differ; the large image keeps the key's face colour in its middle.
    const QImage up = q->KeyImage(110, 80, 8, false), down = q->KeyImage(110, 80, 8, true);
    EXPECT_NE(up, down);
    // The lit edge adds 64 to each channel: 70, 98, 115 become 134, 162, 179. The shaded one below
    // has blue 71 - 64 = 7, with red and green at 0, the lowest a channel can be.
    EXPECT_EQ(up.pixelColor(1, 1), QColor(0x46 + 64, 0x62 + 64, 0x73 + 64)) << "the lit bevel";
    EXPECT_EQ(down.pixelColor(1, 1), QColor(0, 0, 0x47 - 64)) << "the shaded bevel of a sunken key";
}

TEST_F(QuillDialogs, VirtualKeyboardTypesIntoTheEditor) {
    Tmainform& f = Form(emText, {"ab"s + kCur});
    TKeyboardform& k = *f.KeyboardForm();
    f.ShowKeyboardWindow();
    Click(k.Button(20));  // A
    EXPECT_EQ(f.Document().Rows[0], "aba"s + kCur);
    Click(k.Button(kCapsShiftKey));
    Click(k.Button(4));  // CAPS SHIFT + 5: left
    // The two clicks together only move the cursor byte one place left; neither puts a character
    // into the row.
    EXPECT_EQ(f.Document().Rows[0], "ab"s + kCur + "a");
    k.close();
    EXPECT_FALSE(k.isVisible());
}

TEST_F(QuillDialogs, RenumberingDialogShowsLinesAndRenumbersOnOk) {
    const std::string goTo(1, static_cast<char>(236)), goSub(1, static_cast<char>(237));
    Tmainform& f = Form(emBasic, {kCur + "  10 "s + goTo + "20", "_ab", "  20 " + goSub + "10"});
    f.Settings().NumeratorStartBASICMode = 100;
    f.Settings().AutoNumerateIncrementBASICMode = 50;
    QString shown;
    // The hook stands in for the dialog's modal run: it gets the filled dialog and its return
    // value counts as the user's choice.
    TRenumberingForm::ExecHook = [&](TRenumberingForm& d) {
        shown = d.Memo()->toPlainText();
        return static_cast<int>(QDialog::Rejected);
    };
    f.RenumberProgram();
    // The lines as the program lists them: keywords, not their codes.
    EXPECT_EQ(shown, QStringLiteral("  10 GO TO 20ab\n  20 GO SUB 10"));
    EXPECT_EQ(f.Document().Rows[0], kCur + "  10 "s + goTo + "20") << "Cancel leaves the program";

    TRenumberingForm::ExecHook = [](TRenumberingForm&) { return static_cast<int>(QDialog::Accepted); };
    f.RenumberProgram();
    // Numbering starts at 100 in steps of 50, so 10 becomes 100 and 20 becomes 150. The jump
    // targets follow: GO TO 20 turns into 150 and GO SUB 10 into 100.
    EXPECT_EQ(f.Document().Rows[0], kCur + " 100 "s + goTo + "150");
    EXPECT_EQ(f.Document().Rows[2], " 150 " + goSub + "100");
}

// Execute fills the controls from the settings it is given and writes back to them only when the
// dialog is accepted. Values that the controls cannot show get special care: an unknown font name
// survives OK, while the icon scaling is replaced by the choice shown.
TEST_F(QuillDialogs, OptionsChangeOnlyOnOk) {
    Toptionsform o;
    EXPECT_EQ(o.windowTitle(), QStringLiteral("options ..."));
    TQuillSettings s;
    s.StandardTextFontName = "No Such Font At All";
    s.IconScaling = static_cast<Ticonscaling>(3);
    s.UndoRange = 30;
    Toptionsform::ExecHook = [](Toptionsform& d) {
        EXPECT_EQ(d.TextEditingFontCombobox->currentIndex(), -1) << "a font that is not installed";
        EXPECT_TRUE(d.LayoutButtonSmall->isChecked());
        EXPECT_EQ(d.UndoRangeEdit->value(), 30);
        d.UndoRangeEdit->setValue(50);
        d.BasicModeNumeratorIncrementEdit->setValue(5);
        return static_cast<int>(QDialog::Rejected);
    };
    TQuillSettings copy = s;
    // The hook did change the controls, so an unchanged UndoRange proves that cancelling drops the
    // edits.
    EXPECT_FALSE(o.Execute(copy));
    EXPECT_EQ(copy.UndoRange, 30);
    Toptionsform::ExecHook = [](Toptionsform& d) {
        d.UndoRangeEdit->setValue(50);
        d.BasicModeNumeratorIncrementEdit->setValue(5);
        return static_cast<int>(QDialog::Accepted);
    };
    EXPECT_TRUE(o.Execute(copy));
    EXPECT_EQ(copy.UndoRange, 50);
    EXPECT_EQ(copy.AutoNumerateIncrementBASICMode, 5);
    // The font box had no current entry, index -1, and OK must not overwrite the stored name with
    // an empty one.
    EXPECT_EQ(copy.StandardTextFontName, "No Such Font At All") << "no selection keeps the name";
    EXPECT_EQ(copy.IconScaling, ics_small);
}

}  // namespace
}  // namespace vc::quill
