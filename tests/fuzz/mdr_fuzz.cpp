// Any bytes read as a Microdrive cartridge. Short inputs are padded to a full cartridge so that the
// sector checks, the catalogue and the record joining are reached, not just the size check.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/tape/mdrformat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vc;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TSpectrumFile doc;
    LoadMDRFile(doc, bytes, "", static_cast<int64_t>(size), nullptr);
    constexpr size_t full = MdrSectorCount * MdrSectorSize + 1;
    if (size < full) {
        std::string image(bytes);
        image.resize(full, '\0');
        TSpectrumFile padded;
        LoadMDRFile(padded, image, "", static_cast<int64_t>(full), nullptr);
    }
    return 0;
}
