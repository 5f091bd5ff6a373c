// seeds: csw
// Reads a CSW file, writes what it read and reads that again: the recording must survive.
#include <cstddef>
#include <cstdint>

#include "formats/tape/cswformat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    vc::TSpectrumFile doc;
    const int code = vc::LoadCSWFile(doc, file, "", true, static_cast<int64_t>(size));
    vc::ByteWriter out;
    bool other = false;
    if (vc::SaveCSWFile(doc, out, other, true) == 0) {
        vc::TSpectrumFile back;
        int64_t rate = 0;
        vc::RawBytes pulses;
        const int again = vc::ReadCSWStream(&back, out.bytes(), "", true, rate, pulses,
                                            static_cast<int64_t>(out.size()));
        if (code == 0 && again != 0) __builtin_trap();
    }
    return 0;
}
