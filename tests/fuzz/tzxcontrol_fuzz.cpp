// seeds: tzx
// Reads a TZX file with the control, information and custom information blocks in place, with and
// without folding its groups, writes it as TZX and as PZX and reads both again.
#include <cstddef>
#include <cstdint>

#include "formats/tape/pzxformat.h"
#include "formats/tape/tzxcontrol.h"
#include "formats/tape/tzxcustom.h"
#include "formats/tape/tzxformat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = [] {
        vc::RegisterTzxControlBlocks();
        vc::RegisterTzxCustomBlocks();
        return true;
    }();
    (void)registered;
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    for (bool implode : {false, true}) {
        vc::TSpectrumFile doc;
        vc::TStringList options;
        vc::LoadTZXFile(doc, file, "", static_cast<int64_t>(size), true, implode, true, nullptr,
                        &options);
        vc::ByteWriter tzx;
        bool leftOut = false;
        if (vc::SaveTZXFile(doc, tzx, leftOut, true, nullptr) == 0) {
            vc::TSpectrumFile back;
            vc::LoadTZXFile(back, tzx.bytes(), "", static_cast<int64_t>(tzx.size()), true, implode,
                            true, nullptr, nullptr);
        }
        vc::ByteWriter pzx;
        if (vc::SavePZXFile(doc, pzx, leftOut, true, nullptr) == 0) {
            vc::TSpectrumFile back;
            vc::LoadPZXFile(true, back, pzx.bytes(), "", static_cast<int64_t>(pzx.size()), true,
                            nullptr, nullptr);
        }
    }
    return 0;
}
