/*
 * Holds the program's choice of palette and of preview renderer as two plain pointers, where null
 * means the built-in object. The getters look at the pointer at each call, so a swap works from
 * the next call on. Installed objects are not owned and must stay alive while installed. A new
 * palette source is announced to the listeners, a new preview provider is not.
 */
#include "controls/previewsources.h"

#include <map>

#include "formats/screen/spectrumcolors.h"
#include "formats/screen/zxdisplay.h"

namespace vc {

namespace {

class TGlobalPalette : public TPaletteSource {
public:
    uint32_t Colour(int index) const override {
        const TColor c = TULAColorPalette::GetEntry(SpectrumPalette().Colors, index);
        // Red 0x12, green 0x34 and blue 0x56 give 0x123456.
        return (uint32_t{ColorRed(c)} << 16) | (uint32_t{ColorGreen(c)} << 8) | ColorBlue(c);
    }
};

const TGlobalPalette globalPalette;
const TPaletteSource* paletteSource = nullptr;

class TFormatPreviewProvider : public TBlockPreviewProvider {
public:
    bool RenderBlockPreview(const TSpectrumFile& doc, int index, TRgbaImage& image) override {
        return vc::RenderBlockPreview(image, doc, index, false);
    }
};

TFormatPreviewProvider formatProvider;
TBlockPreviewProvider* previewProvider = nullptr;

// A static inside the function is built at first use, so registering works even during start-up
// initialisation.
std::map<int, std::function<void()>>& Listeners() {
    static std::map<int, std::function<void()>> listeners;
    return listeners;
}
int nextListener = 1;

}  // namespace

const TPaletteSource& PaletteSource() { return paletteSource ? *paletteSource : globalPalette; }

void SetPaletteSource(const TPaletteSource* source) {
    paletteSource = source;
    NotifyPaletteChanged();
}

int AddPaletteListener(std::function<void()> listener) {
    Listeners().emplace(nextListener, std::move(listener));
    return nextListener++;
}

void RemovePaletteListener(int id) { Listeners().erase(id); }

void NotifyPaletteChanged() {
    // A copy: a listener may add or remove listeners.
    auto listeners = Listeners();
    // Ids only grow and the map is sorted by them, so listeners run in the order they were added.
    for (auto& entry : listeners)
        if (entry.second) entry.second();
}

TBlockPreviewProvider& PreviewProvider() { return previewProvider ? *previewProvider : formatProvider; }
void SetPreviewProvider(TBlockPreviewProvider* provider) { previewProvider = provider; }

}  // namespace vc
