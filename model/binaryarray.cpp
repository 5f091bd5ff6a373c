/*
 * Keeps bits packed in a byte string and searches, counts and edits them, singly or as fixed-width
 * values. Low and High bound the indexes the methods accept, and Bits holds the bytes, rounded up
 * to whole ones. Two bit orders meet here: SetBit, GetBit and the searches built on them put the
 * first index in the lowest bit of a byte, while WriteValue and ReadValue with order 1 start at
 * the highest. The two symbol functions at the end use order 1 to turn packed symbols into a text
 * list and back.
 */
#include "model/binaryarray.h"

#include <algorithm>

#include "model/textfields.h"

namespace vc {

TBinaryArray::TBinaryArray(int32_t low, int32_t high) : Low(low), High(high) {
    // Counted in 64 bits, as high - low can exceed an int32_t. Indexes 0 to 9 are 10 bits and take
    // 2 bytes; a high below low leaves Bits empty.
    int64_t count = static_cast<int64_t>(high) - low + 1;
    if (count > 0) Bits.assign(static_cast<size_t>((count + 7) / 8), '\0');
}

TBinaryArray TBinaryArray::CreateFromBytes(std::string_view bytes) {
    TBinaryArray a;
    a.Low = 0;
    // Empty input gives High = -1, so no index is in range.
    a.High = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(bytes.size()) * 8 - 1,
                                                    INT32_MAX));
    a.Bits.assign(bytes);
    return a;
}

void TBinaryArray::SetBit(int32_t index, bool value) {
    if (index < Low || index > High) return;
    // With Low 0, index 10 is bit 2 of byte 1, so the mask is 04h.
    int64_t offset = static_cast<int64_t>(index) - Low;
    char& byte = Bits[static_cast<size_t>(offset / 8)];
    const char mask = static_cast<char>(1u << (offset % 8));
    byte = value ? static_cast<char>(byte | mask) : static_cast<char>(byte & ~mask);
}

bool TBinaryArray::GetBit(int32_t index) const {
    if (index < Low || index > High) return false;
    int64_t offset = static_cast<int64_t>(index) - Low;
    return (static_cast<unsigned char>(Bits[static_cast<size_t>(offset / 8)]) >> (offset % 8)) & 1;
}

namespace {
// A negative bound, a from below low or a to above high falls back to the end of the range, so
// callers can pass -1 for no limit.
void Narrow(int32_t low, int32_t high, int32_t from, int32_t to, int32_t& start, int32_t& end) {
    start = (from >= low && from >= 0) ? from : low;
    end = (to <= high && to >= 0) ? to : high;
}
}  // namespace

int32_t TBinaryArray::CountBits(bool value, int32_t from, int32_t to) const {
    int32_t start, end;
    Narrow(Low, High, from, to, start, end);
    int32_t n = 0;
    // The 64-bit counter lets the loop end even when end is INT32_MAX.
    for (int64_t i = start; i <= end; ++i)
        if (GetBit(static_cast<int32_t>(i)) == value) ++n;
    return n;
}

bool TBinaryArray::FindBit(bool value, int32_t& index, int32_t from, int32_t to) const {
    int32_t start, end;
    Narrow(Low, High, from, to, start, end);
    for (int64_t i = start; i <= end; ++i) {
        if (GetBit(static_cast<int32_t>(i)) == value) {
            index = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

bool TBinaryArray::FindRun(bool value, int32_t count, int32_t& index, int32_t from,
                           int32_t lastStart) const {
    if (count <= 0) return false;
    int32_t start = (from >= Low && from >= 0) ? from : Low;
    int64_t last = lastStart;
    // Without a usable lastStart, the latest start is the one whose run still ends at High: a run
    // of 3 in 0 to 9 can start at 7 at the latest.
    if (last < 0 || last + count - 1 > High) last = static_cast<int64_t>(High) - count + 1;
    if (last < start) return false;
    // One pass: the run ending at i started at i - run + 1.
    int64_t run = 0;
    for (int64_t i = start; i <= last + count - 1; ++i) {
        run = GetBit(static_cast<int32_t>(i)) == value ? run + 1 : 0;
        if (run >= count) {
            index = static_cast<int32_t>(i - count + 1);
            return true;
        }
    }
    return false;
}

int32_t TBinaryArray::SlotCount(int width, bool& hasRemainder) const {
    hasRemainder = false;
    if (width < 1 || width > 30) return 0;
    // Counts whole bytes, including padding bits: 3 bytes with width 5 give 4 slots and a
    // remainder.
    int64_t bits = static_cast<int64_t>(Bits.size()) * 8;
    hasRemainder = bits % width != 0;
    return static_cast<int32_t>(std::min<int64_t>(bits / width, INT32_MAX));
}

bool TBinaryArray::SlotRange(int width, int32_t slot, int64_t& first, int64_t& last) const {
    if (width < 1 || width > 30) return false;
    first = static_cast<int64_t>(slot) * width;
    last = first + width - 1;
    return first >= Low && last <= High;
}

// In a zero byte, order 1 with width 2, slot 1 and value 1 fills positions 3 and 2 from the
// value's low bit up; position 3 is bit 4, so the byte becomes 10h. Another order puts the low bit
// first and gives 04h. A slot partly outside Low..High is not written at all.
void TBinaryArray::WriteValue(int width, int32_t slot, uint32_t value, int order) {
    int64_t first, last;
    if (!SlotRange(width, slot, first, last)) return;
    for (int k = 0; k < width; ++k) {
        int64_t p = order == 1 ? last - k : first + k;
        size_t byte = static_cast<size_t>(p / 8);
        if (byte >= Bits.size()) continue;
        unsigned bit = order == 1 ? 7 - static_cast<unsigned>(p % 8) : static_cast<unsigned>(p % 8);
        auto b = static_cast<unsigned char>(Bits[byte]);
        b = static_cast<unsigned char>(b & ~(1u << bit));
        if ((value >> k) & 1) b = static_cast<unsigned char>(b | (1u << bit));
        Bits[byte] = static_cast<char>(b);
    }
}

uint32_t TBinaryArray::ReadValue(int width, int32_t slot, int order) const {
    int64_t first, last;
    // The 0 for a refused slot cannot be told from a stored 0.
    if (!SlotRange(width, slot, first, last)) return 0;
    uint32_t value = 0;
    for (int k = 0; k < width; ++k) {
        int64_t p = order == 1 ? last - k : first + k;
        size_t byte = static_cast<size_t>(p / 8);
        if (byte >= Bits.size()) continue;
        unsigned bit = order == 1 ? 7 - static_cast<unsigned>(p % 8) : static_cast<unsigned>(p % 8);
        if ((static_cast<unsigned char>(Bits[byte]) >> bit) & 1) value |= 1u << k;
    }
    return value;
}

void SymbolStreamToList(std::string_view data, int32_t maxCount, int bitsPerSymbol, int32_t& minValue,
                        int32_t& maxValue, std::string& text) {
    minValue = -1;
    maxValue = -1;
    text.clear();
    if (data.empty()) return;
    TBinaryArray a = TBinaryArray::CreateFromBytes(data);
    bool remainder;
    int32_t n = std::min(maxCount, a.SlotCount(bitsPerSymbol, remainder));
    TStringList items;
    for (int32_t slot = 0; slot < n; ++slot) {
        // The byte 1Bh with two bits per symbol gives "#0, #1, #2, #3", minimum 0 and maximum 3. A
        // width of at most 30 bits keeps v from being negative, which leaves -1 free to mean no
        // value yet.
        auto v = static_cast<int32_t>(a.ReadValue(bitsPerSymbol, slot, 1));
        if (minValue < 0 || v < minValue) minValue = v;
        if (maxValue < 0 || v > maxValue) maxValue = v;
        items.push_back("#" + std::to_string(v));
    }
    text = JoinStrings(items, ", ");
}

void SymbolListToStream(std::string_view text, int bitsPerSymbol, RawBytes& data) {
    data.clear();
    int n = FieldCount(text, ',');
    if (n == 0) return;
    TBinaryArray a(0, static_cast<int32_t>(std::min<int64_t>(
                          static_cast<int64_t>(bitsPerSymbol) * n - 1, INT32_MAX)));
    size_t pos = 0;
    for (int32_t slot = 0; slot < n; ++slot) {
        size_t comma = text.find(',', pos);
        std::string_view item = text.substr(pos, comma == std::string_view::npos ? text.npos
                                                                                 : comma - pos);
        pos = comma + 1;
        // Removes the space that the ", " of SymbolStreamToList leaves before later items.
        if (slot > 0 && !item.empty() && item[0] == ' ') item.remove_prefix(1);
        if (!item.empty() && item[0] == '#') item.remove_prefix(1);
        // A value of -1 sets all bits of the slot, so with two bits per symbol it is stored as 3.
        int32_t v = StrToIntOrDefault(item, -1);
        a.WriteValue(bitsPerSymbol, slot, static_cast<uint32_t>(v), 1);
    }
    data = a.Bits;
}

}  // namespace vc
