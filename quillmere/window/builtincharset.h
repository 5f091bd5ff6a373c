// The editor's own 8x8 character set (256 characters of 8 bytes, top row first, bit 7 leftmost).
#pragma once

#include <string>

namespace vc::quill {

// The 2048 bytes of the built-in set.
std::string BuiltInCharset();
// The built-in set with the bytes of a replacement file ("quillmere.chr") laid over it from its
// start: 2048 bytes replace it whole, fewer leave the rest in place, more are cut.
std::string CharsetWithOverride(const std::string& fileBytes);

}  // namespace vc::quill
