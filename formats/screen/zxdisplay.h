// Block previews: a small picture of one block of a document, for the block thumbnail view and for
// turning a screen block into a picture. Drawable are screens of every kind but hi-res and IFLI
// (with the palette of a palette block right after them), data blocks of a screen size, picture
// blocks (GIF, JPEG, BMP and PNG through the installed decoder, formats/screen/picturedecoder.h;
// the picture editor's pictures and maps), character maps and tiles.
//
// Output rule: with exactSize the picture is handed over at its own size; without it the caller's
// image keeps its size and receives the picture scaled down smoothly (ScaleBitmapSmooth).
#pragma once

#include <string_view>

#include "formats/screen/rgbaimage.h"
#include "model/spectrumfile.h"

namespace vc {

// True when something was drawn into image; image is untouched otherwise. Never throws: a picture
// that does not decode, or a block whose values do not fit its data, has no preview. A hi-res
// screen is drawn as a blank picture.
bool RenderBlockPreview(TRgbaImage& image, const TSpectrumFile& doc, int index, bool exactSize);

// Screen bytes of a known size (model/screenkinds.h) with the global palette, or the palette in
// their last 64 bytes; the global palette is not changed. False for IFLI and unknown sizes.
bool RenderScreenStream(std::string_view bytes, bool isMlt, TRgbaImage& image, bool exactSize);

// Averages each destination pixel's box of source pixels (sums in 64 bits, so any box size keeps
// its brightness: white gives 254), then sharpens the inner pixels. A destination at least as
// large as the source in both directions, or larger in one, gets a plain stretch.
void ScaleBitmapSmooth(const TRgbaImage& source, TRgbaImage& dest);

// A coloured (9 bytes a cell) or transparent (8 bytes a cell, black on white) character map; false
// unless the data is exactly the cells the sizes name.
bool RenderCharMap(std::string_view data, TRgbaImage& image, int widthCells, bool transparent,
                   int heightCells);
void DrawCharCell(TRgbaImage& image, const uint8_t glyph[8], int x, int y, TColor paper, TColor ink);

// kind: the picture kinds of formats/screen/picturedecoder.h.
bool RenderPictureStream(TRgbaImage& image, std::string_view bytes, int kind, bool exactSize,
                         bool transparent, int widthCells, int heightCells);

}  // namespace vc
