// seeds: pok
// Reads a POK trainer file: every POKE block has an address of the Spectrum's memory.
#include <cstddef>
#include <cstdint>

#include "formats/screen/pokeformat.h"
#include "model/textfields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    vc::TSpectrumFile doc;
    if (!vc::ReadPokeFile(doc, file, "", static_cast<int64_t>(size))) __builtin_trap();
    for (int i = 0; i < doc.BlockCount(); ++i) {
        if (doc.GetBlockType(i) != vc::tzxpokeblock) continue;
        std::string values;
        if (!doc.GetBlockValues(i, values)) __builtin_trap();
        const int32_t address = vc::StrToIntDefault(vc::GetField(values, 1, '\x01'), -1);
        if (address < 0 || address > 65535) __builtin_trap();
    }
    return 0;
}
