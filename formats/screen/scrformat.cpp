/*
 * Converts Spectrum screen files to document blocks and back, and turns screen bytes into
 * pictures. ReadScreenFile finds the layout from the file size, with isMlt settling sizes that two
 * layouts share, and cuts the file into blocks. WriteScreenFile goes the other way through
 * WriteScreen, which accepts one screen, optionally followed by a palette, at the end of the
 * document. The Render functions check lengths and differ only in the attribute lookup they give
 * RenderScreen; the functions that fill a bitmap share PixelsToBitmap.
 */
#include "formats/screen/scrformat.h"

#include <cstring>
#include <exception>

#include "model/blocksearch.h"
#include "model/formatregistry.h"
#include "model/screenkinds.h"

namespace vc {

const char* const ScreenFileMessages[7] = {
    "Internal error!",
    "Missing compatible screen block!",
    "File write error!",
    "File read error!",
    "Only one screen block expected!",
    "Unknown screen size!",
    "Palette block expected!",
};

namespace {

void ShowScreenMessage(bool showErrors, int code) {
    if (showErrors && code >= 1 && code <= 7) UserInterface().ShowMessage(ScreenFileMessages[code - 1]);
}

// Draws 256 x 192 pixels; attributeOf(y, x) gives the attribute of column byte x of pixel row y.
template <typename AttributeOf>
void RenderScreen(std::string_view pixels, TRgbaImage& image, const TULAColors& colors,
                  AttributeOf attributeOf) {
    // The RGBA bytes of every palette entry as one word, so a pixel is one 4-byte copy.
    uint32_t rgba[64];
    // Copying the four bytes with memcpy keeps red first in memory on any byte order, and the same
    // copy later puts them into the image unchanged.
    for (int i = 0; i < 64; ++i) {
        const TColor c = colors[i];
        const uint8_t bytes[4] = {ColorRed(c), ColorGreen(c), ColorBlue(c), 0xFF};
        std::memcpy(&rgba[i], bytes, 4);
    }
    // SetSize would fill the whole buffer first; a picture already of this size is reused, since
    // the loops overwrite every pixel.
    if (image.Width() != ScreenWidth || image.Height() != ScreenHeight)
        image.SetSize(ScreenWidth, ScreenHeight);
    uint8_t* out = image.Bits();
    for (int y = 0; y < ScreenHeight; ++y) {
        // Output rows run from the top, but the Spectrum's display file interleaves its rows:
        // pixel row 1 starts at byte 256, not 32, so each row's start is looked up.
        const char* row = pixels.data() + ScreenPixelOffset(y, 0);
        for (int x = 0; x < 32; ++x) {
            int ink = 0, paper = 0;
            AttributeToPaletteIndexes(attributeOf(y, x), ink, paper);
            // Index 0 is paper and 1 is ink, so a pixel bit selects its colour directly. Bit 7 is
            // the leftmost pixel: 0x81 draws ink, six paper pixels, ink.
            const uint32_t pair[2] = {rgba[paper], rgba[ink]};
            const uint8_t bits = static_cast<uint8_t>(row[x]);
            for (int bit = 7; bit >= 0; --bit, out += 4) std::memcpy(out, &pair[(bits >> bit) & 1], 4);
        }
    }
}

uint8_t At(std::string_view bytes, size_t offset) { return static_cast<uint8_t>(bytes[offset]); }

// A set bit becomes black whatever its attribute says. Callers must check the length of pixels
// first, because At does no range check.
void PixelsToBitmap(std::string_view pixels, TMonoBitmap& bitmap) {
    bitmap.SetSize(ScreenWidth, ScreenHeight);
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < 32; ++x) {
            const uint8_t bits = At(pixels, static_cast<size_t>(ScreenPixelOffset(y, x)));
            for (int bit = 0; bit < 8; ++bit) bitmap.SetBlack(x * 8 + bit, y, (bits >> (7 - bit)) & 1);
        }
}

bool KnownKind(int length, bool isMlt, uint8_t& kind) {
    return ScreenKindFromSize(length, isMlt, kind);
}

// The bytes of a screen block the writer may use; false when it is no screen.
bool ScreenBytes(const TSpectrumFile& doc, int index, bool isMlt, std::string_view& bytes) {
    const RawBytes* data = nullptr;
    blocktypes type = noblock;
    std::string values;
    int length = 0, pause = 0;
    if (!doc.GetBlock(index, type, values, data, length, pause, 0)) return false;
    uint8_t kind = 0;
    if (!data || length <= 0 || !KnownKind(length, isMlt, kind)) return false;
    bytes = std::string_view(*data).substr(0, static_cast<size_t>(length));
    return true;
}

int WriteScreen(const TSpectrumFile& doc, RawBytes& out, bool isMlt, bool& skipped) {
    const Tblockarray types = ScreenWriterBlockTypes(isMlt);
    skipped = HasOtherBlocksBesides(doc, types, ulapluspalette);
    int screen = -1;
    if (!FindBlockOfTypes(doc, 0, types, screen)) return scrMissingScreen;
    int palette = -1;
    const bool hasPalette = FindBlockOfType(doc, 0, ulapluspalette, palette);
    const int last = doc.BlockCount() - 1;
    std::string_view bytes;
    if (screen == last && !hasPalette) {
        if (!ScreenBytes(doc, screen, isMlt, bytes)) return scrMissingScreen;
        out.assign(bytes);
        return scrOk;
    }
    // With a palette, the last two blocks must be the screen and then the palette: of 4 blocks,
    // numbers 2 and 3. A block between or after them ends here.
    if (screen != last - 1 || !hasPalette || palette != last) return scrOnlyOneScreen;
    if (!ScreenBytes(doc, screen, isMlt, bytes)) return scrMissingScreen;
    // Only these sizes come back as a screen with its palette: a pixels-only, IFLI or already
    // paletted screen with 64 more bytes is a size the reader does not know.
    const size_t n = bytes.size();
    // With the 64 palette bytes these make 6976, 12352 or 12353 bytes, sizes that ReadScreenFile
    // splits into screen and palette again.
    if (n != StandardScreenSize && n != 12288 && n != 12289) return scrMissingScreen;
    const RawBytes* paletteData = doc.GetBlockData(palette);
    if (!paletteData || doc.GetLength(palette) != PaletteSize || doc.GetBlockType(palette) != ulapluspalette)
        return scrPaletteExpected;
    out.assign(bytes);
    out.append(*paletteData, 0, PaletteSize);
    return scrOk;
}

bool ReadScreen(TLoadRequest& request) {
    uint8_t kind = 0;
    return ReadScreenFile(request.doc, request.data, request.kind == mltfile, request.crcText,
                          request.size, true, request.showErrors, kind, request.kind) == scrOk;
}

int WriteScreenRequest(TSaveRequest& request) {
    return WriteScreenFile(request.doc, request.out, request.kind == mltfile, request.blocksLeftOut,
                           request.showErrors);
}

}  // namespace

// The choice by isMlt matters because ReadScreenFile gives both block types 12288 bytes, but their
// attributes are ordered differently. Ordinary data blocks are listed too; ScreenBytes turns away
// those whose length is no screen size.
Tblockarray ScreenWriterBlockTypes(bool isMlt) {
    return {screensblock,
            standardblock,
            customblock,
            brokenblock,
            brokencustomblock,
            fragmentblock,
            extendeddatablock,
            extendedfragmentblock,
            tzxseparatescreensblock,
            isMlt ? mltscreensblock : timexhicolorscreensblock,
            pixelsscreenblock,
            ifliscreensblock};
}

int ReadScreenFile(TSpectrumFile& doc, std::string_view data, bool isMlt, const std::string& crcText,
                   int64_t size, bool addFileInfo, bool showErrors, uint8_t& kind, filetypes fileType) {
    if (addFileInfo) doc.AddFileTypeBlock(fileType, crcText, size, true);
    kind = 0;
    int code = scrOk;
    // The range is checked before the cast, as 4294974208 (2^32 + 6912) would otherwise shrink to
    // 6912 and pass as a standard screen.
    if (size < 0 || size > 0x7FFFFFFF || !ScreenKindFromSize(static_cast<int32_t>(size), isMlt, kind)) {
        kind = 0;
        code = scrUnknownSize;
    } else if (static_cast<int64_t>(data.size()) != ScreenKindTable[kind].Size) {
        // size names a known layout, but data holds a different number of bytes. kind keeps the
        // recognised value here, whereas an unknown size resets it to 0.
        code = scrReadError;
    } else {
        try {
            auto part = [&](size_t from, size_t count) { return RawBytes(data.substr(from, count)); };
            switch (kind) {
                case 1:
                    doc.AddDataBlock(screensblock, part(0, 6912), 6912, -1, false);
                    break;
                case 2:
                    doc.AddDataBlock(screensblock, part(0, 6912), 6912, -1, false);
                    doc.AddDataBlock(ulapluspalette, part(6912, 64), 64, -1, true);
                    break;
                case 3:
                    // Kind 7 has the same 12288 bytes; isMlt has already chosen between them, as
                    // it has between kinds 4 and 8.
                    doc.AddDataBlock(timexhicolorscreensblock, part(0, 12288), 12288, -1, false);
                    break;
                case 4:
                    doc.AddDataBlock(timexhicolorscreensblock, part(0, 12288), 12288, -1, false);
                    doc.AddDataBlock(ulapluspalette, part(12288, 64), 64, -1, true);
                    break;
                case 5:
                    doc.AddDataBlock(timexhiresscreensblock, part(0, 12289), 12289, -1, false);
                    doc.AddInfoBlock(outffinfo, {int64_t{At(data, 12288)}}, true);
                    break;
                case 6:
                    // Here the extra byte lies between screen and palette: 0..12287 screen, 12288
                    // the outffinfo value, 12289..12352 palette. Starting the palette at 12288
                    // would shift every colour by one byte. Kind 5 instead keeps that byte in its
                    // screen block as well.
                    doc.AddDataBlock(timexhiresscreensblock, part(0, 12288), 12288, -1, false);
                    doc.AddDataBlock(ulapluspalette, part(12289, 64), 64, -1, true);
                    doc.AddInfoBlock(outffinfo, {int64_t{At(data, 12288)}}, true);
                    break;
                case 7:
                    doc.AddDataBlock(mltscreensblock, part(0, 12288), 12288, -1, false);
                    break;
                case 8:
                    doc.AddDataBlock(mltscreensblock, part(0, 12288), 12288, -1, false);
                    doc.AddDataBlock(ulapluspalette, part(12288, 64), 64, -1, true);
                    break;
                case 9:
                    doc.AddDataBlock(pixelsscreenblock, part(0, 6144), 6144, -1, false);
                    break;
                case 10:
                    doc.AddDataBlock(ifliscreensblock, part(0, 9216), 9216, -1, false);
                    break;
                default:
                    code = scrInternalError;
            }
        } catch (const std::exception&) {
            code = scrInternalError;
        }
    }
    ShowScreenMessage(showErrors, code);
    return code;
}

int WriteScreenFile(const TSpectrumFile& doc, RawBytes& out, bool isMlt, bool& skipped,
                    bool showErrors) {
    // out is emptied first and again on any failure, so an exception between copying the screen
    // and appending the palette leaves no half-written file.
    out.clear();
    skipped = false;
    int code = scrInternalError;
    try {
        code = WriteScreen(doc, out, isMlt, skipped);
    } catch (const std::exception&) {
        code = scrInternalError;
    }
    if (code != scrOk) out.clear();
    ShowScreenMessage(showErrors, code);
    return code;
}

bool RenderPixelsScreen(std::string_view pixels, TRgbaImage& image, const TULAColors& colors) {
    if (pixels.size() < ScreenPixelBytes) return false;
    // Every cell gets the same attribute, so the picture has at most two colours, both taken from
    // colors.
    RenderScreen(pixels, image, colors, [](int, int) { return uint8_t{56}; });
    return true;
}

bool RenderStandardScreen(std::string_view pixels, std::string_view attributes, TRgbaImage& image,
                          const TULAColors& colors) {
    if (pixels.size() < ScreenPixelBytes || attributes.size() < 768) return false;
    // One attribute serves eight pixel rows: y = 100, x = 5 reads byte 12 * 32 + 5 = 389. The last
    // cell, 23 * 32 + 31, is byte 767, hence the 768 checked above.
    RenderScreen(pixels, image, colors,
                 [&](int y, int x) { return At(attributes, static_cast<size_t>((y >> 3) * 32 + x)); });
    return true;
}

bool RenderHiColourScreen(std::string_view pixels, std::string_view attributes, TRgbaImage& image,
                          const TULAColors& colors) {
    if (pixels.size() < ScreenPixelBytes || attributes.size() < ScreenPixelBytes) return false;
    RenderScreen(pixels, image, colors, [&](int y, int x) {
        return At(attributes, static_cast<size_t>(ScreenPixelOffset(y, x)));
    });
    return true;
}

bool RenderMltScreen(std::string_view pixels, std::string_view attributes, TRgbaImage& image,
                     const TULAColors& colors) {
    if (pixels.size() < ScreenPixelBytes || attributes.size() < ScreenPixelBytes) return false;
    // The attributes lie in plain rows from the top, unlike the pixels, so row 1 starts at byte
    // 32. RenderHiColourScreen expects them interleaved like the pixels, so the two are not
    // interchangeable.
    RenderScreen(pixels, image, colors,
                 [&](int y, int x) { return At(attributes, static_cast<size_t>(y * 32 + x)); });
    return true;
}

bool ScreenPixelsToBitmap(std::string_view pixels, TMonoBitmap& bitmap) {
    if (pixels.size() < ScreenPixelBytes) return false;
    PixelsToBitmap(pixels, bitmap);
    return true;
}

bool ScreenToBitmapAndAttributes(std::string_view screen, TMonoBitmap& bitmap, RawBytes& attributes) {
    if (screen.size() < StandardScreenSize) return false;
    PixelsToBitmap(screen, bitmap);
    attributes.assign(screen.substr(ScreenPixelBytes, 768));
    return true;
}

bool HiColourScreenToBitmapAndAttributes(std::string_view screen, TMonoBitmap& bitmap,
                                         RawBytes& attributes) {
    if (screen.size() < 12288) return false;
    PixelsToBitmap(screen, bitmap);
    attributes.assign(6144, '\0');
    // Puts the attributes into rows from the top: those for pixel row 1 move from byte 6144 + 256
    // of screen to byte 32 of attributes. The MLT layout is already in that order and is copied
    // whole.
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < 32; ++x)
            attributes[static_cast<size_t>(y * 32 + x)] = screen[static_cast<size_t>(ScreenPixelBytes + ScreenPixelOffset(y, x))];
    return true;
}

bool MltScreenToBitmapAndAttributes(std::string_view screen, TMonoBitmap& bitmap,
                                    RawBytes& attributes) {
    if (screen.size() < 12288) return false;
    PixelsToBitmap(screen, bitmap);
    attributes.assign(screen.substr(ScreenPixelBytes, 6144));
    return true;
}

// One reader serves all three kinds and one writer two of them, telling mltfile apart through
// request.kind; iflifile gets no writer here.
void RegisterScreenFormat() {
    RegisterReader(screenfile, ReadScreen);
    RegisterReader(mltfile, ReadScreen);
    RegisterReader(iflifile, ReadScreen);
    RegisterWriter(screenfile, WriteScreenRequest);
    RegisterWriter(mltfile, WriteScreenRequest);
}

}  // namespace vc
