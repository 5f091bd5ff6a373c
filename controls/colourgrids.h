// The colour pickers: a grid of the eight INK and eight PAPER colours of one colour table (CLUT) of
// the palette, a pair of BRIGHT or FLASH effect buttons, and a grid of the four CLUT buttons. A
// colour grid linked to a bright, a flash and a palette grid keeps the three in step.
#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

class QToolButton;

namespace vc {

class TPaletteSource;

enum Tcolourclickkinds { cck_ink, cck_paper };
enum Tulamode { ula_standard, ula_plus, ula_custom };

// The choice logic, apart from the widgets.
namespace colourgrid {
// A selection value: 0..7, anything else none (-1).
inline int Selection(int value) { return value >= 0 && value <= 7 ? value : -1; }
// The palette entry of a button: CLUT x 16 + row (0 ink, 1 paper) x 8 + colour.
inline int ButtonEntry(int clut, int row, int colour) { return clut * 16 + row * 8 + colour; }
// The CLUT a grid colours its buttons with: the override 0..3, else the palette grid's (0 when it
// has none or selects none).
inline int EffectiveClut(int overridePalette, int paletteGridClut) {
    if (overridePalette >= 0 && overridePalette <= 3) return overridePalette;
    return paletteGridClut >= 0 && paletteGridClut <= 3 ? paletteGridClut : 0;
}
// The CLUT with its BRIGHT (flash false) or FLASH bit replaced by the effect (0 or 1); a CLUT
// outside 0..3 counts as 0.
inline int ClutWithEffect(int clut, bool flash, int effect) {
    if (clut < 0 || clut > 3) clut = 0;
    int bright = clut % 2;
    int flashBit = clut / 2;
    if (flash) flashBit = effect;
    else bright = effect;
    return flashBit * 2 + bright;
}
// The fill of a button glyph (0xRRGGBB); a disabled grid fills with its grey.
uint32_t GlyphColour(const TPaletteSource& palette, int clut, int row, int colour, bool enabled,
                     uint32_t disabledColour);
}  // namespace colourgrid

class TSpectrumBrightFlash;
class TSpectrumPaletteGrid;

class TSpectrumColourGrid : public QWidget {
public:
    explicit TSpectrumColourGrid(QWidget* parent = nullptr);
    ~TSpectrumColourGrid() override;

    int InkColour() const { return ink_; }
    int PaperColour() const { return paper_; }
    void SetInkColour(int value);
    void SetPaperColour(int value);
    // The pressed button of a row, -1 when none.
    int SelectedInk() const;
    int SelectedPaper() const;
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool value);
    bool Flat() const { return flat_; }
    void SetFlat(bool value);
    Tulamode ULAMode() const { return ulaMode_; }
    void SetULAMode(Tulamode mode);
    int OverridePalette() const { return overridePalette_; }
    void SetOverridePalette(int value);
    // The block editor's form of the same choice: a fixed CLUT 0..3 (other values are ignored).
    int Clut() const { return Selection(); }
    void SetClut(int value);

    TSpectrumPaletteGrid* PaletteGrid() const { return paletteGrid_; }
    TSpectrumBrightFlash* BrightGrid() const { return brightGrid_; }
    TSpectrumBrightFlash* FlashGrid() const { return flashGrid_; }
    // Links (a widget of another kind clears the link).
    void SetPaletteGrid(QWidget* grid);
    void SetBrightGrid(QWidget* grid);
    void SetFlashGrid(QWidget* grid);

    // The CLUT the buttons show now.
    int Selection() const;
    // Colours the glyphs again (after the palette changed).
    void Recolour();
    QToolButton* ColourButton(int row, int colour) const { return buttons_[row][colour]; }

    std::function<void(TSpectrumColourGrid&, QToolButton*, Tcolourclickkinds)> OnColourClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Layout();
    void Clicked(int row, int colour);
    void ApplyRow(int row, int value);

    QToolButton* buttons_[2][8];
    int ink_ = -1;
    int paper_ = -1;
    bool allowAllUp_ = true;
    bool flat_ = false;
    Tulamode ulaMode_ = ula_standard;
    int overridePalette_ = -1;
    QPointer<TSpectrumPaletteGrid> paletteGrid_;
    QPointer<TSpectrumBrightFlash> brightGrid_;
    QPointer<TSpectrumBrightFlash> flashGrid_;
    int paletteListener_ = 0;
};

class TSpectrumBrightFlash : public QWidget {
public:
    explicit TSpectrumBrightFlash(QWidget* parent = nullptr);

    int Effect() const { return effect_; }
    void SetEffect(int value);
    // False BRIGHT, true FLASH.
    bool Mode() const { return flash_; }
    void SetMode(bool flash);
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool value);
    bool Flat() const { return flat_; }
    void SetFlat(bool value);
    int GlyphSize() const { return glyphSize_; }
    void SetGlyphSize(int value);
    TSpectrumColourGrid* ColourGrid() const { return colourGrid_; }
    void SetColourGrid(TSpectrumColourGrid* grid);
    int SelectedEffect() const;
    QToolButton* EffectButton(int b) const { return buttons_[b]; }
    // The glyph of button b for the present mode and glyph size.
    QPixmap Glyph(int b) const;

    std::function<void(TSpectrumBrightFlash&)> OnColourClick;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Rebuild();

    QToolButton* buttons_[2];
    int effect_ = -1;
    bool flash_ = false;
    bool allowAllUp_ = true;
    bool flat_ = false;
    int glyphSize_ = 16;
    QPointer<TSpectrumColourGrid> colourGrid_;
};

// Four CLUT buttons "palette0button" to "palette3button".
class TSpectrumPaletteGrid : public QWidget {
public:
    explicit TSpectrumPaletteGrid(QWidget* parent = nullptr);
    int SelectedPalette() const { return selected_; }
    TSpectrumColourGrid* ColourGrid() const { return colourGrid_; }
    QToolButton* PaletteButton(int clut) const { return buttons_[clut]; }

private:
    friend void SetSelectedPalette(TSpectrumPaletteGrid* grid, int clut);
    friend void SetPaletteColourGrid(TSpectrumPaletteGrid* grid, TSpectrumColourGrid* colourGrid);
    QToolButton* buttons_[4];
    int selected_ = -1;
    QPointer<TSpectrumColourGrid> colourGrid_;
};

// Selects a CLUT on a palette grid (outside 0..3: none) and brings the linked bright and flash
// controls and the colour grid in step.
void SetSelectedPalette(TSpectrumPaletteGrid* grid, int clut);
void SetPaletteColourGrid(TSpectrumPaletteGrid* grid, TSpectrumColourGrid* colourGrid);

}  // namespace vc
