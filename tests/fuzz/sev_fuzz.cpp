// seeds: sev
// Reads a SevenUp file, writes what it read and reads that again: the maps must come back.
#include <cstddef>
#include <cstdint>

#include "formats/screen/sevformat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    vc::TSpectrumFile doc;
    const int code = vc::ReadSevFile(doc, file, "", true, true, true, static_cast<int64_t>(size));
    vc::RawBytes out;
    bool leftOut = false;
    if (vc::WriteSevFile(doc, out, leftOut, true) != 0) {
        if (code == 0) __builtin_trap();  // a file that reads whole is written again
        return 0;
    }
    vc::TSpectrumFile back;
    if (vc::ReadSevFile(back, out, "", true, true, false, static_cast<int64_t>(out.size())) != 0) __builtin_trap();
    int maps = 0;
    for (int i = 0; i < doc.BlockCount(); ++i) {
        const vc::blocktypes t = doc.GetBlockType(i);
        if (t != vc::colouredcharmap && t != vc::transparentcharmap) continue;
        const int j = 1 + maps++;  // the read back document has the format block first
        if (back.GetBlockType(j) != t || back.GetBlockDataString(j) != doc.GetBlockDataString(i)) __builtin_trap();
    }
    return 0;
}
