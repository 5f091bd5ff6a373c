/*
 * Builds three linked button groups for choosing colours: ink and paper, an effect (bright or
 * flash) off or on, and one of four palettes. The colour grid sits in the middle, holding pointers
 * to the other groups, which point back to it. A palette number is split into a bright and a flash
 * effect, and a changed effect is worked back into the palette number; both sides compare before
 * calling each other, which ends the exchange. Recolour repaints the ink and paper buttons from
 * the palette source after changes of palette, size, enabled state or pressed button.
 */
#include "controls/colourgrids.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

#include "controls/previewsources.h"

namespace vc {

namespace colourgrid {

uint32_t GlyphColour(const TPaletteSource& palette, int clut, int row, int colour, bool enabled,
                     uint32_t disabledColour) {
    if (!enabled) return disabledColour;
    return palette.Colour(ButtonEntry(clut, row, colour));
}

}  // namespace colourgrid

namespace {

QColor Rgb(uint32_t rgb) { return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | rgb)); }

// The parent owns the button. Being checkable, it toggles itself on a click before clicked is
// emitted, which GroupClick relies on; without focus policy a click does not take the keyboard
// focus from another widget.
QToolButton* MakeButton(QWidget* parent, const QString& name, int tag) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setProperty("tag", tag);
    button->setCheckable(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Presses button value of a row (the others released); any other value releases them all.
void PressOnly(QToolButton* const* buttons, int count, int value) {
    // setChecked emits toggled but not clicked, so pressing buttons from code redraws the colour
    // grid without firing OnColourClick.
    for (int i = 0; i < count; ++i) buttons[i]->setChecked(i == value);
}

int Pressed(QToolButton* const* buttons, int count) {
    for (int i = 0; i < count; ++i)
        if (buttons[i]->isChecked()) return i;
    return -1;
}

// A click on a button of a group: the others of the group go up; without AllowAllUp the clicked
// one stays down.
void GroupClick(QToolButton* const* buttons, int count, int clicked, bool allowAllUp) {
    // The click has already toggled the button, so an unchecked one here means the user clicked
    // the button that was down. It is pressed again unless the group may have all buttons up.
    if (!allowAllUp && !buttons[clicked]->isChecked()) buttons[clicked]->setChecked(true);
    if (buttons[clicked]->isChecked())
        for (int i = 0; i < count; ++i)
            if (i != clicked) buttons[i]->setChecked(false);
}

}  // namespace

// ---- Colour grid ----

TSpectrumColourGrid::TSpectrumColourGrid(QWidget* parent) : QWidget(parent) {
    QFont f = font();
    f.setFamily(QStringLiteral("Arial"));
    setFont(f);
    for (int row = 0; row < 2; ++row)
        for (int c = 0; c < 8; ++c) {
            QString name = QStringLiteral("%1%2button").arg(row ? QStringLiteral("paper") : QStringLiteral("ink")).arg(c);
            QToolButton* button = MakeButton(this, name, row);
            button->setAutoRaise(flat_);
            connect(button, &QToolButton::clicked, this, [this, row, c] { Clicked(row, c); });
            // The chosen colour is marked inside the glyph itself, so the glyphs have to be drawn
            // again whenever a button goes up or down.
            connect(button, &QToolButton::toggled, this, [this] { Recolour(); });
            buttons_[row][c] = button;
        }
    // The listener captures this, so it must be removed in the destructor; otherwise a later
    // palette change would call into a destroyed grid.
    paletteListener_ = AddPaletteListener([this] { Recolour(); });
    // Comes last because Layout and the Recolour it calls go through all sixteen buttons.
    Layout();
}

TSpectrumColourGrid::~TSpectrumColourGrid() { RemovePaletteListener(paletteListener_); }

void TSpectrumColourGrid::ApplyRow(int row, int value) { PressOnly(buttons_[row], 8, colourgrid::Selection(value)); }

void TSpectrumColourGrid::SetInkColour(int value) {
    // The value is kept as given, while the buttons show what colourgrid::Selection makes of it;
    // SelectedInk reads the buttons and so may differ from it.
    ink_ = value;
    ApplyRow(0, value);
}

void TSpectrumColourGrid::SetPaperColour(int value) {
    paper_ = value;
    ApplyRow(1, value);
}

int TSpectrumColourGrid::SelectedInk() const { return Pressed(buttons_[0], 8); }
int TSpectrumColourGrid::SelectedPaper() const { return Pressed(buttons_[1], 8); }

void TSpectrumColourGrid::SetAllowAllUp(bool value) { allowAllUp_ = value; }

void TSpectrumColourGrid::SetFlat(bool value) {
    flat_ = value;
    for (auto& row : buttons_)
        for (QToolButton* button : row) button->setAutoRaise(value);
}

void TSpectrumColourGrid::Clicked(int row, int colour) {
    GroupClick(buttons_[row], 8, colour, allowAllUp_);
    // Both rows are read back from the buttons, so after a click ink_ and paper_ hold 0 to 7, or
    // -1 for a row with none pressed, whatever the setters stored before. This precedes the event,
    // so its handler finds the new state.
    ink_ = SelectedInk();
    paper_ = SelectedPaper();
    if (OnColourClick) OnColourClick(*this, buttons_[row][colour], row ? cck_paper : cck_ink);
}

int TSpectrumColourGrid::Selection() const {
    return colourgrid::EffectiveClut(overridePalette_, paletteGrid_ ? paletteGrid_->SelectedPalette() : 0);
}

void TSpectrumColourGrid::SetOverridePalette(int value) {
    if (value == overridePalette_) return;
    overridePalette_ = value;
    Recolour();
}

void TSpectrumColourGrid::SetClut(int value) {
    // Values outside 0 to 3 are ignored here, so an override can be given another value beyond
    // that range only through SetOverridePalette.
    if (value < 0 || value > 3 || value == overridePalette_) return;
    SetOverridePalette(value);
}

void TSpectrumColourGrid::SetULAMode(Tulamode mode) {
    if (mode == ulaMode_) return;
    ulaMode_ = mode;
    if (paletteGrid_) {
        paletteGrid_->setVisible(mode == ula_plus);
        // Entering ula_plus starts with palette 0, which also sets linked bright and flash effects
        // to 0 unless they are unset. Leaving it passes -1, which only releases the palette
        // buttons and returns early, so the Recolour at the end is needed.
        SetSelectedPalette(paletteGrid_, mode == ula_plus ? 0 : -1);
    }
    if (brightGrid_) brightGrid_->setVisible(mode != ula_plus);
    if (flashGrid_) flashGrid_->setVisible(mode != ula_plus);
    Recolour();
}

void TSpectrumColourGrid::SetPaletteGrid(QWidget* grid) {
    // A null pointer or a widget of another class casts to null, which leaves the grid without
    // palette buttons.
    paletteGrid_ = dynamic_cast<TSpectrumPaletteGrid*>(grid);
    if (paletteGrid_) {
        // Hidden on linking; SetULAMode shows it on a change to ula_plus.
        paletteGrid_->hide();
        SetPaletteColourGrid(paletteGrid_, this);
    }
    Recolour();
}

void TSpectrumColourGrid::SetBrightGrid(QWidget* grid) {
    brightGrid_ = dynamic_cast<TSpectrumBrightFlash*>(grid);
    if (brightGrid_) {
        // The mode has to be set before the link: SetColourGrid uses it to decide whether the
        // widget belongs in the bright or the flash slot. Since brightGrid_ already points to the
        // widget, the call back to SetBrightGrid does not happen.
        brightGrid_->SetMode(false);
        brightGrid_->SetColourGrid(this);
    }
}

void TSpectrumColourGrid::SetFlashGrid(QWidget* grid) {
    flashGrid_ = dynamic_cast<TSpectrumBrightFlash*>(grid);
    if (flashGrid_) {
        flashGrid_->SetMode(true);
        flashGrid_->SetColourGrid(this);
    }
}

void TSpectrumColourGrid::Recolour() {
    const int clut = Selection();
    // rgb() carries the alpha in its top byte; the mask brings the value to the plain RRGGBB form
    // of the palette colours.
    const uint32_t grey = palette().color(QPalette::Disabled, QPalette::Window).rgb() & 0xFFFFFFu;
    for (int row = 0; row < 2; ++row)
        for (int c = 0; c < 8; ++c) {
            QToolButton* button = buttons_[row][c];
            // The glyph is 4 pixels smaller than the button each way, and at least 1, because a
            // zero-sized image cannot be filled or given a pixel.
            QSize size(std::max(1, button->width() - 4), std::max(1, button->height() - 4));
            const uint32_t fill = colourgrid::GlyphColour(PaletteSource(), clut, row, c, isEnabled(), grey);
            QImage glyph(size, QImage::Format_RGB32);
            glyph.fill(Rgb(fill));
            // The toolkit's transparent colour is the bottom-left pixel: never the fill itself.
            glyph.setPixel(0, size.height() - 1, 0xFF000000u | (~fill & 0xFFFFFFu));
            // A pressed button's sunken frame hardly shows around a full-size glyph: the chosen
            // colour gets an inner frame in black or white, whichever stands out from it.
            if (button->isChecked() && size.width() > 10 && size.height() > 10) {
                // Brightness from 0 to 255 with red, green and blue weighted 3, 6 and 1 tenths.
                // D70000 gives 64 and gets a white frame, D7D700 gives 193 and gets a black one.
                const int luma = int(((fill >> 16) & 0xFF) * 3 + ((fill >> 8) & 0xFF) * 6 + (fill & 0xFF)) / 10;
                QPainter painter(&glyph);
                painter.fillRect(2, 2, size.width() - 4, size.height() - 4, luma < 128 ? Qt::white : Qt::black);
                // Filling the middle again leaves a ring 3 pixels wide. The inner rectangle is 10
                // pixels smaller than the glyph, hence the test for more than 10 above.
                painter.fillRect(5, 5, size.width() - 10, size.height() - 10, Rgb(fill));
            }
            button->setIcon(QIcon(QPixmap::fromImage(glyph)));
            button->setIconSize(size);
        }
}

void TSpectrumColourGrid::Layout() {
    const int columnWidth = width() / 9;
    const int rowHeight = height() / 2;
    for (int row = 0; row < 2; ++row)
        for (int c = 0; c < 8; ++c)
            buttons_[row][c]->setGeometry(columnWidth * (c + 1), rowHeight * row, columnWidth, rowHeight);
    // The glyph size follows the button size, so new geometry needs new glyphs.
    Recolour();
}

void TSpectrumColourGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont f = font();
    // Qt rejects a pixel size of 0, which a height below 2 would otherwise give.
    f.setPixelSize(std::max(1, height() / 2));
    painter.setFont(f);
    painter.setPen(isEnabled() ? palette().color(QPalette::WindowText)
                               : palette().color(QPalette::Disabled, QPalette::WindowText));
    const int columnWidth = width() / 9;
    const int rowHeight = height() / 2;
    painter.drawText(QRect(0, 0, columnWidth, rowHeight), Qt::AlignCenter, QStringLiteral("I"));
    painter.drawText(QRect(0, rowHeight, columnWidth, rowHeight), Qt::AlignCenter, QStringLiteral("P"));
}

void TSpectrumColourGrid::resizeEvent(QResizeEvent*) { Layout(); }

void TSpectrumColourGrid::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // The glyphs switch between palette colours and grey here, while update() redraws the two
        // letters that paintEvent draws.
        Recolour();
        update();
    }
}

// ---- Bright / flash ----

TSpectrumBrightFlash::TSpectrumBrightFlash(QWidget* parent) : QWidget(parent) {
    QFont f = font();
    f.setFamily(QStringLiteral("Arial"));
    setFont(f);
    for (int b = 0; b < 2; ++b) {
        buttons_[b] = MakeButton(this, QStringLiteral("effect%1button").arg(b), 0);
        connect(buttons_[b], &QToolButton::clicked, this, [this, b] {
            GroupClick(buttons_, 2, b, allowAllUp_);
            // When the click released the last button, SelectedEffect gives -1, and SetEffect
            // stores that without touching the palette.
            SetEffect(SelectedEffect());
            if (OnColourClick) OnColourClick(*this);
        });
    }
    Rebuild();
}

void TSpectrumBrightFlash::SetEffect(int value) {
    // Stored before the palette is changed, because SetSelectedPalette compares Effect() with the
    // new palette and would otherwise call back here again.
    effect_ = value;
    if (value != 0 && value != 1) {
        PressOnly(buttons_, 2, -1);
        return;
    }
    PressOnly(buttons_, 2, value);
    if (!colourGrid_) return;
    if (TSpectrumPaletteGrid* paletteGrid = colourGrid_->PaletteGrid()) {
        int clut = colourgrid::ClutWithEffect(paletteGrid->SelectedPalette(), flash_, value);
        // Called only for a different palette number; this test and the one in SetSelectedPalette
        // stop the two from calling each other endlessly.
        if (clut != paletteGrid->SelectedPalette()) SetSelectedPalette(paletteGrid, clut);
    }
    colourGrid_->Recolour();
}

int TSpectrumBrightFlash::SelectedEffect() const { return Pressed(buttons_, 2); }

void TSpectrumBrightFlash::SetMode(bool flash) {
    if (flash == flash_) return;
    flash_ = flash;
    Rebuild();
}

void TSpectrumBrightFlash::SetAllowAllUp(bool value) { allowAllUp_ = value; }

void TSpectrumBrightFlash::SetFlat(bool value) {
    flat_ = value;
    for (QToolButton* button : buttons_) button->setAutoRaise(value);
}

void TSpectrumBrightFlash::SetGlyphSize(int value) {
    if (value == glyphSize_) return;
    glyphSize_ = value;
    Rebuild();
}

void TSpectrumBrightFlash::SetColourGrid(TSpectrumColourGrid* grid) {
    colourGrid_ = grid;
    if (!grid) return;
    // The slot test ends the mutual linking: the colour grid's setter stores this widget first and
    // then calls SetColourGrid, which finds itself already entered.
    if (flash_ && grid->FlashGrid() != this) grid->SetFlashGrid(this);
    if (!flash_ && grid->BrightGrid() != this) grid->SetBrightGrid(this);
}

QPixmap TSpectrumBrightFlash::Glyph(int b) const {
    const int w = std::max(1, glyphSize_ / 2);
    const int h = std::max(1, glyphSize_);
    QImage glyph(w, h, QImage::Format_RGB32);
    const uint32_t off = flash_ ? 0x0000D7 : 0xD7D7D7;
    const uint32_t on = flash_ ? 0xD7D7D7 : 0xFFFFFF;
    glyph.fill(Rgb(b ? on : off));
    if (flash_ && b) {
        // FLASH on: ink and paper change places, drawn as two halves.
        QPainter painter(&glyph);
        // The height of the lower half is taken as the rest, so an odd height leaves no gap: 15
        // splits into 7 and 8.
        painter.fillRect(0, h / 2, w, h - h / 2, Rgb(0x0000D7));
    } else if (!flash_) {
        QPainter painter(&glyph);
        painter.setPen(Rgb(0x000000));
        // With a one-pixel pen drawRect covers one pixel more than the given width and height, so
        // w - 1 and h - 1 keep the outline inside the image.
        painter.drawRect(0, 0, w - 1, h - 1);
    }
    return QPixmap::fromImage(glyph);
}

void TSpectrumBrightFlash::Rebuild() {
    const int half = width() / 2;
    for (int b = 0; b < 2; ++b) {
        buttons_[b]->setGeometry(half * b, 0, half, height());
        buttons_[b]->setIcon(QIcon(Glyph(b)));
        buttons_[b]->setIconSize(QSize(std::max(1, glyphSize_ / 2), std::max(1, glyphSize_)));
    }
    // An effect other than 0 or 1 means unset and leaves both buttons up.
    PressOnly(buttons_, 2, effect_ == 0 || effect_ == 1 ? effect_ : -1);
}

void TSpectrumBrightFlash::resizeEvent(QResizeEvent*) { Rebuild(); }

void TSpectrumBrightFlash::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        for (QToolButton* button : buttons_) button->setEnabled(isEnabled());
}

// ---- Palette grid ----

TSpectrumPaletteGrid::TSpectrumPaletteGrid(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int clut = 0; clut < 4; ++clut) {
        buttons_[clut] = MakeButton(this, QStringLiteral("palette%1button").arg(clut), clut);
        buttons_[clut]->setText(QString::number(clut));
        layout->addWidget(buttons_[clut]);
        // The click has toggled the button, and SetSelectedPalette presses it again, so clicking
        // the pressed palette cannot release it.
        connect(buttons_[clut], &QToolButton::clicked, this, [this, clut] { SetSelectedPalette(this, clut); });
    }
}

void SetSelectedPalette(TSpectrumPaletteGrid* grid, int clut) {
    if (!grid) return;
    // Set before the effects are changed, since SetEffect reads SelectedPalette and must find the
    // new number there.
    grid->selected_ = clut;
    if (clut < 0 || clut > 3) {
        PressOnly(grid->buttons_, 4, -1);
        return;
    }
    PressOnly(grid->buttons_, 4, clut);
    TSpectrumColourGrid* colourGrid = grid->colourGrid_;
    if (!colourGrid) return;
    TSpectrumBrightFlash* bright = colourGrid->BrightGrid();
    TSpectrumBrightFlash* flash = colourGrid->FlashGrid();
    if (bright && flash) {
        // The palette number is flash times 2 plus bright: palette 2 means bright 0 and flash 1.
        // An effect of -1 is left unset, and neither is touched unless both groups are linked.
        if (bright->Effect() >= 0 && bright->Effect() != clut % 2) bright->SetEffect(clut % 2);
        if (flash->Effect() >= 0 && flash->Effect() != clut / 2) flash->SetEffect(clut / 2);
    }
    // Needed even after the SetEffect calls, which are skipped when the effects already match.
    colourGrid->Recolour();
}

void SetPaletteColourGrid(TSpectrumPaletteGrid* grid, TSpectrumColourGrid* colourGrid) {
    if (grid) grid->colourGrid_ = colourGrid;
}

}  // namespace vc
