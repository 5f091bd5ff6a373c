// Text files and the documents of the BASIC editors, kept whole as one block so that they travel
// inside tape and meta files: .txt/.asc as an instructions block, .qpd and .qpl as a Quilpad text,
// .qme as a Quillmere document. There is no writer; the tape and meta writers store the blocks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/filetypes.h"
#include "model/spectrumfile.h"

namespace vc {

// False when the file type is none of textfile, qpdfile, qplfile and qmefile.
bool ReadTextDocumentFile(TSpectrumFile& doc, std::string_view data, const std::string& crcText,
                          filetypes fileType, int64_t size);

void RegisterTextFormat();

}  // namespace vc
