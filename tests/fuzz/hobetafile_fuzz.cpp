// seeds: $b $c $d
// Any bytes as a Hobeta file through its reader; what reads is written back and must read again.
#include "diskfile_fuzz.h"
#include "formats/disk/trdformat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vc;
    fuzz::ReadWriteRead(
        std::string_view(reinterpret_cast<const char*>(data), size),
        [](TSpectrumFile& d, std::string_view s) { return LoadHobetaFile(true, "$c", d, s, "", 0, false); },
        [](TSpectrumFile& d, RawBytes& o, bool& l) { return SaveHobetaFile(d, o, l, false); });
    return 0;
}
