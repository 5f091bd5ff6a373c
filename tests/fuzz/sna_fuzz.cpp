// Any bytes read as an SNA snapshot; whatever reads is written back and read again.
#include <cstddef>
#include <cstdint>

#include "formats/tape/snaformat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vc;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TSpectrumFile doc;
    LoadSNAFile(doc, bytes, "", static_cast<int64_t>(size), false);
    ByteWriter out;
    bool skipped;
    if (SaveSNAFile(doc, out, skipped, false) == 0) {
        TSpectrumFile back;
        LoadSNAFile(back, out.bytes(), "", static_cast<int64_t>(out.size()), false);
    }
    return 0;
}
