/*
 * Expands a packed block by reading control bits from one stream and whole bytes from another,
 * each with its own position. Unpack decodes one literal or match per round and appends it to the
 * output, which also serves as the dictionary that matches copy from. It stops at the wanted
 * length, or fails as soon as a stream runs dry or a distance is out of range.
 */
#include "formats/tape/warajevo.h"

#include <utility>

namespace vc {

TWarajevoUnpacker::TWarajevoUnpacker(std::string_view packed, size_t lastBitByte,
                                     size_t unpackedLength)
    : limit_(unpackedLength) {
    // The bit stream ends with byte C; it never runs on into the byte stream.
    const size_t split = lastBitByte < packed.size() ? lastBitByte + 1 : packed.size();
    // With 10 packed bytes and lastBitByte 3, the bits take bytes 0 to 3 and the byte stream 4 to
    // 9. A lastBitByte past the end leaves the byte stream empty.
    bits_ = ByteReader(packed.substr(0, split));
    bytes_ = ByteReader(packed.substr(split));
    output_.reserve(unpackedLength);
}

bool TWarajevoUnpacker::GetBit(int& bit) {
    // A new byte is fetched only when a bit of it is needed, so using up the last bit is no
    // failure.
    if (bitsLeft_ == 0) {
        if (!bits_.tryU8(current_)) return false;
        bitsLeft_ = 8;
    }
    --bitsLeft_;
    bit = (current_ >> bitsLeft_) & 1;
    return true;
}

bool TWarajevoUnpacker::GetBits(int count, int& value) {
    value = 0;
    for (int i = 0; i < count; ++i) {
        int bit;
        if (!GetBit(bit)) return false;
        value = value * 2 + bit;
    }
    return true;
}

bool TWarajevoUnpacker::GetByte(uint8_t& byte) { return bytes_.tryU8(byte); }

bool TWarajevoUnpacker::Unpack() {
    // The two readers are not rewound, so an unpacker is good for one call.
    output_.clear();
    while (!Full()) {
        int bit;
        if (!GetBit(bit)) return false;
        uint8_t byte;
        if (bit == 0) {
            if (!GetByte(byte)) return false;
            PutByte(byte);
            continue;
        }
        // The match length.
        int length = 0;
        bool shortDistance = false;
        int value;
        if (!GetBit(bit)) return false;
        if (bit == 0) {
            if (!GetBit(bit)) return false;
            if (bit == 0) {
                length = 3;
            } else {
                if (!GetBit(bit)) return false;
                if (bit == 0) {
                    length = 2;
                    shortDistance = true;
                } else {
                    if (!GetByte(byte)) return false;
                    length = byte + 10;
                }
            }
        } else {
            if (!GetBit(bit)) return false;
            if (bit == 0) {
                if (!GetBits(1, value)) return false;
                length = 4 + value;
            } else {
                if (!GetBits(2, value)) return false;
                length = 6 + value;
            }
        }
        // The distance.
        size_t distance;
        // After a long length this is the second byte taken from the byte stream; the order
        // matters.
        if (!GetByte(byte)) return false;
        if (shortDistance) {
            distance = byte;
        } else {
            int high;
            if (!GetBit(bit)) return false;
            if (bit == 1) {
                high = 0;
            } else {
                if (!GetBit(bit)) return false;
                if (bit == 1) {
                    if (!GetBits(4, value)) return false;
                    high = 7 + value;
                } else {
                    if (!GetBit(bit)) return false;
                    if (bit == 1) {
                        if (!GetBits(2, value)) return false;
                        high = 3 + value;
                    } else {
                        if (!GetBits(1, value)) return false;
                        high = 1 + value;
                    }
                }
            }
            // Bits 0 1 0010 give high = 7 + 2 = 9, and with byte 5 the distance is 2309.
            distance = static_cast<size_t>(high) * 256 + byte;
        }
        // Distance 1 would name the byte being written and 0 the one after it.
        const size_t written = output_.size();
        if (distance < 2 || distance > written + 1) return false;
        // The index follows the growing output: distance 2 repeats the last byte. A match that
        // overshoots the limit is cut short and still succeeds.
        for (int i = 0; i < length && !Full(); ++i)
            PutByte(static_cast<uint8_t>(output_[output_.size() + 1 - distance]));
    }
    return true;
}

bool UnpackWarajevoBlock(std::string_view packed, size_t lastBitByte, size_t unpackedLength,
                         RawBytes& output) {
    TWarajevoUnpacker unpacker(packed, lastBitByte, unpackedLength);
    const bool ok = unpacker.Unpack();
    // Handed over on failure too, holding whatever was unpacked before it.
    output = std::move(unpacker.Output());
    return ok;
}

}  // namespace vc
