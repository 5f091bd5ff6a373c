// seeds: bas bsc bsd
// Reads the data as a BASin program text, code file and data file; a text that reads writes back.
#include <cstddef>
#include <cstdint>

#include "formats/basinformat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    vc::TSpectrumFile doc;
    if (vc::ReadBasFile("fuzz.bas", doc, file, false, static_cast<int64_t>(size), "").empty()) {
        vc::ByteWriter out;
        bool left = false;
        if (vc::WriteBasFile(doc, out, left, false) != 0) __builtin_trap();
    }
    vc::TSpectrumFile code, array;
    vc::ReadBscFile(code, file, "", false, static_cast<int64_t>(size));
    vc::ReadBsdFile(array, file, "", false, static_cast<int64_t>(size));
    return 0;
}
