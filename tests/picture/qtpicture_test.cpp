// Pictures written by the toolkit (PNG, JPEG, BMP) and by giflib (GIF) open as picture blocks
// through the load dispatch and preview through the installed decoder; broken ones have no
// preview.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "formats/formats.h"
#include "formats/picture/qtpicture.h"
#include "formats/screen/scrformat.h"
#include "formats/screen/zxdisplay.h"
#include "model/crc32.h"
#include "model/spectrumfile.h"

namespace vc {
namespace {

// A rendered Spectrum screen: few colours, sharp edges.
TRgbaImage ScreenPicture() {
    // 6144 bytes of bitmap followed by 768 of attributes; the render call below splits the buffer
    // at 6144.
    RawBytes screen(6912, '\0');
    uint32_t seed = 3;
    for (char& c : screen) {
        // A fixed seed makes every run draw the same screen. The unsigned product wraps by
        // definition, and the byte is taken from bit 16 up because the low bits of such a
        // generator repeat quickly.
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    TRgbaImage image;
    RenderStandardScreen(std::string_view(screen).substr(0, 6144), std::string_view(screen).substr(6144), image,
                         DefaultULAColors);
    return image;
}

QImage ToQImage(const TRgbaImage& image) {
    QImage q(image.Width(), image.Height(), QImage::Format_RGBA8888);
    // Copied row by row through scanLine, so the copy doesn't depend on how QImage lays out its
    // rows. Both sides hold four bytes per pixel.
    for (int y = 0; y < image.Height(); ++y)
        std::copy(image.Pixel(0, y), image.Pixel(0, y) + image.Width() * 4, q.scanLine(y));
    return q;
}

// A quality of -1 leaves the choice to Qt. The result is a copy, so it outlives the local byte
// array.
RawBytes Saved(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, quality)) << format;
    return RawBytes(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The loop runs over the bytes of a, so b must be at least as large; callers check the width of
// the decoded picture first.
int MaxChannelDifference(const TRgbaImage& a, const TRgbaImage& b) {
    int worst = 0;
    for (size_t i = 0; i < a.ByteCount(); ++i)
        worst = std::max(worst, std::abs(int{a.Bits()[i]} - int{b.Bits()[i]}));
    return worst;
}

double MeanChannelDifference(const TRgbaImage& a, const TRgbaImage& b) {
    double sum = 0;
    for (size_t i = 0; i < a.ByteCount(); ++i) sum += std::abs(int{a.Bits()[i]} - int{b.Bits()[i]});
    // An empty picture gives 0 instead of a division by zero.
    return a.ByteCount() ? sum / static_cast<double>(a.ByteCount()) : 0;
}

struct PictureCase {
    const char* name;
    const char* extension;
    const char* type;
    double tolerance;  // mean difference per channel; JPEG is lossy
};

class PictureFiles : public ::testing::TestWithParam<PictureCase> {
protected:
    void SetUp() override {
        // The formats must be registered before a test loads through the dispatch, and the decoder
        // installed before it asks for a preview.
        RegisterFormats();
        InstallQtPictureDecoder();
    }
    // The installed decoder outlives the fixture object, so it is taken out again to keep later
    // tests from depending on it.
    void TearDown() override { SetPictureDecoder(nullptr); }
};

TEST_P(PictureFiles, OpenAsPictureBlocksAndPreview) {
    const PictureCase& c = GetParam();
    const TRgbaImage picture = ScreenPicture();
    RawBytes file;
    // Qt can read GIF but has no writer for it, so this case is encoded by EncodeGif and the
    // others by QImage.
    if (std::string(c.type) == "GIF")
        ASSERT_TRUE(EncodeGif(picture, file));
    else
        file = Saved(ToQImage(picture), c.type, 100);
    ASSERT_FALSE(file.empty());

    TSpectrumFile doc;
    const std::string name = std::string("picture.") + c.extension;
    ASSERT_NE(doc.LoadFromStream(file, name, static_cast<int64_t>(file.size()), 0, nullptr, false, false, false),
              invalidfile);
    // The picture is the last of three blocks, which is why index 2 is used from here on.
    ASSERT_EQ(doc.BlockCount(), 3);
    EXPECT_EQ(doc.GetBlockType(2), tzxpictureblock);
    EXPECT_EQ(*doc.GetBlockData(2), file);
    std::string values;
    doc.GetBlockValues(2, values);
    // Byte 1 separates the two values, as in "PNG-picture", 1, "PNG".
    EXPECT_EQ(values, std::string(c.type) + "-picture\x01" + c.type);

    TRgbaImage exact;
    // With true the preview takes the picture's own size, 256 x 192; with false, further down, it
    // is fitted into the 64 x 48 image passed in.
    ASSERT_TRUE(RenderBlockPreview(exact, doc, 2, true));
    ASSERT_EQ(exact.Width(), 256);
    ASSERT_EQ(exact.Height(), 192);
    // A tolerance of 0 demands equality in every byte, since one differing channel already lifts
    // the mean above 0.
    EXPECT_LE(MeanChannelDifference(exact, picture), c.tolerance);
    // Pixel for pixel what the toolkit itself decodes of the file.
    const QImage peer = QImage::fromData(QByteArray(file.data(), static_cast<qsizetype>(file.size())))
                            .convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(peer.width(), 256);
    int mismatches = 0;
    for (int y = 0; y < 192; ++y)
        if (!std::equal(exact.Pixel(0, y), exact.Pixel(0, y) + 256 * 4, peer.constScanLine(y))) ++mismatches;
    EXPECT_EQ(mismatches, 0);
    TRgbaImage thumb(64, 48);
    ASSERT_TRUE(RenderBlockPreview(thumb, doc, 2, false));
    EXPECT_EQ(thumb.Width(), 64);

    // The same file cut short or spoilt: no preview, the caller's picture untouched.
    doc.AddBlock(tzxpictureblock, {std::string(c.type) + "-picture", std::string(c.type)},
                 file.substr(0, 20), 20, -1, false);
    // Flipping bits in every byte destroys the signature as well, so nothing identifies the format
    // any more. This block gets index 4, the cut one before it index 3.
    RawBytes spoilt = file;
    for (size_t i = 0; i < spoilt.size(); ++i) spoilt[i] = static_cast<char>(spoilt[i] ^ 0x5A);
    doc.AddBlock(tzxpictureblock, {std::string(c.type) + "-picture", std::string(c.type)}, spoilt,
                 static_cast<int>(spoilt.size()), -1, false);
    TRgbaImage kept(8, 8);
    const TRgbaImage before = kept;
    EXPECT_FALSE(RenderBlockPreview(kept, doc, 4, false));
    EXPECT_TRUE(kept == before);
    RenderBlockPreview(kept, doc, 3, false);  // a cut PNG or JPEG may decode partly; it must not throw
}

// The last argument names each case after its first field, so a failure shows "jpeg" and not an
// index.
INSTANTIATE_TEST_SUITE_P(Toolkit, PictureFiles,
                         ::testing::Values(PictureCase{"png", "png", "PNG", 0},
                                           PictureCase{"gif", "gif", "GIF", 0},
                                           PictureCase{"bmp", "bmp", "BMP", 0},
                                           PictureCase{"jpeg", "jpg", "JPG", 48}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each of the 1200 pixels has its own red and green pair, far more colours than the 256 a GIF
// palette holds, so the encoder has to merge some. The largest channel value is 39 * 6 = 234, so
// none overflows a byte.
TEST(GifWriter, ManyColoursAreReducedToAPalette) {
    TRgbaImage image(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) image.SetColor(x, y, MakeColor(x * 6, y * 8, (x + y) * 3));
    RawBytes gif;
    ASSERT_TRUE(EncodeGif(image, gif));
    TQtPictureDecoder decoder;
    TRgbaImage back;
    ASSERT_TRUE(decoder.Decode(gif, pkGif, back));
    EXPECT_EQ(back.Width(), 40);
    EXPECT_LE(MaxChannelDifference(back, image), 64);
    EXPECT_LE(MeanChannelDifference(back, image), 8);
    EXPECT_FALSE(EncodeGif(TRgbaImage(), gif));
    EXPECT_FALSE(decoder.Decode(gif, pkDwp, back));
}

// A PNG whose header names 60000 x 60000 pixels is refused before anything is allocated for it.
TEST(PictureDecoder, HugePicturesAreNotDecoded) {
    // The smallest valid PNG serves as carrier. Its first 33 bytes are the 8-byte signature and
    // the IHDR chunk: length 4, type 4, data 13, CRC 4.
    RawBytes png = Saved(ToQImage(TRgbaImage(1, 1)), "PNG");
    ASSERT_GT(png.size(), 33u);
    for (int at : {16, 20}) {  // IHDR width and height, big-endian
        png[static_cast<size_t>(at)] = 0;
        png[static_cast<size_t>(at) + 1] = 0;
        png[static_cast<size_t>(at) + 2] = static_cast<char>(60000 >> 8);
        png[static_cast<size_t>(at) + 3] = static_cast<char>(60000 & 0xFF);
    }
    // The chunk CRC covers type and data, 4 + 13 = 17 bytes from offset 12, and is stored
    // big-endian at 29. Without a matching one the file could be refused for its checksum and the
    // size check would go untested.
    const uint32_t crc = CRC32OfBuffer(std::string_view(png).substr(12, 17));
    for (int i = 0; i < 4; ++i) png[29 + static_cast<size_t>(i)] = static_cast<char>(crc >> (24 - 8 * i));
    TQtPictureDecoder decoder;
    TRgbaImage image(3, 3);
    EXPECT_FALSE(decoder.Decode(png, pkPng, image));
    // The refused decode must leave the caller's 3 x 3 image alone.
    EXPECT_EQ(image.Width(), 3);
}

}  // namespace
}  // namespace vc
