// What the painter shows of items: hidden numbers by their kind and character sets by their name
// with control codes shown, keywords stored inside strings, the numbers of the number margin (also
// counted together for many rows), and the row the caret has just left. Documents of several rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>

#include "windowfixture.h"

namespace vc::quill {
namespace {

using namespace std::string_literals;

const std::string kCur(1, static_cast<char>(item::Cursor));

class RowPainting : public QuillWindowFixture {
protected:
    // The texts the painter shows for a row, piece by piece, and all of them in one.
    std::vector<std::string> Texts(int row) {
        std::vector<std::string> texts;
        for (const TPiece& p : form_->Painter().Walk(form_->Document(), row, true)) texts.push_back(p.text.toStdString());
        return texts;
    }
    std::string Shown(int row) {
        std::string all;
        for (const std::string& t : Texts(row)) all += t;
        return all;
    }
    bool Contains(int row, const std::string& text) {
        const auto texts = Texts(row);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
};

TEST_F(RowPainting, ControlCodesNameNumberKindsAndCharacterSets) {
    Form(emBasic, {"  10\xF5" "5\x0E\x00\x00\x05\x00\x00"s + kCur, "  20\xF5" "1\x0E\x81\x00\x00\x00\x00"s,
                   "  30\xF5\x03\xCC" "a\x03\x05" "b"s});
    form_->SetShowControlCodes(true);
    EXPECT_TRUE(Contains(0, "int 5"));
    EXPECT_TRUE(Contains(1, "flp 1")) << "a number in the floating form";
    EXPECT_TRUE(Contains(2, "cset Russian"));
    EXPECT_TRUE(Contains(2, "cset unknown"));
}

TEST_F(RowPainting, KeywordsInsideStringsAreListedAsKeywords) {
    Form(emBasic, {"  10\xF8\"test\xE7pal\""s + kCur, "  20\xF5\"\x80\x90\"", "  30\xF5\"a\xCB" "b\""});
    EXPECT_NE(Shown(0).find("\"test BORDER pal\""), std::string::npos) << Shown(0);
    // Graphics and UDGs stay what they are; THEN inside a string starts no statement.
    const auto pieces = form_->Painter().Walk(form_->Document(), 1, true);
    EXPECT_EQ(pieces[pieces.size() - 3].kind, dkBlockGraphic);
    EXPECT_EQ(pieces[pieces.size() - 2].kind, dkUdgLetter);
    Form(emBasic, {"  10\xF5\"a\xCB"s + kCur});
    form_->RepaintEditor(false);
    EXPECT_EQ(form_->Painter().CursorLetter(form_->Painter().caret.state), "L");
}

TEST_F(RowPainting, TheNumberMarginShowsTheRowNumbers) {
    Form(emText, {MakeNumerator(kNumeratorStart, 10) + "first", MakeNumerator(kNumeratorIncrement, 10) + "second" + kCur,
                  "third"});
    form_->show();
    form_->Relayout();
    ASSERT_GT(form_->Painter().marginWidth, 0);
    form_->RepaintEditor(false);
    const QImage& buffer = form_->BackBuffer();
    const QRgb text = QPalette().color(QPalette::WindowText).rgb();
    int top = 0;
    for (int row = 0; row < 3; ++row) {
        const int height = form_->Document().RowLayouts[static_cast<size_t>(row)].rowHeight;
        int inked = 0;
        for (int y = top; y < top + height; ++y)
            for (int x = 0; x < form_->Painter().marginWidth; ++x) inked += buffer.pixel(x, y) == text;
        // The two numbered rows show 10 and 20; the third has no number.
        if (row < 2) EXPECT_GT(inked, 0) << row;
        else EXPECT_EQ(inked, 0) << row;
        top += height;
    }
}

// The margin's numbers are counted once down the rows for a relayout and for the rows in view; each
// row's own count (up the document to the start of its run) gives the same numbers.
TEST_F(RowPainting, TheMarginNumbersCountedTogetherAreEachRowsOwn) {
    const std::string start = MakeNumerator(kNumeratorStart, 100), ten = MakeNumerator(kNumeratorIncrement, 10);
    const std::vector<TStringList> documents = {
        {start + "a", ten + "b", "plain", ten + "c", MakeNumerator(kNumeratorStart, 5) + "d",
         MakeNumerator(kNumeratorIncrement, -3) + "e", "plain", MakeNumerator(kNumeratorIncrement, 1) + "f" + kCur},
        // No start: the increments count from 0.
        {MakeNumerator(kNumeratorIncrement, 2) + kCur, MakeNumerator(kNumeratorIncrement, 2), "plain",
         MakeNumerator(kNumeratorIncrement, 3)},
        {"plain" + kCur, "plain", start},
    };
    for (const TStringList& rows : documents) {
        Form(emText, rows);
        const TEditorDocument& doc = form_->Document();
        const int count = static_cast<int>(doc.Rows.size());
        for (int first = 0; first < count; ++first)
            for (int last = first; last < count; ++last) {
                std::vector<int> own;
                for (int r = first; r <= last; ++r) own.push_back(doc.ComputeAutoNumber(r));
                EXPECT_EQ(AutoNumbers(doc, first, last), own) << rows.size() << " rows, " << first << " to " << last;
            }
    }
    // Scrolled down a long list, each row in view shows the margin its own count draws.
    TStringList list{MakeNumerator(kNumeratorStart, 7) + "row 0"};
    for (int i = 1; i < 80; ++i) list.push_back(MakeNumerator(kNumeratorIncrement, i % 3 + 1) + "row " + std::to_string(i));
    list[70] += kCur;
    Form(emText, list);
    form_->show();
    form_->Relayout();
    form_->ScrollCaretIntoView();
    ASSERT_TRUE(form_->RepaintEditor(false));
    const QImage buffer = form_->BackBuffer().copy();
    const TEditorDocument& doc = form_->Document();
    const int margin = form_->Painter().marginWidth;
    ASSERT_GT(margin, 0);
    const int offset = form_->findChild<QScrollBar*>(QStringLiteral("ScrollBar2"))->value();
    ASSERT_GT(offset, 0) << "the list is scrolled";
    int top = -offset, checked = 0;
    for (int row = 0; row < 80; top += doc.RowLayouts[static_cast<size_t>(row)].rowHeight, ++row) {
        const int height = doc.RowLayouts[static_cast<size_t>(row)].rowHeight;
        if (top < 0 || top + height > buffer.height()) continue;  // only rows wholly in view
        QImage alone(buffer.width(), height, QImage::Format_RGB32);
        {
            QPainter p(&alone);
            form_->Painter().PaintRow(p, doc, row, 0);
        }
        EXPECT_EQ(buffer.copy(0, top, margin, height), alone.copy(0, 0, margin, height)) << "row " << row;
        ++checked;
    }
    EXPECT_GT(checked, 5);
}

// While Enter is held only the caret row is repainted: the row it left goes with it, so it shows no
// cursor letter.
TEST_F(RowPainting, EnterLeavesNoCursorLetterInTheRowAbove) {
    Form(emBasic, {"  5 REM x", "  10\xF5" "1"s + kCur, "  20\xEC" "10"});
    form_->show();
    ASSERT_TRUE(form_->RepaintEditor(false));
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(form_->View(), &down);
    form_->Relayout();
    EXPECT_FALSE(form_->RepaintEditor(true)) << "the key is held";
    const QImage partial = form_->BackBuffer().copy();
    ASSERT_TRUE(form_->RepaintEditor(false));
    const int top = form_->Document().RowLayouts[0].rowHeight;
    const int height = form_->Document().RowLayouts[1].rowHeight;
    EXPECT_EQ(partial.copy(0, top, partial.width(), height), form_->BackBuffer().copy(0, top, partial.width(), height));
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(form_->View(), &up);
}

}  // namespace
}  // namespace vc::quill
