/*
 * Checks the text routines by comparing fixed inputs with exact results: separated fields, lists,
 * padding, number parsing and formatting, and text forms of raw bytes. Field indexes and character
 * positions count from 1, and 0 stands for a position that does not exist. Output variables often
 * start with a marker value (-1, 99, "stale"), so a test shows whether the call wrote them or left
 * them alone. The tests share no data, but the locale test changes process-wide state and has to
 * put it back.
 */
#include "model/textfields.h"

#include <clocale>

#include "support/testsupport.h"

namespace vc {
namespace {

using test::Bytes;
using test::SameBytes;

// An empty field and a missing one both read as "", so the position tells them apart: in "a||b"
// field 2 gives position 3 and length 0, while field 4 gives 0 and 0.
struct FieldCase {
    const char* text;
    int index;
    const char* field;
    int position;  // FieldBounds; 0 when the field does not exist
    int length;
};

TEST(TextFields, GetFieldAndBounds) {
    // A trailing separator opens one more field, so field 2 of "a|" starts at 3, one past the last
    // character. The empty text has no fields, not one empty field.
    const FieldCase cases[] = {
        {"a||b", 1, "a", 1, 1},   {"a||b", 2, "", 3, 0},   {"a||b", 3, "b", 4, 1},
        {"a||b", 4, "", 0, 0},    {"a|", 2, "", 3, 0},     {"", 1, "", 0, 0},
        {"abc", 1, "abc", 1, 3},  {"abc", 0, "", 0, 0},    {"abc", -1, "", 0, 0},
        {"|", 1, "", 1, 0},       {"|", 2, "", 2, 0},      {"ab|cd|ef", 3, "ef", 7, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "' index " + std::to_string(c.index));
        EXPECT_EQ(GetField(c.text, c.index, '|'), c.field);
        int length = -1, position = -1;
        FieldBounds(c.text, c.index, '|', length, position);
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(FieldLength(c.text, c.index, '|'), c.length);
    }
}

TEST(TextFields, FieldCountAndZeroSeparator) {
    EXPECT_EQ(FieldCount("", '|'), 0);
    EXPECT_EQ(FieldCount("a", '|'), 1);
    EXPECT_EQ(FieldCount("|", '|'), 2);
    // Block records use #0 between their fields.
    const std::string record("12\0\0name\0\0\0\0\0\0\0", 15);
    // The explicit length of 15 keeps the zero bytes, which would otherwise end the literal. Nine
    // of the bytes are separators, which makes ten fields.
    EXPECT_EQ(FieldCount(record, '\0'), 10);
    EXPECT_EQ(GetField(record, 1, '\0'), "12");
    EXPECT_EQ(GetField(record, 3, '\0'), "name");
    EXPECT_EQ(GetField(record, 10, '\0'), "");
}

TEST(TextFields, SetAndReplaceField) {
    std::string t = "a|";
    EXPECT_TRUE(SetField(t, 2, '|', "x"));
    EXPECT_EQ(t, "a|x");
    std::string empty;
    // An empty text has no field 1, so nothing can be set. A refused call returns false and leaves
    // the text as it was.
    EXPECT_FALSE(SetField(empty, 1, '|', "x"));
    EXPECT_EQ(empty, "");
    std::string three = "a|bb|c";
    EXPECT_TRUE(SetField(three, 2, '|', ""));
    EXPECT_EQ(three, "a||c");
    EXPECT_FALSE(SetField(three, 4, '|', "z"));
    EXPECT_FALSE(SetField(three, 0, '|', "z"));
    EXPECT_EQ(three, "a||c");
    EXPECT_EQ(ReplaceField("a|bb|c", 3, '|', "xyz"), "a|bb|xyz");
    EXPECT_EQ(ReplaceField("a|bb|c", 9, '|', "xyz"), "a|bb|c");
}

TEST(TextFields, FindFieldAndLastPos) {
    int index = 99;
    // The flag asks for exact case: without it "y" already matches "Y" in field 2, with it the
    // search goes on to field 3. A failed search must not touch the index.
    EXPECT_TRUE(FindField("x|Y|y", "y", index, false, '|'));
    EXPECT_EQ(index, 2);
    EXPECT_TRUE(FindField("x|Y|y", "y", index, true, '|'));
    EXPECT_EQ(index, 3);
    index = 99;
    EXPECT_FALSE(FindField("x|Y|y", "z", index, false, '|'));
    EXPECT_EQ(index, 99);
    EXPECT_TRUE(FindField("a||b", "", index, true, '|'));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(FindField("", "", index, true, '|'));

    // Counts from 1 and gives 0 for no match; an empty search text also counts as no match.
    EXPECT_EQ(LastPos("ab", "abcab"), 4);
    EXPECT_EQ(LastPos("", "abc"), 0);
    EXPECT_EQ(LastPos("abc", ""), 0);
    EXPECT_EQ(LastPos("abcd", "abc"), 0);
    EXPECT_EQ(LastPos("x", "abc"), 0);
}

TEST(TextFields, SplitAndJoin) {
    struct Case {
        std::string text;
        TStringList items;
    };
    // Splitting differs from the field routines: a separator at the end adds no empty item, so
    // "a-" gives one item where "a|" has two fields. A zero byte ends the text, which is why "-c"
    // is lost in the last case.
    const Case cases[] = {
        {"a--b", {"a", "", "b"}},
        {"-a", {"", "a"}},
        {"a-", {"a"}},
        {"-", {""}},
        {"", {}},
        {std::string("a-b\0-c", 6), {"a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TStringList list = {"stale"};
        SplitToList(list, c.text, '-');
        EXPECT_EQ(list, c.items);
    }

    TStringList lines = {"stale"};
    // CR ends a line and an LF right after it is swallowed, but an LF on its own stays inside the
    // line.
    SplitLines(lines, "a\r\nb\nc\r");
    EXPECT_EQ(lines, (TStringList{"a", "b\nc"}));
    SplitLines(lines, "\r\rx");
    EXPECT_EQ(lines, (TStringList{"", "", "x"}));
    SplitLines(lines, "");
    EXPECT_TRUE(lines.empty());

    EXPECT_EQ(JoinStrings({"a", "", "b"}, ", "), "a, , b");
    EXPECT_EQ(JoinStrings({}, ", "), "");
    EXPECT_EQ(JoinStrings({""}, ", "), "");
    EXPECT_EQ(JoinStrings({"", ""}, "|"), "|");
    // The literal is split in two because "\02" would be read as one octal escape.
    EXPECT_EQ(JoinStringsWithChar({"1", "2"}, '\0'), std::string("1\0" "2", 3));
    // Three characters plus two separators of length 2 make 7.
    EXPECT_EQ(JoinedLength({"ab", "c", ""}, 2), 7u);
    EXPECT_EQ(JoinedLength({}, 2), 0u);
}

TEST(TextFields, Padding) {
    // Mode 2 centres, and the odd pad character goes to the right: three to add become one before
    // and two after. Mode 1 pads on the left, mode 0 on the right, where a longer text is cut to
    // the width.
    EXPECT_EQ(PadString("abc", 6, '*', 2), "*abc**");
    EXPECT_EQ(PadString("abc", 6, '*', 1), "***abc");
    EXPECT_EQ(PadString("abc", 6, '*', 0), "abc***");
    EXPECT_EQ(PadString("abcdefgh", 4, ' ', 0), "abcd");
    EXPECT_EQ(PadString("", 3, '-', 0), "---");
    EXPECT_EQ(PadString("tape", 10, '\0', 0), std::string("tape\0\0\0\0\0\0", 10));
    std::string s = "xy";
    PadStringInPlace(s, 5, '.', 2);
    EXPECT_EQ(s, ".xy..");
}

TEST(TextFields, SmallTextRoutines) {
    std::string t = "  a   b ";
    CollapseRepeatedChar(t, ' ');
    // Runs shrink to one character, but at both ends the character goes entirely, so "--" becomes
    // empty.
    EXPECT_EQ(t, "a b");
    t = "--";
    CollapseRepeatedChar(t, '-');
    EXPECT_EQ(t, "");

    EXPECT_EQ(MakeIdentifier("My Game!\xe9 2"), "My_Game_2");

    // Quoted content becomes zero bytes one for one, so positions outside the quotes stay valid.
    // The last quote has no partner, and the "h" after it is kept.
    EXPECT_EQ(BlankQuotedText("a\"b,c\"d'e f'g\"h", false),
              std::string("a\"\0\0\0\"d'\0\0\0'g\"h", 15));
    EXPECT_EQ(BlankQuotedText("x'y", true), "X'Y");

    t = "1357";
    DeleteCharOnce(t, '3');
    EXPECT_EQ(t, "157");
    DeleteCharOnce(t, -1);
    EXPECT_EQ(t, "157");

    // An exact match wins over an earlier one that differs in case: "b" gives 2 although "B"
    // stands at 0. The next call falls back to "B".
    EXPECT_EQ(IndexOfTextInArray({"B", "a", "b"}, "b"), 2);
    EXPECT_EQ(IndexOfTextInArray({"B", "a"}, "b"), 0);
    EXPECT_EQ(IndexOfTextInArray({"B", "a"}, "c"), -1);

    // Only A..Z and a..z fold: 8-bit letters, and the neighbours of the ASCII ranges, must match.
    EXPECT_TRUE(SameTextIgnoringCase("Standard DSK", "standard dsk"));
    EXPECT_FALSE(SameTextIgnoringCase("Title", "Titles"));
    // Both pairs differ just in bit 0x20, like real letter pairs, so folding by that bit alone
    // would wrongly make them equal.
    EXPECT_FALSE(SameTextIgnoringCase("\xc9", "\xe9"));
    EXPECT_FALSE(SameTextIgnoringCase("@[", "`{"));
    EXPECT_TRUE(SameTextIgnoringCase("", ""));
}

TEST(TextFields, StrToIntDefault) {
    struct Case {
        const char* text;
        int32_t result;
    };
    // Text that does not parse as a whole gives the default, 7. Hex digits may fill 32 bits and
    // wrap, so $FFFFFFFF is -1, while decimal input has to fit the signed range.
    const Case cases[] = {
        {" 0x1F ", 31},       {"12a", 7},           {"-", 7},           {"", 7},
        {"  ", 7},            {"+15", 15},          {"-15", -15},       {"$ff", 255},
        {"xFF", 255},         {"X10", 16},          {"0X10", 16},       {"-$10", -16},
        {"$FFFFFFFF", -1},    {"$80000000", INT32_MIN}, {"$100000000", 7}, {"$", 7},
        {"0x", 7},            {"2147483647", INT32_MAX}, {"2147483648", 7},
        {"-2147483648", INT32_MIN}, {"-2147483649", 7}, {"99999999999999999999", 7},
        {"1 2", 7},           {"0", 0},             {"007", 7},         {"\t42\r\n", 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        EXPECT_EQ(StrToIntDefault(c.text, 7), c.result);
        EXPECT_EQ(StrToIntOrDefault(c.text, 7), c.result);
    }
}

TEST(TextFields, HexToInt64) {
    EXPECT_EQ(HexToInt64(""), 0);
    EXPECT_EQ(HexToInt64("1g"), -1);
    EXPECT_EQ(HexToInt64("ff"), 255);
    EXPECT_EQ(HexToInt64("FFFFFFFFFFFFFFFF"), -1);
    EXPECT_EQ(HexToInt64("7FFFFFFFFFFFFFFF"), INT64_MAX);
    EXPECT_EQ(HexToInt64("10000000000000001"), 1);  // low 64 bits only
    // The "$" prefix is not accepted here, unlike in StrToIntDefault.
    EXPECT_EQ(HexToInt64("$1"), -1);
}

// A digit is taken while the value can still grow into the range; the range is applied at the end.
TEST(TextFields, ClampedIntegerText) {
    struct Case {
        const char* text;
        int32_t min, max;
        const char* result;
    };
    // With a maximum of 200, "1294" grows to 129 and drops the 4, since 1294 is too large. A minus
    // counts only in front and only if the range reaches below zero. "-5" in -50..-10 is taken,
    // then clamped to -10.
    const Case cases[] = {
        {"12", 5, 200, "12"},     {"1294", 5, 200, "129"}, {"abc", 5, 200, "5"},
        {"", 5, 200, "5"},        {"3", 5, 200, "5"},      {"9x9", 5, 200, "99"},
        {"999", 5, 200, "99"},    {"-12", 5, 200, "12"},   {"-12", -50, 50, "-12"},
        {"-60", -50, 50, "-6"},   {"1-2", -50, 50, "12"},  {"-5", -50, -10, "-10"},
        {"-25", -50, -10, "-25"}, {"25", -50, -10, "-10"},
        {"99999999999", 0, 2147483647, "999999999"},
        {"2147483647", 0, 2147483647, "2147483647"},
        {"70000", 1, 65535, "7000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "' in " + std::to_string(c.min) + ".." +
                     std::to_string(c.max));
        EXPECT_EQ(ClampedIntegerText(c.text, c.min, c.max), c.result);
    }
}

TEST(TextFields, FloatToStrWithSeparator) {
    struct Case {
        long double value;
        const char* text;
    };
    // Ten significant digits are kept and trailing zeros dropped. The exponent form starts at 1E10
    // and is also used for 0.00001, while 0.0001 is still written out.
    const Case cases[] = {
        {0, "0"},
        {1, "1"},
        {-1, "-1"},
        {0.5L, "0.5"},
        {-0.25L, "-0.25"},
        {3.14159265358979L, "3.141592654"},
        {1.0L / 3, "0.3333333333"},
        {1234567890, "1234567890"},
        {12345678901.0L, "1.23456789E10"},
        {1e10L, "1E10"},
        {9999999999.4L, "9999999999"},
        {0.0001L, "0.0001"},
        {0.00001L, "1E-5"},
        {1.5e-7L, "1.5E-7"},
        {1.7e38L, "1.7E38"},
        {65536, "65536"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatToStrWithSeparator('.', c.value), c.text);
    }
    EXPECT_EQ(FloatToStrWithSeparator(',', 2.5L), "2,5");
}

TEST(TextFields, FloatToStrIgnoresProcessLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the returned string. If no German locale
    // can be set, the current one stays in force, so skipping needs no restore.
    std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE"))
        GTEST_SKIP() << "no German locale installed";
    EXPECT_EQ(FloatToStrWithSeparator('.', 2.5L), "2.5");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(TextFields, ByteTextCodecs) {
    const RawBytes sample = Bytes({10, 255, 65});
    EXPECT_EQ(BytesToHexText(sample), "0A FF 41");
    EXPECT_EQ(BytesToDecimalText(sample), "10 255 65");
    EXPECT_EQ(BytesToReadableText(Bytes({72, 105, 13})), "\"Hi\" [13]");
    EXPECT_EQ(BytesToHexText(""), "");

    EXPECT_TRUE(SameBytes(HexTextToBytes("01, 02"), Bytes({1, 2})));
    // 1FF does not fit a byte and is skipped without spoiling its neighbours, as are "zz" below
    // and 300 and -1 in the decimal form.
    EXPECT_TRUE(SameBytes(HexTextToBytes("1FF 20"), Bytes({0x20})));
    EXPECT_TRUE(SameBytes(HexTextToBytes("0a;zz,  Ff"), Bytes({10, 255})));
    EXPECT_TRUE(SameBytes(DecimalTextToBytes("300;-1;7"), Bytes({7})));
    EXPECT_TRUE(SameBytes(DecimalTextToBytes("$1F 0x1F,, 0"), Bytes({31, 31, 0})));
    // Separators inside quotes are data, outside they vanish. [300] is no byte value, so its
    // digits come through as text.
    EXPECT_TRUE(SameBytes(ReadableTextToBytes("\"a, b\";[300] x"), "a, b300x"));
    EXPECT_TRUE(SameBytes(ReadableTextToBytes("[0] [255] \"q\""), Bytes({0, 255, 'q'})));
}

TEST(TextFields, ReadableTextRoundTripsEveryByte) {
    RawBytes all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    // Several samples hold the readable form's own marks: "[12]" has to return as four characters,
    // not as the byte 12.
    const RawBytes samples[] = {
        all, "plain words, with; separators", " x ", "'single' and \"double\"", "[12]", "\"",
        Bytes({0, 0, 32, 32, 0}), "",
    };
    for (const auto& s : samples) {
        EXPECT_TRUE(SameBytes(s, ReadableTextToBytes(BytesToReadableText(s))));
        EXPECT_TRUE(SameBytes(s, HexTextToBytes(BytesToHexText(s))));
        EXPECT_TRUE(SameBytes(s, DecimalTextToBytes(BytesToDecimalText(s))));
    }
}

}  // namespace
}  // namespace vc
