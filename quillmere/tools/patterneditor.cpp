/*
 * Edits an 8 x 8 pattern in a private copy and hands it back on OK. Begin loads pattern and
 * attribute into the form, the mouse and the colour grids change them, and End writes them to the
 * caller's variables; Execute wraps both around the modal loop. Changes end in Repaint, which
 * redraws bitmap_ and asks the paint box to show it. MouseAt reads bitmap_ for its scale, so
 * Render must have run before a click can hit a cell, and ignoreMouse_ holds the mouse off until
 * then.
 */
#include "quillmere/tools/patterneditor.h"

#include <algorithm>
#include <cmath>

#include <QActionGroup>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "controls/apphelpers.h"
#include "controls/colourgrids.h"
#include "quillmere/tools/chxglyphs.h"

namespace vc::quill {

// Holds no state of its own: painting and mouse input both go to the form, which owns the bitmap
// and the pattern.
class TPatternPaintBox : public QWidget {
public:
    explicit TPatternPaintBox(Tpatterneditform* form) : QWidget(form), form_(form) {
        setObjectName(QStringLiteral("PaintBox1"));
        setCursor(Qt::CrossCursor);
        setMinimumSize(40, 40);
        // Moves without a pressed button must arrive as well, so that the position label follows
        // the pointer.
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        form_->Render();
        QPainter p(this);
        p.drawImage(0, 0, form_->bitmap_);
    }
    void mousePressEvent(QMouseEvent* e) override { form_->MouseAt(e->position().toPoint().x(), e->position().toPoint().y(), e->buttons()); }
    // A move carries the buttons held down, so dragging draws through the same path as a press.
    void mouseMoveEvent(QMouseEvent* e) override { mousePressEvent(e); }

private:
    Tpatterneditform* form_;
};

Tpatterneditform::Tpatterneditform(QWidget* owner) : QDialog(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("patterneditform"));
    setWindowTitle(QStringLiteral("pattern editor"));
    setProperty("helpContext", 200);
    InstallHelpShortcut(this);
    auto* v = new QVBoxLayout(this);
    top_ = new QToolBar(this);
    grid_ = new TSpectrumColourGrid(top_);
    grid_->setToolTip(QStringLiteral("select INK and PAPER colour"));
    grid_->SetAllowAllUp(false);
    grid_->setFixedSize(180, 40);
    bright_ = new TSpectrumBrightFlash(top_);
    bright_->setToolTip(QStringLiteral("select BRIGHT effect"));
    bright_->setFixedSize(40, 40);
    flash_ = new TSpectrumBrightFlash(top_);
    flash_->setToolTip(QStringLiteral("select FLASH effect"));
    flash_->setFixedSize(40, 40);
    grid_->SetBrightGrid(bright_);
    grid_->SetFlashGrid(flash_);
    top_->addWidget(grid_);
    top_->addWidget(bright_);
    top_->addWidget(flash_);
    v->addWidget(top_);
    grid_->OnColourClick = [this](TSpectrumColourGrid&, QToolButton*, Tcolourclickkinds) { Repaint(); };
    bright_->OnColourClick = [this](TSpectrumBrightFlash&) { Repaint(); };
    flash_->OnColourClick = [this](TSpectrumBrightFlash&) { Repaint(); };

    auto* h = new QHBoxLayout;
    v->addLayout(h, 1);
    box_ = new TPatternPaintBox(this);
    h->addWidget(box_, 1);
    auto* right = new QToolBar(this);
    right->setOrientation(Qt::Vertical);
    // The group is exclusive, so one of the two modes is checked at a time and MouseAt need only
    // ask set_.
    auto* group = new QActionGroup(this);
    set_ = right->addAction(QStringLiteral("Set"));
    set_->setToolTip(QStringLiteral("set drawing mode to 'set pixels'"));
    set_->setCheckable(true);
    set_->setChecked(true);
    reset_ = right->addAction(QStringLiteral("Reset"));
    reset_->setToolTip(QStringLiteral("set drawing mode to 'reset pixels'"));
    reset_->setCheckable(true);
    group->addAction(set_);
    group->addAction(reset_);
    QAction* erase = right->addAction(QStringLiteral("Erase"));
    erase->setToolTip(QStringLiteral("resets all pixels"));
    connect(erase, &QAction::triggered, this, &Tpatterneditform::Erase);
    h->addWidget(right);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    position_ = new QLabel(status);
    position_->setMinimumWidth(60);
    value_ = new QLabel(status);
    value_->setMinimumWidth(50);
    status->addWidget(position_);
    status->addWidget(value_, 1);
    v->addWidget(status);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(buttons);
    resize(300, 340);
}

// Defined here because the header only forward-declares TPatternPaintBox, and the conversion to
// QWidget needs the full class.
QWidget* Tpatterneditform::PaintBox() const { return box_; }

// Packs ink into bits 0 to 2, paper into 3 to 5, bright into 6 and flash into 7. Ink 2, paper 6,
// bright 1 and flash 0 give 2 + 48 + 64 = 114; a value out of range gives -1.
int Tpatterneditform::Attribute() const {
    const int ink = grid_->InkColour(), paper = grid_->PaperColour();
    const int b = bright_->Effect(), f = flash_->Effect();
    if (ink < 0 || ink > 7 || paper < 0 || paper > 7 || b < 0 || b > 1 || f < 0 || f > 1) return -1;
    return ink + paper * 8 + b * 64 + f * 128;
}

void Tpatterneditform::Begin(bool coloured, const uint8_t pattern[8], uint8_t attribute) {
    ignoreMouse_ = true;
    // Work goes on in a copy, so Cancel leaves the caller's bytes as they were.
    std::copy(pattern, pattern + 8, pattern_);
    coloured_ = coloured;
    top_->setEnabled(coloured);
    if (coloured) {
        // The reverse of Attribute: 114 splits into ink 2, paper 6, bright 1 and flash 0.
        grid_->SetInkColour(attribute & 7);
        grid_->SetPaperColour((attribute >> 3) & 7);
        bright_->SetEffect((attribute >> 6) & 1);
        flash_->SetEffect((attribute >> 7) & 1);
    } else {
        grid_->SetInkColour(0);
        grid_->SetPaperColour(7);
        bright_->SetEffect(0);
        flash_->SetEffect(0);
    }
    Repaint();
    // Set a second time because Repaint runs Render, which has just cleared the flag.
    ignoreMouse_ = true;  // until the form is active
}

// With ok false neither output is touched. The attribute is written only for a coloured pattern
// with a complete choice of colours; otherwise the caller keeps the old one.
bool Tpatterneditform::End(bool ok, uint8_t pattern[8], uint8_t& attribute) {
    if (!ok) return false;
    std::copy(pattern_, pattern_ + 8, pattern);
    const int a = Attribute();
    if (coloured_ && a >= 0) attribute = static_cast<uint8_t>(a);
    return true;
}

bool Tpatterneditform::Execute(bool coloured, uint8_t pattern[8], uint8_t& attribute) {
    Begin(coloured, pattern, attribute);
    return End(exec() == QDialog::Accepted, pattern, attribute);
}

void Tpatterneditform::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ignoreMouse_ = false;
}

void Tpatterneditform::Repaint() {
    Render();
    box_->update();
}

void Tpatterneditform::Render() {
    // A box without a size still gets a small bitmap, so the painter below has something to draw
    // on.
    const QSize size = box_->size().isEmpty() ? QSize(8, 8) : box_->size();
    if (bitmap_.size() != size) bitmap_ = QImage(size, QImage::Format_RGB32);
    const double cw = size.width() / 8.0, ch = size.height() / 8.0;
    QColor one = Qt::black, zero = Qt::white;
    const int a = Attribute();
    if (coloured_ && a >= 0) {
        // The palette is addressed in groups of 16, one for each flash and bright pair, with the
        // inks first and the papers 8 further on. Attribute 114 gives group 1, ink entry 18 and
        // paper entry 30.
        const int clut = ((a >> 7) & 1) * 2 + ((a >> 6) & 1);
        one = PaletteColour(clut * 16 + (a & 7));
        zero = PaletteColour(clut * 16 + 8 + ((a >> 3) & 7));
    }
    QPainter p(&bitmap_);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            // Each cell reaches to where the next one starts: rounding both corner and size would leave
            // unpainted rows and columns at fractional cell sizes.
            const int x = static_cast<int>(std::lround(c * cw)), y = static_cast<int>(std::lround(r * ch));
            // At a width of 180 a cell measures 22.5 pixels: the first covers 0 to 22 and the
            // second 23 to 44.
            const QRect cell(QPoint(x, y), QPoint(static_cast<int>(std::lround((c + 1) * cw)) - 1,
                                                  static_cast<int>(std::lround((r + 1) * ch)) - 1));
            p.fillRect(cell, (pattern_[r] >> (7 - c)) & 1 ? one : zero);
        }
    for (int i = 0; i <= 8; ++i) {
        p.setPen(i == 0 || i == 8 ? Qt::black : Qt::gray);
        // In cells of 5 pixels or less the grid lines would hide too much of the pattern, so they
        // are left out, separately for each direction.
        if (cw > 5) {
            // The closing line on the last pixel column, not one past the bitmap.
            const int x = std::min(static_cast<int>(std::lround(i * cw)), size.width() - 1);
            p.drawLine(x, 0, x, size.height());
        }
        if (ch > 5) {
            const int y = std::min(static_cast<int>(std::lround(i * ch)), size.height() - 1);
            p.drawLine(0, y, size.width(), y);
        }
    }
    p.end();
    ignoreMouse_ = false;
    value_->setText(ValueText());
}

QString Tpatterneditform::ValueText() const {
    QStringList parts;
    for (uint8_t b : pattern_) parts << QString::number(b);
    QString text = parts.join(QStringLiteral(", "));
    const int a = Attribute();
    if (coloured_ && a >= 0) text += QStringLiteral(" [A:%1]").arg(a);
    return text;
}

QString Tpatterneditform::PositionText() const { return position_->text(); }

void Tpatterneditform::MouseAt(int x, int y, Qt::MouseButtons buttons) {
    if (ignoreMouse_ || bitmap_.isNull()) return;
    // In a bitmap 180 wide, x = 50 falls into column 2, whose bit is 0x80 >> 2 = 0x20.
    const int col = static_cast<int>(std::trunc(x / (bitmap_.width() / 8.0)));
    const int row = static_cast<int>(std::trunc(y / (bitmap_.height() / 8.0)));
    // The label is updated before the button test, so it changes while the pointer merely hovers.
    position_->setText(QStringLiteral("X:%1 Y:%2").arg(col).arg(row));
    position_->setMinimumWidth(position_->fontMetrics().horizontalAdvance(position_->text() + QStringLiteral("  ")));
    // Truncation goes towards zero, so x = -3 also gives column 0; the tests on x and y themselves
    // keep such points from drawing.
    if (!(buttons & (Qt::LeftButton | Qt::RightButton)) || col < 0 || col > 7 || row < 0 || row > 7 || x < 0 || y < 0) return;
    const bool right = buttons & Qt::RightButton;
    const uint8_t bit = static_cast<uint8_t>(0x80 >> col);
    // The pixel is set when mode and button agree: left in set mode or right in reset mode. The
    // other two pairs clear it, and with both buttons down the right one counts.
    if (set_->isChecked() != right) pattern_[row] |= bit;
    else pattern_[row] &= static_cast<uint8_t>(~bit);
    Repaint();
}

// Clears the pixels and leaves the colour choices alone.
void Tpatterneditform::Erase() {
    std::fill(pattern_, pattern_ + 8, 0);
    Repaint();
}

}  // namespace vc::quill
