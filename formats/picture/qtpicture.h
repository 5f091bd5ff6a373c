// The programs' picture decoder: GIF, JPEG, BMP and PNG files through Qt's image readers, first
// frame only, into the format layer's RGBA buffer. Installed once at start-up, before any preview.
#pragma once

#include <string_view>

#include "formats/screen/picturedecoder.h"
#include "formats/screen/rgbaimage.h"
#include "model/bytes.h"

namespace vc {

class TQtPictureDecoder : public TPictureDecoder {
public:
    bool Decode(std::string_view bytes, int kind, TRgbaImage& image) override;
};

// Installs one decoder for the life of the program (idempotent).
void InstallQtPictureDecoder();

// A GIF file of the picture: its colours as they are when there are at most 256, otherwise reduced
// to 256. False when the picture is empty or giflib fails.
bool EncodeGif(const TRgbaImage& image, RawBytes& out);

}  // namespace vc
