/*
 * Shows the 256 codes of a character set as a grid of 16 by 16 cells and lets the user pick one.
 * Mouse and keys both end in SelectCode, which repaints the grid and the status text; a mouse
 * press or the Insert button hands the selected code to OnInsertCharacter. The glyphs come from a
 * bitmap set of 2048 bytes or from a named font read through a charset, and setting a usable one
 * clears the other. HitTest and DrawCell work out the same cell geometry, so they must change
 * together.
 */
#include "quillmere/tools/charactergrid.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QStringDecoder>
#include <QToolBar>
#include <QVBoxLayout>

#include "controls/apphelpers.h"
#include "controls/blocklistview.h"
#include "quillmere/tools/chxglyphs.h"

namespace vc::quill {

const TCharsetEntry CharsetTable[18] = {
    {0, "ANSI"},        {1, "Default"},     {2, "Symbols"},  {77, "MAC"},     {128, "Shiftjis"}, {129, "Hangeul"},
    {130, "Johab"},     {134, "GB2312"},    {136, "Chinesebig"}, {161, "Greek"}, {162, "Turkish"}, {177, "Hebrew"},
    {178, "Arabic"},    {186, "Baltic"},    {204, "Russian"}, {222, "Thai"},   {238, "East Europe"}, {255, "OEM"},
};

// A code that the table lacks gives "unknown", so the result is never null.
const char* CharsetName(int code) {
    for (const TCharsetEntry& e : CharsetTable)
        if (e.code == code) return e.name;
    return "unknown";
}

// Decodes the single byte in the code page that belongs to the charset; a charset without a case
// uses windows-1252.
QString CharsetCharacter(int charset, int code) {
    const char* page = "windows-1252";
    switch (charset) {
        case 2: page = "ISO-8859-1"; break;  // a symbol font maps the byte itself
        case 77: page = "macintosh"; break;
        case 128: page = "Shift_JIS"; break;
        case 129: page = "EUC-KR"; break;
        case 130: page = "EUC-KR"; break;
        case 134: page = "GB2312"; break;
        case 136: page = "Big5"; break;
        case 161: page = "windows-1253"; break;
        case 162: page = "windows-1254"; break;
        case 177: page = "windows-1255"; break;
        case 178: page = "windows-1256"; break;
        case 186: page = "windows-1257"; break;
        case 204: page = "windows-1251"; break;
        case 222: page = "windows-874"; break;
        case 238: page = "windows-1250"; break;
        case 255: page = "IBM437"; break;
        default: break;
    }
    const char byte = static_cast<char>(code);
    QStringDecoder decoder(page);
    QString s = decoder.isValid() ? decoder.decode(QByteArrayView(&byte, 1)) : QString();
    // Without a decoder, or when the byte alone does not make exactly one valid character, as with
    // the first half of a two-byte character, the code itself serves as the Unicode value. The
    // grid therefore has one character for each code.
    if (s.size() != 1 || s[0] == QChar::ReplacementCharacter) s = QString(QChar(static_cast<char16_t>(code & 0xFF)));
    return s;
}

// Returns a bitmap set with 8 bytes for each of 256 characters. Codes below 128 keep the built-in
// glyphs; for the three starred names the upper half is drawn anew from a code page. Any other
// name, or a page without a decoder, gives the built-in set.
std::string CodePageSet(const std::string& name, const std::string& builtIn) {
    std::string set = builtIn;
    // A shorter set is filled up with empty rows and a longer one is cut, so the writes below stay
    // inside the string.
    set.resize(2048, '\0');
    const QString upper = QString::fromLatin1(name.c_str()).toUpper();
    const char* page = upper == QStringLiteral("*SYSTEM DOS") ? "IBM437"
                       : upper == QStringLiteral("*RUSSIAN")  ? "IBM866"
                       : upper == QStringLiteral("*WINDOWS")  ? "windows-1252"
                                                              : nullptr;
    if (!page) return set;
    QStringDecoder decoder(page);
    if (!decoder.isValid()) return set;
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(9);
    // Without smoothing the pixels come out nearly black or white, which suits the threshold used
    // below.
    font.setStyleStrategy(QFont::NoAntialias);
    for (int code = 128; code < 256; ++code) {
        const char byte = static_cast<char>(code);
        const QString ch = decoder.decode(QByteArrayView(&byte, 1));
        QImage cell(8, 8, QImage::Format_RGB32);
        cell.fill(Qt::white);
        {
            QPainter p(&cell);
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawText(QRect(0, -1, 8, 9), Qt::AlignCenter, ch);
        }
        // One byte for each pixel row, with the leftmost pixel in the highest bit: x 0 sets 0x80
        // and x 7 sets 0x01. Row 3 of code 200 goes to byte 200 * 8 + 3 = 1603.
        for (int y = 0; y < 8; ++y) {
            uint8_t bits = 0;
            for (int x = 0; x < 8; ++x)
                if (qGray(cell.pixel(x, y)) < 128) bits |= static_cast<uint8_t>(0x80 >> x);
            set[static_cast<size_t>(code * 8 + y)] = static_cast<char>(bits);
        }
    }
    return set;
}

// The box has no state of its own: painting and mouse events go to the form. The form is its
// parent and so outlives it, which keeps the plain pointer valid.
class TCharacterGridBox : public QWidget {
public:
    explicit TCharacterGridBox(TCharacterGridForm* form) : QWidget(form), form_(form) {
        setObjectName(QStringLiteral("PaintBox1"));
        setMinimumSize(256, 256);
    }
    // Cells that grow with the font, so a larger scaling gives a larger grid.
    QSize sizeHint() const override {
        // A font 20 pixels high gives cells of 20 * 8 / 5 = 32 and a grid of 512 by 512; small
        // fonts stop at 16 pixels a cell.
        const int cell = std::max(16, fontMetrics().height() * 8 / 5);
        return QSize(16 * cell, 16 * cell);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        form_->Draw(p, size());
    }
    void mousePressEvent(QMouseEvent* e) override {
        form_->SelectCode(form_->HitTest(e->position().toPoint().x(), e->position().toPoint().y()));
        form_->InsertSelected();
    }
    // Dragging with a button held moves the selection without inserting; the insertion belongs to
    // the press.
    void mouseMoveEvent(QMouseEvent* e) override {
        if (e->buttons() & (Qt::LeftButton | Qt::RightButton))
            form_->SelectCode(form_->HitTest(e->position().toPoint().x(), e->position().toPoint().y()));
    }

private:
    TCharacterGridForm* form_;
};

TCharacterGridForm::TCharacterGridForm(QWidget* owner) : QDialog(owner, Qt::Tool) {
    setObjectName(QStringLiteral("CharacterGridForm"));
    setWindowTitle(QStringLiteral("Character grid ..."));
    setProperty("helpContext", 230);
    InstallHelpShortcut(this);
    // The form starts with its own font, so characters can be drawn before a font or a bitmap set
    // is given.
    fontName_ = font().family();
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(QStringLiteral("Insert "), this, &TCharacterGridForm::InsertSelected);
    bar->addAction(QStringLiteral("Cancel"), this, &QDialog::close);
    v->addWidget(bar);
    box_ = new TCharacterGridBox(this);
    // The stretch of 1 gives the grid all the height that the toolbar and the status bar leave.
    v->addWidget(box_, 1);
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    status_ = new QLabel(status);
    status->addWidget(status_, 1);
    v->addWidget(status);
    resize(420, 460);
}

QWidget* TCharacterGridForm::Grid() const { return box_; }

void TCharacterGridForm::SetFontCharset(int value) {
    // Values outside 0..255 are ignored and the old charset stays.
    if (value < 0 || value >= 256 || value == charset_) return;
    charset_ = value;
    box_->update();
}

void TCharacterGridForm::SetCharacterSet(const std::string& value) {
    if (value == set_) return;
    set_ = value;
    // Only a full set of 2048 bytes displaces the font; a set of another length is stored, but
    // DrawCell passes over it and the font goes on being used.
    if (set_.size() == 2048) fontName_.clear();
    box_->update();
}

void TCharacterGridForm::SetFontName(const QString& value) {
    if (value == fontName_) return;
    fontName_ = value;
    // An empty name leaves the bitmap set in place. Clearing it for a real name is needed because
    // DrawCell prefers a full set to the font.
    if (!fontName_.isEmpty()) set_.clear();
    box_->update();
}

// Gives the code under a point of the box, or -1 outside the cells. In a box of 420 by 260 the
// cells are 26 by 16 and the margins 2 and 2, so the point (30, 50) is column 1, row 3 and code
// 49.
int TCharacterGridForm::HitTest(int x, int y) const {
    const int cw = box_->width() / 16, ch = box_->height() / 16;
    if (cw <= 0 || ch <= 0) return -1;
    const int left = (box_->width() - 16 * cw) / 2, top = (box_->height() % 16) / 2;
    // Tested before the division, which rounds toward zero and would count a point in the left or
    // top margin as column or row 0.
    if (x < left || y < top) return -1;
    const int col = (x - left) / cw, row = (y - top) / ch;
    if (col < 0 || col > 15 || row < 0 || row > 15) return -1;
    return col + row * 16;
}

void TCharacterGridForm::SelectCode(int code) {
    // Dragging within one cell calls this again and again; the early return saves the repaint.
    if (code == selected_) return;
    selected_ = code;
    box_->update();
    status_->setText(StatusText());
}

QString TCharacterGridForm::StatusText() const {
    if (selected_ < 0) return QString();
    QString text = QStringLiteral("Character No. %1").arg(selected_);
    // Control codes and 127 show their number alone. With charset 0, code 65 gives the number and
    // "A" in quotes.
    if ((selected_ >= 32 && selected_ <= 126) || (selected_ >= 128 && selected_ <= 255))
        text += QStringLiteral("  \"") + CharsetCharacter(charset_, selected_) + u'"';
    return text;
}

void TCharacterGridForm::InsertSelected() {
    if (OnInsertCharacter) OnInsertCharacter(*this, selected_);
}

// Gives the code 0..255 that a key stands for, or -1 when it makes no single character. The named
// keys are tested first, so they keep their codes whatever text the event carries.
int KeyCharacterCode(const QKeyEvent& event) {
    const Qt::KeyboardModifiers mods = event.modifiers();
    // Ctrl with Alt is not taken as control, because AltGr may arrive as that pair; such keys are
    // judged by the text they type.
    const bool control = (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier);
    const int key = event.key();
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return 13;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return 9;
        case Qt::Key_Backspace: return control ? 127 : 8;
        case Qt::Key_Escape: return 27;
        default: break;
    }
    if (control) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z) return key - Qt::Key_A + 1;
        switch (key) {
            case Qt::Key_At:
            case Qt::Key_2:
            case Qt::Key_Space: return 0;
            case Qt::Key_BracketLeft: return 27;
            case Qt::Key_Backslash: return 28;
            case Qt::Key_BracketRight: return 29;
            case Qt::Key_AsciiCircum:
            case Qt::Key_6: return 30;
            case Qt::Key_Underscore:
            case Qt::Key_Minus: return 31;
            default: break;
        }
    }
    const QString text = event.text();
    if (text.size() != 1) return -1;
    // Its byte in Windows-1252 (the euro sign is 128); a character the code page lacks selects nothing.
    const std::string byte = QStringToCp1252(text);
    // A "?" that was not typed marks a character the conversion could not map; a typed "?" passes
    // and gives 63.
    if (byte[0] == '?' && text[0] != u'?') return -1;
    return static_cast<uint8_t>(byte[0]);
}

bool TCharacterGridForm::event(QEvent* event) {
    // Tab and Backtab select code 9 instead of moving the focus.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Called directly because the base class would use these keys to move the focus before
            // keyPressEvent saw them.
            keyPressEvent(key);
            return true;
        }
    }
    return QDialog::event(event);
}

void TCharacterGridForm::keyPressEvent(QKeyEvent* event) {
    // Every key that gives a character selects its code, control characters included (Enter 13,
    // Backspace 8, Escape 27, Ctrl+A 1 ...); the toolbar's Cancel closes the window.
    const int code = KeyCharacterCode(*event);
    if (code >= 0) {
        SelectCode(code);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Finds a pixel size at which the font's line height fits the cell and, when a width and a
// character are given, the character fits too. It starts at the cell height and shrinks by
// proportion.
QFont CellFont(const QString& family, int cellHeight, const QString& character, int cellWidth) {
    QFont f(family);
    int size = std::max(1, cellHeight);
    f.setPixelSize(size);
    // The line's whole height, descenders included, within the cell; and the glyph within its width.
    for (int guard = 0; guard < 64 && size > 1; ++guard) {
        const QFontMetrics m(f);
        const bool high = m.ascent() + m.descent() > cellHeight;
        const bool wide = cellWidth > 0 && !character.isEmpty() && m.horizontalAdvance(character) > cellWidth;
        if (!high && !wide) break;
        const int fit = high ? size * cellHeight / std::max(1, m.ascent() + m.descent()) : size * cellWidth / std::max(1, m.horizontalAdvance(character));
        // At least one pixel goes in each pass, so the loop moves on even when the estimate rounds
        // to the same size. With a cell of 24 and a line height of 28, size 24 becomes 24 * 24 /
        // 28 = 20. The lower limit of 1 matters because Qt takes only positive pixel sizes.
        size = std::max(1, std::min(size - 1, fit));
        f.setPixelSize(size);
    }
    return f;
}

QImage TCharacterGridForm::GridImage() const {
    QImage image(box_->size(), QImage::Format_RGB32);
    QPainter p(&image);
    Draw(p, box_->size());
    return image;
}

void TCharacterGridForm::Draw(QPainter& p, QSize size) const {
    // The cells cover all but the margins left by dividing by 16, so yellow is seen only there.
    p.fillRect(QRect(QPoint(0, 0), size), Qt::yellow);
    for (int code = 0; code < 256; ++code) DrawCell(p, size, code);
}

void TCharacterGridForm::DrawCell(QPainter& p, QSize size, int code) const {
    const int cw = size.width() / 16, ch = size.height() / 16;
    if (cw <= 0 || ch <= 0) return;
    // The remainder is shared between both sides, as in HitTest; a difference here would make
    // clicks select a neighbouring cell.
    const int left = (size.width() - 16 * cw) / 2, top = (size.height() % 16) / 2;
    const QRect r(left + (code % 16) * cw, top + (code / 16) * ch, cw, ch);
    const QPalette& pal = palette();
    const bool sel = code == selected_;
    const QColor fill = sel ? pal.color(QPalette::Base) : pal.color(QPalette::Button);
    p.fillRect(r, fill);
    auto frame = [&](QRect f) {
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(f.topLeft(), f.topRight());
        p.drawLine(f.topLeft(), f.bottomLeft());
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(f.topRight(), f.bottomRight());
        p.drawLine(f.bottomLeft(), f.bottomRight());
    };
    frame(r);
    // The selected cell gets a second frame one pixel further in, besides its lighter or darker
    // fill from the Base colour.
    if (sel) frame(r.adjusted(1, 1, -1, -1));
    if (set_.size() == 2048) {
        QImage glyph;
        DrawTextWithFont(glyph, set_, std::string(1, static_cast<char>(code)), pal.color(QPalette::WindowText), fill);
        // The size is rounded down to a multiple of 8 so that the pixels of an 8 by 8 glyph all
        // grow alike. A cell of 26 by 28 gives 24 by 24, centred inside the frame.
        const int w = ((cw - 2) / 8) * 8, h = ((ch - 2) / 8) * 8;
        p.drawImage(QRect(r.left() + (cw - w) / 2, r.top() + (ch - h) / 2, w, h), glyph);
    } else if (!fontName_.isEmpty()) {
        const QString character = CharsetCharacter(charset_, code);
        // Inside the frame lines: the line height of the font fits the cell, so descenders, "_",
        // "," and "." are drawn whole.
        const QRect inside = r.adjusted(1, 1, -1, -1);
        const QFont f = CellFont(fontName_, inside.height(), character, inside.width());
        p.setFont(f);
        p.setPen(pal.color(QPalette::Text));
        const QFontMetrics m(f);
        const int x = inside.left() + (inside.width() - m.horizontalAdvance(character)) / 2;
        p.save();
        p.setClipRect(inside);
        // The text is placed by its baseline, so the ascent is added to the top. The clip keeps
        // wide strokes off the frame, and restore lifts it again before the next cell is drawn.
        p.drawText(QPoint(x, inside.top() + m.ascent()), character);
        p.restore();
    }
}

}  // namespace vc::quill
