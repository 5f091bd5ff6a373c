// Where the thumbnail view and the colour grids get their pictures and colours: a block preview
// provider and a source of the 64 palette colours. Both are small interfaces so that tests and
// owners can put their own in; by default the previews come from the format layer's block
// renderer and the colours from the program's global palette. No Qt here.
#pragma once

#include <cstdint>
#include <functional>

#include "formats/screen/rgbaimage.h"

namespace vc {

class TSpectrumFile;

// Palette index = CLUT x 16 + (8 for paper) + colour 0..7, CLUT = FLASH x 2 + BRIGHT. Colours are
// 0xRRGGBB.
class TPaletteSource {
public:
    virtual ~TPaletteSource() = default;
    virtual uint32_t Colour(int index) const = 0;
};

// The source in force: the global palette (SpectrumPalette) unless one was installed; nullptr
// restores it.
const TPaletteSource& PaletteSource();
void SetPaletteSource(const TPaletteSource* source);
// Who draws with the palette listens for its changes; installing a source tells them, and so must
// an owner that changed the colours of the palette in force (the palette editors).
int AddPaletteListener(std::function<void()> listener);
void RemovePaletteListener(int id);
void NotifyPaletteChanged();

class TBlockPreviewProvider {
public:
    virtual ~TBlockPreviewProvider() = default;
    // Draws a preview of one block into image, which comes at the icon size and may leave at
    // another size; true when something was drawn.
    virtual bool RenderBlockPreview(const TSpectrumFile& doc, int index, TRgbaImage& image) = 0;
};

// The provider in force: the installed one, else the format layer's renderer, which scales the
// preview smoothly to the image's size.
TBlockPreviewProvider& PreviewProvider();
void SetPreviewProvider(TBlockPreviewProvider* provider);

}  // namespace vc
