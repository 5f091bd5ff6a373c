// The three sizes of the user interface and the rescaling of square image lists between them. The
// pictures themselves live in the GUI layer behind TScalableImageList; this unit only does the size
// arithmetic, so it stays free of any GUI library.
#pragma once

#include <cstdint>

namespace vc {

// Icons of 16, 24 and 32 pixels; image lists are created at ics_small.
enum Ticonscaling : uint8_t { ics_small = 0, ics_medium = 1, ics_large = 2 };

constexpr int IconScalingCount = 3;

// 16, 24 or 32 (ics_small for a value out of range).
int IconSizeOf(Ticonscaling scaling);
// 1.0, 1.5 or 2.0.
long double ScaleFactorOf(Ticonscaling scaling);

// A square image list whose pictures a GUI layer holds. The list keeps the pictures it was made with
// (its originals, at the small scaling) and renders every new size from them: resampling an already
// resampled picture loses a little more detail each time the user changes the size.
class TScalableImageList {
public:
    virtual ~TScalableImageList() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Replaces every picture by its original stretched to size x size; afterwards Width() and
    // Height() give size. originalSize is the size the originals have by the scaling arithmetic
    // (16 for lists created at 16 pixels).
    virtual void RenderFromOriginals(int originalSize, int size) = 0;
};

// The sizes of a square list of width x height pixels at scaling oldScaling: its base size at
// ics_small and its size at newScaling. False for a list that is not square or whose size is not
// 16, 24, 32, 48 or 64 pixels: such a list is never rescaled.
bool RescaledSquareSizes(int width, int height, Ticonscaling oldScaling, Ticonscaling newScaling,
                         int& baseSize, int& targetSize);

// Brings a square list from oldScaling to newScaling, always from its originals. Does nothing when
// the list is not square, its size is none of the five, or it already has the target size. Raises
// nothing: a failure of the GUI layer leaves the list as it was.
void RescaleSquareImageList(TScalableImageList& list, Ticonscaling oldScaling,
                            Ticonscaling newScaling);

}  // namespace vc
