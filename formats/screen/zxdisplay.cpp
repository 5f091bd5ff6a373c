/*
 * Turns one block of a document, or a bare byte stream, into an RGBA picture. RenderBlockPreview
 * fetches the block, applies its skip and target length, and sends the resulting bytes by block
 * type to the screen, picture or tile code. Those routes draw into a local picture first and touch
 * the caller's image only once nothing can be refused any more. Deliver then either moves the
 * picture out or scales it into the image through ScaleBitmapSmooth, which averages when shrinking
 * and stretches otherwise. Colours come from the global palette unless a screen carries its own.
 */
#include "formats/screen/zxdisplay.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "formats/screen/dwmformat.h"
#include "formats/screen/dwpformat.h"
#include "formats/screen/picturedecoder.h"
#include "formats/screen/scrformat.h"
#include "formats/screen/tileformat.h"
#include "model/filetypetable.h"
#include "model/headerediting.h"
#include "model/screenkinds.h"
#include "model/textfields.h"

namespace vc {

namespace {

// A preview of more bytes than this is not worth building (the largest picture files previewed are
// a few megabytes); a block's skip and target length could otherwise ask for gigabytes.
constexpr int64_t MaxPreviewBytes = int64_t{64} << 20;
// Pictures with more pixels than this are not drawn.
constexpr int64_t MaxPreviewPixels = int64_t{1} << 24;

// Takes picture over when exactSize is set, so callers must not use it afterwards. Otherwise the
// size image already has decides the scaling, and the caller must have set it.
void Deliver(TRgbaImage& picture, TRgbaImage& image, bool exactSize) {
    if (exactSize)
        image = std::move(picture);
    else
        ScaleBitmapSmooth(picture, image);
}

// Nearest-pixel scaling in either direction, used where averaging is impossible. An empty
// destination is left as it is, and an empty source clears the destination, as there is no pixel
// to read.
void StretchCopy(const TRgbaImage& source, TRgbaImage& dest) {
    const int sw = source.Width(), sh = source.Height();
    const int dw = dest.Width(), dh = dest.Height();
    if (dw < 1 || dh < 1) return;
    if (sw < 1 || sh < 1) {
        dest.Fill(0);
        return;
    }
    for (int y = 0; y < dh; ++y) {
        // Multiplying before dividing keeps sy below sh: with 192 source rows and 384 destination
        // rows, y = 383 gives 383 * 192 / 384 = 191. The product is 64-bit so that large sizes do
        // not overflow int.
        const int sy = static_cast<int>(int64_t{y} * sh / dh);
        for (int x = 0; x < dw; ++x) {
            const int sx = static_cast<int>(int64_t{x} * sw / dw);
            const uint8_t* s = source.Pixel(sx, sy);
            uint8_t* d = dest.Pixel(x, y);
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            // The source's alpha is dropped; the result is opaque.
            d[3] = 0xFF;
        }
    }
}

// Box edges b(k) = trunc(r x k) for k = 0..count with r the 32-bit ratio; false when a box is
// empty (the destination is larger than the source in this direction).
bool BoxEdges(int sourceSize, int destSize, std::vector<int>& edges) {
    const float ratio = static_cast<float>(sourceSize) / static_cast<float>(destSize);
    edges.resize(static_cast<size_t>(destSize) + 1);
    // Neighbouring boxes share an edge, so no source pixel is counted twice. For 256 pixels shrunk
    // to 96 the ratio is about 2.667 and the edges start 0, 2, 5, 8, which makes boxes 2, 3 and 3
    // pixels wide.
    for (int k = 0; k <= destSize; ++k) {
        const int64_t edge = static_cast<int64_t>(std::trunc(static_cast<long double>(ratio) * k));
        // The clamp keeps the edges valid as source coordinates, whatever the rounding of the
        // ratio does.
        edges[static_cast<size_t>(k)] = static_cast<int>(std::clamp<int64_t>(edge, 0, sourceSize));
    }
    // ScaleDown divides by the box area, so an empty box must be refused here. Stretching 4 pixels
    // to 5 gives the edges 0, 0, 1, 2, 3, 4, and the first box is already empty.
    for (int k = 0; k < destSize; ++k)
        if (edges[static_cast<size_t>(k) + 1] <= edges[static_cast<size_t>(k)]) return false;
    return true;
}

// Needs source and destination sizes of at least 1, which ScaleBitmapSmooth checks first. Returns
// false before writing to dest, so the caller can still fall back to StretchCopy.
bool ScaleDown(const TRgbaImage& source, TRgbaImage& dest) {
    const int dw = dest.Width(), dh = dest.Height();
    std::vector<int> columns, rows;
    if (!BoxEdges(source.Width(), dw, columns) || !BoxEdges(source.Height(), dh, rows)) return false;
    for (int y = 0; y < dh; ++y) {
        const int y0 = rows[static_cast<size_t>(y)], y1 = rows[static_cast<size_t>(y) + 1];
        for (int x = 0; x < dw; ++x) {
            const int x0 = columns[static_cast<size_t>(x)], x1 = columns[static_cast<size_t>(x) + 1];
            uint64_t sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                // Source pixels are summed along a row by stepping the pointer 4 bytes, one RGBA
                // pixel; only the row start is looked up.
                const uint8_t* s = source.Pixel(x0, sy);
                for (int sx = x0; sx < x1; ++sx, s += 4) {
                    sum[0] += s[0];
                    sum[1] += s[1];
                    sum[2] += s[2];
                }
            }
            const uint64_t box = static_cast<uint64_t>(x1 - x0) * static_cast<uint64_t>(y1 - y0);
            uint8_t* d = dest.Pixel(x, y);
            // 65525 rather than 65536: a full box of 255 gives 254, whatever the box size.
            for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(((sum[c] * 65525) / box) >> 16);
            d[3] = 0xFF;
        }
    }
    // Sharpens with the four diagonal neighbours. The weights 12 - 4 over a divisor of 8 leave
    // flat areas as they are: all 100 gives (1200 - 400) / 8 = 100, while a centre of 200 among
    // corners of 100 rises to 250. The outermost pixels lack a neighbour and keep their average.
    if (dh >= 3) {
        for (int y = 1; y < dh - 1; ++y)
            for (int x = 1; x < dw - 1; ++x) {
                // The pass works in place: the two corners above are already sharpened when they
                // are read, the two below are not. Another loop order would give other pixels.
                uint8_t* centre = dest.Pixel(x, y);
                const uint8_t* tl = dest.Pixel(x - 1, y - 1);
                const uint8_t* tr = dest.Pixel(x + 1, y - 1);
                const uint8_t* bl = dest.Pixel(x - 1, y + 1);
                const uint8_t* br = dest.Pixel(x + 1, y + 1);
                for (int c = 0; c < 3; ++c) {
                    const int v = (12 * centre[c] - tl[c] - tr[c] - bl[c] - br[c]) / 8;
                    // The difference can leave the byte range: a centre of 0 among corners of 255
                    // gives -127, which would wrap to a light value without the clamp.
                    centre[c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
                }
            }
    }
    return true;
}

// The text of a picture block's bytes as lines.
TStringList Lines(std::string_view bytes) {
    TStringList lines;
    LoadTextLines(bytes, lines);
    return lines;
}

// A picture only one pixel wide or high counts as nothing drawn.
bool Drawn(const TRgbaImage& picture) { return picture.Width() > 1 && picture.Height() > 1; }

// Does the work of RenderBlockPreview and may throw; the wrapper turns exceptions into false.
bool Preview(TRgbaImage& image, const TSpectrumFile& doc, int index, bool exactSize) {
    blocktypes type = noblock;
    std::string values;
    const RawBytes* data = nullptr;
    int length = 0, pause = 0;
    if (!doc.GetBlock(index, type, values, data, length, pause, 0) || length <= 0) return false;
    const bool isMlt = type == mltscreensblock;
    int kind = pkNone, widthCells = 0, heightCells = 0;
    bool transparent = false;
    if (type == tzxpictureblock) kind = PictureKindFromExtension(GetField(values, 2, '\x01'));
    if (type == colouredcharmap || type == transparentcharmap) {
        kind = pkCharMap;
        // A missing or unreadable size becomes 0, which RenderCharMap refuses.
        widthCells = StrToIntDefault(GetField(values, 2, '\x01'), 0);
        heightCells = StrToIntDefault(GetField(values, 3, '\x01'), 0);
        transparent = type == transparentcharmap;
    }
    const int skip = doc.GetSkip(index);
    const int target = doc.GetTargetLength(index);
    // Must come before the expansion below, which builds the bytes in memory. The skip may be
    // negative, so its magnitude is tested, widened first because the magnitude of the lowest int
    // does not fit an int.
    if (std::abs(int64_t{skip}) > MaxPreviewBytes || int64_t{target} > MaxPreviewBytes) return false;
    RawBytes stream;
    WriteSkippedExpandedData(data, length, skip, target, &stream);
    switch (type) {
        case screensblock:
        case tzxseparatescreensblock:
        case timexhicolorscreensblock:
        case mltscreensblock: {
            RawBytes palette;
            // Only the block directly after the screen is asked for a palette. Appending it
            // changes the stream's size, and RenderScreenStream picks the screen kind by size.
            if (doc.GetUlaPlusPalette(index + 1, palette)) stream += palette;
            return RenderScreenStream(stream, isMlt, image, exactSize);
        }
        // These types need not hold a screen at all; RenderScreenStream refuses them unless their
        // size matches a screen kind.
        case standardblock:
        case customblock:
        case brokenblock:
        case brokencustomblock:
        case extendeddatablock:
        case pixelsscreenblock:
            return RenderScreenStream(stream, isMlt, image, exactSize);
        case tzxpictureblock:
        case colouredcharmap:
        case transparentcharmap:
            return RenderPictureStream(image, stream, kind, exactSize, transparent, widthCells, heightCells);
        case ctileblock:
        case btileblock: {
            TRgbaImage tile;
            if (!(type == ctileblock ? RenderCtile(stream, tile) : RenderBtile(stream, tile))) return false;
            Deliver(tile, image, exactSize);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

bool RenderBlockPreview(TRgbaImage& image, const TSpectrumFile& doc, int index, bool exactSize) {
    try {
        return Preview(image, doc, index, exactSize);
    } catch (...) {
        return false;
    }
}

bool RenderScreenStream(std::string_view bytes, bool isMlt, TRgbaImage& image, bool exactSize) {
    uint8_t kind = 0;
    // The size test comes first so that the cast to int32_t cannot change the value.
    if (bytes.size() > 0x7FFFFFFF || !ScreenKindFromSize(static_cast<int32_t>(bytes.size()), isMlt, kind) ||
        kind > 9)
        return false;
    const TULAColors* colors = &SpectrumPalette().Colors;
    TULAColors local{};
    // The colours are built in a local table, and colors points to it until the function ends. The
    // palette is taken from the very end, so the kind must be known before the bytes are split.
    if (ScreenKindTable[kind].HasPalette) {
        uint8_t palette[64];
        for (int i = 0; i < 64; ++i) palette[i] = static_cast<uint8_t>(bytes[bytes.size() - 64 + i]);
        SpectrumPalette().ColorsFromBytes(local, palette);
        colors = &local;
    }
    const std::string_view pixels = bytes.substr(0, ScreenPixelBytes);
    // The start is limited to the stream's size because substr throws when it begins past the end;
    // a shorter stream gets empty attributes. For a kind with a palette this view also takes in
    // the 64 palette bytes.
    const std::string_view attributes = bytes.substr(std::min<size_t>(bytes.size(), ScreenPixelBytes));
    TRgbaImage picture(ScreenWidth, ScreenHeight);
    switch (kind) {
        case 1:
        case 2:
            RenderStandardScreen(pixels, attributes, picture, *colors);
            break;
        case 3:
        case 4:
            RenderHiColourScreen(pixels, attributes, picture, *colors);
            break;
        case 7:
        case 8:
            RenderMltScreen(pixels, attributes, picture, *colors);
            break;
        case 9:
            RenderPixelsScreen(pixels, picture, *colors);
            break;
        default:
            break;  // hi-res: no renderer; the blank picture is still delivered
    }
    Deliver(picture, image, exactSize);
    return true;
}

void ScaleBitmapSmooth(const TRgbaImage& source, TRgbaImage& dest) {
    const int sw = source.Width(), sh = source.Height();
    const int dw = dest.Width(), dh = dest.Height();
    // The order of the tests matters: the sizes are known to be positive before ScaleDown divides
    // by them. If only one direction shrinks, BoxEdges refuses the other and the stretch does
    // both.
    if (sw < 1 || sh < 1 || dw < 1 || dh < 1 || (dw >= sw && dh >= sh) || !ScaleDown(source, dest))
        StretchCopy(source, dest);
}

bool RenderCharMap(std::string_view data, TRgbaImage& image, int widthCells, bool transparent,
                   int heightCells) {
    if (widthCells < 1 || heightCells < 1) return false;
    // A coloured map of 32 by 24 cells has 768 cells and so needs exactly 768 * 9 = 6912 bytes.
    const int64_t cells = int64_t{widthCells} * heightCells;
    const size_t cellSize = transparent ? 8 : 9;
    // The sizes come from the block's description: checked against the data before any picture
    // is made of them (by division, as the product of huge counts would overflow).
    if (data.size() % cellSize != 0 || cells != static_cast<int64_t>(data.size() / cellSize)) return false;
    // A cell is 64 pixels, so the limit of 2^24 pixels allows 262144 cells. Passing it also keeps
    // the int products for the picture size below from overflowing.
    if (cells * 64 > MaxPreviewPixels) return false;
    TRgbaImage picture(widthCells * 8, heightCells * 8);
    const TULAColors& colors = SpectrumPalette().Colors;
    for (int row = 0; row < heightCells; ++row)
        for (int column = 0; column < widthCells; ++column) {
            // Cells are stored row by row, the 8 glyph bytes first and the attribute, if present,
            // as the ninth.
            const size_t at = static_cast<size_t>(int64_t{row} * widthCells + column) * cellSize;
            uint8_t glyph[8];
            for (int i = 0; i < 8; ++i) glyph[i] = static_cast<uint8_t>(data[at + static_cast<size_t>(i)]);
            TColor ink = MakeColor(0, 0, 0), paper = MakeColor(255, 255, 255);
            if (!transparent) {
                const uint8_t attribute = static_cast<uint8_t>(data[at + 8]);
                // The top two bits select the flash and bright entry, bits 0 to 2 the ink and bits
                // 3 to 5 the paper. Attribute 0x47 uses entry 1, ink 7 and paper 0.
                const TClutBrightFlash& clut = ClutBrightFlash[attribute >> 6];
                ink = colors[PaletteIndex(clut.flash, clut.bright, 0, attribute & 7)];
                paper = colors[PaletteIndex(clut.flash, clut.bright, 1, (attribute >> 3) & 7)];
            }
            DrawCharCell(picture, glyph, column * 8, row * 8, paper, ink);
        }
    image = std::move(picture);
    return true;
}

void DrawCharCell(TRgbaImage& image, const uint8_t glyph[8], int x, int y, TColor paper, TColor ink) {
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            const int px = x + j, py = y + i;
            // Cells may lie partly or wholly outside the image; the pixels outside are skipped.
            if (px < 0 || py < 0 || px >= image.Width() || py >= image.Height()) continue;
            // Bit 7 is the leftmost pixel, so a glyph byte of 0x81 inks columns 0 and 7.
            image.SetColor(px, py, (glyph[i] >> (7 - j)) & 1 ? ink : paper);
        }
}

// The cell sizes and transparent matter only for pkCharMap. The other kinds find their size in
// their own data.
bool RenderPictureStream(TRgbaImage& image, std::string_view bytes, int kind, bool exactSize,
                         bool transparent, int widthCells, int heightCells) {
    TRgbaImage picture;
    switch (kind) {
        case pkGif:
        case pkJpg:
        case pkBmp:
        case pkPng: {
            // Without an installed decoder these four kinds have no preview.
            TPictureDecoder* decoder = PictureDecoder();
            if (!decoder || !decoder->Decode(bytes, kind, picture)) return false;
            break;
        }
        case pkDwp: {
            bool noAttributes = false;
            int attributeHeight = 0;
            if (RenderDwpPicture(Lines(bytes), picture, noAttributes, nullptr, attributeHeight, false) != dwpOk)
                return false;
            break;
        }
        case pkCharMap:
            if (!RenderCharMap(bytes, picture, widthCells, transparent, heightCells)) return false;
            break;
        case pkDwm: {
            int attributeHeight = 0;
            if (RenderDwmMap(Lines(bytes), picture, false, nullptr, attributeHeight) != dwmOk) return false;
            break;
        }
        default:
            return false;
    }
    // The decoded kinds reveal their size only after decoding, so the pixel limit is applied here
    // for all kinds together, before any scaling.
    if (!Drawn(picture) || int64_t{picture.Width()} * picture.Height() > MaxPreviewPixels) return false;
    Deliver(picture, image, exactSize);
    return true;
}

}  // namespace vc
