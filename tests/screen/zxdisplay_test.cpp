// Block previews: which blocks draw, through which palette, the smoothing downscaler, character
// maps and pictures without a decoder or with one that fails.
#include <gtest/gtest.h>

#include <string>

#include "formats/screen/picturedecoder.h"
#include "formats/screen/scrformat.h"
#include "formats/screen/zxdisplay.h"
#include "screen_helpers.h"

namespace vc {
namespace {

using test::PaletteBytes;
using test::PatternBytes;

// Renders block previews and scaled pictures into images and compares single pixels, sizes or
// whole images with values worked out here. A preview picks its renderer by block type or data
// length, takes colours from a palette block that follows or else from the shared palette, and
// sends encoded pictures to the installed decoder. The last argument of the preview call decides
// the size: true lets the image take the picture's own size, false keeps the image's size and
// scales into it. The shared palette and the installed decoder outlive a single call, so the tests
// check or restore them.
TRgbaImage Filled(int width, int height, TColor color) {
    TRgbaImage image(width, height);
    image.Fill(color);
    return image;
}

// Compares red, green and blue but not alpha. An image without pixels counts as uniform.
bool Uniform(const TRgbaImage& image, uint8_t value) {
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            const uint8_t* p = image.Pixel(x, y);
            if (p[0] != value || p[1] != value || p[2] != value) return false;
        }
    return true;
}

// Averages use a factor of 65525 / count and a shift by 16, so white gives 255 * 65525 / 65536 =
// 254.96, cut to 254.
TEST(ScaleBitmapSmooth, WhiteStaysAt254AtEveryBoxSize) {
    TRgbaImage thumb(64, 48);
    ScaleBitmapSmooth(Filled(256, 192, MakeColor(255, 255, 255)), thumb);
    EXPECT_TRUE(Uniform(thumb, 254));
    // Boxes of 300 x 300 pixels and more: their sums no longer fit the old 32-bit product, which
    // made them black.
    TRgbaImage tiny(2, 2);
    ScaleBitmapSmooth(Filled(600, 600, MakeColor(255, 255, 255)), tiny);
    EXPECT_TRUE(Uniform(tiny, 254));
    TRgbaImage one(1, 1);
    ScaleBitmapSmooth(Filled(2000, 1000, MakeColor(255, 255, 255)), one);
    EXPECT_TRUE(Uniform(one, 254));
    // 256 / 7 and 192 / 5 are not whole numbers, so the boxes differ in size and each needs its
    // own pixel count.
    TRgbaImage odd(7, 5);
    ScaleBitmapSmooth(Filled(256, 192, MakeColor(255, 255, 255)), odd);
    EXPECT_TRUE(Uniform(odd, 254));
}

TEST(ScaleBitmapSmooth, AveragesBoxesThenSharpensInnerPixels) {
    // Columns alternate black and white: every 2 x 2 box averages to half.
    TRgbaImage source(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) source.SetColor(x, y, x % 2 ? MakeColor(255, 255, 255) : 0);
    TRgbaImage dest(4, 4);
    ScaleBitmapSmooth(source, dest);
    // A box holds two white pixels of four, sum 510. 510 * 65525 / 4 shifted right by 16 gives
    // 127.
    const int average = static_cast<int>((uint64_t{510} * 65525 / 4) >> 16);
    EXPECT_EQ(dest.Pixel(0, 0)[0], average);
    EXPECT_EQ(dest.Pixel(1, 1)[0], average);  // uniform: 12c - 4c = 8c

    // One bright box in the middle is sharpened against its dark diagonal neighbours.
    TRgbaImage spot(9, 9);
    for (int y = 3; y < 6; ++y)
        for (int x = 3; x < 6; ++x) spot.SetColor(x, y, MakeColor(90, 90, 90));
    TRgbaImage three(3, 3);
    ScaleBitmapSmooth(spot, three);
    const int box = static_cast<int>((uint64_t{90} * 9 * 65525 / 9) >> 16);
    EXPECT_EQ(three.Pixel(0, 0)[0], 0);
    EXPECT_EQ(three.Pixel(1, 1)[0], std::min(255, 12 * box / 8));

    // Larger in both directions: a plain stretch.
    TRgbaImage big(16, 16);
    ScaleBitmapSmooth(source, big);
    // Doubling the width maps target column 2 to source column 1, which is white.
    EXPECT_EQ(big.ColorAt(2, 0), MakeColor(255, 255, 255));
    EXPECT_EQ(big.ColorAt(0, 0), 0u);
    // Larger in one direction only: the boxes would be empty, so also a stretch.
    TRgbaImage wide(16, 4);
    ScaleBitmapSmooth(source, wide);
    EXPECT_EQ(wide.ColorAt(2, 1), MakeColor(255, 255, 255));
}

TEST(BlockPreview, ScreensThroughTheFollowingPaletteBlock) {
    TSpectrumFile doc;
    const RawBytes screen = PatternBytes(6912, 3);
    doc.AddDataBlock(screensblock, screen, 6912, -1, false);
    doc.AddDataBlock(ulapluspalette, PaletteBytes(), 64, -1, true);
    // Kept to prove that drawing through a block's palette leaves the shared palette and its mode
    // as they were.
    const TULAColors before = SpectrumPalette().Colors;
    TRgbaImage image;
    ASSERT_TRUE(RenderBlockPreview(image, doc, 0, true));
    EXPECT_EQ(SpectrumPalette().Colors, before);
    EXPECT_FALSE(SpectrumPalette().ULAplusMode);
    TULAColors fromPalette{};
    uint8_t bytes[64];
    for (int i = 0; i < 64; ++i) bytes[i] = static_cast<uint8_t>(PaletteBytes()[i]);
    // Fills the local array from the same 64 bytes, so the reference uses the block's colours
    // without the preview code.
    SpectrumPalette().ColorsFromBytes(fromPalette, bytes);
    TRgbaImage reference;
    RenderStandardScreen(std::string_view(screen).substr(0, 6144), std::string_view(screen).substr(6144), reference,
                         fromPalette);
    EXPECT_TRUE(image == reference);

    // The palette block itself and a hi-res screen have no preview.
    EXPECT_FALSE(RenderBlockPreview(image, doc, 1, true));
    TSpectrumFile hires;
    hires.AddDataBlock(timexhiresscreensblock, PatternBytes(12289, 1), 12289, -1, false);
    EXPECT_FALSE(RenderBlockPreview(image, hires, 0, true));
}

// Plain data blocks are judged by length: 6144 bytes draw as a pixels-only screen, 9216 and 100
// give no preview, and 12289 succeeds with a blank picture, unlike a block typed as a hi-res
// screen.
TEST(BlockPreview, DataBlocksOfScreenSizes) {
    TSpectrumFile doc;
    doc.AddDataBlock(standardblock, RawBytes(6144, '\0'), 6144, -1, false);
    doc.AddDataBlock(standardblock, RawBytes(9216, '\0'), 9216, -1, false);
    doc.AddDataBlock(standardblock, RawBytes(12289, '\0'), 12289, -1, false);
    doc.AddDataBlock(standardblock, RawBytes(100, '\0'), 100, -1, false);
    TRgbaImage image;
    ASSERT_TRUE(RenderBlockPreview(image, doc, 0, true));
    // No pixel is set and there are no attributes, so the colour is entry 15.
    EXPECT_EQ(image.ColorAt(0, 0), SpectrumPalette().Colors[15]);  // all paper: white
    EXPECT_FALSE(RenderBlockPreview(image, doc, 1, true));
    TRgbaImage thumb(32, 24);
    EXPECT_TRUE(RenderBlockPreview(thumb, doc, 2, false));  // hi-res: a blank picture
    EXPECT_EQ(thumb.Width(), 32);
    EXPECT_FALSE(RenderBlockPreview(image, doc, 3, true));
    // A target length makes a short block a whole screen.
    doc.SetTargetLength(3, 6912);
    EXPECT_TRUE(RenderBlockPreview(image, doc, 3, true));
    // A target length no preview needs is not built.
    doc.SetTargetLength(3, 0x7FFFFFFF);
    EXPECT_FALSE(RenderBlockPreview(image, doc, 3, true));
}

TEST(BlockPreview, CharacterMapsNeedExactlyTheirCells) {
    TRgbaImage image;
    // Two columns and one row of coloured cells: 8 pixel bytes and 1 attribute each make 18 bytes
    // and a 16 x 8 picture. One byte less is refused.
    EXPECT_TRUE(RenderCharMap(PatternBytes(18, 1), image, 2, false, 1));
    EXPECT_EQ(image.Width(), 16);
    EXPECT_EQ(image.Height(), 8);
    EXPECT_FALSE(RenderCharMap(PatternBytes(17, 1), image, 2, false, 1));
    // With the flag set cells have no attribute byte, so two rows of one cell need 16 bytes.
    EXPECT_TRUE(RenderCharMap(PatternBytes(16, 1), image, 1, true, 2));
    // Cell counts from a block's description are checked against its data before any picture is
    // made: huge or negative values give no preview.
    EXPECT_FALSE(RenderCharMap(PatternBytes(18, 1), image, 1 << 30, false, 1 << 30));
    // The product of -2 and -1 is 2, which would match the 18 bytes, so the signs have to be
    // checked before multiplying.
    EXPECT_FALSE(RenderCharMap(PatternBytes(18, 1), image, -2, false, -1));

    TSpectrumFile doc;
    RawBytes cell(9, '\0');
    cell[0] = static_cast<char>(0x80);
    cell[8] = 0x0A;  // red ink on blue paper
    doc.AddBlock(colouredcharmap, {std::string("1"), int64_t{1}, int64_t{1}}, cell, 9, -1, false);
    // 65536 * 65536 is 2 to the power of 32, which wraps to 0 in 32 bits, so the cell count needs
    // a wider type or a limit.
    doc.AddBlock(colouredcharmap, {std::string("1"), int64_t{65536}, int64_t{65536}}, cell, 9, -1, false);
    ASSERT_TRUE(RenderBlockPreview(image, doc, 0, true));
    // 0x0A is ink 2 and paper 1 without BRIGHT: the set pixel uses entry 2, its clear neighbour 8
    // + 1 = 9.
    EXPECT_EQ(image.ColorAt(0, 0), SpectrumPalette().Colors[2]);
    EXPECT_EQ(image.ColorAt(1, 0), SpectrumPalette().Colors[9]);
    EXPECT_FALSE(RenderBlockPreview(image, doc, 1, true));
}

// Counts its calls, so a test can tell a decoder that failed from one that was never asked.
class FailingDecoder : public TPictureDecoder {
public:
    int calls = 0;
    bool Decode(std::string_view, int, TRgbaImage&) override {
        ++calls;
        return false;
    }
};

// Succeeds only for the PNG kind with the exact bytes, so a drawn picture also proves that the
// block's type text was mapped to that kind and its data passed on unchanged.
class SolidDecoder : public TPictureDecoder {
public:
    bool Decode(std::string_view bytes, int kind, TRgbaImage& image) override {
        if (kind != pkPng || bytes != "png") return false;
        image = Filled(10, 10, MakeColor(1, 2, 3));
        return true;
    }
};

TEST(BlockPreview, PicturesGoThroughTheInstalledDecoder) {
    TSpectrumFile doc;
    doc.AddBlock(tzxpictureblock, {std::string("PNG-picture"), std::string("PNG")}, RawBytes("png"), 3, -1, false);
    TRgbaImage image = Filled(4, 4, MakeColor(9, 9, 9));
    // A failed preview must leave the target image as it was, so a copy is kept for comparison.
    const TRgbaImage untouched = image;
    SetPictureDecoder(nullptr);
    EXPECT_FALSE(RenderBlockPreview(image, doc, 0, false));
    FailingDecoder failing;
    SetPictureDecoder(&failing);
    EXPECT_FALSE(RenderBlockPreview(image, doc, 0, false));
    EXPECT_EQ(failing.calls, 1);
    EXPECT_TRUE(image == untouched);
    SolidDecoder solid;
    SetPictureDecoder(&solid);
    ASSERT_TRUE(RenderBlockPreview(image, doc, 0, false));
    EXPECT_EQ(image.Width(), 4);
    // Only a difference from the old fill is checked, because scaling with 65525 rounds the colour
    // down a little.
    EXPECT_NE(image.ColorAt(0, 0), MakeColor(9, 9, 9));
    ASSERT_TRUE(RenderBlockPreview(image, doc, 0, true));
    EXPECT_EQ(image.Width(), 10);
    EXPECT_EQ(image.ColorAt(0, 0), MakeColor(1, 2, 3));
    // The installed decoder is a local of this test, so it is removed before it goes out of scope.
    SetPictureDecoder(nullptr);
}

TEST(BlockPreview, PictureEditorPicturesAndTiles) {
    TSpectrumFile doc;
    const RawBytes dwp = "Dapplewisp image\r\n\r\n01010101\r\n01010101\r\n01010101\r\n\r\n07\r\n";
    doc.AddBlock(tzxpictureblock, {std::string("DWP-picture"), std::string("DWP")}, dwp,
                 static_cast<int>(dwp.size()), -1, false);
    doc.AddDataBlock(ctileblock, PatternBytes(64, 1), 64, -1, false);
    doc.AddDataBlock(ctileblock, PatternBytes(63, 1), 63, -1, false);
    doc.AddDataBlock(btileblock, PatternBytes(48, 1), 48, -1, false);
    TRgbaImage image;
    // One attribute row covers 8 pixel rows, so 3 rows do not match it and the picture is refused.
    ASSERT_FALSE(RenderBlockPreview(image, doc, 0, true));  // 3 rows over 1 attribute row
    RawBytes full = "Dapplewisp image\r\n\r\n";
    for (int i = 0; i < 8; ++i) full += "01010101\r\n";
    full += "\r\n07\r\n";
    doc.AddBlock(tzxpictureblock, {std::string("DWP-picture"), std::string("DWP")}, full,
                 static_cast<int>(full.size()), -1, false);
    // The complete picture was added after the four blocks above, so its index is 4.
    ASSERT_TRUE(RenderBlockPreview(image, doc, 4, true));
    EXPECT_EQ(image.Width(), 8);
    // Attribute 07 is ink 7 on paper 0, and the second digit of 01010101 is a set pixel.
    EXPECT_EQ(image.ColorAt(1, 0), DefaultULAColors[7]);
    EXPECT_TRUE(RenderBlockPreview(image, doc, 1, true));
    EXPECT_EQ(image.Width(), 16);
    // A tile needs its exact length: 64 bytes draw, 63 do not.
    EXPECT_FALSE(RenderBlockPreview(image, doc, 2, true));
    EXPECT_TRUE(RenderBlockPreview(image, doc, 3, true));
    // An index past the last block gives no preview rather than an error.
    EXPECT_FALSE(RenderBlockPreview(image, doc, 99, true));
}

}  // namespace
}  // namespace vc
