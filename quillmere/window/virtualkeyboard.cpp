/*
 * Draws a 40-key ZX Spectrum keyboard and turns mouse clicks on it into key and character
 * callbacks, while keys typed on the real keyboard only move the pictures. A click goes from the
 * key widget to KeyMouseDown or KeyMouseUp and on to SetKeyPressed, which changes the picture and
 * then reports through ReportPress or OnKeyUp. Physical keys arrive through an application-wide
 * event filter and end in SetKeyPressed with reporting off. The pressed flags of the two shift
 * widgets are the only shift state, so the order of presses and releases decides what the
 * callbacks see.
 */
#include "quillmere/window/virtualkeyboard.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace vc::quill {

const TSpectrumKeyDescriptor SpectrumKeys[kSpectrumKeyCount] = {
    {49, "EDIT", "! ", "BLUE", "DEF PROC", "DEF FN", "DEF KEY"},
    {50, "CAPSLK.", "@ ", "RED", "PROC", "FN", "DEFAULT"},
    {51, "TRUE V.", "# ", "MAGENTA", "END PROC", "LINE", "LOCAL"},
    {52, "INV V.", "$ ", "GREEN", "RENUM", "OPEN#", "KEYIN"},
    {53, "LEFT", "% ", "CYAN", "WINDOW", "CLOSE#", "EDIT"},
    {54, "DOWN", "& ", "YELLOW", "AUTO", "MOVE", "JOIN"},
    {55, "UP", "' ", "WHITE", "DELETE", "ERASE", "REF"},
    {56, "RIGHT", "( ", "", "KEYWORDS", "POINT", "CSIZE"},
    {57, "GRAPH", ") ", "", "", "CAT", ""},
    {48, "DELETE", "_ ", "BLACK", "EDIT", "FORMAT", ""},
    {81, "PLOT", "<= ", "SIN", "POP", "ASN", ""},
    {87, "DRAW", "<> ", "COS", "INKEY$", "ACS", ""},
    {69, "REM", ">= ", "TAN", "ELSE", "ATN", ""},
    {82, "RUN", "< ", "INT", "ROLL", "VERIFY", ""},
    {84, "RAND", "> ", "RND", "TRACE", "MERGE", ""},
    {89, "RETURN", "AND", "STR$", "FN", "[", ""},
    {85, "IF", "OR", "CHR$", "USING", "]", ""},
    {73, "INPUT", "AT", "CODE", "EXIT IF", "IN", ""},
    {79, "POKE", "; ", "PEEK", "ON", "OUT", ""},
    {80, "PRINT", "\" ", "TAB", "DPOKE", "\xA9", ""},
    {65, "NEW", "STOP", "READ", "ALTER", "~", ""},
    {83, "SAVE", "NOT", "RESTORE", "SCROLL", "|", ""},
    {68, "DIM", "STEP", "DATA", "DO", "\\", ""},
    {70, "FOR", "TO", "SGN", "FILL", "{", ""},
    {71, "GOTO", "THEN", "ABS", "GET", "}", ""},
    {72, "GOSUB", "^ ", "SQR", "", "CIRCLE", ""},
    {74, "LOAD", "- ", "VAL", "WHILE", "VAL$", ""},
    {75, "LIST", "+ ", "LEN", "UNTIL", "SCREEN$", ""},
    {76, "LET", "= ", "USR", "LOOP", "ATTR", ""},
    {13, "ENTER", "", "", "", "", ""},
    {16, "SHIFT", "CAPS", "", "", "", ""},
    {90, "COPY", ": ", "LN", "POINT", "BEEP", ""},
    {88, "CLEAR", "\xA3 ", "EXP", "PI", "INK", ""},
    {67, "CONT", "? ", "LPRINT", "CLOCK", "PAPER", ""},
    {86, "CLS", "/ ", "LLIST", "RND", "FLASH", ""},
    {66, "BORDER", "* ", "BIN", "", "BRIGHT", ""},
    {78, "NEXT", ", ", "INKEY$", "ON ERROR", "OVER", ""},
    {77, "PAUSE", ". ", "PI", "SORT", "INVERSE", ""},
    {17, "SHIFT", "SYMBOL", "", "", "", ""},
    {32, "SPACE", "BREAK", "", "", "", ""},
};

int SpectrumKeyColourType(int index) {
    // The character colour also paints the keyword, so type 1 turns the word SHIFT red on SYMBOL
    // SHIFT, which has no character of its own. Index 39 is the space key.
    return index == kSymbolShiftKey ? 1 : index == kCapsShiftKey || index == 39 ? 2 : 0;
}

namespace {

const QColor kFaceUp(0x46, 0x62, 0x73);
const QColor kFaceDown(0x20, 0x38, 0x47);
const QColor kGreen(0x71, 0xCC, 0x0B);
// Size and bevel of the master picture that RenewCache scales to the real key size.
constexpr int kCacheWidth = 110, kCacheHeight = 80, kCacheBevel = 8;

// Windows mode: what a letter gives with SYMBOL SHIFT (0 nothing), and a digit with SYMBOL SHIFT
// and with CAPS SHIFT (a key code sent to OnKeyDown; 0 nothing).
uint8_t LetterSymbol(int letter) {
    // A letter without an entry gives 0, which ReportPress takes as "no character"; OnKeyDown has
    // already been called for the key by then.
    switch (letter) {
        case 'B': return '*';
        case 'C': return '?';
        case 'H': return '^';
        case 'J': return '-';
        case 'K': return '+';
        case 'L': return '=';
        case 'M': return '.';
        case 'N': return ',';
        case 'O': return ';';
        case 'P': return '"';
        case 'R': return '<';
        case 'T': return '>';
        case 'V': return '/';
        case 'X': return 0xA3;
        case 'Z': return ':';
        default: return 0;
    }
}
// Both digit tables are indexed by the digit's value, not by its place on the keyboard, so entry 0
// belongs to the key at index 9.
constexpr uint8_t kDigitSymbols[10] = {'_', '!', '@', '#', '$', '%', '&', '\'', '(', ')'};
// 5, 6, 7 and 8 give 37, 40, 38 and 39, the Windows codes of left, down, up and right, and 0 gives
// 8, backspace. MirrorKey holds the reverse of these five and must change with them. The entries
// are 16 bits wide because two of the codes do not fit in a byte.
constexpr uint16_t kDigitCapsCodes[10] = {8, 0, 20, 65534, 65533, 37, 40, 38, 39, 0};

// A lone byte such as \xA3 is a whole character in Latin-1 but malformed in UTF-8, so the labels
// must not go through the usual UTF-8 conversion.
QString Latin(const char* s) { return QString::fromLatin1(s); }

// The largest bold Arial pixel height, counting down from limit, at which text fits the box.
int FitFontHeight(const QString& text, double maxWidth, double maxHeight, int limit) {
    // A limit below 1 is raised to 1, and 1 is also the answer when nothing fits, so the result
    // can always be used as a pixel size, which Qt wants above zero.
    for (int h = std::max(limit, 1); h > 1; --h) {
        QFont f(QStringLiteral("Arial"));
        f.setBold(true);
        f.setPixelSize(h);
        const QFontMetrics fm(f);
        if (fm.horizontalAdvance(text) <= maxWidth && fm.height() <= maxHeight) return h;
    }
    return 1;
}

QFont ArialBold(int height) {
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    f.setPixelSize(std::max(1, height));
    return f;
}

int Channel(int c, int delta) {
    // The bounds belong to a delta of 64 either way: 190 + 64 is 254 and anything higher becomes
    // 255, while 64 and below becomes 0. A larger delta would leave the range 0 to 255 unless the
    // bounds change too.
    if (delta > 0) return c > 190 ? 255 : c + delta;
    return c <= 64 ? 0 : c + delta;
}

QColor Shade(const QColor& c, int delta) {
    return QColor(Channel(c.red(), delta), Channel(c.green(), delta), Channel(c.blue(), delta));
}

// The Spectrum colour of a digit key's label: text and background.
void DigitLabelColours(int digit, QColor& text, QColor& back) {
    static const QColor colours[8] = {Qt::black,          QColor(0, 0, 255),   QColor(255, 0, 0), QColor(255, 0, 255),
                                      QColor(0, 255, 0),  QColor(0, 255, 255), QColor(255, 255, 0), Qt::white};
    // The digit must be 0 to 7, as it indexes the array unchecked. Black text would vanish on the
    // black window, so 0 alone gets a white background.
    text = colours[digit];
    back = digit == 0 ? QColor(Qt::white) : QColor(Qt::black);
}

// The canvas behind the keys and the parent of their widgets, so that PlaceKeys and
// PaintBackground work in the same coordinates and a label can be drawn from a key's geometry.
class TKeyboardPaintBox : public QWidget {
public:
    explicit TKeyboardPaintBox(TKeyboardform* form) : QWidget(form), form_(form) {
        setObjectName(QStringLiteral("PaintBox1"));
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(11);
        setFont(f);
        // Qt does not erase the area first, so PaintBackground has to cover every pixel; its
        // opening black fill does that.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        form_->PaintBackground(p, width(), height());
    }
    void resizeEvent(QResizeEvent*) override { form_->PlaceKeys(); }

private:
    TKeyboardform* form_;
};

}  // namespace

// ---- one key ------------------------------------------------------------------------------------

TSpectrumButton::TSpectrumButton(TKeyboardform* form, int index, QWidget* parent)
    : QWidget(parent), form_(form), index_(index) {
    setObjectName(QStringLiteral("SpectrumButton%1").arg(index));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TSpectrumButton::SetPressedState(bool pressed) {
    // An unchanged state costs no repaint.
    if (pressed == pressed_) return;
    pressed_ = pressed;
    update();
}

QImage TSpectrumButton::KeyImage(int width, int height, int bevel, bool pressed) const {
    // At least one pixel each way, since a painter cannot open on an empty image.
    QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    const QColor face = pressed ? kFaceDown : kFaceUp;
    const QColor light = Shade(face, 64), dark = Shade(face, -64);
    QPainter p(&image);
    p.fillRect(image.rect(), face);
    // The bevel: lit top and left, shaded bottom and right; sunken when pressed.
    const int w = image.width(), h = image.height(), b = std::min({bevel, w / 2, h / 2});
    // Each polygon is an L along two edges, and the two meet in the corners at the top right and
    // bottom left. The bevel was cut to at most half the width and height, so the inner corners
    // cannot cross.
    const QPolygon topLeft({QPoint(0, 0), QPoint(w, 0), QPoint(w - b, b), QPoint(b, b), QPoint(b, h - b), QPoint(0, h)});
    const QPolygon bottomRight({QPoint(w, h), QPoint(0, h), QPoint(b, h - b), QPoint(w - b, h - b), QPoint(w - b, b), QPoint(w, 0)});
    p.setPen(Qt::NoPen);
    p.setBrush(pressed ? dark : light);
    p.drawPolygon(topLeft);
    p.setBrush(pressed ? light : dark);
    p.drawPolygon(bottomRight);

    const TSpectrumKeyDescriptor& key = SpectrumKeys[index_];
    const int type = SpectrumKeyColourType(index_);
    const QRect inner(b, b, w - 2 * b, h - 2 * b);
    // ENTER, the two shifts and SPACE have codes that show nothing as a character. Their keyword
    // and symbol are centred instead of set to the right.
    const bool noCharacter = key.code == 13 || key.code == 16 || key.code == 17 || key.code == 32;
    const QString character = noCharacter ? QString() : QString(QChar(key.code)).trimmed();
    const QColor characterColour = type == 1 ? QColor(Qt::red) : QColor(Qt::white);
    const QColor symbolColour = type == 2 ? QColor(Qt::white) : QColor(Qt::red);
    // Sizes are fitted to sample texts rather than to the key's own words, so all keys share them.
    // In the cached 110 by 80 picture with bevel 8 the inner face is 94 by 64: the character may
    // take 47 by about 42 pixels, and a seven-letter word 94 by about 25.
    const int charHeight = FitFontHeight(QStringLiteral("X"), inner.width() / 2.0, inner.height() / 1.5, inner.height());
    const int wordHeight = FitFontHeight(QStringLiteral("XXXXXXX"), inner.width(), inner.height() / 2.5, inner.height());
    p.setPen(characterColour);
    // The character's line height at the top of the face; the symbol label is centred vertically
    // within it, level with the larger character.
    QRect band(inner.left(), inner.top(), inner.width(), QFontMetrics(ArialBold(charHeight)).height());
    if (!character.isEmpty()) {
        p.setFont(ArialBold(charHeight));
        p.drawText(band, Qt::AlignLeft | Qt::AlignTop, character);
    }
    p.setFont(ArialBold(wordHeight));
    p.drawText(inner, Qt::AlignBottom | (character.isEmpty() ? Qt::AlignHCenter : Qt::AlignRight), Latin(key.keyword));
    p.setPen(symbolColour);
    p.drawText(band, Qt::AlignVCenter | (character.isEmpty() ? Qt::AlignHCenter : Qt::AlignRight),
               Latin(key.symbol).trimmed());
    return image;
}

void TSpectrumButton::RenewCache() {
    // Drawn large once per state and reduced: smoothly when smaller both ways, else stretched.
    const bool smaller = width() < kCacheWidth && height() < kCacheHeight;
    // In the starting window a key is 40 by 27, so it is reduced smoothly. A key at least 110 wide
    // or 80 high takes the fast scaling.
    const auto mode = smaller ? Qt::SmoothTransformation : Qt::FastTransformation;
    up_ = KeyImage(kCacheWidth, kCacheHeight, kCacheBevel, false).scaled(size(), Qt::IgnoreAspectRatio, mode);
    down_ = KeyImage(kCacheWidth, kCacheHeight, kCacheBevel, true).scaled(size(), Qt::IgnoreAspectRatio, mode);
}

void TSpectrumButton::resizeEvent(QResizeEvent*) { RenewCache(); }

void TSpectrumButton::paintEvent(QPaintEvent*) {
    // Catches a paint that comes while the cache does not yet have the widget's size.
    if (up_.size() != size()) RenewCache();
    QPainter p(this);
    p.drawImage(0, 0, pressed_ ? down_ : up_);
}

void TSpectrumButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) form_->KeyMouseDown(index_);
}
// Qt sends the second press of a quick pair as a double click instead of a press, so without this
// handler fast typing on one key would lose every second stroke.
void TSpectrumButton::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) form_->KeyMouseDown(index_);
}
void TSpectrumButton::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) form_->KeyMouseUp(index_);
}

// ---- the window ---------------------------------------------------------------------------------

TKeyboardform::TKeyboardform(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("Keyboardform"));
    setWindowTitle(QStringLiteral("ZX-Spectrum keyboard"));
    // Clicks type into the editor, which keeps the input focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    paintBox_ = new TKeyboardPaintBox(this);
    layout->addWidget(paintBox_);
    // The paint box owns the buttons. PlaceKeys and PaintBackground use all the pointers
    // unchecked, so the whole array must be filled before the window is first laid out or painted.
    for (int i = 0; i < kSpectrumKeyCount; ++i) buttons_[i] = new TSpectrumButton(this, i, paintBox_);
    resize(562, 216);
    // Installed on the application, so that keys typed into other windows of the program are
    // mirrored too.
    qApp->installEventFilter(this);
}

TKeyboardform::~TKeyboardform() { qApp->removeEventFilter(this); }

const char* TKeyboardform::ModeName(int mode) {
    static const char* const names[5] = {"Windows mode", "Spectrum 48k", "Spectrum 128k", "BetaBasic 3.X", "BetaBasic 4.0"};
    return mode >= 0 && mode < 5 ? names[mode] : names[0];
}

void TKeyboardform::SetMode(int mode) {
    if (mode < 0 || mode > 4) mode = 0;
    if (mode == mode_) return;
    mode_ = mode;
    // The mode shows only in the background's labels, so the cached key pictures stay valid.
    paintBox_->update();
}

void TKeyboardform::SetGraphicsMode(bool on) {
    if (on == graphicsMode_) return;
    graphicsMode_ = on;
    paintBox_->update();
}

Qt::KeyboardModifiers TKeyboardform::ShiftSet() const {
    Qt::KeyboardModifiers shift;
    if (buttons_[kCapsShiftKey]->Pressed()) shift |= Qt::ShiftModifier;
    if (buttons_[kSymbolShiftKey]->Pressed()) shift |= Qt::ControlModifier;
    return shift;
}

void TKeyboardform::ReportPress(int index) {
    // Without OnKeyDown nothing is reported, not even a character through OnChar.
    if (!OnKeyDown) return;
    const uint16_t code = SpectrumKeys[index].code;
    const Qt::KeyboardModifiers shift = ShiftSet();
    // The key code goes out before any character. The shift set already includes a shift key that
    // is itself being pressed, because SetKeyPressed changes the button first.
    OnKeyDown(code, shift);
    auto send = [this](uint8_t c) {
        if (c != 0 && OnChar) OnChar(c);
    };
    const bool caps = shift & Qt::ShiftModifier, symbol = shift & Qt::ControlModifier;
    // In the Spectrum modes the plain key code is sent whatever the shifts are; the shift set
    // passed to OnKeyDown just before is what tells the combinations apart.
    if (mode_ != 0) {
        if (code >= 1 && code <= 255) send(static_cast<uint8_t>(code));
    } else if (code >= 'A' && code <= 'Z') {
        // Adding 32 turns an upper-case code into lower case, 65 to 97 for A. SYMBOL SHIFT wins
        // over CAPS SHIFT when both are down, and caps lock together with CAPS SHIFT still gives a
        // capital.
        if (symbol) send(LetterSymbol(code));
        else send(static_cast<uint8_t>(caps || capsLock_ ? code : code + 32));
    } else if (code >= '0' && code <= '9') {
        // A digit with CAPS SHIFT sends no character but a second OnKeyDown without modifiers: 5
        // first reports 53 with Shift, then 37 alone.
        if (symbol) send(kDigitSymbols[code - '0']);
        else if (!caps) send(static_cast<uint8_t>(code));
        else if (kDigitCapsCodes[code - '0'] != 0) OnKeyDown(kDigitCapsCodes[code - '0'], Qt::NoModifier);
    } else if (code >= 1 && code <= 255) {
        send(static_cast<uint8_t>(code));
    }
}

void TKeyboardform::SetKeyPressed(int index, bool pressed, bool report) {
    TSpectrumButton* b = buttons_[index];
    // Makes repeated calls harmless: auto-repeat presses, one physical key event seen by the
    // filter at several objects, and the unconditional shift releases in KeyMouseUp all stop here
    // without a second report.
    if (b->Pressed() == pressed) return;
    // The state changes before the report, so a shift key's press is reported with its own
    // modifier and its release without it.
    b->SetPressedState(pressed);
    if (!report) return;
    if (pressed) ReportPress(index);
    else if (OnKeyUp) OnKeyUp(SpectrumKeys[index].code, ShiftSet());
}

void TKeyboardform::KeyMouseDown(int index) {
    if (index < 0 || index >= kSpectrumKeyCount) return;
    // A mouse can hold only one key, so a click on a shift key latches it and a second click lets
    // it go. Other keys are down only while the button is held.
    if (index == kCapsShiftKey || index == kSymbolShiftKey) SetKeyPressed(index, !buttons_[index]->Pressed(), true);
    else SetKeyPressed(index, true, true);
}

void TKeyboardform::KeyMouseUp(int index) {
    if (index < 0 || index >= kSpectrumKeyCount) return;
    if (index == kCapsShiftKey || index == kSymbolShiftKey) {
        // Both shift keys down: the extended-mode combination is complete.
        if (!buttons_[kCapsShiftKey]->Pressed() || !buttons_[kSymbolShiftKey]->Pressed()) return;
        // Whichever shift was clicked last is released first; the two calls at the end then
        // release the other and find this one already up. A single latched shift stays down for
        // the next key.
        SetKeyPressed(index, false, true);
    } else {
        // The key goes up before the shifts, so its OnKeyUp still carries the modifiers it was
        // typed with.
        SetKeyPressed(index, false, true);
    }
    SetKeyPressed(kCapsShiftKey, false, true);
    SetKeyPressed(kSymbolShiftKey, false, true);
}

int TKeyboardform::WindowsKeyCode(int key) {
    // Qt's values for digits and capital letters equal the Windows codes, both being ASCII.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z)) return key;
    switch (key) {
        case Qt::Key_Backspace: return 8;
        case Qt::Key_Return:
        case Qt::Key_Enter: return 13;
        case Qt::Key_Shift: return 16;
        case Qt::Key_Control: return 17;
        case Qt::Key_CapsLock: return 20;
        case Qt::Key_Space: return 32;
        case Qt::Key_Left: return 37;
        case Qt::Key_Up: return 38;
        case Qt::Key_Right: return 39;
        case Qt::Key_Down: return 40;
        default: break;
    }
    // With Shift a digit key arrives as the symbol above it.
    static const int shifted[10] = {Qt::Key_ParenRight, Qt::Key_Exclam, Qt::Key_At, Qt::Key_NumberSign,
                                    Qt::Key_Dollar, Qt::Key_Percent, Qt::Key_AsciiCircum, Qt::Key_Ampersand,
                                    Qt::Key_Asterisk, Qt::Key_ParenLeft};
    // The table follows the US layout and is indexed by digit: Shift with 1 arrives as an
    // exclamation mark and gives 49, the code of the key at index 0.
    for (int d = 0; d < 10; ++d)
        if (shifted[d] == key) return '0' + d;
    return 0;
}

void TKeyboardform::MirrorKey(int keyCode, bool down) {
    if (keyCode <= 0 || keyCode >= 256) return;
    for (int i = 0; i < kSpectrumKeyCount; ++i)
        if (SpectrumKeys[i].code == keyCode) {
            // Reporting is off because the editor receives the physical key itself; a report would
            // type it twice.
            SetKeyPressed(i, down, false);
            return;
        }
    // The cursor keys and backspace are CAPS SHIFT with a digit.
    int index = -1;
    switch (keyCode) {
        case 8: index = 9; break;
        case 37: index = 4; break;
        case 38: index = 6; break;
        case 39: index = 7; break;
        case 40: index = 5; break;
        default: return;
    }
    // Left, code 37, shows the key 5 at index 4 going down together with CAPS SHIFT.
    SetKeyPressed(index, down, false);
    SetKeyPressed(kCapsShiftKey, down, false);
}

bool TKeyboardform::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        const auto* k = static_cast<QKeyEvent*>(event);
        // Holding a key makes Qt send releases between the repeated presses. Dropping those keeps
        // the button down until the real release instead of flickering.
        if (!(event->type() == QEvent::KeyRelease && k->isAutoRepeat()))
            MirrorKey(WindowsKeyCode(k->key()), event->type() == QEvent::KeyPress);
    }
    // The base class does not consume the event, so it goes on to its receiver.
    return QWidget::eventFilter(watched, event);
}

void TKeyboardform::closeEvent(QCloseEvent* event) {
    if (OnClose) OnClose();
    QWidget::closeEvent(event);
}

void TKeyboardform::PlaceKeys() {
    const double W = paintBox_->width(), H = paintBox_->height();
    // Everything is a fraction of the paint box, rounded to whole pixels. At 562 by 216 a key is
    // 40 by 27 with gaps of 11 and 20, and the rows begin at 27, 74, 121 and 168. PaintBackground
    // repeats these fractions for its stripes, so both must change together.
    const int kw = static_cast<int>(std::lround(0.072 * W)), kh = static_cast<int>(std::lround(0.125 * H));
    const int gx = static_cast<int>(std::lround(0.02 * W)), gy = static_cast<int>(std::lround(0.094 * H));
    const double starts[3] = {0.02, 0.065, 0.085};
    int top = static_cast<int>(std::lround(0.125 * H));
    for (int row = 0; row < 4; ++row, top += kh + gy) {
        int left;
        int first = row * 10;
        if (row < 3) {
            left = static_cast<int>(std::lround(starts[row] * W));
        } else {
            const int capsLeft = static_cast<int>(std::lround(0.025 * W));
            const int capsWidth = static_cast<int>(std::lround(0.0875 * W));
            buttons_[kCapsShiftKey]->setGeometry(capsLeft, top, capsWidth, kh);
            // The bottom row starts with the wider CAPS SHIFT, placed separately, so the loop
            // below begins at index 31, one gap to its right: 63 + 11 = 74 at the starting width.
            left = static_cast<int>(std::lround((0.025 + 0.0875) * W)) + gx;
            first = 31;
        }
        for (int i = first; i < row * 10 + 10; ++i) {
            const int width = i == 39 ? static_cast<int>(std::lround(0.105 * W)) : kw;
            buttons_[i]->setGeometry(left, top, width, kh);
            left += width + gx;
        }
    }
    for (TSpectrumButton* b : buttons_) b->show();
}

void TKeyboardform::PaintBackground(QPainter& p, int width, int height) const {
    const double W = width, H = height;
    p.fillRect(0, 0, width, height, Qt::black);
    const double kw = std::lround(0.072 * W), kh = std::lround(0.125 * H);
    const double gx = std::lround(0.02 * W), gy = std::lround(0.094 * H);
    // Four slanted stripes at the bottom right.
    const double s = kw / 4;
    // Roughly the middle of the space key, where the first stripe meets the bottom edge. Each
    // stripe is a quarter key wide and leans right up to y0; what passes the window's edge is
    // clipped.
    const double x0 = 8 * kw + 9 * gx + 0.0875 * W + (0.105 * W - kw) / 2;
    const double y0 = 2.5 * kh + gy;
    const QColor stripes[4] = {Qt::red, Qt::yellow, kGreen, Qt::cyan};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        const double d = i * s;
        QPainterPath path;
        path.moveTo(x0 + d, H);
        path.lineTo(W + d, y0);
        path.lineTo(W + s + d, y0);
        path.lineTo(x0 + s + d, H);
        path.closeSubpath();
        p.fillPath(path, stripes[i]);
    }
    const int labelHeight = FitFontHeight(QStringLiteral("XXXXXXXX"), kw, kh / 2.5, static_cast<int>(kh));
    p.setPen(Qt::white);
    p.setFont(ArialBold(2 * labelHeight));
    p.drawText(QRect(0, 0, width - 2, height - 2), Qt::AlignRight | Qt::AlignBottom, Latin(ModeName(mode_)));
    // Windows mode shows only the stripes and the mode name, no legends.
    if (mode_ == 0) return;

    // The Beta BASIC words need both a Beta mode and graphics mode; otherwise modes 3 and 4 show
    // the normal legends.
    const bool beta = (mode_ == 3 || mode_ == 4) && graphicsMode_;
    QFont labelFont(QStringLiteral("Arial"));
    labelFont.setPixelSize(std::max(1, labelHeight));
    p.setFont(labelFont);
    const QFontMetrics fm(labelFont);
    static const uint8_t graphics[8] = {142, 141, 140, 139, 138, 137, 136, 143};
    for (int i = 0; i < kSpectrumKeyCount; ++i) {
        const QRect key = buttons_[i]->geometry();
        const TSpectrumKeyDescriptor& d = SpectrumKeys[i];
        const QString above = Latin(beta ? d.aboveBeta : d.above);
        const QString below = Latin(beta ? d.belowBeta : d.below);
        QColor text = kGreen, back = Qt::black;
        if (beta) text = Qt::cyan;
        else if (d.code >= '0' && d.code <= '7') DigitLabelColours(d.code - '0', text, back);
        // Labels hang on the placed geometry of the buttons, so PlaceKeys must have run for the
        // current size.
        const int aboveTop = key.top() - 1 - fm.height();
        if (!above.isEmpty()) {
            const QRect r(key.left(), aboveTop, fm.horizontalAdvance(above), fm.height());
            p.fillRect(r, back);
            p.setPen(text);
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, above);
        }
        if (d.code >= '1' && d.code <= '8') {
            // The key's block graphic: bit 0 top right, 1 top left, 2 bottom right, 3 bottom left.
            const int g = graphics[d.code - '1'] & 15, size = labelHeight, half = size / 2;
            const QRect square(key.left(), aboveTop - size - 1, size, size);
            p.fillRect(square, Qt::black);
            if (g & 1) p.fillRect(square.left() + half, square.top(), size - half, half, Qt::white);
            if (g & 2) p.fillRect(square.left(), square.top(), half, half, Qt::white);
            if (g & 4) p.fillRect(square.left() + half, square.top() + half, size - half, size - half, Qt::white);
            if (g & 8) p.fillRect(square.left(), square.top() + half, half, size - half, Qt::white);
            p.setPen(Qt::white);
            p.setBrush(Qt::NoBrush);
            p.drawRect(square.adjusted(0, 0, -1, -1));
        }
        if (!below.isEmpty()) {
            const QRect r(key.left(), key.bottom() + 2, fm.horizontalAdvance(below), fm.height());
            p.fillRect(r, Qt::black);
            p.setPen(beta ? QColor(Qt::magenta) : QColor(Qt::red));
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, below);
        }
    }
}

}  // namespace vc::quill
