// seeds: ctile btile wtile
// Reads any bytes as each tile kind and previews every tile.
#include <cstddef>
#include <cstdint>

#include "formats/screen/tileformat.h"
#include "formats/screen/zxdisplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    for (vc::filetypes kind : {vc::ctilefile, vc::btilefile, vc::wtilefile}) {
        vc::TSpectrumFile doc;
        if (vc::ReadTileFile(doc, file, "", true, static_cast<int64_t>(size), kind) != 0) __builtin_trap();
        for (int i = 0; i < doc.BlockCount(); ++i) {
            vc::TRgbaImage thumb(8, 8);
            vc::RenderBlockPreview(thumb, doc, i, false);
        }
    }
    return 0;
}
