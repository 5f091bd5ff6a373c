/*
 * Converts between the Spectrum's five-byte numbers and long double, and writes such values as
 * listing text. Decoding is done in one place: the reader, string-consuming, text and matching
 * functions go through DecodeZXNumber and branch on the kind it reports. Encoding prefers the
 * integer form and falls back to the floating form, rounding to a 32-bit mantissa. An empty result
 * signals failure to encode or too few bytes to read.
 */
#include "formats/screen/basicnumber.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace vc {

long double DecodeZXNumber(std::string_view bytes, int& kind) {
    if (bytes.size() < 5) {
        kind = zxnNone;
        return 0;
    }
    uint8_t b[5];
    for (int i = 0; i < 5; ++i) b[i] = static_cast<uint8_t>(bytes[i]);
    // Both outer bytes must be 0; a zero exponent byte with a nonzero last byte is decoded as
    // floating.
    if (b[0] == 0 && b[4] == 0) {
        kind = zxnInteger;
        int value = b[2] + 256 * b[3];
        if (b[1] == 0) return value;
        // 00 FF FF FF 00 gives 65535 - 65536 = -1. Any other sign byte yields 0, still with kind
        // zxnInteger.
        if (b[1] == 255) return value - 65536;
        return 0;
    }
    kind = zxnFloat;
    // The sign bit is overwritten by the implied leading 1, so the sign has to be taken from b[1]
    // afterwards. 81 C0 00 00 00 gives 0xC0000000 * 2^(129 - 160) = 1.5, then -1.5.
    uint32_t mantissa = (static_cast<uint32_t>(b[1] | 0x80) << 24) | (static_cast<uint32_t>(b[2]) << 16) |
                        (static_cast<uint32_t>(b[3]) << 8) | b[4];
    long double value = std::ldexp(static_cast<long double>(mantissa), b[0] - 128 - 32);
    return (b[1] & 0x80) ? -value : value;
}

long double ReadZXNumber(ByteReader& reader, int& kind) {
    if (!reader.has(5)) {
        reader.skip(reader.remaining());
        kind = zxnNone;
        return 0;
    }
    return DecodeZXNumber(reader.view(5), kind);
}

long double TakeZXNumber(RawBytes& s, int& kind) {
    long double value = DecodeZXNumber(s, kind);
    if (kind != zxnNone) s.erase(0, 5);
    return value;
}

std::string FormatBasicNumber(long double value) {
    // Decoded Spectrum numbers are always finite.
    if (value == 0 || !std::isfinite(value)) return "0";
    // to_chars ignores the locale: d.ddddddddde[+-]x with a "." whatever the user's settings.
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 9);
    std::string text(buf, result.ptr);
    bool negative = text[0] == '-';
    if (negative) text.erase(0, 1);
    size_t e = text.find('e');
    // The exponent is read after rounding to ten digits, so 9.9999999999 arrives as
    // 1.000000000e+01 and prints as 10.
    int exponent = std::atoi(text.c_str() + e + 1);
    std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = negative ? "-" : "";
    if (exponent < -5 || exponent >= 10) {
        out += digits[0];
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += "E" + std::to_string(exponent);
    } else if (exponent < 0) {
        out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else {
        // 1234.5 has digits 12345 and exponent 3, so four digits precede the point; 1200 has
        // digits 12 and is padded with two zeros.
        size_t whole = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            out += digits + std::string(whole - digits.size(), '0');
        } else {
            out += digits.substr(0, whole) + "." + digits.substr(whole);
        }
    }
    return out;
}

std::string ZXNumberToText(ByteReader& reader) {
    int kind;
    long double value = ReadZXNumber(reader, kind);
    if (kind == zxnNone) return {};
    if (kind == zxnInteger) return std::to_string(static_cast<int>(value));
    return FormatBasicNumber(value);
}

RawBytes EncodeZXNumber(long double x) {
    if (!std::isfinite(x)) return {};
    RawBytes out;
    // -65536 fails this range test and takes the floating form.
    if (x >= -65535 && x < 65536 && x == std::floor(x)) {
        int v = static_cast<int>(x);
        out.push_back(0);
        out.push_back(static_cast<char>(v < 0 ? 255 : 0));
        if (v < 0) v += 65536;
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
        out.push_back(0);
        return out;
    }
    uint8_t sign = 0;
    if (x < 0) {
        sign = 0x80;
        x = -x;
    }
    int e2;
    long double fraction = std::frexp(x, &e2);  // x = fraction * 2^e2, 0.5 <= fraction < 1
    int e = e2 - 1;                             // 1 <= x / 2^e < 2
    // -129 passes here because rounding below may still lift it to -128, which is storable.
    if (e < -129 || e > 126) return {};
    long double scaled = std::floor((fraction * 2 - 1) * 2147483648.0L + 0.5L);
    uint32_t m;
    // Rounding can carry out of the mantissa: 1.9999999999 becomes mantissa 0 with the exponent
    // one higher, exactly 2.
    if (scaled >= 2147483648.0L) {
        m = 0;
        ++e;
        if (e > 126) return {};
    } else {
        m = static_cast<uint32_t>(scaled);
    }
    // Exponent byte 0 would read back as the integer marker: such a tiny value is stored as 0.
    if (e == -129) return RawBytes(5, '\0');
    out.push_back(static_cast<char>(e + 129));
    out.push_back(static_cast<char>(((m >> 24) & 0x7F) | sign));
    out.push_back(static_cast<char>((m >> 16) & 0xFF));
    out.push_back(static_cast<char>((m >> 8) & 0xFF));
    out.push_back(static_cast<char>(m & 0xFF));
    return out;
}

bool ZXNumberMatches(std::string_view fiveBytes, long double x) {
    int kind;
    long double value = DecodeZXNumber(fiveBytes, kind);
    if (kind == zxnNone) return false;
    if (kind == zxnInteger) return value == x;
    // A floating form never decodes to 0, so zero matches only through the integer form.
    if (x == 0 || value == 0 || !std::isfinite(x)) return false;
    if ((x < 0) != (value < 0)) return false;
    int ex, ev;
    long double mx = std::frexp(std::fabs(x), &ex);
    long double mv = std::frexp(std::fabs(value), &ev);
    // The tolerance scales with the exponent: near 1000 it is 0.00001 * 512, about 0.005.
    if (ex != ev) return false;
    // frexp's mantissa is half of magnitude / 2^floor(log2): compare on the same scale.
    return std::fabs(mx * 2 - mv * 2) <= 0.00001L;
}

}  // namespace vc
