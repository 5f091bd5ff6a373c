// Any bytes read as a Z80 snapshot and as an SLT file.
#include <cstddef>
#include <cstdint>

#include "formats/tape/z80format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vc;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TSpectrumFile z80;
    LoadZ80File(z80, bytes, "", static_cast<int64_t>(size), false, false);
    TSpectrumFile stopped;
    LoadZ80File(stopped, bytes, "", static_cast<int64_t>(size), true, false);
    TSpectrumFile slt;
    LoadSLTFile(slt, bytes, "", static_cast<int64_t>(size), false);
    return 0;
}
