// seeds: tap
// A TAP file that reads without error is written back byte for byte.
#include <cstddef>
#include <cstdint>

#include "formats/tape/tapformat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    vc::TSpectrumFile doc;
    const int code = vc::LoadTAPFile(doc, file, "", static_cast<int64_t>(size), true, nullptr);
    vc::ByteWriter out;
    bool skipped = false;
    const int saved = vc::SaveTAPFile(doc, out, skipped, true, nullptr);
    if (code == 0 && (saved != 0 || out.bytes() != file)) __builtin_trap();
    return 0;
}
