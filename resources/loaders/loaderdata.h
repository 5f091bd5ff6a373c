// Data built into the programs for the BASIC loader generators. Plain C++ (no Qt): the model and
// format layers use it.
#pragma once

#include <string_view>

namespace vc {

// The pixel bytes of one screen third (2048 bytes) shown in the middle of generated loading screens.
std::string_view BannerPicture();
// The turbo loading and saving routine, loaded at 64036; empty when the build had no assembler.
std::string_view TurboLoaderCode();

}  // namespace vc
