/*
 * Checks the five-byte Spectrum number in both directions, as well as its text form and its
 * comparison with a value. Tables fix exact bytes at the edges of the integer and floating forms,
 * and random powers of 2 go through encoding and back. An empty result from the encoder means that
 * the value does not fit; the decoder reports the form it found, or none for short input, through
 * its second argument.
 */
#include "formats/screen/basicnumber.h"

#include <cmath>
#include <random>

#include "support/testsupport.h"

namespace vc {
namespace {

TEST(EncodeZXNumber, GivesTheIntegerAndFloatingForms) {
    struct Case {
        long double value;
        const char* hex;  // empty: not representable
    };
    // Whole numbers up to 65535 either way use the integer form: 0, sign byte, low byte, high
    // byte, 0, where a negative one is stored as 65536 + value, so -1 gives FF FF. Others are a
    // mantissa from 0.5 up to 1 and an exponent plus 0x80. 100000 is 0.763 x 2^17: exponent 91,
    // mantissa C3 50, whose top bit is replaced by the sign to give 43 50.
    const Case cases[] = {
        {0, "00 00 00 00 00"},
        {1, "00 00 01 00 00"},
        {-1, "00 FF FF FF 00"},
        {-65535, "00 FF 01 00 00"},
        {65535, "00 00 FF FF 00"},
        {65536, "91 00 00 00 00"},
        {-65536, "91 80 00 00 00"},
        {100000, "91 43 50 00 00"},
        {0.1L, "7D 4C CC CC CD"},
        {1.5L, "81 40 00 00 00"},
        {0.5L, "80 00 00 00 00"},
        {-0.5L, "80 80 00 00 00"},
        {1 - std::ldexp(1.0L, -40), "81 00 00 00 00"},  // the fraction rounds up to the next power of 2
        {std::ldexp(1.0L, -128), "01 00 00 00 00"},
        // The exponent byte would be 0, the integer marker: stored as 0.
        {std::ldexp(1.5L, -129), "00 00 00 00 00"},
        {std::ldexp(1.0L, -129), "00 00 00 00 00"},
        {1E-39L, ""},
        {1.7E38L, "FF 7F C9 9E 3C"},
        {1.71E38L, ""},
        {1E39L, ""},
        {-1E39L, ""},
        {HUGE_VALL, ""},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(test::SameBytes(test::Hex(c.hex), EncodeZXNumber(c.value))) << static_cast<double>(c.value);
}

TEST(EncodeZXNumber, DecodesBackWithinTheMantissaAndNeverWritesExponentZero) {
    std::mt19937 random(8);
    // The range goes past both ends of the format, so values that are refused and values stored as
    // 0 turn up too.
    std::uniform_real_distribution<double> exponent(-135, 130);
    for (int i = 0; i < 20000; ++i) {
        long double x = std::pow(2.0L, exponent(random)) * ((i & 1) ? -1 : 1);
        RawBytes bytes = EncodeZXNumber(x);
        if (bytes.empty()) {
            EXPECT_TRUE(std::fabs(x) >= 1.7E38L || std::fabs(x) < std::ldexp(1.0L, -129)) << (double)x;
            continue;
        }
        ASSERT_EQ(bytes.size(), 5u);
        int kind;
        long double back = DecodeZXNumber(bytes, kind);
        if (bytes[0] == 0) {
            EXPECT_EQ(kind, zxnInteger);
            if (std::fabs(x) < 1) {
                EXPECT_EQ(back, 0) << "a tiny value is stored as 0";
            }
            continue;
        }
        // The mantissa has 32 bits, so rounding to the nearest stays within this relative error.
        EXPECT_LE(std::fabs(back - x), std::fabs(x) * std::ldexp(1.0L, -31)) << (double)x;
        EXPECT_TRUE(ZXNumberMatches(bytes, x));
    }
}

TEST(DecodeZXNumber, ReadsBothFormsAndShortInput) {
    struct Case {
        const char* hex;
        long double value;
        int kind;
    };
    // A first byte of 0 means an integer only if the last byte is 0 as well; otherwise it is read
    // as a very small float. A sign byte that is neither 00 nor FF gives 0, still reported as an
    // integer.
    const Case cases[] = {
        {"00 00 01 00 00", 1, zxnInteger},     {"00 FF FF FF 00", -1, zxnInteger},
        {"00 07 01 00 00", 0, zxnInteger},     {"81 00 00 00 00", 1, zxnFloat},
        {"81 C0 00 00 00", -1.5L, zxnFloat},   {"00 00 00 00 01", std::ldexp(0x80000001uL, -160), zxnFloat},
        {"00 00 01 00", 0, zxnNone},
    };
    for (const Case& c : cases) {
        int kind = -1;
        EXPECT_EQ(DecodeZXNumber(test::Hex(c.hex), kind), c.value) << c.hex;
        EXPECT_EQ(kind, c.kind) << c.hex;
    }
    RawBytes s = test::Hex("81 40 00 00 00 0D");
    int kind;
    // A whole number is removed from the front of s. The next call finds one byte, returns 0 and
    // must leave that byte in place.
    EXPECT_EQ(TakeZXNumber(s, kind), 1.5L);
    EXPECT_EQ(s, "\x0D");
    EXPECT_EQ(TakeZXNumber(s, kind), 0);
    EXPECT_EQ(kind, zxnNone);
    EXPECT_EQ(s, "\x0D");
}

TEST(ZXNumberToText, IntegersPlainFloatsInGeneralFormWithTenDigits) {
    struct Case {
        const char* hex;
        const char* text;
    };
    const Case cases[] = {
        {"00 FF FF FF 00", "-1"}, {"00 00 FF FF 00", "65535"}, {"7D 4C CC CC CD", "0.1"},
        {"81 40 00 00 00", "1.5"}, {"91 80 00 00 00", "-65536"}, {"81 00 00", ""},
    };
    for (const Case& c : cases) {
        RawBytes bytes = test::Hex(c.hex);
        ByteReader r(bytes);
        EXPECT_EQ(ZXNumberToText(r), c.text) << c.hex;
        // The reader ends up empty even for the three-byte case, which gives no text.
        EXPECT_TRUE(r.atEnd());
    }
    EXPECT_EQ(FormatBasicNumber(0.00001L), "0.00001");
    EXPECT_EQ(FormatBasicNumber(0.000001L), "1E-6");
    EXPECT_EQ(FormatBasicNumber(-2.5E-7L), "-2.5E-7");
    EXPECT_EQ(FormatBasicNumber(1234567890), "1234567890");
    // Ten digits would be 1.234567890, and the closing zero is dropped.
    EXPECT_EQ(FormatBasicNumber(12345678901.0L), "1.23456789E10");
    EXPECT_EQ(FormatBasicNumber(3.14159265358979L), "3.141592654");
    EXPECT_EQ(FormatBasicNumber(1.7E38L), "1.7E38");
}

TEST(ZXNumberMatches, ComparesWithinTheStoredPrecision) {
    // 0.1 has no exact binary form, so an exact comparison with the stored bytes would fail here.
    EXPECT_TRUE(ZXNumberMatches(EncodeZXNumber(0.1L), 0.1L));
    EXPECT_TRUE(ZXNumberMatches(test::Hex("00 00 05 00 00"), 5));
    EXPECT_FALSE(ZXNumberMatches(test::Hex("00 00 05 00 00"), 5.5L));
    EXPECT_FALSE(ZXNumberMatches(EncodeZXNumber(1.5L), -1.5L));
    EXPECT_FALSE(ZXNumberMatches(EncodeZXNumber(1.5L), 3));
    EXPECT_FALSE(ZXNumberMatches(EncodeZXNumber(1.5L), 0));
    EXPECT_FALSE(ZXNumberMatches(test::Hex("81 40"), 1.5L));
}

}  // namespace
}  // namespace vc
