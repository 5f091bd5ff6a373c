/*
 * Holds the picture list and keeps its size in step with the scaling, whichever of the two is set
 * first.
 */
#include "model/blockimages.h"

#include <utility>

namespace vc {

TSpectrumBlockImages::TSpectrumBlockImages() = default;
TSpectrumBlockImages::~TSpectrumBlockImages() = default;

void TSpectrumBlockImages::SetIconScaling(Ticonscaling value) {
    if (value == scaling_) return;
    // The old scaling is an argument here, so scaling_ may change only after this call.
    if (pictures_) RescaleSquareImageList(*pictures_, scaling_, value);
    scaling_ = value;
}

int TSpectrumBlockImages::ImageSize() const {
    if (pictures_ && pictures_->Width() == pictures_->Height()) return pictures_->Width();
    return IconSizeOf(scaling_);
}

void TSpectrumBlockImages::SetPictures(std::unique_ptr<TScalableImageList> pictures) {
    pictures_ = std::move(pictures);
    if (pictures_ && scaling_ != ics_small) RescaleSquareImageList(*pictures_, ics_small, scaling_);
}

}  // namespace vc
