// Raw screen files (.scr, .mlt, .ifli): the kind comes from the file size (model/screenkinds.h),
// the file becomes one screen block, joined by a ULAplus palette block and a port FFh block where
// the file has them. The renderers draw screen bytes as a 256 x 192 picture through 64 colours; the
// conversions give the 1-bit picture and attribute string of the picture editor's format.
//
// Pixel row y = third x 64 + character row x 8 + line lies at third x 2048 + line x 256 + character
// row x 32; bit 7 of each byte is the leftmost pixel, a set bit ink.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/screen/rgbaimage.h"
#include "formats/screen/spectrumcolors.h"
#include "model/blockformats.h"
#include "model/bytes.h"
#include "model/filetypes.h"
#include "model/spectrumfile.h"

namespace vc {

enum TScreenFileResult : int {
    scrOk = 0,
    scrInternalError = 1,
    scrMissingScreen = 2,
    scrWriteError = 3,
    scrReadError = 4,
    scrOnlyOneScreen = 5,
    scrUnknownSize = 6,
    scrPaletteExpected = 7,
};

// Message of code n at position n - 1.
extern const char* const ScreenFileMessages[7];

inline constexpr int ScreenWidth = 256;
inline constexpr int ScreenHeight = 192;
inline constexpr int ScreenPixelBytes = 6144;
inline constexpr int StandardScreenSize = 6912;
inline constexpr int PaletteSize = 64;

// Offset of column byte x (0..31) of pixel row y (0..191) in the pixel area.
constexpr int ScreenPixelOffset(int y, int x) {
    return (y >> 6) * 2048 + (y & 7) * 256 + ((y >> 3) & 7) * 32 + x;
}

// The block types the writer takes as the screen block: with isMlt the MLT screen in the place of
// the hi-colour one. Hi-res screens are read but never written.
Tblockarray ScreenWriterBlockTypes(bool isMlt);

// data: the file from the screen on. fileType names the FILE TYPE block (screen, MLT or IFLI).
// Kind: 1..10, 0 when the size is unknown.
int ReadScreenFile(TSpectrumFile& doc, std::string_view data, bool isMlt, const std::string& crcText,
                   int64_t size, bool addFileInfo, bool showErrors, uint8_t& kind,
                   filetypes fileType = screenfile);
// The first screen block of the document, and the palette block when it is the last block and the
// screen block is just before it; out is replaced. A screen with a palette is written only in the
// sizes the reader takes back (6912, 12288 or 12289 bytes before the 64 palette bytes).
int WriteScreenFile(const TSpectrumFile& doc, RawBytes& out, bool isMlt, bool& skipped,
                    bool showErrors);

// The renderers make image 256 x 192 and fill it; false, image untouched, when the bytes are too
// few. FLASH only selects CLUT 2 or 3.
bool RenderPixelsScreen(std::string_view pixels, TRgbaImage& image, const TULAColors& colors);
bool RenderStandardScreen(std::string_view pixels, std::string_view attributes, TRgbaImage& image,
                          const TULAColors& colors);
// Attributes in pixel order: the attribute of (y, x) at ScreenPixelOffset(y, x).
bool RenderHiColourScreen(std::string_view pixels, std::string_view attributes, TRgbaImage& image,
                          const TULAColors& colors);
// Attributes in row order: the attribute of (y, x) at y x 32 + x.
bool RenderMltScreen(std::string_view pixels, std::string_view attributes, TRgbaImage& image,
                     const TULAColors& colors);

// 1-bit pictures, ink black; the attribute strings in row order (768 bytes, one per 8 x 8 cell, or
// 6144, one per 8 x 1 cell). False when the bytes are too few.
bool ScreenPixelsToBitmap(std::string_view pixels, TMonoBitmap& bitmap);
bool ScreenToBitmapAndAttributes(std::string_view screen, TMonoBitmap& bitmap, RawBytes& attributes);
bool HiColourScreenToBitmapAndAttributes(std::string_view screen, TMonoBitmap& bitmap,
                                         RawBytes& attributes);
bool MltScreenToBitmapAndAttributes(std::string_view screen, TMonoBitmap& bitmap,
                                    RawBytes& attributes);

void RegisterScreenFormat();

}  // namespace vc
