/*
 * Turns a document row into positioned pieces and draws them. Walk does the main work: it starts
 * from the state kept in doc.RowLayouts, reads the row's items in order, tracks colours, font,
 * style, string and keyword state, and gives each piece its text, colours and size. MeasureRow,
 * HitTest, PositionX and PaintRow build on its result, so measuring, the mouse and the screen
 * share one layout. The row's entry in RowLayouts must exist before they run. Walk also records
 * the caret when it meets the cursor item.
 */
#include "quillmere/window/rowpainter.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include "formats/screen/basickeywords.h"
#include "formats/screen/basicnumber.h"
#include "formats/screen/spectrumcolors.h"
#include "quillmere/editor/documentfiles.h"
#include "quillmere/tools/charactergrid.h"
#include "quillmere/tools/chxglyphs.h"

namespace vc::quill {
namespace {

// The cast matters: codes from 128 up would be negative in a signed char and fail the range tests
// below.
uint8_t At(const std::string& s, size_t i) { return static_cast<uint8_t>(s[i]); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsAlpha(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

QColor FromTColor(TColor c) { return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)); }

// Indexed by the dialect number 0 to 4, the same value a dialect item carries.
const char* const kDialectNames[5] = {"Win", "48k", "128k", "Beta3", "Beta4"};
// Indexed by style bit, so a style box can name each bit its mask touches.
const char kStyleLetters[7] = {'C', 'U', 'B', 'H', 'L', 'W', 'S'};

// The first character of the name decides the kind; an empty name counts as a Windows font.
int FontKindOf(const std::string& name) {
    if (!name.empty() && name[0] == '*') return fk8x8;
    if (!name.empty() && name[0] == '#') return fkChx;
    return fkWindows;
}

// Integer steps for the wide (0x20) and small (0x40) styles. A width of 16 becomes 24 or 32 when
// wide and 10 or 8 when small; with both bits and both factors 0 it goes 16, 24, 16.
int Stretch(int w, uint8_t style, const TViewSettings& v) {
    if (style & 0x20) w = w * (v.wideness ? 4 : 3) / 2;
    if (style & 0x40) w = w * 2 / (v.smallness ? 4 : 3);
    return w;
}

// One 8x8 cell of glyph bytes in ink on paper, stretched into r.
void DrawCell(QPainter& p, const uint8_t* bytes, const QRect& r, const QColor& ink, const QColor& paper) {
    // An indexed image needs two palette entries and no painter of its own. Bit 7 of a byte is the
    // leftmost pixel, and drawImage scales the 8x8 result to the size of r.
    QImage img(8, 8, QImage::Format_Indexed8);
    img.setColor(0, paper.rgb());
    img.setColor(1, ink.rgb());
    for (int y = 0; y < 8; ++y) {
        uchar* line = img.scanLine(y);
        for (int x = 0; x < 8; ++x) line[x] = (bytes[y] & (0x80 >> x)) ? 1 : 0;
    }
    p.drawImage(r, img);
}

}  // namespace

// Entry i of the result belongs to row first + i, with first taken after clamping to 0. One call
// to ComputeAutoNumber gives the starting value and the later rows are derived from it, which
// saves a full computation per row. A range that is empty after clamping gives an empty vector.
std::vector<int> AutoNumbers(const TEditorDocument& doc, int first, int last) {
    const int rows = static_cast<int>(doc.Rows.size());
    first = std::max(first, 0);
    last = std::min(last, rows - 1);
    std::vector<int> numbers;
    if (first > last) return numbers;
    numbers.reserve(static_cast<size_t>(last - first + 1));
    int number = doc.ComputeAutoNumber(first);
    numbers.push_back(number);
    std::string numerator;
    // A row without a numerator repeats the number before it. From 10, an increment of 10 gives
    // 20, a plain row keeps 20, and a start value of 100 then gives 100.
    for (int r = first + 1; r <= last; ++r) {
        // A start numerator begins the count again, an increment adds to it.
        if (GetNumerator(doc.Rows[static_cast<size_t>(r)], &numerator))
            number = NumeratorKind(numerator) == kNumeratorStart ? NumeratorValue(numerator) : number + NumeratorValue(numerator);
        numbers.push_back(number);
    }
    return numbers;
}

std::string StyledCharset(const std::string& set, uint8_t style) {
    // 2048 bytes are 256 glyphs of 8 rows. Data of another size, such as big-character fonts,
    // comes back unchanged, and so does a set when none of the three low style bits is on.
    if (set.size() != 2048 || (style & 7) == 0) return set;
    // Shift per glyph row for the slant: the top row moves two pixels right, the bottom row two
    // pixels left, and the middle rows stay.
    static const int kItalic[8] = {2, 1, 1, 0, 0, -1, -1, -2};
    std::string out = set;
    for (size_t c = 0; c < 256; ++c)
        for (size_t y = 0; y < 8; ++y) {
            uint8_t b = static_cast<uint8_t>(out[c * 8 + y]);
            if (style & 1) b = static_cast<uint8_t>(kItalic[y] >= 0 ? b >> kItalic[y] : b << -kItalic[y]);
            // Thickens by one pixel to the right, after the slant: 0x18 becomes 0x1C.
            if (style & 4) b = static_cast<uint8_t>(b | (b >> 1));
            // Set last, so that neither the slant nor the thickening can break the solid bottom
            // line.
            if ((style & 2) && y == 7) b = 0xFF;
            out[c * 8 + y] = static_cast<char>(b);
        }
    return out;
}

QColor TRowPainter::InkOf(uint8_t a) const {
    if (!view.showColours) return QColor(Qt::black);
    // The attribute byte holds ink in bits 0 to 2, paper in bits 3 to 5, bright in bit 6 and flash
    // in bit 7. 0x47 is bright ink 7 on paper 0.
    return FromTColor(TULAColorPalette::GetEntry(SpectrumPalette().Colors, PaletteIndex(a >> 7, (a >> 6) & 1, 0, a & 7)));
}

QColor TRowPainter::PaperOf(uint8_t a) const {
    if (!view.showColours) return QColor(Qt::white);
    return FromTColor(
        TULAColorPalette::GetEntry(SpectrumPalette().Colors, PaletteIndex(a >> 7, (a >> 6) & 1, 1, (a >> 3) & 7)));
}

// Returns a pointer into the painter's own data, or what the lookup in fontData gives. Walk treats
// null as an unknown font.
const std::string* TRowPainter::FindFontData(const std::string& name) const {
    // Font names come from file names, which a document may spell in another case.
    if (QByteArray::fromStdString(name).toUpper() == "*QUILLMERE.CHR") return &builtInCharset;
    return vc::quill::FindFontData(fontData, name);
}

QImage TRowPainter::ObjectPicture(std::string_view item) const {
    // The key is made from the item's content, not its position, so a picture stays cached when
    // edits move it. The size is added to make a clash of hashes less likely.
    const std::string key = std::to_string(std::hash<std::string_view>{}(item)) + ":" + std::to_string(item.size());
    if (const auto found = pictures_.find(key); found != pictures_.end()) return found->second;
    QImage image;
    std::string extension, bytes;
    if (EmbeddedFileParts(item, extension, bytes)) {
        const std::string preview = EmbeddedPreviewBytes(item);
        // Bytes 1 to 3 tell the two forms apart: ":1:" marks the form with a preview. Without
        // preview bytes, a picture is decoded from the file itself only in the plain form.
        const bool plain = item.substr(1, 3) != ":1:";
        if (!preview.empty())
            image = QImage::fromData(QByteArray::fromStdString(preview), "JPG");
        else if (plain && (extension == "bmp" || extension == "jpg" || extension == "jpe" || extension == "gif" ||
                           extension == "png"))
            image = QImage::fromData(QByteArray::fromStdString(bytes));
    }
    // Emptying the whole cache at 64 entries bounds its memory. A null image is stored too, so an
    // object that cannot be shown is not decoded again at each repaint.
    if (pictures_.size() >= 64) pictures_.clear();
    pictures_.emplace(key, image);
    return image;
}

QFont TRowPainter::MarginFont() const {
    QFont f(view.textFontName);
    // Qt needs a pixel size above zero, hence the lower limit of 1.
    f.setPixelSize(std::max(1, view.textFontHeight * view.zoom));
    return f;
}

// Cursor modes 1 and 2 win over the keyword state, which in turn wins over caps lock. The letter
// depends on the state at the cursor, so Walk calls this at the moment it meets the cursor item.
QString TRowPainter::CursorLetter(const Trowlayout& s) const {
    QString letter;
    if (cursorMode == 1) letter = QStringLiteral("E");
    else if (cursorMode == 2) letter = QStringLiteral("G");
    else if (s.keywordMode) letter = QStringLiteral("K");
    else letter = capsLock ? QStringLiteral("C") : QStringLiteral("L");
    if (syntaxState > 0) letter.prepend(u'?');
    return letter;
}

// Splits one row into pieces, left to right. With detailed set each item is a piece of its own, as
// hit testing needs; otherwise runs of plain characters are joined to save drawing calls. endState
// receives the state after the row, height the tallest piece or cell. The pieces of 8x8 blocks
// point into the row's string, so use them before the document changes.
std::vector<TPiece> TRowPainter::Walk(const TEditorDocument& doc, int row, bool detailed, Trowlayout* endState,
                                      int* height) {
    std::vector<TPiece> pieces;
    const std::string& text = doc.Rows[static_cast<size_t>(row)];
    // A copy: the walk changes it item by item while the document's stored start state stays as it
    // is.
    Trowlayout s = doc.RowLayouts[static_cast<size_t>(row)];
    const bool rowSelected = doc.HasSelection() && [&] {
        TEditorPosition a, b;
        doc.GetSelectionRange(a, b);
        return row >= a.row && row <= b.row;
    }();
    // A selection may begin or end inside a run, and a joined piece can only be highlighted as a
    // whole.
    detailed = detailed || mouseSelecting || rowSelected;

    // Font of the state.
    std::string fontName;
    int fontKind = fkWindows;
    QFont font;
    std::shared_ptr<const std::string> glyphs;
    int cell = s.cellHeight > 0 ? s.cellHeight : 16;
    // Metrics are made once per font change: making them per item costs more than the walk itself.
    QFontMetrics metrics(font);
    // Reads s.textStyle, so the style must be up to date before the call. A Windows font sets the
    // cell to its real line height; the other kinds use the asked height as the side of a square
    // cell.
    auto selectFont = [&](const std::string& name, int cellHeight) {
        fontName = name;
        fontKind = FontKindOf(name);
        font = QFont(fontKind == fkWindows ? QString::fromLatin1(name.c_str()) : view.textFontName);
        font.setPixelSize(cellHeight > 0 ? cellHeight : 16);
        if (fontKind == fkWindows) {
            font.setItalic(s.textStyle & 1);
            font.setUnderline(s.textStyle & 2);
            font.setBold(s.textStyle & 4);
            metrics = QFontMetrics(font);
            cell = metrics.height();
        } else {
            cell = cellHeight;
            const std::string* data = FindFontData(name);
            // A styled copy held by a shared pointer: pieces made earlier keep their own glyphs
            // when the font or style changes later in the row. An unknown font leaves it null, and
            // drawing then falls back to piece.font.
            glyphs = data ? std::make_shared<const std::string>(StyledCharset(*data, s.textStyle)) : nullptr;
        }
    };
    // Index 0 or one outside the table means the document's base font.
    const std::string base = s.fontIndex > 0 && static_cast<size_t>(s.fontIndex) < doc.FontNames.size()
                                 ? doc.FontNames[static_cast<size_t>(s.fontIndex)]
                                 : doc.BaseFontName();
    selectFont(base, s.cellHeight);
    int rowHeight = cell;
    // An autonumbered row is at least as high as its number in the margin.
    if (marginWidth > 0 && HasNumerator(text)) rowHeight = std::max(rowHeight, QFontMetrics(MarginFont()).height());

    int marks = 0;
    // Only a row with continuation marks carries an open string or a REM over from the row before;
    // other rows start afresh.
    if (!CountContinuationMarks(text, marks)) {
        s.inString = s.afterRem = 0;
        s.statementStart = 1;
    }
    s.keywordMode = 0;
    // A BASIC row begins in keyword mode unless it continues a string or a REM, or letter mode is
    // forced.
    if (!s.inString && !s.afterRem && s.dialect != 0 && !view.forceLetterMode) {
        s.keywordMode = 1;
        s.statementStart = 1;
    }
    QColor paper = PaperOf(s.attribute), ink = InkOf(s.attribute);
    bool lastSpace = true;
    int x = marginWidth;
    int count = 0;
    int itemPos = 1;  // position counter that skips the cursor item
    (void)itemPos;

    for (size_t p = 0; p < text.size();) {
        const uint8_t c = At(text, p);
        int len = ItemLength(text, p);
        if (!detailed && c != item::Cursor) {
            // Joins digits or letters in a BASIC dialect and longer text in dialect 0. In BASIC,
            // x1=20 gives the pieces x, 1, = and 20. The cursor item is kept out so that it is
            // handled by its own branch.
            size_t q = p;
            if (s.dialect != 0 && IsDigit(c)) while (q < text.size() && IsDigit(At(text, q))) ++q;
            else if (s.dialect != 0 && IsAlpha(c)) while (q < text.size() && IsAlpha(At(text, q))) ++q;
            // A quote is a piece of its own (it may open a string), the text after it the next run.
            else if (s.dialect == 0 && c >= 32 && c != '"') while (q < text.size() && At(text, q) >= 32) ++q;
            if (q > p + 1) len = static_cast<int>(q - p);
        }
        TPiece piece;
        // Positions are 1-based byte offsets in the row and count the cursor item as well.
        piece.pos = static_cast<int>(p) + 1;
        piece.length = len;
        piece.kind = dkText;
        const bool hasV = p + 1 < text.size();
        const uint8_t v = hasV ? At(text, p + 1) : 0;
        QByteArray shown;
        bool box = false;
        // With control codes hidden the text stays empty, so the item takes no room from its text,
        // yet its effect on the state still applies.
        auto control = [&](const QByteArray& t) {
            if (view.showControlCodes) {
                shown = t;
                box = true;
            }
        };
        if (len > 1 && c >= 32 && c != '"' && (s.dialect == 0 || IsDigit(c) || IsAlpha(c))) {
            shown = QByteArray(text.data() + p, len);
            // Letters end keyword mode but digits do not, so the cursor still shows K after a line
            // number.
            if (s.dialect != 0 && IsAlpha(c)) s.keywordMode = 0;
            lastSpace = At(text, p + static_cast<size_t>(len) - 1) == ' ';
        } else if (c == item::CharacterSet) {
            s.characterSet = v;
            const char* name = "unknown";
            for (const TCharsetEntry& e : CharsetTable)
                if (e.code == v) name = e.name;
            control(QByteArray("cset ") + name);
        } else if (c == item::Tab) {
            piece.kind = dkTab;
            lastSpace = false;
        } else if (c == item::HiddenNumber) {
            RawBytes num(text.begin() + static_cast<long>(p) + 1, text.begin() + static_cast<long>(p) + len);
            int kind = 0;
            // Data that is not exactly five bytes long is shown with the value 0.
            long double value = num.size() == 5 ? TakeZXNumber(num, kind) : 0;
            control(QByteArray(kind == zxnInteger ? "int " : kind == zxnFloat ? "flp " : "brk ") +
                    QByteArray::number(static_cast<double>(value), 'g', 10));
        } else if (c == item::Literal) {
            uint8_t ch = v;
            // Control codes have no glyph in a Windows font, so a question mark stands for them.
            if (fontKind == fkWindows && ch < 32) ch = '?';
            shown = QByteArray(1, static_cast<char>(ch));
            if (view.showControlCodes) {
                shown = "CHR$ " + QByteArray::number(v);
                box = true;
            }
        } else if (c >= item::Ink && c <= item::Over) {
            static const char* const names[] = {"ink ", "pap ", "fla ", "bri ", "inv ", "ovr "};
            if (hasV) {
                // Values out of range, such as 8 for transparent, leave the attribute alone and
                // still appear in the box. Starting from 56 (ink 0, paper 7), ink 2 gives 58 and
                // paper 1 then gives 10.
                if (c == item::Ink && v < 8) s.attribute = static_cast<uint8_t>((s.attribute & ~7) | v);
                if (c == item::Paper && v < 8) s.attribute = static_cast<uint8_t>((s.attribute & ~0x38) | (v << 3));
                if (c == item::Flash && v < 2) s.attribute = static_cast<uint8_t>((s.attribute & 0x7F) | (v << 7));
                if (c == item::Bright && v < 2) s.attribute = static_cast<uint8_t>((s.attribute & ~0x40) | (v << 6));
                // Inverse and over have no bit in the attribute byte and are kept beside it.
                if (c == item::Inverse && v < 2) s.inverse = v;
                if (c == item::Over && v < 2) s.over = v;
            }
            paper = PaperOf(s.attribute);
            ink = InkOf(s.attribute);
            // Indexing the names this way relies on the six codes from Ink to Over being
            // consecutive.
            control(names[c - item::Ink] + QByteArray::number(v));
        } else if (c == item::Dialect) {
            // A value above 4 changes nothing and is shown as a question mark. Switching to a
            // BASIC dialect starts a statement in keyword mode, unless letter mode is forced.
            if (hasV && v <= 4) {
                s.dialect = v;
                if (v == 0 || view.forceLetterMode) s.keywordMode = 0;
                else s.keywordMode = s.statementStart = 1;
            }
            control("tok " + QByteArray(v <= 4 ? kDialectNames[v] : "?"));
        } else if (c == item::EmbeddedFile) {
            piece.kind = dkPicture;
            piece.picture = ObjectPicture(std::string_view(text).substr(p, static_cast<size_t>(len)));
            // The box names the object's extension (at byte 1 in the plain form, 8 in the preview form).
            const size_t at = p + (text.compare(p + 1, 3, ":1:") == 0 ? 8 : 1);
            const size_t end = p + static_cast<size_t>(len);
            // PaintRow writes this text only when there is no picture to show.
            if (at < end) shown = QByteArray(text.data() + at, static_cast<qsizetype>(std::min<size_t>(3, end - at)));
        } else if (c == item::Cursor) {
            piece.cursor = true;
            // The thin bar is for dialect 0 alone; in BASIC the cursor stays a letter because the
            // letter tells the input mode.
            if (view.useWindowsCursor && s.dialect == 0) piece.kind = dkBar;
            else shown = CursorLetter(s).toLatin1();
            caret.row = row;
            caret.pos = piece.pos;
            caret.column = count + 1;
            // Keeps the state in force just before the caret, for code that needs the colours,
            // style or dialect there.
            caret.state = s;
            caret.found = true;
        } else if (c == item::TextStyle) {
            const uint8_t value = p + 2 < text.size() ? At(text, p + 2) : 0;
            // The first byte is a mask, the second the new values; bits outside the mask survive.
            // Style 1 with mask 4 and value 4 becomes 5, while mask 127 with value 0 clears the
            // seven styles.
            s.textStyle = static_cast<uint8_t>((value & v) | (s.textStyle & ~v));
            if (fontKind == fkWindows) {
                font.setItalic(s.textStyle & 1);
                font.setUnderline(s.textStyle & 2);
                font.setBold(s.textStyle & 4);
                metrics = QFontMetrics(font);
            } else if (const std::string* data = FindFontData(fontName)) {
                // Built from the unstyled set again, as styling an already styled copy would slant
                // or thicken it twice.
                glyphs = std::make_shared<const std::string>(StyledCharset(*data, s.textStyle));
            }
            QByteArray t = "sty";
            if (v == 127 && value == 0) t = "sty off";
            else
                for (int b = 0; b < 7; ++b)
                    if (v & (1 << b)) t += QByteArray(" ") + kStyleLetters[b] + ((value >> b) & 1 ? '1' : '0');
            control(t);
        } else if (c == item::Block8x8 || c == item::ColouredBlock8x8) {
            piece.kind = dkBlock8x8;
            // Bytes 1 to 8 are the glyph rows; a coloured block has its attribute in byte 9. An
            // item that is too short leaves the pointer null, and PaintRow draws no cell for it.
            if (len >= 9) piece.block = reinterpret_cast<const uint8_t*>(text.data() + p + 1);
            if (c == item::ColouredBlock8x8 && len >= 10) {
                const uint8_t a = At(text, p + 9);
                piece.ownColours = true;
                piece.blockPaper = PaperOf(a);
                piece.blockInk = InkOf(a);
            }
        } else if (c == item::FontChange) {
            const int size = hasV ? v : 0;
            const int n = p + 2 < text.size() ? At(text, p + 2) : 0;
            // The name follows a size byte and a length byte. The length is cut to what the item
            // holds, so a wrong length byte cannot pull in the items behind it.
            std::string name = text.substr(p + 3, static_cast<size_t>(std::max(0, std::min(n, len - 3))));
            const int k = FontKindOf(name);
            // The size is stored unzoomed: 16 at zoom 2 gives a height of 32. Size 0 takes the
            // height in the row state.
            int h = size > 0 ? size * view.zoom : s.cellHeight;
            selectFont(name, h);
            if (k != fkWindows) cell = h;
            QByteArray t = "font " + QByteArray::fromStdString(name);
            if (size) t += (t.endsWith(' ') ? "(" : " (") + QByteArray::number(size) + ")";
            control(t);
        } else if (c == item::Autonumber) {
            // A numerator at the very start shows nothing here, since PaintRow prints its number
            // in the margin.
            if (p > 0) {
                shown = QByteArray::number(doc.ComputeAutoNumber(row));
                box = true;
            }
        } else if (c == ' ') {
            // In dialects 3 and 4 a space after the line number ends keyword mode; in the others a
            // space leaves the mode alone.
            if (s.dialect >= 3 && s.HasLineNumber()) s.keywordMode = 0;
            shown = " ";
            lastSpace = true;
        } else if (c == '"') {
            if (s.dialect != 0 && !s.afterRem) {
                // A doubled quote inside a string stands for one quote, so both bytes form one
                // piece and the string stays open. Treated singly they would close and reopen it.
                if (s.inString && p + 1 < text.size() && At(text, p + 1) == '"') {
                    len = 2;
                    piece.length = 2;
                    shown = "\"\"";
                } else {
                    // After REM a quote is plain text, so it does not reach this toggle.
                    s.inString = !s.inString;
                    shown = "\"";
                }
            } else {
                shown = "\"";
            }
            s.keywordMode = 0;
            lastSpace = false;
        } else if (IsDigit(c)) {
            shown = QByteArray(1, static_cast<char>(c));
            lastSpace = false;
        } else if (c == ':') {
            // A colon begins a new statement only outside strings and remarks.
            if (!s.inString && !s.afterRem && s.dialect != 0 && !view.forceLetterMode) s.keywordMode = s.statementStart = 1;
            else s.keywordMode = 0;
            shown = ":";
            lastSpace = false;
        } else if (c == '_') {
            // The cursor item may stand before the first mark without turning it into an ordinary
            // underscore.
            const bool start = p == 0 || (p == 1 && At(text, 0) == item::Cursor);
            if (start && doc.EditorMode != emText) piece.kind = dkContinuation;
            else shown = "_";
        } else if (c >= 128) {
            // Keywords stored inside a string are listed as keywords too, as the Spectrum prints them;
            // there Beta BASIC's codes below 165 stay the graphics and UDGs they mostly are.
            if (s.dialect == 0 || (c < 165 && (s.dialect < 3 || s.inString) && !(s.dialect == 2 && c >= 163))) {
                shown = QByteArray(1, static_cast<char>(c));
            } else {
                bool statementStart = s.statementStart;
                std::string word;
                // Code 168 followed by a letter and then $ or ( is one function name in dialects 3
                // and 4, so the three bytes become a single piece.
                if (c == 168 && s.dialect >= 3 && p + 2 < text.size() && IsAlpha(At(text, p + 1)) &&
                    (At(text, p + 2) == '$' || At(text, p + 2) == '(')) {
                    word = BetaBasicFunctionText(text[p + 1], text[p + 2], s.dialect);
                    len = piece.length = 3;
                } else {
                    word = TokenToText(c, s.dialect, statementStart);
                }
                // The leading space is dropped when the text before already ended in one, so two
                // spaces do not meet between keywords.
                if (KeywordHasLeadingSpace(c, s.dialect) && !lastSpace) word.insert(0, " ");
                shown = QByteArray::fromStdString(word);
                lastSpace = !word.empty() && word.back() == ' ';
                if (s.inString) s.keywordMode = 0;
                else if (c == 203 || (c == 148 && s.dialect >= 3 && !view.forceLetterMode)) s.keywordMode = s.statementStart = 1;
                else s.keywordMode = 0;
                // From REM on, quotes no longer open strings and colons no longer start
                // statements.
                if (c == 234 && !s.inString) s.afterRem = 1;
            }
            if (s.dialect == 0) s.keywordMode = 0;
        } else {
            shown = QByteArray(text.data() + p, len);
            s.keywordMode = 0;
            lastSpace = false;
        }
        if (s.inString && c != '"') ++s.stringPosition;

        // Display mapping of single characters in a BASIC dialect.
        if (shown.size() == 1 && s.dialect != 0 && fontKind != fkChx && !box) {
            const uint8_t ch = static_cast<uint8_t>(shown[0]);
            if (ch == 96) shown[0] = static_cast<char>(163);
            else if (ch == 127) shown[0] = static_cast<char>(169);
            else if (ch >= 128 && ch <= 143) piece.kind = dkBlockGraphic;
            else if (ch >= 144 && ch <= 164) {
                // Codes 144 to 164 become the letters A to U: 144 - 79 = 65. The kind makes
                // PaintRow underline them, which tells them from real letters.
                shown[0] = static_cast<char>(ch - 79);
                piece.kind = dkUdgLetter;
            }
        }
        piece.text = shown;
        piece.style = s.textStyle;
        piece.fontKind = fontKind;
        piece.font = font;
        if (fontKind == fk8x8 || fontKind == fkChx) piece.fontData = glyphs;
        piece.paper = paper;
        piece.ink = ink;
        // Flash and inverse each swap ink and paper, so together they cancel out: a flashing
        // inverse item in the swapped phase has its normal colours.
        piece.flashSwap = (flashPhase && (s.attribute & 0x80)) != (s.inverse != 0);
        // Comes after the character mapping, so a box overrides whatever kind was set before.
        if (box) piece.kind = dkBox;

        // Size.
        piece.x = x;
        piece.h = cell;
        switch (piece.kind) {
            // The width depends on where the tab starts, so the pieces to its left must already
            // have their final widths.
            case dkTab: piece.w = TabWidth(x); break;
            case dkBlock8x8:
                piece.w = cell;
                // Moves the block right to the next multiple of the cell size. With cell 16 and x
                // 37 the gap is 11 and the block begins at 48.
                if (view.rasterJumps && cell > 0 && x % cell) piece.gap = cell - x % cell;
                break;
            case dkPicture:
                if (piece.picture.isNull()) {
                    // An object without a picture gets a square placeholder of 32 pixels times the
                    // zoom.
                    piece.w = piece.h = 32 * view.zoom;
                } else {
                    piece.w = piece.picture.width() * view.zoom;
                    piece.h = piece.picture.height() * view.zoom;
                }
                break;
            case dkBar: piece.w = view.zoom + 1; break;
            case dkBlockGraphic:
            case dkUdgLetter:
                piece.w = fontKind == fkWindows ? metrics.horizontalAdvance(u'M') : cell;
                break;
            case dkContinuation: piece.w = fontKind == fkWindows ? metrics.horizontalAdvance(QStringLiteral("_____")) : 5 * cell; break;
            default:
                if (fontKind == fkWindows) piece.w = metrics.horizontalAdvance(QString::fromLatin1(shown));
                else if (fontKind == fkChx && piece.fontData && IsValidChxData(*piece.fontData)) {
                    // Big characters: each glyph its own width and height in cells.
                    int cells = 0, rows = 0;
                    MeasureChxText(*piece.fontData, std::string_view(shown.constData(), static_cast<size_t>(shown.size())), true, cells, rows);
                    piece.w = cell * cells;
                    piece.h = cell * std::max(1, rows);
                } else piece.w = cell * static_cast<int>(shown.size());
                // Only kinds that reach the default case are stretched; blocks, tabs, pictures and
                // the cursor bar keep their width.
                piece.w = Stretch(piece.w, s.textStyle, view);
        }
        if (piece.cursor) {
            caret.x0 = x;
            caret.x1 = x + piece.w;
        }
        rowHeight = std::max(rowHeight, piece.h);
        x += piece.w + piece.gap;
        ++count;
        p += static_cast<size_t>(len);
        pieces.push_back(std::move(piece));
    }
    // Text rows hand no open string or REM on to the next row.
    if (s.dialect == 0 || doc.EditorMode == emText) {
        s.inString = s.afterRem = 0;
        s.statementStart = 1;
    }
    if (endState) *endState = s;
    if (height) *height = rowHeight;
    return pieces;
}

// Walks in detail, as HitTest and PositionX do, so the width is a sum over the same pieces. A row
// without pieces is as wide as the margin.
void TRowPainter::MeasureRow(const TEditorDocument& doc, int row, int& height, int& width) {
    const std::vector<TPiece> pieces = Walk(doc, row, true, nullptr, &height);
    width = pieces.empty() ? marginWidth : pieces.back().x + pieces.back().w + pieces.back().gap;
}

// Gives the position of the first piece whose middle is at or right of x. For a piece at 40 that
// is 16 wide, x up to 48 picks it and 49 goes on to the next. The result is 0 for a bad row and
// also beyond the last piece, so callers must treat 0 as "no item here".
int TRowPainter::HitTest(const TEditorDocument& doc, int row, int x) {
    if (row < 0 || row >= static_cast<int>(doc.Rows.size())) return 0;
    for (const TPiece& piece : Walk(doc, row, true)) {
        if (piece.cursor) continue;
        if (piece.x + (piece.w + piece.gap) / 2 >= x) return piece.pos;
    }
    return 0;
}

// The reverse of HitTest: the left edge of the first piece at or after pos. A position behind the
// last piece gives the row's right end, an empty row gives the margin width, and a bad row gives
// 0.
int TRowPainter::PositionX(const TEditorDocument& doc, int row, int pos) {
    if (row < 0 || row >= static_cast<int>(doc.Rows.size())) return 0;
    int x = marginWidth;
    for (const TPiece& piece : Walk(doc, row, true)) {
        if (piece.pos >= pos) return piece.x;
        x = piece.x + piece.w + piece.gap;
    }
    return x;
}

// Draws the row with its top at y: margin, then pieces, then the rest of the line. Pieces carry
// document coordinates, and hOffset is subtracted to place them in the buffer.
void TRowPainter::PaintRow(QPainter& p, const TEditorDocument& doc, int row, int y) {
    int rowHeight = 0;
    std::vector<TPiece> pieces = Walk(doc, row, false, nullptr, &rowHeight);
    // The stored layout height also counts, so the backgrounds fill the whole strip reserved for
    // the row.
    rowHeight = std::max(rowHeight, doc.RowLayouts[static_cast<size_t>(row)].rowHeight);
    TEditorPosition from, to;
    const bool selection = doc.GetSelectionRange(from, to);
    // Selection positions count the row without its cursor item.
    const size_t cursorAt = doc.Rows[static_cast<size_t>(row)].find(static_cast<char>(item::Cursor));
    auto selected = [&](int pos) {
        if (!selection) return false;
        // For a row holding a, b, the cursor and c, the piece c has position 4 and is compared as
        // 3.
        if (cursorAt != std::string::npos && static_cast<size_t>(pos) > cursorAt + 1) --pos;
        const auto before = [](int r1, int p1, int r2, int p2) { return r1 < r2 || (r1 == r2 && p1 < p2); };
        // The range is half open: the start position is selected, the end position is not.
        return !before(row, pos, from.row, from.pos) && before(row, pos, to.row, to.pos);
    };
    const QPalette pal;
    if (marginWidth > 0) {
        p.fillRect(QRect(-hOffset, y, marginWidth, rowHeight), pal.color(QPalette::Button));
        if (HasNumerator(doc.Rows[static_cast<size_t>(row)])) {
            const QFont font = MarginFont();
            p.setFont(font);
            p.setPen(pal.color(QPalette::WindowText));
            const size_t counted = static_cast<size_t>(row - marginFirstRow);
            // The table covers just the rows from marginFirstRow on. The wrapped index of an
            // earlier row is harmless because the row test comes first; rows outside the table are
            // computed singly.
            const int number = row >= marginFirstRow && counted < marginNumbers.size() ? marginNumbers[counted]
                                                                                       : doc.ComputeAutoNumber(row);
            // The y given to drawText is the baseline, so the descent is taken off to rest the
            // number on the row's bottom edge.
            p.drawText(-hOffset, y + rowHeight - QFontMetrics(font).descent(), QStringLiteral("%1 ").arg(number));
        }
    }
    int endX = marginWidth;
    // An empty row has no piece to take its paper from, so the row's start colour is used to fill
    // it.
    QColor lastPaper = PaperOf(doc.RowLayouts[static_cast<size_t>(row)].attribute);
    for (TPiece& piece : pieces) {
        endX = piece.x + piece.w + piece.gap;
        lastPaper = piece.paper;
        // Pieces outside the visible strip are not drawn. The end and the paper are noted before
        // this test because the fill after the loop needs them for skipped pieces too.
        if (endX < hOffset || piece.x >= hOffset + bufferWidth) continue;
        piece.selected = !piece.cursor && selected(piece.pos);
        QColor bg = piece.paper, fg = piece.ink;
        if (piece.cursor) {
            // The cursor blinks at the flash rate.
            if (flashPhase) std::swap(bg, fg);
        } else if (piece.selected) {
            bg = pal.color(QPalette::Highlight);
            fg = pal.color(QPalette::HighlightedText);
        } else if (piece.flashSwap) {
            std::swap(bg, fg);
        }
        const int left = piece.x - hOffset;
        // The background covers the gap and the full row height, since the piece itself may be
        // lower than the row.
        p.fillRect(QRect(left, y, piece.w + piece.gap, rowHeight), bg);
        // Pieces stand on the bottom edge, so small and large text in one row line up at the foot.
        const QRect r(left + piece.gap, y + rowHeight - piece.h, piece.w, piece.h);
        if (piece.kind == dkBox && !piece.selected) {
            bg = Qt::yellow;
            fg = Qt::black;
            p.fillRect(r, bg);
            p.setPen(Qt::red);
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
        switch (piece.kind) {
            case dkText:
            case dkBox:
            case dkUdgLetter: {
                QImage big;
                // When DrawChxText fails, the branches below still get a chance to draw the text.
                if (piece.fontKind == fkChx && piece.fontData && !piece.text.isEmpty() &&
                    DrawChxText(big, *piece.fontData, std::string_view(piece.text.constData(), static_cast<size_t>(piece.text.size())),
                                !view.showColours || piece.selected, fg, bg)) {
                    p.drawImage(r, big);
                } else if (piece.fontKind == fk8x8 && piece.fontData && piece.fontData->size() == 2048 && !piece.text.isEmpty()) {
                    const int n = static_cast<int>(piece.text.size());
                    for (int i = 0; i < n; ++i) {
                        const uint8_t ch = static_cast<uint8_t>(piece.text[i]);
                        // Both edges are computed from the whole width, so rounding leaves no
                        // gaps. Three characters in 35 pixels begin at 0, 11 and 23 and end at 35.
                        QRect cr(r.left() + r.width() * i / n, r.top(), r.width() * (i + 1) / n - r.width() * i / n, r.height());
                        // Style 0x08 squeezes the glyph into the upper part of the cell and 0x10
                        // into the lower, each about two thirds high.
                        if (piece.style & 0x08) cr.setHeight(cr.height() * 2 / 3);
                        if (piece.style & 0x10) cr.setTop(cr.bottom() - cr.height() * 2 / 3);
                        DrawCell(p, reinterpret_cast<const uint8_t*>(piece.fontData->data()) + ch * 8, cr, fg, bg);
                    }
                } else if (!piece.text.isEmpty()) {
                    p.setFont(piece.font);
                    p.setPen(fg);
                    const QString t = QString::fromLatin1(piece.text);
                    // The styles in bits 3 to 6 change the shape. The text is drawn at its natural
                    // size into a transparent image, which is then scaled to the width Walk gave
                    // the piece.
                    if (piece.style & 0x78) {
                        QFontMetrics fm(piece.font);
                        const int nw = std::max(1, fm.horizontalAdvance(t)), nh = std::max(1, fm.height());
                        QImage img(nw, nh, QImage::Format_ARGB32_Premultiplied);
                        img.fill(Qt::transparent);
                        {
                            // The inner block ends this painter before the image is drawn; an
                            // image should not be read while a painter is active on it.
                            QPainter ip(&img);
                            ip.setFont(piece.font);
                            ip.setPen(fg);
                            ip.drawText(0, fm.ascent(), t);
                        }
                        QRect tr = r;
                        if (piece.style & 0x08) tr.setHeight(r.height() * 2 / 3);
                        if (piece.style & 0x10) tr.setTop(r.bottom() - r.height() * 2 / 3);
                        p.drawImage(tr, img);
                    } else {
                        p.drawText(r.left(), r.top() + QFontMetrics(piece.font).ascent(), t);
                    }
                }
                if (piece.kind == dkUdgLetter) p.fillRect(QRect(r.left(), y + rowHeight - 1, r.width(), 1), fg);
                // The glyph cells paint their own background over the frame drawn earlier, so it
                // is drawn once more.
                if (piece.kind == dkBox && !piece.selected && piece.fontKind != fkWindows) {
                    p.setPen(Qt::red);
                    p.setBrush(Qt::NoBrush);
                    p.drawRect(r.adjusted(0, 0, -1, -1));
                }
                break;
            }
            case dkBlockGraphic: {
                // The low four bits choose the quarters: 1 upper right, 2 upper left, 4 lower
                // right, 8 lower left. Code 138 has bits 8 and 2 and fills the left half.
                const int bits = static_cast<uint8_t>(piece.text[0]) - 128;
                // The right and lower quarters take what the halving leaves, so a width of 17 is
                // split into 8 and 9 with no gap.
                const int hw = r.width() / 2, hh = r.height() / 2;
                if (bits & 1) p.fillRect(QRect(r.left() + hw, r.top(), r.width() - hw, hh), fg);
                if (bits & 2) p.fillRect(QRect(r.left(), r.top(), hw, hh), fg);
                if (bits & 4) p.fillRect(QRect(r.left() + hw, r.top() + hh, r.width() - hw, r.height() - hh), fg);
                if (bits & 8) p.fillRect(QRect(r.left(), r.top() + hh, hw, r.height() - hh), fg);
                break;
            }
            case dkBlock8x8:
                if (piece.block) {
                    // A selected block gives up its own colours so that the highlight shows.
                    const bool own = piece.ownColours && view.showColours && !piece.selected;
                    DrawCell(p, piece.block, r, own ? piece.blockInk : fg, own ? piece.blockPaper : bg);
                }
                break;
            case dkPicture: {
                // Pictures hang from the top of the row, unlike the other pieces, which use r.
                const QRect pr(left, y, piece.w, piece.h);
                if (!piece.picture.isNull()) {
                    p.drawImage(pr, piece.picture);
                } else {
                    p.fillRect(pr, Qt::yellow);
                    p.setPen(Qt::red);
                    p.drawRect(pr.adjusted(0, 0, -1, -1));
                    QFont f(view.textFontName);
                    f.setPixelSize(12 * view.zoom);
                    p.setFont(f);
                    p.setPen(Qt::black);
                    p.drawText(pr, Qt::AlignCenter, QString::fromLatin1(piece.text.trimmed()));
                }
                if (piece.selected) {
                    p.setPen(pal.color(QPalette::Highlight));
                    // The picture covers the highlighted background, so three nested frames mark
                    // the selection instead.
                    for (int i = 0; i < 3; ++i) p.drawRect(pr.adjusted(i, i, -1 - i, -1 - i));
                }
                break;
            }
            case dkContinuation: {
                QPen pen(Qt::gray, 1, Qt::DotLine);
                p.setPen(pen);
                p.drawLine(r.left(), r.center().y(), r.right(), r.center().y());
                p.drawLine(r.right(), r.top(), r.right(), r.bottom());
                break;
            }
            case dkBar: p.fillRect(r, fg); break;
            case dkTab: break;
        }
    }
    const int rest = endX - hOffset;
    if (rest < bufferWidth) {
        // The position just after the last item: if the selection runs on past it, the rest of the
        // line is highlighted as well.
        const int endPos = static_cast<int>(doc.Rows[static_cast<size_t>(row)].size()) + 1;
        // When the row's end is scrolled off to the left, rest is negative and the fill starts at
        // 0.
        p.fillRect(QRect(std::max(rest, 0), y, bufferWidth - std::max(rest, 0), rowHeight),
                   selected(endPos) ? pal.color(QPalette::Highlight) : lastPaper);
    }
}

}  // namespace vc::quill
