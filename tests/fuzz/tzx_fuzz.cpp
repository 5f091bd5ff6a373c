// seeds: tzx
// Reads a TZX file with and without folding its groups, writes what it read and reads that again.
#include <cstddef>
#include <cstdint>

#include "formats/formats.h"
#include "tzxroundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every unit's TZX blocks take part, not only those of the TZX unit itself.
    vc::RegisterFormats();
    vc::fuzz::TzxRoundTrip(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
