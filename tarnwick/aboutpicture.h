// The block editor's about picture (512 x 128), drawn in code.
#pragma once

#include <QPixmap>

namespace vc {

QPixmap LoadAboutPicture();

}  // namespace vc
