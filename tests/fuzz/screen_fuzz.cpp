// seeds: scr mlt ifli
// Reads a screen file (the first byte chooses the MLT flag), writes it back, which must give the
// same bytes for every writable kind, and previews and converts what it read.
#include <cstddef>
#include <cstdint>

#include "formats/screen/dwpformat.h"
#include "formats/screen/scrformat.h"
#include "formats/screen/zxdisplay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool isMlt = data[0] & 1;
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
    vc::TSpectrumFile doc;
    uint8_t kind = 0;
    const int code = vc::ReadScreenFile(doc, file, isMlt, "", static_cast<int64_t>(file.size()), true, true, kind);
    vc::RawBytes out;
    bool skipped = false;
    const int written = vc::WriteScreenFile(doc, out, isMlt, skipped, true);
    // Hi-res screens are read but not written; every other kind comes back as it was.
    if (code == 0 && kind != 5 && kind != 6 && (written != 0 || out != file)) __builtin_trap();
    for (int i = 0; i < doc.BlockCount(); ++i) {
        vc::TRgbaImage exact, thumb(64, 48);
        vc::RenderBlockPreview(exact, doc, i, true);
        vc::RenderBlockPreview(thumb, doc, i, false);
        if (thumb.Width() != 64 || thumb.Height() != 48) __builtin_trap();
    }
    int used = 0;
    if (vc::WriteDwpFile(0, doc, out, used, true, skipped) == 0) {
        vc::TStringList lines;
        vc::LoadTextLines(out, lines);
        vc::TDwpPicture picture;
        if (vc::ParseDwpPicture(lines, picture) != 0) __builtin_trap();
    }
    return 0;
}
