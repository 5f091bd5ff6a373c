// A bit array over an index range: the allocation map of disk images and the packer of fixed-width
// symbol streams (TZX generalized data). Index i lives in byte (i - Low) / 8 at bit (i - Low) % 8,
// bit 0 the least significant.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/bytes.h"

namespace vc {

class TBinaryArray {
public:
    // Indexes low..high, all clear; ceil((high - low + 1) / 8) bytes (none when high < low).
    TBinaryArray(int32_t low, int32_t high);
    // Low 0, High 8 x size - 1, the bits a copy of the bytes.
    static TBinaryArray CreateFromBytes(std::string_view bytes);

    RawBytes Bits;
    int32_t Low = 0;
    int32_t High = -1;

    // Indexes outside Low..High are ignored (set) or read as false (get).
    void SetBit(int32_t index, bool value);
    bool GetBit(int32_t index) const;

    // The range [from, to] is narrowed: a from below Low or negative means Low, a to above High or
    // negative means High.
    int32_t CountBits(bool value, int32_t from, int32_t to) const;
    bool FindBit(bool value, int32_t& index, int32_t from, int32_t to) const;
    // First s in [from, lastStart] with count bits from s all equal to value. A negative lastStart,
    // or one whose run would pass High, means High - count + 1.
    bool FindRun(bool value, int32_t count, int32_t& index, int32_t from, int32_t lastStart) const;

    // Fixed-width slots (width 1..30) over the whole byte string, for arrays starting at index 0.
    // Order 1 packs most significant bit first (byte p / 8, bit 7 - p % 8), any other order least
    // significant bit first (bit p % 8).
    int32_t SlotCount(int width, bool& hasRemainder) const;
    void WriteValue(int width, int32_t slot, uint32_t value, int order);
    uint32_t ReadValue(int width, int32_t slot, int order) const;

private:
    TBinaryArray() = default;
    bool SlotRange(int width, int32_t slot, int64_t& first, int64_t& last) const;
};

// Symbols of bitsPerSymbol bits packed most significant bit first, shown as '#3, #0, #1'; at most
// maxCount symbols. min and max are -1 when there is none.
void SymbolStreamToList(std::string_view data, int32_t maxCount, int bitsPerSymbol, int32_t& minValue,
                        int32_t& maxValue, std::string& text);
// The reverse; an item that is no number writes all ones.
void SymbolListToStream(std::string_view text, int bitsPerSymbol, RawBytes& data);

}  // namespace vc
