/*
 * Works out how large square icons become when the icon scaling changes, and has an image list
 * drawn again at that size. Lists of other shapes or sizes are left alone.
 */
#include "model/iconscaling.h"

namespace vc {

namespace {

constexpr int IconSizes[IconScalingCount] = {16, 24, 32};
constexpr long double ScaleFactors[IconScalingCount] = {1.0L, 1.5L, 2.0L};

int Checked(Ticonscaling scaling) {
    int i = static_cast<int>(scaling);
    // An out-of-range value falls back to the first entry, so neither table is read outside its
    // bounds.
    return i >= 0 && i < IconScalingCount ? i : 0;
}

}  // namespace

int IconSizeOf(Ticonscaling scaling) { return IconSizes[Checked(scaling)]; }

long double ScaleFactorOf(Ticonscaling scaling) { return ScaleFactors[Checked(scaling)]; }

bool RescaledSquareSizes(int width, int height, Ticonscaling oldScaling, Ticonscaling newScaling,
                         int& baseSize, int& targetSize) {
    if (width != height) return false;
    switch (width) {
        case 16: case 24: case 32: case 48: case 64: break;
        default: return false;
    }
    int oldIcon = IconSizeOf(oldScaling);
    // Multiplies before dividing, as 16 / 24 alone would be 0. A 48-pixel picture going from icon
    // size 24 to 32 gets 48 * 32 / 24 = 64; fractions are dropped.
    baseSize = width * IconSizeOf(ics_small) / oldIcon;
    targetSize = width * IconSizeOf(newScaling) / oldIcon;
    return true;
}

void RescaleSquareImageList(TScalableImageList& list, Ticonscaling oldScaling,
                            Ticonscaling newScaling) {
    try {
        int baseSize = 0;
        int targetSize = 0;
        if (!RescaledSquareSizes(list.Width(), list.Height(), oldScaling, newScaling, baseSize,
                                 targetSize))
            return;
        // At an unchanged size the pictures are not rendered again.
        if (targetSize == list.Height()) return;
        list.RenderFromOriginals(baseSize, targetSize);
    } catch (...) {
        // The pictures are the GUI layer's; a failed rescale keeps the icons at their old size.
    }
}

}  // namespace vc
