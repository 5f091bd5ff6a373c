// seeds: dwp
// Previews any bytes as the picture blocks that need no toolkit decoder: a picture editor picture
// and map, and a character map whose cell counts come from the first bytes. Nothing may throw or
// read out of bounds, and the thumbnail keeps its size.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/screen/dwpformat.h"
#include "formats/screen/zxdisplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int width = static_cast<int8_t>(data[0]) * 37;
    const int height = static_cast<int8_t>(data[1]) * 41;
    const vc::RawBytes body(reinterpret_cast<const char*>(data) + 2, size - 2);
    vc::TSpectrumFile doc;
    const int length = static_cast<int>(body.size());
    doc.AddBlock(vc::tzxpictureblock, {std::string("DWP-picture"), std::string("DWP")}, body, length, -1, false);
    doc.AddBlock(vc::tzxpictureblock, {std::string("DWM-picture"), std::string("DWM")}, body, length, -1, false);
    doc.AddBlock(vc::tzxpictureblock, {std::string("PNG-picture"), std::string("PNG")}, body, length, -1, false);
    doc.AddBlock(vc::colouredcharmap, {std::string("1"), int64_t{width}, int64_t{height}}, body, length, -1, false);
    doc.AddBlock(vc::transparentcharmap, {std::string("1"), int64_t{width}, int64_t{height}}, body, length, -1, false);
    for (int i = 0; i < doc.BlockCount(); ++i) {
        vc::TRgbaImage exact, thumb(48, 32);
        vc::RenderBlockPreview(exact, doc, i, true);
        vc::RenderBlockPreview(thumb, doc, i, false);
        if (thumb.Width() != 48 || thumb.Height() != 32) __builtin_trap();
    }
    vc::RawBytes bytes;
    vc::ParseHexByteRow(body, bytes);
    return 0;
}
