// Reading back the description values of tape blocks. The writers take numbers and lists from text
// the user may have edited, so blanks and control characters around them do not count.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "formats/tape/tzxformat.h"

namespace vc {

// The text without the characters up to the space at either end.
std::string_view Trimmed(std::string_view s);
// A whole decimal number (an optional "-" and digits, blanks around them) or false.
bool ParseNumber(std::string_view text, int64_t& value);
// The items between separators, none for a blank text.
std::vector<std::string_view> SplitAt(std::string_view text, char separator);
// The block's description values.
TTzxValues ValuesOf(const TSpectrumFile& doc, int index);

}  // namespace vc
