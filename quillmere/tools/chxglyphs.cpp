/*
 * Reads glyphs from CHX font data and draws them, or plain 2048-byte 8x8 sets, into a QImage.
 * GetChxGlyph validates the data and cuts out one glyph's cells; measuring and drawing both go
 * through it, so they agree on which codes count. DrawCharCell finally sets the pixels of each 8x8
 * cell.
 */
#include "quillmere/tools/chxglyphs.h"

#include <algorithm>

#include "formats/screen/spectrumcolors.h"
#include "model/bytes.h"

namespace vc::quill {
namespace {

// 4 + 1 + 256 * 2 = 517.
constexpr size_t kHeadSize = 517;  // signature, version, 256 offsets

// Needs at least kHeadSize bytes and a code in 0..255. Code 65 has its little-endian offset at 5 +
// 130 = 135.
int OffsetOf(std::string_view data, int code) {
    ByteReader r(data);
    r.seek(5 + static_cast<size_t>(code) * 2);
    return r.u16le();
}

}  // namespace

QColor PaletteColour(int index) {
    const TColor c = TULAColorPalette::GetEntry(SpectrumPalette().Colors, index);
    return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

// The size is tested first because the later checks index into the head. A glyph for code 32 is
// required, as it stands in for missing ones.
bool IsValidChxData(std::string_view data) {
    if (data.size() < kHeadSize) return false;
    if (data.substr(0, 4) != std::string_view("CHX\0", 4) || data[4] != 0) return false;
    return OffsetOf(data, 32) != 0;
}

// The glyph is reset first, so a failed call leaves no old values in it.
bool GetChxGlyph(std::string_view data, int code, bool useSpace, TChxGlyph& glyph) {
    glyph = TChxGlyph{};
    if (!IsValidChxData(data) || code < 0 || code > 255) return false;
    size_t offset = static_cast<size_t>(OffsetOf(data, code));
    if (offset == 0 && useSpace) offset = static_cast<size_t>(OffsetOf(data, 32));
    if (offset == 0 || offset + 4 >= data.size()) return false;
    ByteReader r(data);
    r.seek(offset);
    const int kind = r.u8(), width = r.u8(), height = r.u8();
    if (kind > 1 || width < 1 || width > 4 || height < 1 || height > 4) return false;
    // Kind 0 cells carry an attribute byte after their 8 pixel rows. A 2 x 3 glyph of that kind
    // takes 6 * 9 = 54 bytes.
    const size_t cellSize = kind == 0 ? 9 : 8;
    const size_t length = static_cast<size_t>(width * height) * cellSize;
    if (!r.has(length)) return false;
    glyph.kind = kind;
    glyph.width = width;
    glyph.height = height;
    glyph.cells = data.substr(offset + 3, length);
    return true;
}

// Sizes are in cells, not pixels: glyphs of 1 x 2 and 2 x 1 give a width of 3 and a height of 2.
// Codes without a usable glyph add nothing.
bool MeasureChxText(std::string_view data, std::string_view text, bool useSpace, int& totalWidth, int& maxHeight) {
    totalWidth = 0;
    maxHeight = 0;
    if (!IsValidChxData(data)) return false;
    for (char c : text) {
        TChxGlyph g;
        if (!GetChxGlyph(data, static_cast<uint8_t>(c), useSpace, g)) continue;
        totalWidth += g.width;
        maxHeight = std::max(maxHeight, g.height);
    }
    return true;
}

// The highest bit is the leftmost pixel, so 0x81 sets columns 0 and 7. Pixels outside the image
// are skipped.
void DrawCharCell(QImage& image, const uint8_t glyph[8], int x, int y, QColor ink, QColor paper) {
    const QRgb i = ink.rgba(), p = paper.rgba();
    for (int row = 0; row < 8; ++row) {
        const int py = y + row;
        if (py < 0 || py >= image.height()) continue;
        for (int col = 0; col < 8; ++col) {
            const int px = x + col;
            if (px < 0 || px >= image.width()) continue;
            image.setPixel(px, py, (glyph[row] & (0x80 >> col)) ? i : p);
        }
    }
}

bool DrawChxGlyph(QImage& image, std::string_view data, int code, bool monochrome, int x, QColor ink, QColor paper,
                  int* width, int* height) {
    TChxGlyph g;
    if (!GetChxGlyph(data, code, true, g)) return false;
    if (width) *width = g.width;
    if (height) *height = g.height;
    const size_t cell = static_cast<size_t>(g.CellSize());
    for (int r = 0; r < g.height; ++r)
        for (int c = 0; c < g.width; ++c) {
            // Cells are stored row by row: in a glyph 2 wide with 9-byte cells, the first cell of
            // the second row starts at 18.
            const std::string_view bytes = g.cells.substr((static_cast<size_t>(r * g.width + c)) * cell, cell);
            QColor i = ink, p = paper;
            // Byte 8 exists in coloured cells alone, so transparent glyphs must not get here.
            if (!g.Transparent() && !monochrome) {
                int inkIndex = 0, paperIndex = 0;
                AttributeToPaletteIndexes(static_cast<uint8_t>(bytes[8]), inkIndex, paperIndex);
                i = PaletteColour(inkIndex);
                p = PaletteColour(paperIndex);
            }
            DrawCharCell(image, reinterpret_cast<const uint8_t*>(bytes.data()), x + c * 8, r * 8, i, p);
        }
    return true;
}

// A font of the wrong size leaves a blank strip in the paper colour. The width is at least 1,
// since a QImage of width 0 is null.
void DrawTextWithFont(QImage& image, std::string_view font, std::string_view codes, QColor ink, QColor paper) {
    image = QImage(std::max<int>(1, static_cast<int>(codes.size()) * 8), 8, QImage::Format_ARGB32);
    image.fill(paper);
    if (font.size() != 2048) return;
    for (size_t k = 0; k < codes.size(); ++k) {
        const size_t at = static_cast<uint8_t>(codes[k]) * 8u;
        DrawCharCell(image, reinterpret_cast<const uint8_t*>(font.data() + at), static_cast<int>(k) * 8, 0, ink, paper);
    }
}

bool DrawChxText(QImage& image, std::string_view data, std::string_view text, bool monochrome, QColor ink, QColor paper) {
    int total = 0, height = 0;
    // Measured with the space fallback on, as DrawChxGlyph draws, so the image fits the glyphs.
    if (!MeasureChxText(data, text, true, total, height)) return false;
    image = QImage(std::max(1, total * 8), std::max(1, height * 8), QImage::Format_ARGB32);
    image.fill(paper);
    int x = 0;
    for (char c : text) {
        int w = 0;
        // x moves on for drawn glyphs alone, matching the measured width.
        if (DrawChxGlyph(image, data, static_cast<uint8_t>(c), monochrome, x, ink, paper, &w)) x += w * 8;
    }
    return true;
}

}  // namespace vc::quill
