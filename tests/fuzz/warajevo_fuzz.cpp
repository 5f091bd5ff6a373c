// Any bytes read as a Warajevo tape, both ways of adding sampled blocks; and the same bytes unpacked
// as one packed body, its first four bytes giving the unpacked length and the last bit-stream byte.
#include <cstddef>
#include <cstdint>

#include "formats/tape/warajevo.h"
#include "formats/tape/warajevoformat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vc;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (bool sampledAsDirect : {false, true}) {
        TSpectrumFile doc;
        LoadWarajevoFile(sampledAsDirect, doc, bytes, nullptr, static_cast<int64_t>(size), "");
    }
    if (size >= 4) {
        const size_t unpacked = data[0] | (data[1] << 8);
        const size_t lastBitByte = data[2] | (data[3] << 8);
        RawBytes out;
        if (UnpackWarajevoBlock(bytes.substr(4), lastBitByte, unpacked, out) && out.size() != unpacked)
            __builtin_trap();
    }
    return 0;
}
