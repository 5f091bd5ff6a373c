/*
 * Checks the table of block description patterns and the routines that turn a block's values into
 * its visible description and back. A pattern has a name part and, after a zero byte, an optional
 * info part; values travel as one string joined with byte 1. FormatBlockDescription builds name
 * and info from typed arguments, ParseBlockRecord recovers type and values from the text of a
 * record, and FormatFromValues rebuilds the description from those values. The single tests pin
 * each step down with chosen cases, and the last one chains all three steps over the whole table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "model/blockformats.h"

namespace vc {
namespace {

using namespace std::string_literals;

// Joins values with #1 so the tables below read naturally.
std::string V(std::initializer_list<std::string> values) {
    std::string text;
    // A flag, not text.empty(), decides about the separator, because a leading empty value needs
    // one too: V({"", "a"}) must give byte 1 and then a. V({""}) and V({}) both give an empty
    // string, so the number of values has to come from the pattern.
    bool first = true;
    for (const std::string& v : values) {
        if (!first) text += '\1';
        text += v;
        first = false;
    }
    return text;
}

// Builds a block record as text fields separated by zero bytes: type number, "0", name, info, "10"
// and empty fields. The zero bytes are added as chars, since a zero inside a plain literal would
// end the string there.
std::string Record(blocktypes type, const std::string& name, const std::string& info) {
    return std::to_string(static_cast<int>(type)) + '\0' + "0" + '\0' + name + '\0' + info + '\0' +
           "10" + '\0' + '\0' + '\0' + '\0' + '\0';
}

// Rows are looked up by enum value, so an entry missing or added in the middle of the table shows
// up in the rows checked behind it.
TEST(BlockFormatsTable, RowsThatAreEasyToGetWrong) {
    EXPECT_EQ(BlockFormats[noblock], "");
    // Expectations with an info column need the s suffix: a plain literal would be cut at its zero
    // byte and compare the name part alone.
    EXPECT_EQ(BlockFormats[tapeprogramheader], "PROGR \"%s\"\0Prog:%d;  Vars:%d"s);
    EXPECT_EQ(BlockFormats[tapebyteheader], "BYTES \"%s\" CODE %d,%d");
    // Byte 180 of Windows-1252, not its two-byte UTF-8 form.
    EXPECT_EQ(BlockFormats[reg2info],
              "  Registers\0A\xB4:%2.2x  F\xB4:%2.2x  BC\xB4:%4.4x  DE\xB4:%4.4x  HL\xB4:%4.4x"s);
    // An info column starting with a digit must not be eaten by the #0 escape.
    EXPECT_EQ(BlockFormats[tzxpuredata],
              "  - Pure data addition\0" "0-Bit pulse length:%d;  1-Bit pulse length:%d;  Last bits:%d"s);
    EXPECT_EQ(BlockFormats[pzxdatablock],
              "  Data stream (Last bits:%d;  Extra pulse:%d)\0"
              "0-Bit pulses:%s;  1-Bit pulses:%s;  Initial signal level:%s"s);
    EXPECT_EQ(BlockFormats[rampage0block], "  RAM page 0");
    EXPECT_EQ(BlockFormats[rampage7block], "  RAM page 7");
    EXPECT_EQ(BlockFormats[rampage8block], "  RAM page 8");
    EXPECT_EQ(BlockFormats[rampage63block], "  RAM page 63");
    EXPECT_EQ(BlockFormats[tzxexceptionruleblock], "  Exception rule block\0ID:%2x"s);
    EXPECT_EQ(BlockFormats[wtileblock], "NIRVANA+ wtile");
    int withInfo = 0, empty = 0;
    for (int t = 0; t < BlockTypeCount; ++t) {
        std::string_view p = BlockFormats[t];
        // One zero byte at most, because it is what splits a description into name and info.
        EXPECT_LE(std::count(p.begin(), p.end(), '\0'), 1) << t;
        withInfo += p.find('\0') != std::string_view::npos;
        empty += p.empty();
    }
    // Totals over the whole table, so a row that is emptied or loses its info column is noticed
    // even if it is not among the rows above. Adding a block type may require new totals here.
    EXPECT_EQ(empty, 19);
    EXPECT_EQ(withInfo, 164);
}

struct ScanCase {
    std::string pattern;
    std::string text;
    bool ok;
    // Compared for failing cases too: it holds what was scanned before the mismatch, as "5" for
    // A:%d;B:%d on "A:5".
    std::string values;
};

// A pattern has to match from the start of the text, but text left over is accepted, as in "A:5
// and more". Hex digits come back in upper case and padding blanks are dropped. -2147483648, ten
// digits and a sign, is read, while the eleven digits of 12345678901 are refused. In the BYTES
// case the value itself holds a quote and CODE, yet comes back whole: the quote, CODE and blank
// that follow %s in the pattern first occur together behind it.
TEST(ScanValues, Cases) {
    const std::vector<ScanCase> cases = {
        {std::string(BlockFormats[tapeprogramheader]), "PROGR \"a\"\0Prog:10;  Vars:0"s, true,
         V({"a", "10", "0"})},
        {"Loop %d times", "Loop 3 times", true, "3"},
        {"Loop %d times", "Loop x times", false, ""},
        {"%2.2x", "3f", true, "3F"},
        {"%2.2x", "12345", false, ""},
        {"%2x", " 5", true, "5"},
        {"", "anything", true, ""},
        {"A:%d", "A:5 and more", true, "5"},
        {"A:%d;B:%d", "A:5", false, "5"},
        {std::string(BlockFormats[tapebyteheader]), "BYTES \"my \"x\" CODE\" CODE 32768,6912", true,
         V({"my \"x\" CODE", "32768", "6912"})},
        {"Loop %d times", "Loop -5 times", true, "-5"},
        {"N:%d", "N:-2147483648", true, "-2147483648"},
        {"N:%d", "N:12345678901", false, ""},
        {"N:%d", "N:-123456789012", false, ""},
        {"Case", "case", false, ""},
        // An empty last text: the scan does not stop merely because the text is used up.
        {"  %s\0%s"s, "  abc\0"s, true, V({"abc", ""})},
        {"T:%s", "T:", true, ""},
        {"T:\"%s\" end", "T:\"x\" e", false, ""},
        {"100%", "100%", true, ""},
    };
    for (const ScanCase& c : cases) {
        // The leftover shows that the output is replaced in each case, failing scans included.
        std::string values = "stale";
        EXPECT_EQ(ScanValues(c.pattern, c.text, values), c.ok) << c.pattern << " / " << c.text;
        EXPECT_EQ(values, c.values) << c.pattern << " / " << c.text;
    }
}

struct FormatCase {
    std::string values;
    std::string pattern;
    bool ok;
    std::string text;
};

// Numbers are inserted as written, so "12" stays 12 under %4.4d, though a lone hex 5 is padded to
// the width of %2x. Blanks around a number are dropped, those around a text are kept. An empty
// values string counts as one empty value when the pattern has one specifier and as none when it
// has no specifier, which is why "%s;%s" fails on it.
TEST(FormatFromValues, Cases) {
    const std::vector<FormatCase> cases = {
        {"0012", "  Jump to block %4.4d", true, "  Jump to block 0012"},
        {"12", "  Jump to block %4.4d", true, "  Jump to block 12"},
        {V({"a", "b"}), "T:%s", false, "T:a"},
        {"a", "%s and %s", false, "a and "},
        // Negative decimals and an empty single text format back (the scanner reads both).
        {"-5", "Loop %d times", true, "Loop -5 times"},
        {"", "  Text\0\"%s\""s, true, "  Text\0\"\""s},
        {"", "Loop %d times", true, "Loop  times"},
        {"", "", true, ""},
        {"", "%s;%s", false, ""},
        {"x", "", false, ""},
        {" 7 ", "N:%d", true, "N:7"},
        {"7a", "N:%d", false, "N:"},
        {"3F", "%2.2x", true, "3F"},
        {"3g", "%2.2x", false, ""},
        {"5", "ID:%2x", true, "ID: 5"},
        {" a b ", "T:%s", true, "T: a b "},
    };
    for (const FormatCase& c : cases) {
        std::string text = "stale";
        EXPECT_EQ(FormatFromValues(c.values, c.pattern, text), c.ok) << c.pattern;
        // The text is compared after success alone; the text column of a failing row is not
        // checked.
        if (c.ok) {
            EXPECT_EQ(text, c.text) << c.pattern;
        }
    }
}

TEST(FormatBlockDescription, SpecifierForms) {
    std::string name, info;
    // The precision of 4 counts digits and not the sign, so -3 becomes -0003 with five characters,
    // while 12 becomes 0012.
    ASSERT_TRUE(FormatBlockDescription(tzxjumpblock, {int64_t{-3}}, name, info));
    EXPECT_EQ(name, "  Jump to block -0003");
    EXPECT_EQ(info, "");
    ASSERT_TRUE(FormatBlockDescription(tzxjumpblock, {int64_t{12}}, name, info));
    EXPECT_EQ(name, "  Jump to block 0012");
    // %2x has a width but no precision and pads with a blank. The register pattern further down
    // uses %2.2x and %4.4x and pads with zeros: 0x0a gives 0A and 0xb gives 000B.
    ASSERT_TRUE(FormatBlockDescription(tzxexceptionruleblock, {int64_t{5}}, name, info));
    EXPECT_EQ(info, "ID: 5");
    ASSERT_TRUE(FormatBlockDescription(tzxexceptionruleblock, {int64_t{0xab}}, name, info));
    EXPECT_EQ(info, "ID:AB");
    ASSERT_TRUE(FormatBlockDescription(iminfo, {int64_t{2}}, name, info));
    EXPECT_EQ(info, "IM:2");
    ASSERT_TRUE(FormatBlockDescription(
        reg2info, {int64_t{0x0a}, int64_t{0xff}, int64_t{0x1234}, int64_t{0xb}, int64_t{0xFFFF}}, name,
        info));
    EXPECT_EQ(name, "  Registers");
    EXPECT_EQ(info, "A\xB4:0A  F\xB4:FF  BC\xB4:1234  DE\xB4:000B  HL\xB4:FFFF");
    // Text arguments are sanitised on the way in: the tab turns into a question mark, the byte E9
    // stays a single byte.
    ASSERT_TRUE(FormatBlockDescription(tapeprogramheader,
                                       {"a\tb\xE9"s, int64_t{100}, int64_t{-1}}, name, info));
    EXPECT_EQ(name, "PROGR \"a?b\xE9\"");
    EXPECT_EQ(info, "Prog:100;  Vars:-1");
    ASSERT_TRUE(FormatBlockDescription(rampage63block, {}, name, info));
    EXPECT_EQ(name, "  RAM page 63");
    // Arguments that do not fit the pattern.
    EXPECT_FALSE(FormatBlockDescription(tzxloopstartblock, {"3"s}, name, info));
    // The number of arguments has to match the specifiers: none is too few for the loop pattern,
    // and two are too many even though the first one fills it completely.
    EXPECT_FALSE(FormatBlockDescription(tzxloopstartblock, {}, name, info));
    EXPECT_FALSE(FormatBlockDescription(tzxloopstartblock, {int64_t{1}, int64_t{2}}, name, info));
    EXPECT_EQ(name, "Loop 1 times");
    EXPECT_FALSE(FormatBlockDescription(tzxtextblock, {int64_t{1}}, name, info));
    // What fitted is kept, so a block made with a faulty argument list still shows something.
    EXPECT_EQ(name, "  Text");
    // The number does not fit %s, so formatting stops there, after the literal quote that stands
    // in front of the specifier.
    EXPECT_EQ(info, "\"");
    EXPECT_FALSE(FormatBlockDescription(tapeprogramheader, {"n"s}, name, info));
    EXPECT_EQ(name, "PROGR \"n\"");
    EXPECT_EQ(info, "Prog:");
    // name and info still hold the output of the previous call, so the empty strings show that a
    // refused type number clears them.
    EXPECT_FALSE(FormatBlockDescription(static_cast<blocktypes>(294), {}, name, info));
    EXPECT_EQ(name, "");
    EXPECT_EQ(info, "");
}

// Control characters are replaced one for one, so the length stays the same; the carriage return
// is kept, as are the bytes 7F and B4.
TEST(SanitizeBlockText, ControlCharacters) {
    std::string text = "a\tb\r\n";
    SanitizeBlockText(text);
    EXPECT_EQ(text, "a?b\r?");
    // Bytes 0 and 1 must not survive in a text: they separate the fields of a record and the
    // values of a block, and would split both in the wrong place.
    EXPECT_EQ(SanitizedBlockText("\0\1x\x7F\xB4"s), "??x\x7F\xB4");
}

TEST(ParseBlockRecord, Cases) {
    blocktypes type = tzxtextblock;
    std::string values = "keep";
    // A type number that is out of range is refused before either output is touched, so type and
    // values keep what the caller had.
    EXPECT_FALSE(ParseBlockRecord(Record(static_cast<blocktypes>(294), "x", ""), type, values));
    EXPECT_FALSE(ParseBlockRecord("-1"s + '\0' + "0" + '\0' + "x", type, values));
    EXPECT_EQ(type, tzxtextblock);
    EXPECT_EQ(values, "keep");

    // Text that is no number is not refused but read as noblock. Its pattern is empty and matches
    // anything, so "x" and "y" are ignored and the values are cleared.
    EXPECT_TRUE(ParseBlockRecord("junk"s + '\0' + "0" + '\0' + "x" + '\0' + "y", type, values));
    EXPECT_EQ(type, noblock);
    EXPECT_EQ(values, "");

    EXPECT_TRUE(ParseBlockRecord(Record(tapebyteheader, "BYTES \"game\" CODE 32768,6912", ""), type,
                                 values));
    EXPECT_EQ(type, tapebyteheader);
    EXPECT_EQ(values, V({"game", "32768", "6912"}));

    // An info column that holds only an empty text still scans.
    EXPECT_TRUE(ParseBlockRecord(Record(tzxemulationblock, "  Emulation info \"x\"", ""), type,
                                 values));
    EXPECT_EQ(values, V({"x", ""}));
    EXPECT_TRUE(ParseBlockRecord(Record(commonversioninfo, "  Version", ""), type, values));
    EXPECT_EQ(values, "");
    // The type is valid here, but its description does not scan, and that fails the whole record.
    EXPECT_FALSE(ParseBlockRecord(Record(tzxloopstartblock, "Loop x times", ""), type, values));
}

// -1 stands for a text without a leading number, which keeps it apart from a real pause of 0.
// Blanks in front and a unit behind the number are ignored.
TEST(ParsePauseText, Cases) {
    EXPECT_EQ(ParsePauseText(""), -1);
    EXPECT_EQ(ParsePauseText("1000"), 1000);
    EXPECT_EQ(ParsePauseText("1000 ms"), 1000);
    EXPECT_EQ(ParsePauseText(" 0"), 0);
    EXPECT_EQ(ParsePauseText("ms"), -1);
}

TEST(BlockTypeArrays, SetOperations) {
    Tblockarray a;
    IncludeBlockType(tzxtextblock, a);
    // Including a type twice keeps one entry, whereas concatenation below keeps duplicates: 51
    // occurs in both sources and so twice in b.
    IncludeBlockType(tzxtextblock, a);
    IncludeBlockType(tapebyteheader, a);
    EXPECT_EQ(a, (Tblockarray{tzxtextblock, tapebyteheader}));
    ExcludeBlockType(romblock, a);
    EXPECT_EQ(a.size(), 2u);
    Tblockarray b;
    ConcatBlockTypeArrays(a, {romblock, tzxtextblock}, b);
    EXPECT_EQ(BlockTypeArrayToText(b), "51, 5, 9, 51");
    // Removes the first 51 and leaves the one at the end, so the search that follows finds it at
    // index 2.
    ExcludeBlockType(tzxtextblock, b);
    EXPECT_EQ(BlockTypeArrayToText(b), "5, 9, 51");
    int index = -1;
    EXPECT_TRUE(FindBlockTypeIndex(tzxtextblock, b, index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(FindBlockTypeIndex(noblock, b, index));
    EXPECT_TRUE(BlockTypeInArrays(romblock, a, b));
    EXPECT_FALSE(BlockTypeInArrays(noblock, a, b));
    // Making and copying replace the former contents of a instead of adding to them.
    MakeBlockTypeArray(noblock, a);
    EXPECT_EQ(BlockTypeArrayToText(a), "0");
    CopyBlockTypeArray({}, a);
    EXPECT_EQ(BlockTypeArrayToText(a), "");
}

// The meta file, the block clipboard and the undo history keep only values and re-create the
// description from them: for every pattern, a description made from any arguments must survive
// description -> values -> description unchanged.
TEST(BlockDescriptionRoundTrip, EveryPatternWithNegativeNumbersAndEmptyTexts) {
    // Includes both ends of the signed 32-bit range and 4294967295, which needs the full 64-bit
    // argument but still has the ten digits that the scanner accepts.
    const std::vector<int64_t> decimals = {0, 7, -3, 12345, 2147483647, -2147483648LL, 4294967295LL};
    // 0xFFFF and 0x100 are wider than the two digits of %2.2x and must come through without being
    // cut.
    const std::vector<int64_t> hexes = {0, 5, 0x3F, 0xFFFF, 0xA, 0x100};
    const std::vector<std::string> texts = {
        "", "a", "my \"x\" CODE", "\xB4\xE9 \xA9\xFF", "a\tb\r", " lead and trail ", "50%"};
    int checked = 0;
    for (int t = 0; t < BlockTypeCount; ++t) {
        const std::string_view pattern = BlockFormats[t];
        std::vector<char> kinds;
        for (size_t i = 0; i + 1 < pattern.size(); ++i) {
            if (pattern[i] != '%') continue;
            size_t j = i + 1;
            // Runs over width, precision and letter: for %4.4d it ends behind the d, and d is the
            // kind. A specifier in the table must therefore not be followed directly by a digit, a
            // dot or one of the letters d, s and x.
            while (j < pattern.size() && std::string_view(".0123456789dsx").find(pattern[j]) !=
                                             std::string_view::npos)
                ++j;
            // A percent sign with nothing usable behind it is literal text and takes no argument.
            if (j > i + 1) kinds.push_back(pattern[j - 1]);
            i = j - 1;
        }
        // The longest list has 7 entries, which makes 14 sets: two passes over the values.
        const size_t sets = std::max({decimals.size(), hexes.size(), texts.size()}) * 2;
        for (size_t set = 0; set < sets; ++set) {
            TBlockArgs args;
            std::vector<std::string> expected;
            for (size_t k = 0; k < kinds.size(); ++k) {
                // The second pass uses a wider step, so that neighbouring arguments meet in new
                // pairs. For two texts, set 1 picks entries 1 and 2, while set 8 picks 8 and 8 + 2
                // = 10, which are entries 1 and 3.
                size_t pick = set + k * (set / 7 + 1);
                if (kinds[k] == 'd') {
                    args.emplace_back(decimals[pick % decimals.size()]);
                    expected.push_back(std::to_string(decimals[pick % decimals.size()]));
                } else if (kinds[k] == 'x') {
                    int64_t v = hexes[pick % hexes.size()];
                    args.emplace_back(v);
                    char buffer[16];
                    snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(v));
                    expected.push_back(buffer);
                } else {
                    args.emplace_back(texts[pick % texts.size()]);
                    // Formatting replaces control characters, so the sanitised text is what can
                    // come back: a, tab, b, CR returns as a?b and CR.
                    expected.push_back(SanitizedBlockText(texts[pick % texts.size()]));
                }
            }
            std::string name, info;
            ASSERT_TRUE(FormatBlockDescription(static_cast<blocktypes>(t), args, name, info)) << t;
            blocktypes type = noblock;
            std::string values;
            ASSERT_TRUE(ParseBlockRecord(Record(static_cast<blocktypes>(t), name, info), type, values))
                << t << ": " << name << " | " << info;
            EXPECT_EQ(type, t);
            std::string description;
            ASSERT_TRUE(FormatFromValues(values, pattern, description)) << t << ": " << values;
            // The first zero byte is the one from the pattern, since sanitising keeps zero bytes
            // out of the texts. Without an info column split is npos, and substr then yields the
            // whole description as the name.
            const size_t split = description.find('\0');
            EXPECT_EQ(description.substr(0, split), name) << t;
            EXPECT_EQ(split == std::string::npos ? "" : description.substr(split + 1), info) << t;
            // Numbers compare by value (the description may pad them); texts as they stand.
            std::vector<std::string> got;
            size_t start = 0;
            // Without this guard a pattern that has no specifier would yield one empty value from
            // the empty string and fail the count below.
            if (!kinds.empty()) {
                while (true) {
                    size_t end = values.find('\1', start);
                    got.push_back(values.substr(start, end - start));
                    if (end == std::string::npos) break;
                    start = end + 1;
                }
            }
            // Has to stop the test on a mismatch, because the loop below indexes got by the number
            // of kinds.
            ASSERT_EQ(got.size(), expected.size()) << t;
            for (size_t k = 0; k < kinds.size(); ++k) {
                if (kinds[k] == 'x')
                    EXPECT_EQ(std::stoll(got[k], nullptr, 16), std::stoll(expected[k], nullptr, 16))
                        << t << " value " << k;
                else if (kinds[k] == 'd')
                    EXPECT_EQ(std::stoll(got[k]), std::stoll(expected[k])) << t << " value " << k;
                else
                    EXPECT_EQ(got[k], expected[k]) << t << " value " << k;
            }
            ++checked;
        }
    }
    // Makes sure that the loops really ran: 14 sets for each block type, those without specifiers
    // included. The 14 follows from the lengths of the lists above.
    EXPECT_EQ(checked, BlockTypeCount * 14);
}

}  // namespace
}  // namespace vc
