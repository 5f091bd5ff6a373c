// GIF, JPEG, BMP and PNG picture files are decoded by the toolkit, which the format layer must not
// reach: the programs install a decoder at start-up (formats/picture/qtpicture.h) and the previews
// ask it through this interface. Without one those pictures simply have no preview.
#pragma once

#include <string_view>

#include "formats/screen/rgbaimage.h"

namespace vc {

// Picture kinds as PictureKindFromExtension (model/filetypetable.h) numbers them; 6 is a
// character map.
enum TPictureKind : int {
    pkNone = 0,
    pkGif = 1,
    pkJpg = 2,
    pkBmp = 3,
    pkDwp = 4,
    pkPng = 5,
    pkCharMap = 6,
    pkDwm = 7,
};

class TPictureDecoder {
public:
    virtual ~TPictureDecoder() = default;
    // The first frame of a whole picture file of the kind (pkGif, pkJpg, pkBmp or pkPng) into image;
    // false, image untouched, when the bytes are not such a picture. Never throws.
    virtual bool Decode(std::string_view bytes, int kind, TRgbaImage& image) = 0;
};

// The decoder in force, or nullptr. The caller keeps ownership; nullptr uninstalls.
TPictureDecoder* PictureDecoder();
void SetPictureDecoder(TPictureDecoder* decoder);

}  // namespace vc
