// The pictures the renderers draw into: a plain RGBA buffer (4 bytes a pixel, red first, rows from
// the top, no padding) and the 1-bit picture of the picture editor's formats. No toolkit types, so
// the formats stay usable without a display; the views wrap the bytes in their own image class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/screen/spectrumcolors.h"

namespace vc {

class TRgbaImage {
public:
    TRgbaImage() = default;
    TRgbaImage(int width, int height) { SetSize(width, height); }

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    // Resizes and fills with opaque black; a size below 0 counts as 0.
    void SetSize(int width, int height) {
        width_ = width < 0 ? 0 : width;
        height_ = height < 0 ? 0 : height;
        pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
        for (size_t i = 3; i < pixels_.size(); i += 4) pixels_[i] = 0xFF;
    }
    const uint8_t* Bits() const { return pixels_.data(); }
    uint8_t* Bits() { return pixels_.data(); }
    uint8_t* Pixel(int x, int y) { return pixels_.data() + Offset(x, y); }
    const uint8_t* Pixel(int x, int y) const { return pixels_.data() + Offset(x, y); }
    size_t ByteCount() const { return pixels_.size(); }
    // Opaque pixel of a colour; callers stay inside the picture.
    void SetColor(int x, int y, TColor color) {
        uint8_t* p = Pixel(x, y);
        p[0] = ColorRed(color);
        p[1] = ColorGreen(color);
        p[2] = ColorBlue(color);
        p[3] = 0xFF;
    }
    TColor ColorAt(int x, int y) const {
        const uint8_t* p = Pixel(x, y);
        return MakeColor(p[0], p[1], p[2]);
    }
    void Fill(TColor color) {
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) SetColor(x, y, color);
    }
    bool operator==(const TRgbaImage& other) const = default;

private:
    size_t Offset(int x, int y) const {
        return (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
    }
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
};

// A monochrome picture: a set pixel is black (an ink pixel of the screen it came from, a '1' of the
// picture text), a clear one white.
class TMonoBitmap {
public:
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetSize(int width, int height) {
        width_ = width < 0 ? 0 : width;
        height_ = height < 0 ? 0 : height;
        black_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
    }
    bool Black(int x, int y) const { return black_[Index(x, y)] != 0; }
    void SetBlack(int x, int y, bool black) { black_[Index(x, y)] = black ? 1 : 0; }
    bool operator==(const TMonoBitmap& other) const = default;

private:
    size_t Index(int x, int y) const {
        return static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x);
    }
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> black_;
};

}  // namespace vc
