/*
 * Holds the one installed picture decoder as a plain pointer, null until set.
 */
#include "formats/screen/picturedecoder.h"

namespace vc {

namespace {
TPictureDecoder* installed = nullptr;
}

TPictureDecoder* PictureDecoder() { return installed; }

void SetPictureDecoder(TPictureDecoder* decoder) { installed = decoder; }

}  // namespace vc
