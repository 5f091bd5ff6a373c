// zlib-compressed bytes for the tests of readers that inflate (CSW Z-RLE, SZX chunks). Kept apart
// from testsupport.h so only the areas linked with zlib include it.
#pragma once

#include <zlib.h>

#include <string_view>

#include "model/bytes.h"

namespace vc::test {

inline RawBytes ZlibCompressed(std::string_view bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    RawBytes out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
             static_cast<uLong>(bytes.size()));
    out.resize(size);
    return out;
}

}  // namespace vc::test
