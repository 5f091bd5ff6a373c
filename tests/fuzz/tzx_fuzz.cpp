// seeds: tzx
// Reads a TZX file with and without folding its groups, writes what it read and reads that again.
#include <cstddef>
#include <cstdint>

#include "formats/formats.h"
#include "formats/tape/tzxformat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every unit's TZX blocks take part, not only those of the TZX unit itself.
    vc::RegisterFormats();
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    for (bool implode : {false, true}) {
        vc::TSpectrumFile doc;
        vc::TStringList options;
        vc::LoadTZXFile(doc, file, "", static_cast<int64_t>(size), true, implode, true, nullptr,
                        &options);
        vc::ByteWriter out;
        bool leftOut = false;
        if (vc::SaveTZXFile(doc, out, leftOut, true, nullptr) == 0) {
            vc::TSpectrumFile back;
            vc::LoadTZXFile(back, out.bytes(), "", static_cast<int64_t>(out.size()), true, implode,
                            true, nullptr, nullptr);
        }
    }
    return 0;
}
