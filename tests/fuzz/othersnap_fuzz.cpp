// Any bytes read by each of the ACH, SNP, SIT, SEM, SNX, SP, ZX, PRG and RAW readers.
#include <cstddef>
#include <cstdint>

#include "formats/tape/snapshots_other.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vc;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto length = static_cast<int64_t>(size);
    for (auto load : {LoadACHFile, LoadSNPFile, LoadSITFile, LoadSEMFile, LoadSNXFile, LoadSPFile}) {
        TSpectrumFile doc;
        load(doc, bytes, "", length, false);
    }
    for (auto load : {LoadZXFile, LoadPRGFile, LoadRAWFile}) {
        TSpectrumFile doc;
        load(doc, bytes, "", length);
    }
    // Inputs are short; the run codes are also worth a look on their own.
    CountSnxUnpacked(bytes);
    return 0;
}
