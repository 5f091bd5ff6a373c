// The colour grids: ink and paper selection, the CLUT the glyphs are coloured from, a disabled
// grid in grey, the effect glyphs, and a colour grid linked to its bright, flash and palette grids.
#include <gtest/gtest.h>

#include <QApplication>
#include <QToolButton>

#include "controls/colourgrids.h"
#include "controls/previewsources.h"

namespace vc {
namespace {

// Every entry its own colour: the index in all three channels.
struct TIndexPalette : TPaletteSource {
    // Entry 20 comes out as 0x141414, so one pixel of a glyph tells exactly which palette entry
    // coloured it.
    uint32_t Colour(int index) const override { return static_cast<uint32_t>(index) * 0x010101u; }
};

// Samples the middle of the top row, which still holds the plain fill when the button is pressed
// and framed. The mask drops the alpha byte, so the result compares directly with an RGB value.
uint32_t GlyphFill(QToolButton* button) {
    QImage image = button->icon().pixmap(button->iconSize()).toImage();
    return image.pixel(image.width() / 2, 0) & 0xFFFFFFu;
}

// The palette source is a global pointer to a member of this fixture, so TearDown has to clear it
// before the members are destroyed. Otherwise later tests would read a dead palette.
class ColourGrids : public ::testing::Test {
protected:
    void SetUp() override {
        SetPaletteSource(&palette);
        grid.resize(180, 40);
    }
    void TearDown() override { SetPaletteSource(nullptr); }
    TIndexPalette palette;
    TSpectrumColourGrid grid;
};

// Uses TEST rather than the fixture, so no palette source is installed and the built-in colours
// show. Ink and paper 2 share one colour in CLUT 0, and the override to CLUT 1 gives the brighter
// one.
TEST(ColourGridsPalette, ButtonsTakeTheGlobalPaletteByDefault) {
    TSpectrumColourGrid grid;
    grid.resize(180, 40);
    EXPECT_EQ(GlyphFill(grid.ColourButton(0, 2)), 0xDC0000u);
    EXPECT_EQ(GlyphFill(grid.ColourButton(1, 2)), 0xDC0000u);
    grid.SetOverridePalette(1);
    EXPECT_EQ(GlyphFill(grid.ColourButton(0, 2)), 0xF00000u);
}

TEST_F(ColourGrids, ChoiceLogic) {
    EXPECT_EQ(colourgrid::Selection(8), -1);
    EXPECT_EQ(colourgrid::Selection(7), 7);
    // An entry is CLUT * 16, plus 8 for paper, plus the colour: 2 * 16 + 8 + 3 = 43.
    EXPECT_EQ(colourgrid::ButtonEntry(2, 1, 3), 43);
    // The first argument wins when it is a valid CLUT, then the second, and with neither usable
    // the result is 0.
    EXPECT_EQ(colourgrid::EffectiveClut(2, 1), 2);
    EXPECT_EQ(colourgrid::EffectiveClut(-1, 3), 3);
    EXPECT_EQ(colourgrid::EffectiveClut(5, -1), 0);
    // BRIGHT is bit 0 of the CLUT and FLASH is bit 1. Setting BRIGHT on 2 gives 3, and clearing
    // FLASH on 3 gives 1. The 9 is out of range and counts as 0, so setting FLASH gives 2.
    EXPECT_EQ(colourgrid::ClutWithEffect(2, false, 1), 3);
    EXPECT_EQ(colourgrid::ClutWithEffect(3, true, 0), 1);
    EXPECT_EQ(colourgrid::ClutWithEffect(9, true, 1), 2);
}

TEST_F(ColourGrids, InkAndPaperSelection) {
    ASSERT_NE(grid.findChild<QToolButton*>(QStringLiteral("ink0button")), nullptr);
    ASSERT_NE(grid.findChild<QToolButton*>(QStringLiteral("paper7button")), nullptr);
    grid.SetInkColour(3);
    grid.SetPaperColour(6);
    EXPECT_EQ(grid.SelectedInk(), 3);
    EXPECT_EQ(grid.SelectedPaper(), 6);
    // Ink 3 is pressed again on each round so that there is a selection to clear. The paper row
    // must not be touched by it.
    for (int none : {8, -1}) {
        grid.SetInkColour(3);
        grid.SetInkColour(none);
        EXPECT_EQ(grid.SelectedInk(), -1) << none;
        EXPECT_EQ(grid.SelectedPaper(), 6);
    }

    int clicks = 0;
    Tcolourclickkinds kind = cck_ink;
    grid.OnColourClick = [&](TSpectrumColourGrid&, QToolButton*, Tcolourclickkinds k) {
        ++clicks;
        kind = k;
    };
    grid.ColourButton(1, 2)->click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(kind, cck_paper);
    EXPECT_EQ(grid.PaperColour(), 2);
    EXPECT_EQ(grid.SelectedPaper(), 2) << "one paper pressed at a time";
    grid.ColourButton(1, 2)->click();
    EXPECT_EQ(grid.PaperColour(), -1) << "a pressed button may be released";
    // With all-up forbidden, the second click on ink 5 leaves it pressed, where the paper button
    // above was released.
    grid.SetAllowAllUp(false);
    grid.ColourButton(0, 5)->click();
    grid.ColourButton(0, 5)->click();
    EXPECT_EQ(grid.InkColour(), 5);
    EXPECT_EQ(kind, cck_ink);
}

TEST_F(ColourGrids, ThePressedColourIsFramed) {
    grid.resize(9 * 26, 2 * 26);
    grid.show();
    QApplication::processEvents();
    grid.SetInkColour(3);
    // Three pixels in at half height lies on the frame of a pressed button and on the plain fill
    // of any other.
    auto inner = [](QToolButton* button) {
        QImage image = button->icon().pixmap(button->iconSize()).toImage();
        return image.pixel(3, image.height() / 2) & 0xFFFFFFu;
    };
    EXPECT_NE(inner(grid.ColourButton(0, 3)), GlyphFill(grid.ColourButton(0, 3)));
    EXPECT_EQ(inner(grid.ColourButton(0, 2)), GlyphFill(grid.ColourButton(0, 2)));
    // Moving the selection has to redraw both glyphs, the one losing its frame and the one gaining
    // it.
    grid.SetInkColour(2);
    EXPECT_EQ(inner(grid.ColourButton(0, 3)), GlyphFill(grid.ColourButton(0, 3)));
    EXPECT_NE(inner(grid.ColourButton(0, 2)), GlyphFill(grid.ColourButton(0, 2)));
}

TEST_F(ColourGrids, GlyphsTakeTheirClutAndGreyWhenDisabled) {
    EXPECT_EQ(GlyphFill(grid.ColourButton(0, 4)), 4u * 0x010101u);
    EXPECT_EQ(GlyphFill(grid.ColourButton(1, 4)), 12u * 0x010101u);
    TSpectrumPaletteGrid palettes;
    grid.SetPaletteGrid(&palettes);
    // Palette 1 moves ink 4 from entry 4 to 16 + 4 = 20.
    SetSelectedPalette(&palettes, 1);
    EXPECT_EQ(GlyphFill(grid.ColourButton(0, 4)), 20u * 0x010101u);
    // The override beats the linked palette grid, which still says 1: ink 4 is 32 + 4 = 36 and
    // paper 7 is 32 + 8 + 7 = 47.
    grid.SetOverridePalette(2);
    EXPECT_EQ(GlyphFill(grid.ColourButton(0, 4)), 36u * 0x010101u) << "FLASH, not BRIGHT";
    EXPECT_EQ(GlyphFill(grid.ColourButton(1, 7)), 47u * 0x010101u);
    grid.SetClut(7);
    EXPECT_EQ(grid.Clut(), 2) << "values outside 0..3 are ignored";

    grid.setEnabled(false);
    // The grey is read from the widget's own palette, so the check does not depend on the style in
    // use.
    const uint32_t grey = grid.palette().color(QPalette::Disabled, QPalette::Window).rgb() & 0xFFFFFFu;
    for (int c = 0; c < 8; ++c) EXPECT_EQ(GlyphFill(grid.ColourButton(1, c)), grey) << c;
}

TEST_F(ColourGrids, EffectGlyphsAndButtons) {
    TSpectrumBrightFlash effect;
    effect.resize(40, 20);
    ASSERT_NE(effect.findChild<QToolButton*>(QStringLiteral("effect1button")), nullptr);
    EXPECT_EQ(effect.GlyphSize(), 16);
    EXPECT_EQ(effect.Glyph(0).size(), QSize(8, 16));
    EXPECT_NE(effect.Glyph(0).toImage(), effect.Glyph(1).toImage());
    // Kept as an image before the mode changes, to compare with the glyph drawn afterwards.
    QImage bright = effect.Glyph(1).toImage();
    effect.SetMode(true);
    EXPECT_NE(effect.Glyph(1).toImage(), bright) << "FLASH draws other glyphs";
    EXPECT_EQ(effect.Effect(), -1);
    EXPECT_EQ(effect.SelectedEffect(), -1);
    int clicks = 0;
    effect.OnColourClick = [&](TSpectrumBrightFlash&) { ++clicks; };
    effect.EffectButton(1)->click();
    EXPECT_EQ(effect.Effect(), 1);
    EXPECT_EQ(clicks, 1);
    effect.SetEffect(0);
    EXPECT_EQ(effect.SelectedEffect(), 0);
    // Only 0 and 1 are effects, so 5 releases both buttons.
    effect.SetEffect(5);
    EXPECT_EQ(effect.SelectedEffect(), -1);
}

TEST_F(ColourGrids, LinkedControlsKeepInStep) {
    QWidget form;
    TSpectrumColourGrid* colours = new TSpectrumColourGrid(&form);
    auto* bright = new TSpectrumBrightFlash(&form);
    auto* flash = new TSpectrumBrightFlash(&form);
    auto* palettes = new TSpectrumPaletteGrid(&form);
    colours->SetBrightGrid(bright);
    colours->SetFlashGrid(flash);
    colours->SetPaletteGrid(palettes);
    colours->SetFlashGrid(colours);  // a control of the wrong kind clears the link
    EXPECT_EQ(colours->FlashGrid(), nullptr);
    colours->SetFlashGrid(flash);
    EXPECT_FALSE(bright->Mode());
    EXPECT_TRUE(flash->Mode());
    EXPECT_EQ(bright->ColourGrid(), colours);
    EXPECT_EQ(palettes->ColourGrid(), colours);
    // A child widget counts as visible only once its parent is shown, so the form must be shown
    // before the visibility checks.
    form.show();
    EXPECT_FALSE(palettes->isVisible()) << "hidden while linked";

    colours->SetULAMode(ula_plus);
    EXPECT_TRUE(palettes->isVisible());
    EXPECT_FALSE(bright->isVisible());
    EXPECT_FALSE(flash->isVisible());
    EXPECT_EQ(palettes->SelectedPalette(), 0);

    bright->SetEffect(0);
    flash->SetEffect(0);
    // Palette 3 has both effect bits set, so both grids switch from 0 to 1, and ink 1 becomes
    // entry 48 + 1 = 49.
    SetSelectedPalette(palettes, 3);
    EXPECT_EQ(bright->Effect(), 1);
    EXPECT_EQ(flash->Effect(), 1);
    EXPECT_EQ(GlyphFill(colours->ColourButton(0, 1)), 49u * 0x010101u);
    flash->SetEffect(0);
    EXPECT_EQ(palettes->SelectedPalette(), 1) << "FLASH off keeps BRIGHT";
    EXPECT_EQ(GlyphFill(colours->ColourButton(0, 1)), 17u * 0x010101u);
    // Palette 2 is the FLASH bit alone, so the link also works from the palette button back to the
    // two effect grids.
    palettes->PaletteButton(2)->click();
    EXPECT_EQ(palettes->SelectedPalette(), 2);
    EXPECT_EQ(bright->Effect(), 0);
    EXPECT_EQ(flash->Effect(), 1);

    colours->SetULAMode(ula_standard);
    EXPECT_FALSE(palettes->isVisible());
    EXPECT_TRUE(bright->isVisible());
    EXPECT_EQ(palettes->SelectedPalette(), -1);
    EXPECT_EQ(colours->Selection(), 0);
}

}  // namespace
}  // namespace vc
