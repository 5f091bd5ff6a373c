// seeds: chx
// Reads a CHX font, writes what it read and reads that again: the same characters must come back.
#include <cstddef>
#include <cstdint>

#include "formats/screen/chxformat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    vc::TSpectrumFile doc;
    const int code = vc::ReadChxFile(doc, file, "", true, static_cast<int64_t>(size));
    vc::RawBytes out;
    bool leftOut = false;
    if (vc::WriteChxFile(doc, out, leftOut, true) != 0) {
        if (code == 0) __builtin_trap();
        return 0;
    }
    vc::TSpectrumFile back;
    if (vc::ReadChxFile(back, out, "", true, static_cast<int64_t>(out.size())) != 0) __builtin_trap();
    if (code == 0) {
        if (back.BlockCount() != doc.BlockCount()) __builtin_trap();
        for (int i = 2; i < doc.BlockCount(); ++i)
            if (back.GetBlockRecord(i) != doc.GetBlockRecord(i) ||
                back.GetBlockDataString(i) != doc.GetBlockDataString(i))
                __builtin_trap();
    }
    return 0;
}
