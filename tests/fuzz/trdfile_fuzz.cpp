// seeds: trd
// Any bytes as a TRD file through its reader; what reads is written back as TRD and SCL and must
// read again.
#include "diskfile_fuzz.h"
#include "formats/disk/trdformat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vc;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto read = [](TSpectrumFile& d, std::string_view s) { return LoadTRDFile(d, s, "", 0, false, nullptr); };
    fuzz::ReadWriteRead(bytes, read,
                        [](TSpectrumFile& d, RawBytes& o, bool& l) { return SaveTRDFile(d, o, l, false, nullptr); });
    fuzz::ReadWriteRead(
        bytes, read, [](TSpectrumFile& d, RawBytes& o, bool& l) { return SaveSCLFile(d, o, l, false, nullptr); },
        [](TSpectrumFile& d, std::string_view s) { return LoadSCLFile(d, s, "", 0, false, nullptr); });
    return 0;
}
