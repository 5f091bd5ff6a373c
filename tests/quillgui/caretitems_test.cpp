// What the editor window does with the item before the caret: colours, styles, dialects and
// character sets change it only where it is such an item, wrap a selection, and the syntax help
// names its keyword. Documents of several rows.
#include <gtest/gtest.h>

#include <QAction>
#include <QToolButton>

#include "quillmere/editor/programrows.h"
#include "quillmere/tools/chartools.h"
#include "quillmere/window/virtualkeyboard.h"
#include "windowfixture.h"

namespace vc::quill {
namespace {

using namespace std::string_literals;

const std::string kCur(1, static_cast<char>(item::Cursor));

class CaretItems : public QuillWindowFixture {
protected:
    std::string Row(int i) { return form_->Document().Rows[static_cast<size_t>(i)]; }
    std::string Plain(int i) {
        std::string row = Row(i);
        std::erase(row, static_cast<char>(item::Cursor));
        return row;
    }
    void Select(int fromPos, int toPos, int row = 0) {
        form_->Document().SelectionStart = {fromPos, row};
        form_->Document().SelectionEnd = {toPos, row};
    }
    std::string HelpCaption() {
        form_->RepaintEditor(false);
        form_->UpdateStatus();
        return form_->SyntaxHelpButton()->isVisibleTo(form_.get()) ? form_->SyntaxHelpButton()->text().toStdString()
                                                                  : std::string();
    }
};

// The last bytes of a number or an 8x8 block may equal an attribute or style code: they are no item
// of their own, so the new colour or style goes in as an item and the number keeps its bytes.
TEST_F(CaretItems, ColoursAndStylesAfterLongerItemsAreNewItems) {
    const std::string number4096 = "\x0E\x00\x00\x00\x10\x00"s;
    const std::string number27 = "\x0E\x00\x00\x1B\x00\x00"s;
    const std::string block = "\x1C\x00\x00\x00\x00\x00\x00\x11\x05"s;
    struct Case {
        const char* what;
        std::string before;
        void (*apply)(Tmainform&);
        std::string after;
    } cases[] = {
        {"ink 2 after the number 4096", number4096, [](Tmainform& f) { f.SetAttributeAtCursor(item::Ink, 2); },
         number4096 + "\x10\x02"},
        {"paper 3 after a block ending in 17 5", block, [](Tmainform& f) { f.SetAttributeAtCursor(item::Paper, 3); },
         block + "\x11\x03"},
        {"bold after the number 27", number27, [](Tmainform& f) { f.SetStyle(4, 4); }, number27 + "\x1B\x04\x04"},
        {"ink 5 after an ink item", "ab\x10\x02"s, [](Tmainform& f) { f.SetAttributeAtCursor(item::Ink, 5); },
         "ab\x10\x05"s},
    };
    for (const Case& c : cases) {
        Form(emText, {"first row", c.before + kCur, "third row"});
        c.apply(*form_);
        EXPECT_EQ(Row(1), c.after + kCur) << c.what;
        EXPECT_EQ(Row(0), "first row") << c.what;
    }
}

// Tokens and character sets in text mode: a selection is wrapped in the item and the one in force
// after it; without one the item right before the caret takes the new value.
TEST_F(CaretItems, DialectsAndCharacterSetsWrapASelectionOrChangeTheItemBeforeTheCaret) {
    Form(emText, {"above", "hello world" + kCur, "below"});
    Select(1, 9, 1);  // "hello wo"
    form_->SetDialect(1);
    EXPECT_EQ(Plain(1), "\x16\x01hello wo\x16\x00rld"s);
    EXPECT_EQ(Row(2), "below");

    Form(emText, {"above", "hello world" + kCur, "below"});
    Select(1, 9, 1);
    SetCharsetAtCursor(*form_, 204);
    EXPECT_EQ(Plain(1), "\x03\xCChello wo\x03\x01rld"s);

    Form(emText, {"above", "abc" + kCur, "below"});
    form_->SetDialect(1);
    form_->Relayout();
    form_->SetDialect(2);
    form_->Relayout();
    form_->SetDialect(3);
    EXPECT_EQ(Row(1), "abc\x16\x03"s + kCur) << "one dialect item, the last choice";
    SetCharsetAtCursor(*form_, 2);
    form_->Relayout();
    SetCharsetAtCursor(*form_, 77);
    EXPECT_EQ(Row(1), "abc\x16\x03\x03\x4D"s + kCur);
}

// The syntax help looks at the item before the caret of the caret row, whatever rows were walked
// after it, and knows every keyword of the dialect.
TEST_F(CaretItems, SyntaxHelpNamesTheKeywordBeforeTheCaret) {
    // The caret after the closing quote of a PRINT line: no keyword, though the row below would put
    // a stale position onto the PRINT token.
    Form(emBasic, {"  10\xF5\"ab\"" + kCur, "  20x"});
    EXPECT_EQ(HelpCaption(), "");
    struct Case {
        int dialect;
        std::string row;
        const char* caption;
    } cases[] = {
        {1, "  10\xF5", "PRINT [#stream;] [item [;|,|' item]...]"},
        {2, "  10\xA4", "PLAY string [,string]..."},
        {2, "  10\xA3", "SPECTRUM"},
        {3, "  10\x86", "AUTO [line [,step]]"},
        {3, "  10\x81", "DEF PROC name [parameters]"},
        {4, "  10\xA0", "POP [variable]"},
        {4, "  10\xA4", "PLAY string [,string]..."},
        {1, "  10go to", "GO TO line"},
    };
    for (const Case& c : cases) {
        Form(emBasic, {"  5 REM first", c.row + kCur, "  20\xF5" "1", "  30\xEC" "10"});
        form_->SetDialect(c.dialect);
        EXPECT_EQ(HelpCaption(), c.caption) << c.dialect << " " << c.row;
    }
    // At the start of a continuation row the last item of the row before decides.
    Form(emBasic, {"  10\xF5\"x\";\xEC", kCur + "_1"});
    EXPECT_EQ(HelpCaption(), "GO TO line");
}

// A program read into the rows brings its dialect: the Tokens menu, the syntax help and the virtual
// keyboard show it, as the rows do.
TEST_F(CaretItems, TheTokensMenuFollowsTheProgramRead) {
    auto checked = [&] {
        QString name;
        for (QAction* a : form_->findChildren<QAction*>())
            if (a->isCheckable() && a->isChecked() && a->text().contains(QStringLiteral("BASIC"))) name = a->text();
        return name.toStdString();
    };
    auto line = [](int number, const std::string& body) {
        ByteWriter w;
        w.u16be(static_cast<uint32_t>(number)).u16le(static_cast<uint32_t>(body.size())).bytes(body);
        return w.take();
    };
    struct Case {
        RawBytes program;
        const char* menu;
        int dialect;
    } cases[] = {
        {line(10, "\xA4\"a\"\x0D"s) + line(20, "\xF5\x0D"s), "&128K BASIC", 2},
        {line(10, "\x86\x0D"s) + line(20, "\xF5\x0D"s), "Beta BASIC &3", 3},
        {line(10, "\x86:\xA4\"a\"\x0D"s), "Beta BASIC &4", 4},
    };
    for (const Case& c : cases) {
        Form(emBasic);
        form_->ShowKeyboardWindow();
        form_->SetEditorMode(emBasic);
        ASSERT_TRUE(BasicProgramToRows(form_->Document(), c.program, true, true));
        form_->Relayout();
        EXPECT_EQ(checked(), c.menu);
        EXPECT_EQ(form_->Document().RowLayouts[0].dialect, c.dialect);
        form_->UpdateStatus();
        EXPECT_EQ(form_->KeyboardForm()->Mode(), c.dialect) << c.menu;
        EXPECT_EQ(form_->SyntaxHelpLines().contains(QStringLiteral("{PLAY} string [,string]...")), c.dialect != 3)
            << c.menu;
    }
}

}  // namespace
}  // namespace vc::quill
