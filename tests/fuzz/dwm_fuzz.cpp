// seeds: dwm dwp
// Reads a picture editor map and picture: a map that reads is written again and reads back as the
// same blocks; both draw without fault.
#include <cstddef>
#include <cstdint>

#include "formats/screen/dwmformat.h"
#include "formats/screen/dwpformat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    vc::TSpectrumFile doc;
    const int code = vc::ReadDwmFile(doc, file, "", true, static_cast<int64_t>(size));
    vc::TStringList lines;
    vc::LoadTextLines(file, lines);
    vc::TRgbaImage image;
    int height = 0;
    vc::RenderDwmMap(lines, image, true, nullptr, height);
    bool noAttributes = false;
    vc::RenderDwpPicture(lines, image, noAttributes, nullptr, height, true);
    if (code == 0) {
        vc::RawBytes out;
        bool skipped = false;
        if (vc::WriteDwmFile(doc, out, skipped, true) != 0) __builtin_trap();
        vc::TSpectrumFile back;
        if (vc::ReadDwmFile(back, out, "", true, static_cast<int64_t>(out.size())) != 0) __builtin_trap();
        if (back.BlockCount() != doc.BlockCount()) __builtin_trap();
        for (int i = 2; i < doc.BlockCount(); ++i)
            if (back.GetBlockDataString(i) != doc.GetBlockDataString(i)) __builtin_trap();
    }
    vc::TSpectrumFile picture;
    if (vc::ReadDwpFile(picture, file, "", true, true, static_cast<int64_t>(size)) != 0) __builtin_trap();
    return 0;
}
