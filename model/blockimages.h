// The icon list of the block types: one picture per block type, image index = block type ordinal.
// The pictures (16 x 16 originals, numbered 20000 + ordinal) are loaded by the GUI layer, which hands
// them over as a TScalableImageList; without one the list only keeps its scaling and size, so the
// model and its tests run without any GUI library.
#pragma once

#include <memory>

#include "model/blocktypes.h"
#include "model/iconscaling.h"

namespace vc {

class TSpectrumBlockImages {
public:
    static constexpr int BaseSize = 16;
    static constexpr int FirstResourceNumber = 20000;

    TSpectrumBlockImages();
    ~TSpectrumBlockImages();
    TSpectrumBlockImages(const TSpectrumBlockImages&) = delete;
    TSpectrumBlockImages& operator=(const TSpectrumBlockImages&) = delete;

    // One image per block type ordinal.
    int Count() const { return BlockTypeCount; }
    static int ImageIndex(blocktypes type) { return static_cast<int>(type); }
    // The number of the bitmap resource holding a block type's original picture.
    static int ResourceNumber(int ordinal) { return FirstResourceNumber + ordinal; }

    Ticonscaling IconScaling() const { return scaling_; }
    // Rescales the pictures from the current to the new scaling (from their originals), then stores
    // the value; an equal value changes nothing.
    void SetIconScaling(Ticonscaling value);
    // The pixel size of the icons now: 16, 24 or 32.
    int ImageSize() const;

    // Hands over the GUI layer's pictures, made at BaseSize; they are brought to the current scaling
    // at once. nullptr drops them.
    void SetPictures(std::unique_ptr<TScalableImageList> pictures);
    TScalableImageList* Pictures() const { return pictures_.get(); }

private:
    Ticonscaling scaling_ = ics_small;
    std::unique_ptr<TScalableImageList> pictures_;
};

}  // namespace vc
