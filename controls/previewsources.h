// Where the thumbnail view and the colour grids get their pictures and colours: a block preview
// provider and a source of the 64 palette colours. Both are small interfaces so that the screen
// renderers and the program's global palette plug in; the built-in ones draw a SCREEN$ and use the
// standard Spectrum colours. No Qt here.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace vc {

class TSpectrumFile;

// Palette index = CLUT x 16 + (8 for paper) + colour 0..7, CLUT = FLASH x 2 + BRIGHT. Colours are
// 0xRRGGBB.
class TPaletteSource {
public:
    virtual ~TPaletteSource() = default;
    virtual uint32_t Colour(int index) const = 0;
};

// The standard colours: 0xD7 for a lit channel, 0xFF when BRIGHT; FLASH changes nothing.
uint32_t StandardSpectrumColour(int index);
// The source in force (the standard colours unless one was installed; nullptr restores them).
const TPaletteSource& PaletteSource();
void SetPaletteSource(const TPaletteSource* source);
// Who draws with the palette listens for its changes; installing a source tells them, and so does
// an owner that changed the colours of the source in force.
int AddPaletteListener(std::function<void()> listener);
void RemovePaletteListener(int id);
void NotifyPaletteChanged();

// An RGB picture, rows from the top.
struct TPreviewPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB
    void SetSize(int w, int h, uint32_t fill) {
        width = w < 0 ? 0 : w;
        height = h < 0 ? 0 : h;
        pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
    }
};

class TBlockPreviewProvider {
public:
    virtual ~TBlockPreviewProvider() = default;
    // Draws a preview of one block for an icon area of width x height into picture (which may
    // come out smaller or larger than the area); true when something was drawn.
    virtual bool RenderBlockPreview(const TSpectrumFile& doc, int index, int width, int height,
                                    TPreviewPicture& picture) = 0;
};

// A 6912-byte screen (a shorter one is taken as padded with zeros) drawn at 256 x 192 in the
// palette's colours, FLASH shown in its first phase.
void RenderScreenBytes(std::string_view screen, const TPaletteSource& palette,
                       TPreviewPicture& picture);
// The picture scaled to fit width x height, keeping its proportions (each target pixel the average
// of the source pixels it covers).
void ScalePictureToFit(const TPreviewPicture& source, int width, int height,
                       TPreviewPicture& target);

// The provider in force: the installed one, else the built-in one that draws screens (blocks of
// 6912 bytes by target or data length) scaled into the icon area.
TBlockPreviewProvider& PreviewProvider();
void SetPreviewProvider(TBlockPreviewProvider* provider);

}  // namespace vc
