// seeds: pzx
// Reads a PZX file in both modes, writes what it read and reads that again.
#include <cstddef>
#include <cstdint>

#include "formats/tape/pzxformat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    for (bool compatibility : {false, true}) {
        vc::TSpectrumFile doc;
        vc::TStringList options;
        vc::LoadPZXFile(compatibility, doc, file, "", static_cast<int64_t>(size), true, nullptr,
                        &options);
        vc::ByteWriter out;
        bool skipped = false;
        if (vc::SavePZXFile(doc, out, skipped, true, nullptr) == 0) {
            vc::TSpectrumFile back;
            vc::LoadPZXFile(compatibility, back, out.bytes(), "", static_cast<int64_t>(out.size()),
                            true, nullptr, nullptr);
        }
    }
    return 0;
}
