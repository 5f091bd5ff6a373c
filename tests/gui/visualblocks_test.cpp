// The block thumbnail view: which blocks become items, their captions, the icon spacing, where a
// preview goes in its icon, and a SCREEN$ of a tape drawn in its colours.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <cstdlib>
#include <string>

#include "controls/previewsources.h"
#include "controls/visualblocks.h"
#include "formats/formats.h"
#include "formats/screen/spectrumcolors.h"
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

bool Near(QRgb pixel, int r, int g, int b) {
    return std::abs(qRed(pixel) - r) <= 3 && std::abs(qGreen(pixel) - g) <= 3 && std::abs(qBlue(pixel) - b) <= 3;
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

    // The preview: the 256 x 192 screen scaled down to the 120 x 96 icon, in the global palette.
    QImage icon = view.ItemIcon(0);
    ASSERT_EQ(icon.size(), QSize(120, 96));
    // The smooth scaling may round a channel by a step or two.
    EXPECT_TRUE(Near(icon.pixel(1, 1), 240, 0, 0)) << "bright red ink in the first cell";
    EXPECT_TRUE(Near(icon.pixel(60, 50), 200, 200, 200)) << "white paper elsewhere";
    TULAColorPalette& global = SpectrumPalette();
    const TULAColors saved = global.Colors;
    const bool savedMode = global.ULAplusMode;
    global.SetColor(0, 0, 1, 7, MakeColor(0, 0, 255));  // PAPER 7 of CLUT 0 turns blue
    view.Update();
    EXPECT_TRUE(Near(view.ItemIcon(0).pixel(60, 50), 0, 0, 255));
    global.AssignColors(saved);
    global.SetULAplusMode(savedMode);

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

TEST(VisualBlocks, APreviewIsCentredOrDrawnFromTheCorner) {
    struct TFixedProvider : TBlockPreviewProvider {
        int width = 0;
        int height = 0;
        bool RenderBlockPreview(const TSpectrumFile&, int, TRgbaImage& image) override {
            image.SetSize(width, height);
            image.Fill(MakeColor(255, 0, 0));
            return true;
        }
    } provider;
    SetPreviewProvider(&provider);
    TSpectrumFile doc;
    doc.AddDataBlock(standardblock, RawBytes(6912, '\0'), 6912, -1, false);
    TVisualBlocksView view;
    view.SetSpectrumFile(&doc);
    const QRgb window = view.palette().color(QPalette::Base).rgb();
    provider.width = 100;
    provider.height = 80;
    QImage icon = view.ItemIcon(0);
    EXPECT_EQ(icon.pixel(9, 7), window);
    EXPECT_EQ(icon.pixel(10, 8), qRgb(255, 0, 0));
    EXPECT_EQ(icon.pixel(109, 87), qRgb(255, 0, 0));
    EXPECT_EQ(icon.pixel(110, 88), window);
    provider.width = 300;
    provider.height = 200;
    icon = view.ItemIcon(0);
    EXPECT_EQ(icon.size(), QSize(120, 96));
    EXPECT_EQ(icon.pixel(0, 0), qRgb(255, 0, 0));
    SetPreviewProvider(nullptr);
}

}  // namespace
}  // namespace vc
