// The Spectrum's 5-byte number, as hidden numbers of program lines and the values of the variables
// area store it.
//
//   integer form   00 ss lo hi 00   ss = 00: lo + 256 * hi; ss = FF: lo + 256 * hi - 65536
//   floating form  ee mm mm mm mm   value = (0.1mmm... in binary) * 2^(ee - 128); bit 7 of the first
//                                   mantissa byte holds the sign (set = negative), the implied 1 its place
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/bytes.h"

namespace vc {

// Kind of a decoded number: 0 too few bytes, 1 integer form, 2 floating form.
enum TZXNumberKind { zxnNone = 0, zxnInteger = 1, zxnFloat = 2 };

// Decodes the first five bytes; fewer give 0 and kind zxnNone.
long double DecodeZXNumber(std::string_view bytes, int& kind);
// Reads five bytes and decodes them. With fewer left the reader moves to its end and the result is 0,
// kind zxnNone.
long double ReadZXNumber(ByteReader& reader, int& kind);
// Removes the first five bytes of s and decodes them; a shorter s is left as it is (kind zxnNone).
long double TakeZXNumber(RawBytes& s, int& kind);
// The listing text of the next number of the reader: an integer in decimal, a floating value in
// general form with 10 significant digits; empty when fewer than five bytes are left.
std::string ZXNumberToText(ByteReader& reader);
// General form with 10 significant digits and "." as decimal separator, whatever the locale:
// 1.5, 0.00001, 1E-6, 1234567890, 1.23456789E10.
std::string FormatBasicNumber(long double value);

// The five bytes for x, or empty when x lies beyond the floating form (from about 1.7E38 on, or
// below 2^-129 in magnitude). Values so small that their exponent byte would be 0, which is the
// integer marker, are stored as 0.
RawBytes EncodeZXNumber(long double x);

// Whether the stored number stands for x: exactly in the integer form; in the floating form with the
// same sign and binary exponent and mantissas within 0.00001.
bool ZXNumberMatches(std::string_view fiveBytes, long double x);

}  // namespace vc
