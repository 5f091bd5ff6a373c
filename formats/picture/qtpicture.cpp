/*
 * Decodes GIF, JPEG, BMP and PNG bytes to RGBA pixels through Qt, and encodes RGBA pixels as a GIF
 * through giflib. Decoding is reached through one decoder object registered with
 * SetPictureDecoder, and it checks the picture size both before and after the pixels are read.
 * Encoding is a free function that keeps exact colours where a palette can hold them and quantizes
 * otherwise. Both report failure by returning false.
 */
#include "formats/picture/qtpicture.h"

#include <gif_lib.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <map>
#include <vector>

namespace vc {

namespace {

// Pictures larger than this are not decoded for a preview (the previews draw at most 16M pixels).
constexpr int MaxSide = 16384;
constexpr qint64 MaxPixels = qint64{1} << 24;
// The largest accepted picture, 2^24 pixels of 4 bytes, takes 64 MB and fits.
constexpr int AllocationLimitMb = 128;

// Both tests are needed: 16384 x 16384 passes the side limit but has 2^28 pixels. The product is
// formed in 64 bits so that it cannot overflow.
bool TooLarge(const QSize& size) {
    return size.width() > MaxSide || size.height() > MaxSide ||
           qint64{size.width()} * size.height() > MaxPixels;
}

const char* FormatOf(int kind) {
    switch (kind) {
        case pkGif:
            return "gif";
        case pkJpg:
            return "jpeg";
        case pkBmp:
            return "bmp";
        case pkPng:
            return "png";
        default:
            return nullptr;
    }
}

// giflib treats a return value other than count as a write error.
int AppendToString(GifFileType* gif, const GifByteType* bytes, int count) {
    auto* out = static_cast<RawBytes*>(gif->UserData);
    out->append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    return count;
}

}  // namespace

// image is assigned only after everything has succeeded, so a failed call leaves it unchanged.
bool TQtPictureDecoder::Decode(std::string_view bytes, int kind, TRgbaImage& image) {
    const char* format = FormatOf(kind);
    if (!format || bytes.empty() || bytes.size() > 0x7FFFFFFF) return false;
    try {
        // fromRawData does not copy, so the caller's bytes must stay alive while the reader works.
        QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, format);
        reader.setAllocationLimit(AllocationLimitMb);
        const QSize size = reader.size();
        // Rejects an oversized picture from its header, before decoding. A reader may not know the
        // size in advance, hence the second check on the decoded image.
        if (size.isValid() && TooLarge(size)) return false;
        QImage decoded;
        if (!reader.read(&decoded) || decoded.isNull()) return false;
        if (TooLarge(decoded.size())) return false;
        const QImage rgba = decoded.convertToFormat(QImage::Format_RGBA8888);
        TRgbaImage result(rgba.width(), rgba.height());
        const size_t rowBytes = static_cast<size_t>(rgba.width()) * 4;
        // Copied row by row, since QImage gives access by scan line.
        for (int y = 0; y < rgba.height(); ++y) {
            const uchar* line = rgba.constScanLine(y);
            std::copy(line, line + rowBytes, result.Pixel(0, y));
        }
        image = std::move(result);
        return true;
    } catch (...) {
        return false;
    }
}

// The decoder is static, so the registered pointer stays valid after this function returns.
void InstallQtPictureDecoder() {
    static TQtPictureDecoder decoder;
    SetPictureDecoder(&decoder);
}

// Alpha is ignored: pixels that differ only in alpha share a palette entry.
bool EncodeGif(const TRgbaImage& image, RawBytes& out) {
    out.clear();
    const int width = image.Width(), height = image.Height();
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return false;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<GifByteType> indexes(count);
    std::vector<GifColorType> colours;
    std::map<uint32_t, int> seen;
    bool exact = true;
    for (size_t i = 0; i < count && exact; ++i) {
        const uint8_t* p = image.Bits() + i * 4;
        const uint32_t key = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        auto it = seen.find(key);
        if (it == seen.end()) {
            // The 257th distinct colour ends the exact attempt; the indexes filled so far are
            // overwritten by the quantizer.
            if (colours.size() == 256) {
                exact = false;
                break;
            }
            it = seen.emplace(key, static_cast<int>(colours.size())).first;
            colours.push_back(GifColorType{p[0], p[1], p[2]});
        }
        indexes[i] = static_cast<GifByteType>(it->second);
    }
    if (!exact) {
        std::vector<GifByteType> red(count), green(count), blue(count);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* p = image.Bits() + i * 4;
            red[i] = p[0], green[i] = p[1], blue[i] = p[2];
        }
        // Passed in as the largest palette allowed and returned as the number of colours used.
        int size = 256;
        colours.assign(256, GifColorType{0, 0, 0});
        if (GifQuantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height), &size, red.data(),
                              green.data(), blue.data(), indexes.data(), colours.data()) != GIF_OK)
            return false;
        colours.resize(static_cast<size_t>(size));
    }
    // A colour map has a power of two entries, at least 2.
    int bits = 1;
    while ((1u << bits) < colours.size()) ++bits;
    // Five colours give 3 bits and 8 entries, the last three black; a single colour still gives 2
    // entries.
    colours.resize(size_t{1} << bits, GifColorType{0, 0, 0});
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendToString, &error);
    if (!gif) return false;
    ColorMapObject* map = GifMakeMapObject(1 << bits, colours.data());
    bool ok = map && EGifPutScreenDesc(gif, width, height, bits, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < height; ++y)
        ok = EGifPutLine(gif, indexes.data() + static_cast<size_t>(y) * static_cast<size_t>(width), width) == GIF_OK;
    // giflib keeps its own copy of the map, so this one can go before the file is closed.
    if (map) GifFreeMapObject(map);
    // Closing writes the GIF trailer, so it has to succeed before out counts as complete.
    if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    if (!ok) out.clear();
    return ok;
}

}  // namespace vc
