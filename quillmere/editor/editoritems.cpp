/*
 * Reads and builds the byte-coded items that a row is made of. A row is a string in which a
 * leading code byte decides how many bytes belong to an item. DeclaredItemLength derives that size
 * from the bytes, ItemLength limits it to what the row holds so that a walk can step by it, and
 * IsWholeItems compares the two views. The rest classifies codes, parses the line number at the
 * start of a row, and packs or unpacks the numerator item. Nothing is shared between calls beyond
 * the row passed in.
 */
#include "quillmere/editor/editoritems.h"

#include <algorithm>

#include "model/bytes.h"

namespace vc::quill {

namespace {

// The cast matters where char is signed: a byte of 128 or more would turn negative and pass tests
// such as <= 32.
uint8_t At(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

// Copies the whole record and then puts back this row's own sizes, validity and line number, so a
// field added to the record is carried over unless it is saved here too.
void Trowlayout::CarryStateFrom(const Trowlayout& other) {
    const int32_t height = rowHeight, width = rowWidth, number = lineNumber;
    const uint8_t valid = layoutValid;
    *this = other;
    rowHeight = height;
    rowWidth = width;
    layoutValid = valid;
    lineNumber = number;
}

// The result is at least 1 and never passes the row's end, so a loop stepping by it terminates
// even on a truncated item. At or past the end it is 1.
int ItemLength(std::string_view row, size_t pos) {
    const int64_t declared = DeclaredItemLength(row, pos);
    const int64_t left = pos < row.size() ? static_cast<int64_t>(row.size() - pos) : 1;
    return static_cast<int>(std::clamp<int64_t>(declared, 1, left));
}

bool IsWholeItems(std::string_view items) {
    for (size_t p = 0; p < items.size(); p += static_cast<size_t>(ItemLength(items, p)))
        if (DeclaredItemLength(items, p) > static_cast<int64_t>(items.size() - p)) return false;
    return true;
}

// May exceed the bytes left, which is how callers recognise a cut-off item. The sum is 64-bit, so
// a huge u32 length field cannot wrap to a small size.
int64_t DeclaredItemLength(std::string_view row, size_t pos) {
    if (pos >= row.size()) return 1;
    const size_t left = row.size() - pos;
    ByteReader r(row.substr(pos));
    const uint8_t code = r.u8();
    int64_t length = 1;
    // A u32 length field at offset at of the item, -1 when it is not all there.
    auto field = [&](size_t at) -> int64_t {
        if (left < at + 4) return -1;
        r.seek(at);
        return r.u32le();
    };
    switch (code) {
        case 1: case 2: case 3:
        case 15: case 16: case 17: case 18: case 19: case 20: case 21: case 22:
            length = 2;
            break;
        case 4: case 5: case 6: case 27:
            length = 3;
            break;
        case 7: case 11: case 12: case 31: {
            const int64_t n = field(1);
            // With code 7 and a field of 9 the item takes 14 bytes: the code, four length bytes
            // and nine of content.
            length = n < 0 ? static_cast<int64_t>(left) + 1 : 5 + n;
            break;
        }
        case 14:
            length = 6;
            break;
        case 23:
            if (left >= 4 && row.substr(pos + 1, 3) == ":1:") {
                const int64_t f = field(4);
                // The 23 fixed bytes include the second length at offset 11, so this test also
                // covers the read below.
                if (left < 23 || f < 0) {
                    length = static_cast<int64_t>(left) + 1;
                } else {
                    r.seek(11);
                    length = 23 + f + r.u32le();
                }
            } else {
                const int64_t n = field(4);
                length = n < 0 ? static_cast<int64_t>(left) + 1 : 8 + n;
            }
            break;
        case 28:
            length = 9;
            break;
        case 29:
            length = 10;
            break;
        case 30:
            length = left < 3 ? static_cast<int64_t>(left) + 1 : 3 + At(row, pos + 2);
            break;
        default:
            length = 1;
    }
    // A length field that is not all there makes the item reach past the row.
    return length < 1 ? 1 : length;
}

bool IsStateItem(uint8_t code) { return code == 3 || (code >= 16 && code <= 22) || code == 27 || code == 30; }

bool IsSpecialObject(uint8_t code) { return code == 3 || code == 22 || code == 23 || (code >= 27 && code <= 30); }

// Length counts the leading bytes up to 32, the digits and a cursor between digits, but not a
// cursor after the last digit. A space, "1", the cursor, "0" and then "P" give number 10 and
// length 4.
bool ParseRowLineNumber(std::string_view row, int& number, int& length, bool& cursorSeen, bool& leadingSeen) {
    number = 0;
    length = 0;
    cursorSeen = leadingSeen = false;
    size_t p = 0;
    for (; p < row.size() && At(row, p) <= 32; ++p) {
        if (At(row, p) == item::Cursor)
            cursorSeen = true;
        else
            leadingSeen = true;
        ++length;
    }
    int digits = 0;
    int value = 0;
    while (p < row.size()) {
        const uint8_t c = At(row, p);
        if (IsDigit(c)) {
            value = value * 10 + (c - '0');
            // Checking after each digit keeps value far from int overflow; the seen flags keep
            // their results on this exit.
            if (value > 65535) {
                number = length = 0;
                return false;
            }
            ++digits;
            ++p;
        } else if (c == item::Cursor && digits > 0 && p + 1 < row.size() && IsDigit(At(row, p + 1))) {
            cursorSeen = true;
            ++length;
            ++p;
        } else {
            break;
        }
    }
    // Digits that run to the end of the row do not count as a line number. Here number stays 0,
    // but length may already be nonzero.
    if (digits == 0 || p >= row.size()) return false;
    number = value;
    length += digits;
    return true;
}

bool StripContinuationMarks(std::string& row) {
    size_t n = row.find_first_not_of(static_cast<char>(item::Continuation));
    // No other byte was found, so the row is empty or all marks and is erased whole.
    if (n == std::string::npos) n = row.size();
    row.erase(0, n);
    return n > 0;
}

bool CountContinuationMarks(std::string_view row, int& count) {
    size_t n = row.find_first_not_of(static_cast<char>(item::Continuation));
    count = static_cast<int>(n == std::string_view::npos ? row.size() : n);
    return count > 0;
}

// Counts only the unbroken run at the start: "aaba" with the set "a" gives 2.
int CountCharsInSet(std::string_view text, std::string_view set) {
    size_t n = 0;
    while (n < text.size() && set.find(text[n]) != std::string_view::npos) ++n;
    return static_cast<int>(n);
}

// On false, the output string is left untouched; it may be null when only the test is wanted.
bool GetNumerator(std::string_view row, std::string* numerator) {
    if (row.size() < kNumeratorLength || At(row, 0) != item::Autonumber) return false;
    ByteReader r(row.substr(0, kNumeratorLength));
    r.skip(1);
    if (r.u32le() != 9) return false;
    const uint8_t kind = r.u8();
    if (kind != kNumeratorStart && kind != kNumeratorIncrement) return false;
    if (numerator) *numerator = std::string(row.substr(0, kNumeratorLength));
    return true;
}

bool HasNumerator(std::string_view row) { return GetNumerator(row); }

std::string MakeNumerator(int kind, int32_t value) {
    ByteWriter w;
    // The 9 is the size of what follows it: one kind byte at offset 5, the value at 6 to 9 and a
    // closing u32.
    w.u8(item::Autonumber).u32le(9).u8(static_cast<uint32_t>(kind)).u32le(static_cast<uint32_t>(value)).u32le(0xFFFFFFFFu);
    return w.take();
}

int NumeratorKind(std::string_view numerator) {
    return numerator.size() >= kNumeratorLength ? At(numerator, 5) : 0;
}

// Reads the value back as signed, so a negative one survives the unsigned cast in MakeNumerator.
// Only the size is checked, so pass what GetNumerator returned.
int32_t NumeratorValue(std::string_view numerator) {
    if (numerator.size() < kNumeratorLength) return 0;
    ByteReader r(numerator.substr(6, 4));
    return r.s32le();
}

}  // namespace vc::quill
