// seeds: tzx
// Reads a TZX file with the control, information and custom information blocks in place, with and
// without folding its groups, writes it as TZX and as PZX and reads both again.
#include <cstddef>
#include <cstdint>

#include "formats/tape/pzxformat.h"
#include "formats/tape/tzxcontrol.h"
#include "formats/tape/tzxcustom.h"
#include "tzxroundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = [] {
        vc::RegisterTzxControlBlocks();
        vc::RegisterTzxCustomBlocks();
        return true;
    }();
    (void)registered;
    vc::fuzz::TzxRoundTrip(std::string_view(reinterpret_cast<const char*>(data), size),
                           [](vc::TSpectrumFile& doc) {
                               vc::ByteWriter pzx;
                               bool leftOut = false;
                               if (vc::SavePZXFile(doc, pzx, leftOut, true, nullptr) == 0) {
                                   vc::TSpectrumFile back;
                                   vc::LoadPZXFile(true, back, pzx.bytes(), "",
                                                   static_cast<int64_t>(pzx.size()), true, nullptr,
                                                   nullptr);
                               }
                           });
    return 0;
}
