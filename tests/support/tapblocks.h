// Tape blocks built in code, as a TAP file holds them: the tests of every unit that reads or writes
// tapes make their input with these.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/bytes.h"

namespace vc::test {

inline uint8_t Xor(uint8_t flag, std::string_view data) {
    for (char c : data) flag ^= static_cast<uint8_t>(c);
    return flag;
}

// A block as a TAP file holds it: 2-byte length, flag, data, parity (computed unless given).
inline RawBytes TapBlock(uint8_t flag, std::string_view data, int parity = -1) {
    ByteWriter w;
    w.u16le(static_cast<uint32_t>(data.size() + 2)).u8(flag).bytes(data);
    w.u8(parity < 0 ? Xor(flag, data) : static_cast<uint32_t>(parity));
    return w.take();
}

// A raw 0- or 1-byte TAP block.
inline RawBytes TapFragment(std::string_view data) {
    ByteWriter w;
    w.u16le(static_cast<uint32_t>(data.size())).bytes(data);
    return w.take();
}

// The 17 data bytes of a tape header.
inline RawBytes TapeHeader(uint8_t type, std::string_view name, uint16_t length, uint16_t param1,
                           uint16_t param2) {
    std::string padded(name.substr(0, 10));
    padded.resize(10, ' ');
    ByteWriter w;
    w.u8(type).bytes(padded).u16le(length).u16le(param1).u16le(param2);
    return w.take();
}

}  // namespace vc::test
