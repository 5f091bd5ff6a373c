#include "controls/previewsources.h"

#include <algorithm>
#include <map>

#include "model/spectrumfile.h"

namespace vc {

namespace {

class TStandardPalette : public TPaletteSource {
public:
    uint32_t Colour(int index) const override { return StandardSpectrumColour(index); }
};

const TStandardPalette standardPalette;
const TPaletteSource* paletteSource = nullptr;

constexpr int ScreenBytes = 6912;
constexpr int ScreenWidth = 256;
constexpr int ScreenHeight = 192;

class TScreenPreviewProvider : public TBlockPreviewProvider {
public:
    bool RenderBlockPreview(const TSpectrumFile& doc, int index, int width, int height,
                            TPreviewPicture& picture) override {
        if (index < 0 || index >= doc.BlockCount()) return false;
        if (doc.GetTargetLength(index) != ScreenBytes && doc.GetLength(index) != ScreenBytes)
            return false;
        RawBytes bytes = doc.GetBlockDataString(index);
        TPreviewPicture screen;
        RenderScreenBytes(bytes, PaletteSource(), screen);
        ScalePictureToFit(screen, width, height, picture);
        return true;
    }
};

TScreenPreviewProvider screenProvider;
TBlockPreviewProvider* previewProvider = nullptr;

}  // namespace

uint32_t StandardSpectrumColour(int index) {
    if (index < 0 || index > 63) return 0;
    const int colour = index & 7;
    const uint32_t level = (index & 16) ? 0xFF : 0xD7;
    return ((colour & 2) ? level << 16 : 0) | ((colour & 4) ? level << 8 : 0) | ((colour & 1) ? level : 0);
}

const TPaletteSource& PaletteSource() { return paletteSource ? *paletteSource : standardPalette; }

void SetPaletteSource(const TPaletteSource* source) {
    paletteSource = source;
    NotifyPaletteChanged();
}

namespace {
std::map<int, std::function<void()>>& Listeners() {
    static std::map<int, std::function<void()>> listeners;
    return listeners;
}
int nextListener = 1;
}  // namespace

int AddPaletteListener(std::function<void()> listener) {
    Listeners().emplace(nextListener, std::move(listener));
    return nextListener++;
}

void RemovePaletteListener(int id) { Listeners().erase(id); }

void NotifyPaletteChanged() {
    // A copy: a listener may add or remove listeners.
    auto listeners = Listeners();
    for (auto& entry : listeners)
        if (entry.second) entry.second();
}

void RenderScreenBytes(std::string_view screen, const TPaletteSource& palette,
                       TPreviewPicture& picture) {
    picture.SetSize(ScreenWidth, ScreenHeight, 0);
    auto byteAt = [&](size_t offset) -> uint8_t {
        return offset < screen.size() ? static_cast<uint8_t>(screen[offset]) : 0;
    };
    for (int y = 0; y < ScreenHeight; ++y) {
        const size_t row = static_cast<size_t>(((y & 0xC0) << 5) | ((y & 7) << 8) | ((y & 0x38) << 2));
        for (int column = 0; column < 32; ++column) {
            const uint8_t pixels = byteAt(row + static_cast<size_t>(column));
            const uint8_t attribute = byteAt(6144 + static_cast<size_t>((y / 8) * 32 + column));
            const int clut = ((attribute >> 7) & 1) * 2 + ((attribute >> 6) & 1);
            const uint32_t ink = palette.Colour(clut * 16 + (attribute & 7));
            const uint32_t paper = palette.Colour(clut * 16 + 8 + ((attribute >> 3) & 7));
            for (int bit = 0; bit < 8; ++bit)
                picture.pixels[static_cast<size_t>(y * ScreenWidth + column * 8 + bit)] =
                    (pixels & (0x80 >> bit)) ? ink : paper;
        }
    }
}

void ScalePictureToFit(const TPreviewPicture& source, int width, int height,
                       TPreviewPicture& target) {
    if (source.width <= 0 || source.height <= 0 || width <= 0 || height <= 0) {
        target.SetSize(0, 0, 0);
        return;
    }
    // The largest size of the source's proportions inside the area.
    int w = width;
    int h = static_cast<int>(static_cast<int64_t>(source.height) * width / source.width);
    if (h > height) {
        h = height;
        w = static_cast<int>(static_cast<int64_t>(source.width) * height / source.height);
    }
    w = std::max(1, w);
    h = std::max(1, h);
    target.SetSize(w, h, 0);
    for (int y = 0; y < h; ++y) {
        const int y0 = y * source.height / h;
        const int y1 = std::max(y0 + 1, (y + 1) * source.height / h);
        for (int x = 0; x < w; ++x) {
            const int x0 = x * source.width / w;
            const int x1 = std::max(x0 + 1, (x + 1) * source.width / w);
            uint32_t r = 0, g = 0, b = 0, n = 0;
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    uint32_t c = source.pixels[static_cast<size_t>(sy * source.width + sx)];
                    r += (c >> 16) & 0xFF;
                    g += (c >> 8) & 0xFF;
                    b += c & 0xFF;
                    ++n;
                }
            target.pixels[static_cast<size_t>(y * w + x)] = ((r / n) << 16) | ((g / n) << 8) | (b / n);
        }
    }
}

TBlockPreviewProvider& PreviewProvider() { return previewProvider ? *previewProvider : screenProvider; }
void SetPreviewProvider(TBlockPreviewProvider* provider) { previewProvider = provider; }

}  // namespace vc
