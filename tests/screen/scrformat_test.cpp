// Screen files: kinds by size, the blocks they give, the writer's rules, rendering against a
// reference drawn here from the screen layout, and the conversions to 1-bit pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "formats/screen/scrformat.h"
#include "model/blockformats.h"
#include "screen_helpers.h"
#include "support/testsupport.h"

namespace vc {
namespace {

using test::PaletteBytes;
using test::PatternBytes;

// Feeds generated bytes to the screen reader, writer, renderers and bitmap converters and checks
// what comes back. The reader and writer tests compare return codes and the blocks in a document,
// and one of them sends written bytes through the reader again. The rendering tests compare pixels
// with a second address and colour calculation kept here, so an error in the renderer cannot hide
// in its own helper. The table rows below pair an input size and the MLT flag with the expected
// code, kind, block types and block lengths.
struct ReadCase {
    size_t size;
    bool isMlt;
    int code;
    int kind;
    std::vector<blocktypes> types;
    std::vector<int> lengths;
};

// Size alone does not settle the kind: 12288 bytes give kind 3 without the MLT flag and kind 7
// with it. A size that fits no kind, such as 6913, or 6912 with the flag set, gives code 6, kind 0
// and an empty document.
TEST(ScreenFile, KindsBySizeGiveTheirBlocks) {
    const std::vector<ReadCase> cases = {
        {6912, false, 0, 1, {screensblock}, {6912}},
        {6976, false, 0, 2, {screensblock, ulapluspalette}, {6912, 64}},
        {12288, false, 0, 3, {timexhicolorscreensblock}, {12288}},
        {12352, false, 0, 4, {timexhicolorscreensblock, ulapluspalette}, {12288, 64}},
        {12289, false, 0, 5, {timexhiresscreensblock, outffinfo}, {12289, 0}},
        {12353, false, 0, 6, {timexhiresscreensblock, ulapluspalette, outffinfo}, {12288, 64, 0}},
        {12288, true, 0, 7, {mltscreensblock}, {12288}},
        {12352, true, 0, 8, {mltscreensblock, ulapluspalette}, {12288, 64}},
        {6144, false, 0, 9, {pixelsscreenblock}, {6144}},
        {9216, false, 0, 10, {ifliscreensblock}, {9216}},
        {6912, true, 6, 0, {}, {}},
        {6913, false, 6, 0, {}, {}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + (c.isMlt ? " mlt" : ""));
        const RawBytes file = PatternBytes(c.size, 5);
        TSpectrumFile doc;
        // Starts at a value no row expects, so a reader that leaves kind unset is caught, even in
        // the failing rows that want 0.
        uint8_t kind = 99;
        ASSERT_EQ(ReadScreenFile(doc, file, c.isMlt, "", static_cast<int64_t>(c.size), false, false, kind), c.code);
        EXPECT_EQ(kind, c.kind);
        ASSERT_EQ(doc.BlockCount(), static_cast<int>(c.types.size()));
        for (size_t i = 0; i < c.types.size(); ++i) {
            EXPECT_EQ(doc.GetBlockType(static_cast<int>(i)), c.types[i]);
            EXPECT_EQ(doc.GetLength(static_cast<int>(i)), c.lengths[i]);
            // Palette and port blocks join the screen's group.
            EXPECT_EQ(doc.GetGroup(static_cast<int>(i)), doc.GetGroup(0));
        }
        // In these kinds the palette is the tail of the file, so its 64 bytes are counted back
        // from the end: in a 6976 byte file they start at 6912.
        if (c.kind == 2 || c.kind == 4 || c.kind == 8)
            EXPECT_EQ(*doc.GetBlockData(1), file.substr(file.size() - 64));
        // Here one port byte sits between screen and palette. The screen takes bytes 0 to 12287,
        // the port value is byte 12288 and the palette runs from 12289 to 12352. Kind 5 differs in
        // that its screen block keeps the port byte and is 12289 long.
        if (c.kind == 6) EXPECT_EQ(*doc.GetBlockData(1), file.substr(12289));
        if (c.kind == 5 || c.kind == 6) {
            std::string values;
            ASSERT_TRUE(doc.GetBlockValues(doc.BlockCount() - 1, values));
            // Two hex digits and the terminator. The cast to uint8_t below matters where char is
            // signed: a negative byte would print as eight digits and be cut to its leading "ff".
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", static_cast<uint8_t>(file[12288]));
            EXPECT_EQ(values, hex);
        }
    }
}

// The size passed in must equal the bytes present: 6900 is too short for 6912 and 6913 is one too
// many, and both give code 4. Both calls use the same document, so the block count and the message
// list checked at the end cover the two reads together.
TEST(ScreenFile, StreamMustHoldExactlyTheNamedSize) {
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    TSpectrumFile doc;
    uint8_t kind = 0;
    EXPECT_EQ(ReadScreenFile(doc, PatternBytes(6900, 1), false, "ABCD0123", 6912, true, true, kind), 4);
    EXPECT_EQ(ReadScreenFile(doc, PatternBytes(6913, 1), false, "", 6912, false, true, kind), 4);
    // The file information stays; no screen block.
    ASSERT_EQ(doc.BlockCount(), 2);
    EXPECT_EQ(doc.GetBlockType(0), commonfiletypeinfo);
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"File read error!", "File read error!"}));
}

// Returns the writer's code and drops its skipped flag, for the checks that do not look at that
// flag.
int Write(const TSpectrumFile& doc, RawBytes& out, bool isMlt = false) {
    bool skipped = false;
    return WriteScreenFile(doc, out, isMlt, skipped, false);
}

// Codes met here: 0 for success, 5 for a block that does not belong or stands in the wrong order,
// 2 when no block can serve as a screen, and 7 for a palette of the wrong length.
TEST(ScreenFile, WriterTakesOneScreenAndAFollowingPalette) {
    const RawBytes screen = PatternBytes(6912, 2);
    RawBytes out;
    {
        TSpectrumFile doc;
        doc.AddFileTypeBlock(screenfile, "", 6912, true);
        doc.AddDataBlock(screensblock, screen, 6912, -1, false);
        // Set to true first, so the check below proves that the writer clears it.
        bool skipped = true;
        ASSERT_EQ(WriteScreenFile(doc, out, false, skipped, false), 0);
        EXPECT_FALSE(skipped);
        EXPECT_TRUE(test::SameBytes(screen, out));
        // The same document grows step by step and out is reused. The exact comparison therefore
        // also shows that a write replaces the earlier contents: 6912 + 64 bytes, not those added
        // to the first 6912.
        doc.AddDataBlock(ulapluspalette, PaletteBytes(), 64, -1, true);
        ASSERT_EQ(Write(doc, out), 0);
        EXPECT_TRUE(test::SameBytes(screen + PaletteBytes(), out));
        doc.AddInfoBlock(tzxtextblock, {std::string("x")}, false);
        EXPECT_EQ(Write(doc, out), 5);
        // The buffer still held the last good output, so a refused write has to empty it.
        EXPECT_TRUE(out.empty());
    }
    {
        // The same two blocks in reverse order are refused, because a palette may only follow its
        // screen.
        TSpectrumFile doc;
        doc.AddDataBlock(ulapluspalette, PaletteBytes(), 64, -1, false);
        doc.AddDataBlock(screensblock, screen, 6912, -1, false);
        EXPECT_EQ(Write(doc, out), 5);
    }
    {
        // An ordinary data block is accepted by its length: 6912 bytes pass as a screen, 6000 do
        // not.
        TSpectrumFile doc;
        doc.AddDataBlock(standardblock, screen, 6912, -1, false);
        EXPECT_EQ(Write(doc, out), 0);
        TSpectrumFile shortDoc;
        shortDoc.AddDataBlock(standardblock, PatternBytes(6000, 1), 6000, -1, false);
        EXPECT_EQ(Write(shortDoc, out), 2);
        TSpectrumFile none;
        EXPECT_EQ(Write(none, out), 2);
        // Hi-res screens are never written.
        TSpectrumFile hires;
        hires.AddDataBlock(timexhiresscreensblock, PatternBytes(12289, 1), 12289, -1, false);
        EXPECT_EQ(Write(hires, out), 2);
    }
    {
        TSpectrumFile doc;
        doc.AddDataBlock(screensblock, screen, 6912, -1, false);
        doc.AddDataBlock(ulapluspalette, PatternBytes(63, 1), 63, -1, true);
        EXPECT_EQ(Write(doc, out), 7);
    }
}

// Every screen written with a palette block is a size the reader opens again as that screen and
// palette. A pixels-only or IFLI screen, or one that holds a palette already, has no such size.
TEST(ScreenFile, ScreenWithPaletteIsWrittenOnlyInSizesThatReadBack) {
    struct Case {
        blocktypes type;
        size_t size;
        bool isMlt;
        int code;
    };
    // With 64 palette bytes added, the accepted rows become 6976, 12352, 12353 and, with the MLT
    // flag, 12352. The refused rows would become 6208, 9280, 7040 and 12416, which are not among
    // the sizes in the reader's table above.
    const Case cases[] = {
        {screensblock, 6912, false, 0},          {timexhicolorscreensblock, 12288, false, 0},
        {standardblock, 12289, false, 0},        {mltscreensblock, 12288, true, 0},
        {pixelsscreenblock, 6144, false, 2},     {ifliscreensblock, 9216, false, 2},
        {standardblock, 6976, false, 2},         {standardblock, 12352, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        TSpectrumFile doc;
        doc.AddDataBlock(c.type, PatternBytes(c.size, 3), static_cast<int>(c.size), -1, false);
        doc.AddDataBlock(ulapluspalette, PaletteBytes(), 64, -1, true);
        RawBytes out;
        ASSERT_EQ(Write(doc, out, c.isMlt), c.code);
        if (c.code != 0) continue;
        TSpectrumFile back;
        uint8_t kind = 0;
        ASSERT_EQ(ReadScreenFile(back, out, c.isMlt, "", static_cast<int64_t>(out.size()), false, false, kind), 0);
        RawBytes palette;
        // The palette is looked for at index 1 and otherwise taken from 2, so the check does not
        // depend on whether the port block comes before or after it.
        int paletteIndex = back.GetBlockType(1) == ulapluspalette ? 1 : 2;
        ASSERT_TRUE(back.GetUlaPlusPalette(paletteIndex, palette));
        EXPECT_EQ(palette, PaletteBytes());
    }
}

// The reference: the classic address formula and colour lookup, written apart from the renderer.
TColor ReferencePixel(const RawBytes& screen, int x, int y, const TULAColors& colors) {
    // A row number is split into third, line within the character and character row. For y = 9 and
    // x = 8 this gives 0 + 256 + 32 + 1 = 289.
    const int address = ((y & 0xC0) << 5) | ((y & 0x07) << 8) | ((y & 0x38) << 2) | (x >> 3);
    const bool set = (static_cast<uint8_t>(screen[static_cast<size_t>(address)]) >> (7 - (x & 7))) & 1;
    const uint8_t attribute = static_cast<uint8_t>(screen[static_cast<size_t>(6144 + (y / 8) * 32 + x / 8)]);
    const int flash = attribute >> 7, bright = (attribute >> 6) & 1;
    const int colour = set ? attribute & 7 : (attribute >> 3) & 7;
    // FLASH picks the upper half of the palette instead of blinking. Attribute 0x47 has BRIGHT
    // set, ink 7 and paper 0, so a set pixel uses 16 + 7 = 23 and a clear one 16 + 8 + 0 = 24.
    return colors[flash * 32 + bright * 16 + (set ? 0 : 8) + colour];
}

TEST(ScreenRendering, StandardScreenMatchesTheReferencePixelForPixel) {
    const RawBytes screen = PatternBytes(6912, 11);
    TRgbaImage image;
    ASSERT_TRUE(RenderStandardScreen(std::string_view(screen).substr(0, 6144),
                                     std::string_view(screen).substr(6144), image, DefaultULAColors));
    ASSERT_EQ(image.Width(), 256);
    ASSERT_EQ(image.Height(), 192);
    // Counted rather than checked one by one, so a broken renderer gives one failure and not up to
    // 49152.
    int mismatches = 0;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 256; ++x) {
            const uint8_t* p = image.Pixel(x, y);
            const TColor want = ReferencePixel(screen, x, y, DefaultULAColors);
            if (MakeColor(p[0], p[1], p[2]) != want || p[3] != 255) ++mismatches;
        }
    EXPECT_EQ(mismatches, 0);
}

TEST(ScreenRendering, AttributeSourcesOfEachRenderer) {
    // One set pixel at (8, 1): column byte 1 of pixel row 1.
    RawBytes pixels(6144, '\0');
    pixels[ScreenPixelOffset(1, 1)] = static_cast<char>(0x80);
    EXPECT_EQ(ScreenPixelOffset(1, 1), 257);
    EXPECT_EQ(ScreenPixelOffset(191, 31), 6143);
    TULAColors colors{};
    // The red part of each colour is its own index, so a pixel's colour tells which palette entry
    // the renderer chose.
    for (int i = 0; i < 64; ++i) colors[i] = MakeColor(i, 0, 0);
    TRgbaImage image;
    ASSERT_TRUE(RenderPixelsScreen(pixels, image, colors));
    // Without attributes a set pixel uses entry 0 and a clear one entry 15, the same pair that
    // attribute 56 gives.
    EXPECT_EQ(image.ColorAt(8, 1), colors[0]);
    EXPECT_EQ(image.ColorAt(9, 1), colors[15]);

    RawBytes attributes(6144, '\0');
    attributes[ScreenPixelOffset(1, 1)] = 0x47;  // pixel order
    ASSERT_TRUE(RenderHiColourScreen(pixels, attributes, image, colors));
    EXPECT_EQ(image.ColorAt(8, 1), colors[23]);
    // This line has attribute 0 and no set pixel, so it shows paper 0, entry 8. The 0x47 one line
    // below must not spread to it.
    EXPECT_EQ(image.ColorAt(8, 0), colors[8]);
    RawBytes linear(6144, '\0');
    linear[1 * 32 + 1] = static_cast<char>(0xC1);  // row order; FLASH selects CLUT 3
    ASSERT_TRUE(RenderMltScreen(pixels, linear, image, colors));
    EXPECT_EQ(image.ColorAt(8, 1), colors[49]);
    // One attribute byte short of 768 is refused.
    EXPECT_FALSE(RenderStandardScreen(pixels, RawBytes(767, '\0'), image, colors));
}

// Three layouts share one source buffer. The hi-colour attributes are reordered from pixel order
// to row order, the MLT ones are in row order already and come out unchanged, and a standard
// screen gives its 768 cell attributes.
TEST(ScreenConversion, PicturesAreInkBlackAndAttributesInRowOrder) {
    RawBytes screen = PatternBytes(12288, 4);
    TMonoBitmap bitmap;
    RawBytes attributes;
    ASSERT_TRUE(HiColourScreenToBitmapAndAttributes(screen, bitmap, attributes));
    ASSERT_EQ(attributes.size(), 6144u);
    EXPECT_EQ(attributes[32], screen[6144 + 256]);  // line 1 of character row 0
    // The sampled lines reach into each third of the screen, and x = 255 tests the last bit of a
    // line.
    for (int y : {0, 1, 77, 191})
        for (int x : {0, 5, 255})
            EXPECT_EQ(bitmap.Black(x, y),
                      ((static_cast<uint8_t>(screen[ScreenPixelOffset(y, x / 8)]) >> (7 - x % 8)) & 1) != 0);
    ASSERT_TRUE(MltScreenToBitmapAndAttributes(screen, bitmap, attributes));
    EXPECT_EQ(attributes, screen.substr(6144));
    ASSERT_TRUE(ScreenToBitmapAndAttributes(screen.substr(0, 6912), bitmap, attributes));
    EXPECT_EQ(attributes, screen.substr(6144, 768));
    EXPECT_EQ(bitmap.Width(), 256);
    EXPECT_EQ(bitmap.Height(), 192);
}

}  // namespace
}  // namespace vc
