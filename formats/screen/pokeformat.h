// POK trainer files: text lines (CR-separated; characters outside 32..126 dropped) whose first
// letter decides: N a new trainer named by the rest of the line, M or Z a memory change of it
// ("RAM page, address, value, old value", separated by blanks), Y the end of the trainers. The
// list, its trainers and their POKEs form one group of information blocks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/spectrumfile.h"

namespace vc {

// Always true. A line whose address is not a number in 0..65535 is ignored; a page that is no
// number or above 7, a value that is no number or above 255, and an old value of 0 become "?".
bool ReadPokeFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText, int64_t size);

void RegisterPokeFormat();

}  // namespace vc
