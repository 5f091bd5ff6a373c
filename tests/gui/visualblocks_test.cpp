// The block thumbnail view: which blocks become items, their captions, the icon spacing, where a
// preview goes in its icon, and a SCREEN$ of a tape drawn in its colours.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <string>

#include "controls/previewsources.h"
#include "controls/visualblocks.h"
#include "formats/formats.h"
#include "model/spectrumfile.h"

namespace vc {
namespace {

RawBytes TapBlock(const RawBytes& body) {
    uint8_t sum = 0;
    for (char c : body) sum ^= static_cast<uint8_t>(c);
    RawBytes block;
    const size_t length = body.size() + 1;
    block.push_back(static_cast<char>(length & 0xFF));
    block.push_back(static_cast<char>(length >> 8));
    block += body;
    block.push_back(static_cast<char>(sum));
    return block;
}

// A tape of one SCREEN$ called "name": the header and the 6912 bytes of the screen.
RawBytes ScreenTape(const RawBytes& screen) {
    RawBytes header("\x00\x03", 2);
    header += "name      ";
    const char words[6] = {static_cast<char>(6912 & 0xFF), static_cast<char>(6912 >> 8), 0, 0x40, 0,
                           static_cast<char>(0x80)};
    header.append(words, 6);
    RawBytes data(1, static_cast<char>(0xFF));
    data += screen;
    return TapBlock(header) + TapBlock(data);
}

RawBytes TwoColourScreen() {
    // Top-left cell: all ink, INK 2 (red) on PAPER 1 (blue), BRIGHT; every other cell paper only,
    // white paper, not bright.
    RawBytes screen(6912, '\0');
    for (int line = 0; line < 8; ++line) screen[static_cast<size_t>(line << 8)] = static_cast<char>(0xFF);
    for (int i = 6144; i < 6912; ++i) screen[static_cast<size_t>(i)] = static_cast<char>(7 << 3);
    screen[6144] = static_cast<char>(0x40 | (1 << 3) | 2);
    return screen;
}

TEST(VisualBlocks, ATapeHoldingAScreenShowsOneThumbnailWithGroupAndName) {
    RegisterFormats();
    TSpectrumFile doc;
    RawBytes tape = ScreenTape(TwoColourScreen());
    doc.LoadFromStream(tape, "screen.tap", static_cast<int64_t>(tape.size()), 0, nullptr, false, false,
                       false);
    ASSERT_GE(doc.BlockCount(), 2);
    TVisualBlocksView view;
    view.SetSpectrumFile(&doc);
    ASSERT_EQ(view.VisualBlockCount(), 1) << "the header is no screen, the body is";
    ASSERT_EQ(view.model()->rowCount(), 1);
    const int body = view.BlockOfItem(0);
    ASSERT_GE(body, 1);
    EXPECT_EQ(doc.GetLength(body), 6912);
    // Behind the file information blocks the body has a group of its own and its own name column.
    EXPECT_EQ(view.model()->index(0, 0).data().toString(),
              QString::fromStdString(doc.GetGroupText(body) + " " + doc.GetNameText(body)));

    // The same screen as the first block of a document, named by its header's file name.
    TSpectrumFile single;
    single.AddDataBlock(standardblock, TwoColourScreen(), 6912, -1, false);
    single.SetNameText(0, "name");
    TVisualBlocksView one;
    one.SetSpectrumFile(&single);
    ASSERT_EQ(one.VisualBlockCount(), 1);
    EXPECT_EQ(one.model()->index(0, 0).data().toString(), QStringLiteral("0001 name"));

    // The preview: the 256 x 192 screen scaled into 120 x 90, centred in the 120 x 96 icon.
    QImage icon = view.ItemIcon(0);
    ASSERT_EQ(icon.size(), QSize(120, 96));
    EXPECT_EQ(icon.pixel(0, 4) & 0xFFFFFF, 0xFF0000u) << "bright red ink in the first cell";
    EXPECT_EQ(icon.pixel(60, 50) & 0xFFFFFF, 0xD7D7D7u) << "white paper elsewhere";
    EXPECT_EQ(icon.pixel(60, 1) & 0xFFFFFF, view.palette().color(QPalette::Base).rgb() & 0xFFFFFF)
        << "the rows above the centred preview keep the window colour";

    int chosen = -1;
    view.OnSelectVisualBlock = [&](TVisualBlocksView&, int item, int block) {
        EXPECT_EQ(item, 0);
        chosen = block;
    };
    view.setCurrentIndex(view.model()->index(0, 0));
    EXPECT_EQ(chosen, view.BlockOfItem(0));
    EXPECT_GE(chosen, 1);
}

TEST(VisualBlocks, ItemsFollowScreenLengthsAndChosenTypes) {
    TSpectrumFile doc;
    doc.AddDataBlock(standardblock, RawBytes(100, 'a'), 100, -1, false);
    doc.AddDataBlock(standardblock, RawBytes(6912, '\0'), 6912, -1, false);
    doc.AddDataBlock(mcodeblock, RawBytes(10, 'b'), 10, -1, false);
    EXPECT_EQ(VisualBlockCount(&doc, {}), 1);
    EXPECT_EQ(VisualBlockIndex(&doc, 0, {}), 1);
    EXPECT_EQ(VisualBlockCount(&doc, {mcodeblock}), 2);
    EXPECT_EQ(VisualBlockIndex(&doc, 1, {mcodeblock}), 2);
    EXPECT_EQ(VisualBlockIndex(&doc, 2, {mcodeblock}), -1);
    EXPECT_EQ(VisualBlockCaption(nullptr, 0, {}), "<error>");
    EXPECT_EQ(VisualBlockCount(nullptr, {}), 0);

    TVisualBlocksView view;
    view.SetSpectrumFile(&doc);
    EXPECT_EQ(view.VisualBlockCount(), 1);
    view.SetBlockTypes({mcodeblock});
    EXPECT_EQ(view.VisualBlockCount(), 2);
    // A block that draws nothing leaves its icon in the window colour.
    QImage icon = view.ItemIcon(1);
    EXPECT_EQ(icon.pixel(60, 48) & 0xFFFFFF, view.palette().color(QPalette::Base).rgb() & 0xFFFFFF);
    view.SetSpectrumFile(nullptr);
    EXPECT_EQ(view.VisualBlockCount(), 0);
}

TEST(VisualBlocks, SpacingAndPreviewPlacement) {
    int h = 0;
    int v = 0;
    VisualIconSpacing(120, 96, 16, 20, h, v);
    EXPECT_EQ(h, 152);
    EXPECT_EQ(v, 136);
    TVisualBlocksView view;
    view.SetSpacingWidth(16);
    EXPECT_EQ(view.IconSpacing().width(), 152);
    EXPECT_EQ(view.IconSpacing().height(), 104);

    int left = 0;
    int top = 0;
    VisualPreviewOrigin(10, 20, 120, 96, 100, 80, left, top);
    EXPECT_EQ(left, 20);
    EXPECT_EQ(top, 28);
    VisualPreviewOrigin(10, 20, 120, 96, 256, 192, left, top);
    EXPECT_EQ(left, 10);
    EXPECT_EQ(top, 20);
}

TEST(VisualBlocks, ScreenRenderingFollowsThePaletteSource) {
    struct TGreyPalette : TPaletteSource {
        uint32_t Colour(int index) const override { return static_cast<uint32_t>(index) * 0x010101u; }
    } grey;
    TPreviewPicture picture;
    RawBytes screen = TwoColourScreen();
    screen[6145] = static_cast<char>(0xC0 | (5 << 3) | 4);  // FLASH and BRIGHT: CLUT 3
    RenderScreenBytes(screen, grey, picture);
    ASSERT_EQ(picture.width, 256);
    ASSERT_EQ(picture.height, 192);
    EXPECT_EQ(picture.pixels[0], 18u * 0x010101u) << "CLUT 1 ink 2";
    EXPECT_EQ(picture.pixels[8], (48u + 8 + 5) * 0x010101u) << "CLUT 3 paper 5";
    // A short screen reads as padded with zeros: black on black, not a read past the end.
    RenderScreenBytes(RawBytes(10, '\xFF'), PaletteSource(), picture);
    EXPECT_EQ(picture.pixels[256 * 191 + 255], 0u);
}

}  // namespace
}  // namespace vc
