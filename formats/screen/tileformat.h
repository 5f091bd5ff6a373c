// Tile files: nothing but consecutive tiles of 64 bytes (ctile), 48 bytes (btile) or 72 bytes
// (wtile); bytes after the last whole tile are ignored. Both drawable kinds are 16 x 16 pixels:
// bytes 0..31 the pixel rows, two bytes a row (left half, right half). A ctile then has one
// attribute per 8 x 1 cell in the same order; a btile 16 attributes, one per 8 x 2 cell, the left
// column top to bottom first, then the right one. Wtiles are kept, not drawn.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/screen/rgbaimage.h"
#include "model/filetypes.h"
#include "model/spectrumfile.h"

namespace vc {

// One list per tile unit; the reader gives only code 1.
extern const char* const CtileFileMessages[4];
extern const char* const BtileFileMessages[4];
extern const char* const WtileFileMessages[4];

// fileType: ctilefile, btilefile or wtilefile. Result 0, or 1 (read error).
int ReadTileFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                 bool showErrors, int64_t size, filetypes fileType);

// Draw the tile into image, made 16 x 16, with the global palette; data of another length (64 and
// 48) leaves image untouched and gives false.
bool RenderCtile(std::string_view data, TRgbaImage& image);
bool RenderBtile(std::string_view data, TRgbaImage& image);

void RegisterTileFormats();

}  // namespace vc
