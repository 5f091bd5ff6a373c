// Picture files (.bmp, .gif, .jpg, .png) open as one picture block holding the file unchanged; its
// content matters only when the block is previewed. SevenUp pictures (.sev) go to their reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/filetypes.h"
#include "model/spectrumfile.h"

namespace vc {

// 0 success; 1 read error; 3 a SevenUp file that does not read (its reader shows why).
int ReadPictureFile(TSpectrumFile& doc, bool isMlt, std::string_view data, const std::string& crcText,
                    int64_t size, filetypes fileType, bool addFileInfo, bool showErrors);

void RegisterPictureFormat();

}  // namespace vc
