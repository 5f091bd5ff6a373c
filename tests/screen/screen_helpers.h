// Screens and pictures made in code for the screen, picture and preview tests.
#pragma once

#include <cstdint>
#include <string>

#include "model/bytes.h"

namespace vc::test {

// count bytes of a fixed pseudo-random sequence (the same for every seed).
inline RawBytes PatternBytes(size_t count, uint32_t seed) {
    RawBytes bytes(count, '\0');
    for (char& c : bytes) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 16);
    }
    return bytes;
}

// A palette of 64 distinct GRB bytes.
inline RawBytes PaletteBytes() {
    RawBytes palette;
    for (int i = 0; i < 64; ++i) palette.push_back(static_cast<char>(i * 4 + 3));
    return palette;
}

}  // namespace vc::test
