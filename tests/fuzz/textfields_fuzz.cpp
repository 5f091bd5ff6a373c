// seeds: none
// The byte-text codecs and field routines on any bytes: bytes written as hexadecimal, decimal or
// readable text read back unchanged, and the field routines stay inside the text.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "model/textfields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vc;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Each encoder's output must decode to the input exactly, empty input included.
    if (HexTextToBytes(BytesToHexText(bytes)) != bytes) __builtin_trap();
    if (DecimalTextToBytes(BytesToDecimalText(bytes)) != bytes) __builtin_trap();
    if (ReadableTextToBytes(BytesToReadableText(bytes)) != bytes) __builtin_trap();
    // Here the raw input itself is the text to decode, so malformed digits reach the decoders; the
    // results are dropped.
    HexTextToBytes(bytes);
    DecimalTextToBytes(bytes);
    ReadableTextToBytes(bytes);

    // Taking the first byte guarantees the separator occurs in the text; empty input has no byte
    // to take.
    const char separator = size > 0 ? bytes[0] : ',';
    const int count = FieldCount(bytes, separator);
    // Running to count + 1 also tries an index beyond the last field.
    for (int i = 0; i <= count + 1; ++i) {
        int length = 0, position = 0;
        FieldBounds(bytes, i, separator, length, position);
        // The sign tests come first, since a negative value would wrap in the unsigned sum.
        if (length < 0 || position < 0 || static_cast<size_t>(position) + length > size + 1)
            __builtin_trap();
        const std::string field = GetField(bytes, i, separator);
        if (static_cast<int>(field.size()) != FieldLength(bytes, i, separator)) __builtin_trap();
        std::string replaced = ReplaceField(bytes, i, separator, "x");
        (void)replaced;
    }
    TStringList list;
    SplitToList(list, bytes, separator);
    JoinStringsWithChar(list, separator);
    SplitLines(list, bytes);
    int index = 0;
    // The needle is the text's own first half, empty below two bytes.
    FindField(bytes, bytes.substr(0, size / 2), index, false, separator);
    LastPos(bytes.substr(size / 2), bytes);

    std::string text(bytes);
    CollapseRepeatedChar(text, separator);
    DeleteCharOnce(text, separator);
    MakeIdentifier(bytes);
    BlankQuotedText(bytes, true);
    // Widths run from -8 to 55: size 70 gives width -2 and mode 1.
    PadString(bytes, static_cast<int>(size % 64) - 8, ' ', static_cast<int>(size % 3));
    StrToIntDefault(bytes, 0);
    StrToIntOrDefault(bytes, 0);
    HexToInt64(bytes);
    ClampedIntegerText(bytes, -100, 100);
    // Copying avoids a misaligned read, and any bit pattern may result, NaN included.
    if (size >= sizeof(long double)) {
        long double value;
        std::memcpy(&value, data, sizeof value);
        FloatToStrWithSeparator(',', value);
    }
    return 0;
}
