// seeds: scl
// Any bytes as an SCL file through its reader; what reads is written back and must read again.
#include "diskfile_fuzz.h"
#include "formats/disk/trdformat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vc;
    fuzz::ReadWriteRead(
        std::string_view(reinterpret_cast<const char*>(data), size),
        [](TSpectrumFile& d, std::string_view s) { return LoadSCLFile(d, s, "", 0, false, nullptr); },
        [](TSpectrumFile& d, RawBytes& o, bool& l) { return SaveSCLFile(d, o, l, false, nullptr); });
    return 0;
}
