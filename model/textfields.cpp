/*
 * Works on plain byte strings in three ways: reading and replacing numbered fields in
 * separator-joined text, turning lists into text and back, and converting numbers and raw bytes to
 * and from readable text. The functions keep no state between calls, so they can be used in any
 * order. Field access goes through LocateField, which turns a field number counted from 1 into a
 * byte range for its callers to copy, measure or overwrite. The list and byte parsers cut their
 * input into parts with ForEachPart and then handle one part at a time. Malformed input leads to a
 * neutral or default result or a dropped item, not an exception.
 */
#include "model/textfields.h"

#include <charconv>
#include <cmath>
#include <new>

namespace vc {

namespace {

// Only a to z change, whatever the locale; bytes from 128 up pass through, so comparisons built on
// this treat accented letters as different in each case.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Blanks as the record and settings texts know them: every control character and the space.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The result is a view into the caller's text and is valid only as long as that text is.
std::string_view TrimBlanks(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b])) ++b;
    while (e > b && IsBlank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

// 0-based [begin, end) of field `index`; false when the field does not exist.
bool LocateField(std::string_view text, int index, char separator, size_t& begin, size_t& end) {
    // An empty text has no fields at all, not one empty field; FieldCount and FindField keep the
    // same rule.
    if (index < 1 || text.empty()) return false;
    size_t pos = 0;
    // Each round steps over one separator. For field 3 of "a,bc,d" pos goes 0, 2, 5, and the range
    // found is [5, 6).
    for (int field = 1; field < index; ++field) {
        size_t next = text.find(separator, pos);
        if (next == std::string_view::npos) return false;
        pos = next + 1;
    }
    begin = pos;
    size_t next = text.find(separator, pos);
    // The last field has no separator after it and runs to the end of the text.
    end = next == std::string_view::npos ? text.size() : next;
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // -1 marks a character that is no hex digit; callers test for it before using the value.
    return -1;
}

// Splits at one character without the final-separator and #0 rules of SplitToList.
template <typename F>
void ForEachPart(std::string_view text, char separator, F&& f) {
    // Calls f for every part, empty ones included, so an empty text gives one call with an empty
    // part. The loop can't be stopped from inside f.
    size_t pos = 0;
    while (true) {
        size_t next = text.find(separator, pos);
        if (next == std::string_view::npos) {
            f(text.substr(pos));
            return;
        }
        f(text.substr(pos, next - pos));
        pos = next + 1;
    }
}

std::string CommasToSpaces(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c == ',' || c == ';') c = ' ';
    return s;
}

}  // namespace

// ---- Field routines ----

int FieldCount(std::string_view text, char separator) {
    // A final separator counts as starting one more, empty field: "a," has 2 fields here, while
    // SplitToList makes a single item of it.
    if (text.empty()) return 0;
    int n = 1;
    for (char c : text)
        if (c == separator) ++n;
    return n;
}

std::string GetField(std::string_view text, int index, char separator) {
    size_t b, e;
    // A missing field and an existing empty one both give an empty string; FieldBounds tells them
    // apart by the position.
    if (!LocateField(text, index, separator, b, e)) return {};
    return std::string(text.substr(b, e - b));
}

void FieldBounds(std::string_view text, int index, char separator, int& length, int& position) {
    size_t b, e;
    if (!LocateField(text, index, separator, b, e)) {
        length = 0;
        // Position 0 means that the field does not exist. An existing empty field has length 0 but
        // a position of at least 1: field 2 of "a,,b" gives length 0, position 3.
        position = 0;
        return;
    }
    length = static_cast<int>(e - b);
    position = static_cast<int>(b) + 1;
}

int FieldLength(std::string_view text, int index, char separator) {
    int length, position;
    FieldBounds(text, index, separator, length, position);
    return length;
}

bool SetField(std::string& text, int index, char separator, std::string_view value) {
    size_t b, e;
    // Missing fields are not created: the text stays as it is and the result is false, even for
    // field 1 of an empty text.
    if (!LocateField(text, index, separator, b, e)) return false;
    // The value goes in as it stands, so a separator inside it would move the numbers of all later
    // fields.
    text.replace(b, e - b, value);
    return true;
}

std::string ReplaceField(std::string_view text, int index, char separator, std::string_view value) {
    std::string result(text);
    // The result of SetField is dropped on purpose: when the field is missing the caller gets an
    // unchanged copy.
    SetField(result, index, separator, value);
    return result;
}

bool FindField(std::string_view text, std::string_view value, int& index, bool caseSensitive,
               char separator) {
    if (text.empty()) return false;
    int field = 0;
    bool found = false;
    ForEachPart(text, separator, [&](std::string_view part) {
        ++field;
        // ForEachPart visits the remaining parts too, so this check is what keeps the first match
        // from being replaced by a later one. Without a match index keeps the caller's value.
        if (found) return;
        if (caseSensitive ? part == value : SameTextIgnoringCase(part, value)) {
            index = field;
            found = true;
        }
    });
    return found;
}

int LastPos(std::string_view substring, std::string_view text) {
    // Positions count from 1, which leaves 0 free for "not found"; an empty substring counts as
    // not found.
    if (substring.empty() || text.empty() || substring.size() > text.size()) return 0;
    size_t p = text.rfind(substring);
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

// ---- List routines ----

size_t JoinedLength(const TStringList& list, size_t separatorLength) {
    // Without this check the size minus 1 below would wrap around for an empty list.
    if (list.empty()) return 0;
    size_t total = separatorLength * (list.size() - 1);
    for (const auto& s : list) total += s.size();
    return total;
}

std::string JoinStrings(const TStringList& list, std::string_view separator) {
    size_t total = JoinedLength(list, separator.size());
    // Covers the empty list and also a list holding nothing but one empty string, so the two can't
    // be told apart after joining.
    if (total == 0) return {};
    try {
        std::string result;
        result.reserve(total);
        for (size_t i = 0; i < list.size(); ++i) {
            if (i) result.append(separator);
            result.append(list[i]);
        }
        return result;
    } catch (const std::bad_alloc&) {
        // Running out of memory for the joined text gives an empty string, the same result as
        // joining nothing.
        return {};
    }
}

std::string JoinStringsWithChar(const TStringList& list, char separator) {
    return JoinStrings(list, std::string_view(&separator, 1));
}

void SplitToList(TStringList& list, std::string_view text, char separator) {
    list.clear();
    size_t nul = text.find('\0');
    // Everything from the first #0 on is ignored.
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    if (text.empty()) return;
    // One final separator ends the last item instead of starting a new one. "a,b," gives a and b,
    // "a,b,," gives a, b and an empty item, and "," alone gives one empty item.
    if (text.back() == separator) text.remove_suffix(1);
    ForEachPart(text, separator, [&](std::string_view part) { list.emplace_back(part); });
}

void SplitLines(TStringList& list, std::string_view text) {
    list.clear();
    size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    size_t pos = 0;
    // A line break at the very end of the text adds no empty line, because the loop stops once
    // nothing follows it.
    while (pos < text.size()) {
        // Lines end at CR or CR LF. An LF without a CR before it is no line break and stays in the
        // line.
        size_t cr = text.find('\r', pos);
        if (cr == std::string_view::npos) {
            list.emplace_back(text.substr(pos));
            return;
        }
        list.emplace_back(text.substr(pos, cr - pos));
        pos = cr + 1;
        if (pos < text.size() && text[pos] == '\n') ++pos;
    }
}

// ---- Padding and small text routines ----

void PadStringInPlace(std::string& text, int width, char pad, int alignment) {
    if (width < 0) width = 0;
    size_t w = static_cast<size_t>(width);
    // The width is exact, not a minimum: longer text loses its end, and a negative width, taken as
    // 0, empties it.
    if (text.size() > w) text.resize(w);
    if (text.size() == w) return;
    size_t missing = w - text.size();
    switch (alignment) {
        case 1:
            text.insert(0, missing, pad);
            break;
        case 2:
            // When the padding is odd the extra character goes to the right: "ab" at width 5 gets
            // one before and two after.
            text.insert(0, missing / 2, pad);
            text.append(missing - missing / 2, pad);
            break;
        default:
            text.append(missing, pad);
            break;
    }
}

std::string PadString(std::string_view text, int width, char pad, int alignment) {
    std::string result(text);
    PadStringInPlace(result, width, pad, alignment);
    return result;
}

void CollapseRepeatedChar(std::string& text, char c) {
    std::string out;
    out.reserve(text.size());
    for (char x : text)
        if (!(x == c && !out.empty() && out.back() == c)) out.push_back(x);
    // Runs are already down to one character, so removing one at each end is enough to strip them:
    // with '-', "--a--b-" becomes "-a-b-" and then "a-b".
    if (!out.empty() && out.front() == c) out.erase(0, 1);
    if (!out.empty() && out.back() == c) out.pop_back();
    text.swap(out);
}

// Spaces become underscores and other characters outside A-Z, a-z and 0-9 are dropped, so
// different texts can give the same result. A leading digit is kept.
std::string MakeIdentifier(std::string_view text) {
    std::string out;
    for (char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out.push_back(c);
        else if (c == ' ')
            out.push_back('_');
    }
    return out;
}

std::string BlankQuotedText(std::string_view text, bool upperCase) {
    std::string out(text);
    size_t i = 0;
    while (i < out.size()) {
        char q = out[i];
        if (q == '"' || q == '\'') {
            size_t close = out.find(q, i + 1);
            if (close != std::string::npos) {
                // The quotes stay and the contents turn into #0, so the length and all positions
                // still match the original. ReadableTextToBytes relies on that.
                for (size_t k = i + 1; k < close; ++k) out[k] = '\0';
                i = close + 1;
                continue;
            }
        }
        // A quote without a partner is treated as an ordinary character and hides nothing.
        ++i;
    }
    if (upperCase)
        for (char& c : out) c = UpperAscii(c);
    return out;
}

void DeleteCharOnce(std::string& text, int code) {
    // A char holds only codes 0 to 255; without this check a larger code would be cut to its low
    // byte and delete some other character.
    if (code < 0 || code > 255) return;
    size_t p = text.find(static_cast<char>(code));
    if (p != std::string::npos) text.erase(p, 1);
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

int IndexOfTextInArray(const TStringList& array, std::string_view text) {
    int found = -1;
    // The search runs to the end, so the last of several equal entries wins.
    for (size_t i = 0; i < array.size(); ++i)
        if (SameTextIgnoringCase(array[i], text)) found = static_cast<int>(i);
    return found;
}

// ---- Number routines ----

int32_t StrToIntDefault(std::string_view text, int32_t defaultValue) {
    std::string_view s = TrimBlanks(text);
    if (s.empty()) return defaultValue;
    bool negative = false;
    // The sign comes before the hex prefix: "-$10" gives -16, while "$-10" gives the default.
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    bool hex = false;
    if (!s.empty() && (s[0] == '$' || s[0] == 'x' || s[0] == 'X')) {
        hex = true;
        s.remove_prefix(1);
    } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        hex = true;
        s.remove_prefix(2);
    }
    if (s.empty()) return defaultValue;
    uint64_t v = 0;
    for (char c : s) {
        int d = hex ? HexDigit(c) : ((c >= '0' && c <= '9') ? c - '0' : -1);
        if (d < 0) return defaultValue;
        v = v * (hex ? 16 : 10) + static_cast<uint64_t>(d);
        // Checking after each digit keeps v within 32 bits, so the next multiplication can't
        // overflow the 64-bit value however long the text is.
        if (v > 0xFFFFFFFFull) return defaultValue;
    }
    if (hex) {
        // Up to 8 digits are the 32-bit pattern: FFFFFFFF is -1.
        uint32_t pattern = static_cast<uint32_t>(v);
        if (negative) pattern = 0u - pattern;
        return static_cast<int32_t>(pattern);
    }
    if (negative) {
        // The negative range reaches one further than the positive one: -2147483648 is accepted,
        // 2147483648 is not.
        if (v > 2147483648ull) return defaultValue;
        return static_cast<int32_t>(-static_cast<int64_t>(v));
    }
    if (v > 2147483647ull) return defaultValue;
    return static_cast<int32_t>(v);
}

int32_t StrToIntOrDefault(std::string_view text, int32_t defaultValue) {
    return StrToIntDefault(text, defaultValue);
}

int64_t HexToInt64(std::string_view text) {
    uint64_t v = 0;
    for (char c : text) {
        int d = HexDigit(c);
        // One character that is no hex digit, blanks and prefixes included, rejects the whole
        // text. An empty text gives 0, so callers have to skip empty items themselves.
        if (d < 0) return -1;
        v = (v << 4) | static_cast<uint64_t>(d);
    }
    return static_cast<int64_t>(v);
}

// A digit is taken while the value stays on the near side of the limit it grows towards (max for
// positive values, min for negative ones), so a partly typed value below the minimum can still
// become a valid one; the result is clamped only at the end.
std::string ClampedIntegerText(std::string_view text, int32_t min, int32_t max) {
    int64_t value = 0;
    int sign = 1;
    bool accepted = false;
    for (char c : text) {
        if (c == '-') {
            // A minus counts only when negative values are allowed and no digit has been taken
            // yet; elsewhere it is ignored.
            if (min < 0 && !accepted) sign = -1;
        } else if (c >= '0' && c <= '9') {
            int64_t candidate = value * 10 + sign * (c - '0');
            // A digit that would pass the limit is skipped, not the rest of the text. With limits
            // 10 and 200, "2509" takes 2 and 5, skips 0 (250) and 9 (259), and gives 25.
            if (sign > 0 ? candidate <= max : candidate >= min) {
                value = candidate;
                accepted = true;
            }
        }
    }
    if (value < min) value = min;
    if (value > max) value = max;
    return std::to_string(value);
}

// General format with 10 significant digits: fixed notation while the integer part has at most 10
// digits and the value is at least 0.0001, otherwise d.dddE[-]x. std::to_chars never looks at the
// process locale (setlocale in a GUI program would otherwise turn "." into ",").
std::string FloatToStrWithSeparator(char decimalSeparator, long double value) {
    constexpr int kPrecision = 10;
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    // Negative zero also ends here, so it is written without a sign.
    if (value == 0) return "0";

    char buf[64];
    // The precision counts digits after the point, so 9 gives 10 significant digits. Rounding
    // happens here, before the exponent is read: 9999999999.9 becomes 1.000000000e+10 and is
    // written as 1E10.
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific,
                           kPrecision - 1);
    if (r.ec != std::errc()) return {};
    std::string_view s(buf, static_cast<size_t>(r.ptr - buf));

    bool negative = false;
    if (s[0] == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    size_t e = s.find('e');
    std::string digits;
    for (char c : s.substr(0, e))
        if (c != '.') digits.push_back(c);
    int exponent = 0;
    // std::from_chars does not accept a leading plus, so it is stepped over; a minus is left for
    // it to read.
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out;
    if (negative) out.push_back('-');
    int intDigits = exponent + 1;  // digits before the decimal point
    // The lower bound of -3 is exponent -4. For 0.0001 the digits are "1" and intDigits is -3,
    // which gives "0", the separator, three zeros and the 1.
    if (intDigits <= kPrecision && intDigits >= -3) {
        if (intDigits <= 0) {
            out += '0';
            out += decimalSeparator;
            out.append(static_cast<size_t>(-intDigits), '0');
            out += digits;
        } else if (static_cast<size_t>(intDigits) >= digits.size()) {
            out += digits;
            // Puts back the zeros stripped from a whole number: 1500 has digits "15" and intDigits
            // 4, so two zeros follow.
            out.append(static_cast<size_t>(intDigits) - digits.size(), '0');
        } else {
            // For 1234.5 the digits are "12345" and intDigits is 4, so the separator goes after
            // the fourth digit.
            out += digits.substr(0, static_cast<size_t>(intDigits));
            out += decimalSeparator;
            out += digits.substr(static_cast<size_t>(intDigits));
        }
    } else {
        out += digits[0];
        if (digits.size() > 1) {
            out += decimalSeparator;
            out += digits.substr(1);
        }
        out += 'E';
        out += std::to_string(exponent);
    }
    return out;
}

// ---- Byte-text codecs ----

std::string BytesToHexText(std::string_view bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) out.push_back(' ');
        auto b = static_cast<unsigned char>(bytes[i]);
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

std::string BytesToDecimalText(std::string_view bytes) {
    std::string out;
    // Up to three digits and a blank per byte.
    out.reserve(bytes.size() * 4);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) out.push_back(' ');
        out += std::to_string(static_cast<unsigned char>(bytes[i]));
    }
    return out;
}

std::string BytesToReadableText(std::string_view bytes) {
    // The double quote is left out although it can be printed: it comes out as [34], so a quoted
    // run never holds a quote and ReadableTextToBytes can find its end.
    auto printable = [](unsigned char b) { return b >= 32 && b <= 126 && b != '"'; };
    std::string out;
    size_t i = 0;
    while (i < bytes.size()) {
        if (!out.empty()) out.push_back(' ');
        auto b = static_cast<unsigned char>(bytes[i]);
        if (printable(b)) {
            size_t j = i;
            while (j < bytes.size() && printable(static_cast<unsigned char>(bytes[j]))) ++j;
            out.push_back('"');
            out.append(bytes.substr(i, j - i));
            out.push_back('"');
            i = j;
        } else {
            out.push_back('[');
            out += std::to_string(b);
            out.push_back(']');
            ++i;
        }
    }
    return out;
}

RawBytes HexTextToBytes(std::string_view text) {
    RawBytes out;
    ForEachPart(CommasToSpaces(text), ' ', [&](std::string_view item) {
        if (item.empty()) return;
        int64_t v = HexToInt64(item);
        // Items that are no hex number or exceed one byte are dropped without notice: "41,1FF,zz
        // 42" gives the two bytes 41 and 42. Digits run together are not split into pairs, so
        // "4142" gives nothing.
        if (v >= 0 && v <= 255) out.push_back(static_cast<char>(v));
    });
    return out;
}

RawBytes DecimalTextToBytes(std::string_view text) {
    RawBytes out;
    ForEachPart(CommasToSpaces(text), ' ', [&](std::string_view item) {
        // Empty items and bad numbers both come back as -1 and fail the range check. The prefixes
        // of StrToIntDefault work here too: "$41" gives 65.
        int32_t v = StrToIntDefault(item, -1);
        if (v >= 0 && v <= 255) out.push_back(static_cast<char>(v));
    });
    return out;
}

RawBytes ReadableTextToBytes(std::string_view text) {
    // Separators inside quoted parts belong to the text: find them on a copy with quotes blanked.
    std::string blanked = BlankQuotedText(text, false);
    // The separators are found on the blanked copy but written into the original text, which still
    // has the quoted contents.
    std::string marked(text);
    for (size_t i = 0; i < blanked.size(); ++i)
        if (blanked[i] == ' ' || blanked[i] == ',' || blanked[i] == ';') marked[i] = '\r';
    TStringList items;
    SplitToList(items, marked, '\r');
    RawBytes out;
    for (const auto& raw : items) {
        std::string_view item = TrimBlanks(raw);
        // A lone quote or bracket is taken literally; the length check also keeps size() - 2 below
        // from wrapping around. Empty items from repeated separators add nothing.
        if (item.size() < 2) {
            out.append(item);
        } else if (item.front() == '"' && item.back() == '"') {
            out.append(item.substr(1, item.size() - 2));
        } else if (item.front() == '[' && item.back() == ']') {
            std::string_view inner = item.substr(1, item.size() - 2);
            int32_t v = StrToIntDefault(inner, -1);
            // Brackets hold a byte value, decimal or hex. Anything else in them is kept as text
            // without the brackets: "[65]" gives A, "[300]" gives the three characters 300.
            if (v >= 0 && v <= 255)
                out.push_back(static_cast<char>(v));
            else
                out.append(inner);
        } else {
            out.append(item);
        }
    }
    return out;
}

}  // namespace vc
