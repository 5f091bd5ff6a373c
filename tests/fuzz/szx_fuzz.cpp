// Any bytes read as an SZX snapshot.
#include <cstddef>
#include <cstdint>

#include "formats/tape/szxformat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vc;
    TSpectrumFile doc;
    LoadSZXFile(doc, std::string_view(reinterpret_cast<const char*>(data), size), "", nullptr,
                static_cast<int64_t>(size));
    return 0;
}
