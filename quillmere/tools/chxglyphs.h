// Drawing 8x8 character cells, 8x8 character sets and big-character (CHX) fonts into images for the
// editor, the character grid and the font preview, and reading glyphs out of CHX data. Every offset
// and size taken from CHX data is checked against the data before it is used.
//
// One image kind serves where the editor once needed two (a device bitmap and a 32-bit bitmap): every
// routine draws into a 32-bit QImage.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <QColor>
#include <QImage>

namespace vc::quill {

// At least 517 bytes, "CHX" and 0, version 0, and a glyph for the space.
bool IsValidChxData(std::string_view data);

struct TChxGlyph {
    int kind = 0;  // 0 coloured (9 bytes a cell), 1 transparent (8)
    int width = 0, height = 0;  // in cells, 1..4
    std::string_view cells;     // width x height cells, row by row
    bool Transparent() const { return kind == 1; }
    int CellSize() const { return kind == 0 ? 9 : 8; }
};

// The glyph of code (of the space when the code has none and useSpace is set); false when the data is
// invalid or the glyph is not usable.
bool GetChxGlyph(std::string_view data, int code, bool useSpace, TChxGlyph& glyph);
// Sum of the widths and the largest height in cells of the characters of text that have a glyph.
bool MeasureChxText(std::string_view data, std::string_view text, bool useSpace, int& totalWidth, int& maxHeight);

// Fills the 8x8 cell at x, y with paper and sets the 1-bits in ink (bit 7 leftmost, byte 0 on top).
void DrawCharCell(QImage& image, const uint8_t glyph[8], int x, int y, QColor ink, QColor paper);
// Draws the glyph cell by cell from x, 0; a coloured glyph takes each cell's colours from its attribute
// through the global palette unless monochrome.
bool DrawChxGlyph(QImage& image, std::string_view data, int code, bool monochrome, int x, QColor ink, QColor paper,
                  int* width = nullptr, int* height = nullptr);
// Sizes the image to 8 pixels per code by 8 and draws each code's 8 bytes; a font that is not exactly
// 2048 bytes leaves the sized image undrawn.
void DrawTextWithFont(QImage& image, std::string_view font, std::string_view codes, QColor ink, QColor paper);
// Sizes the image to the text's cells and draws its glyphs left to right; characters without a usable
// glyph are skipped. False for invalid data.
bool DrawChxText(QImage& image, std::string_view data, std::string_view text, bool monochrome, QColor ink, QColor paper);

// The colour of palette entry index (0..63) of the global palette.
QColor PaletteColour(int index);

}  // namespace vc::quill
