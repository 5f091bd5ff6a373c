// The unpacker of the packed block bodies of Warajevo tapes: an LZ77 variant with its control bits
// and its bytes in two separate streams.
//
//   packed bytes 0..C        the bit stream, most significant bit first
//   packed bytes C+1..P-1    the byte stream (literals, long lengths, distances)
//
// Bit 0: a literal byte. Bit 1: a match of n bytes at distance D, copied one byte at a time from
// D - 1 bytes before the byte being written (so a match may repeat the bytes it produces):
//   length  0 0 = 3;  0 1 0 = 2 with a one-byte distance;  0 1 1 x = x + 10;
//           1 0 b = 4 + b;  1 1 b1 b2 = 6 + 2*b1 + b2
//   distance (other than n = 2 short): a byte L, then the high part H:
//           1 = 0;  0 1 b1..b4 = 7 + b1b2b3b4;  0 0 1 b1 b2 = 3 + b1b2;  0 0 0 b = 1 + b
//           D = H * 256 + L
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/bytes.h"

namespace vc {

class TWarajevoUnpacker {
public:
    // Packed: the P packed bytes; LastBitByte: C; UnpackedLength: U.
    TWarajevoUnpacker(std::string_view packed, size_t lastBitByte, size_t unpackedLength);

    // True when all U bytes came out. A stream that runs out of bits or bytes first, or a match that
    // reaches before the first output byte or into bytes not yet written (D of 0 or 1), fails.
    bool Unpack();
    RawBytes& Output() { return output_; }

private:
    bool GetBit(int& bit);
    bool GetBits(int count, int& value);
    bool GetByte(uint8_t& byte);
    void PutByte(uint8_t byte) { output_.push_back(static_cast<char>(byte)); }
    bool Full() const { return output_.size() >= limit_; }

    ByteReader bits_;   // packed bytes 0..C
    ByteReader bytes_;  // packed bytes C+1..P-1
    uint8_t current_ = 0;
    int bitsLeft_ = 0;
    RawBytes output_;
    size_t limit_;
};

// Unpacks into Output (cleared first); false as TWarajevoUnpacker::Unpack.
bool UnpackWarajevoBlock(std::string_view packed, size_t lastBitByte, size_t unpackedLength,
                         RawBytes& output);

}  // namespace vc
