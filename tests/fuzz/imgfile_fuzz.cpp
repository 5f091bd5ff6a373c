// seeds: img
// Any bytes as the directory and first sectors of an IMG file (zero-filled to a whole disk)
// through its reader; what reads is written back and must read again.
#include "diskfile_fuzz.h"
#include "formats/disk/mgtformat.h"
#include "formats/disk/mgtimage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vc;
    RawBytes bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.size() < static_cast<size_t>(MgtImageSize)) bytes.resize(MgtImageSize, '\0');
    fuzz::ReadWriteRead(
        bytes, [](TSpectrumFile& d, std::string_view s) { return LoadMGTFile(2, d, s, "", 0, false, nullptr); },
        [](TSpectrumFile& d, RawBytes& o, bool& l) { return SaveMGTFile(true, d, o, l, false, nullptr); });
    return 0;
}
