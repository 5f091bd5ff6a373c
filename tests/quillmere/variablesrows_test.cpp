// Rows and variables areas: the definition-line parser with its messages, and areas read into rows
// and written back.
#include "formats/screen/basicnumber.h"
#include "formats/screen/basictokeniser.h"
#include "model/userinterface.h"
#include "quillmere/editor/variablesrows.h"
#include "screen/basic_programs.h"
#include "support/testsupport.h"

namespace vc::quill {
namespace {

using namespace std::string_literals;

// Encoded numbers are plain byte strings, so the array and FOR cases below build their contents by
// joining several with +, in the order in which the variable stores them.
RawBytes N(long double x) { return EncodeZXNumber(x); }

// Runs one definition line through the parser and returns its message. The parser's own return
// value is ignored: an empty message stands for success. The bytes are copied out even after a
// failure, so they count only when the message is empty.
std::string Parse(const std::string& line, RawBytes* bytes = nullptr) {
    RawBytes out;
    std::string error;
    VariablesTextToBytes({line}, out, false, error);
    if (bytes) *bytes = out;
    return error;
}

TEST(VariableDefinitions, Messages) {
    // In the wrong-length message the declared size comes first: a$(2,3) holds 2*3 = 6 characters,
    // while "abc" and "de" give 3+2 = 5. Likewise a(300,300) asks for 90000 elements, which is
    // refused before the missing values matter.
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {"DIM a$(2,3) = \"abc\", \"de\"", "Wrong string length of a$ (6 instead of 5)!"},
        {"PRINT a = 1", "Missing variable identifier (LET, DIM, FOR)!"},
        {"DIM a = 1", "Missing dimension list!"},
        {"DIM a(2 = 1", "Missing ) after dimension(s)!"},
        {"DIM a() = 1", "At least one dimension needed!"},
        {"DIM a(0) = 1", "Illegal or missing dimension!"},
        {"DIM a(300,300) = 1", "Dimensions too big!"},
        {"DIM a(2) 1,2", "Missing equal sign after variable type!"},
        {"DIM ab(2) = 1,2", "Illegal variable name (ab)!"},
        {"DIM a(2) = 1 2", "Missing comma after number!"},
        {"DIM a$(2) = \"a\" \"b\"", "Missing comma after string!"},
        {"DIM a$(2) = ab", "Missing string marker (\")!"},
        {"LET a 1", "Missing equal sign after variable type!"},
        {"LET 1a = 1", "Illegal variable name (1a)!"},
        {"LET a = x", "Number expected!"},
        {"LET a$ = abc", "Missing string marker (\")!"},
        {"LET a$ = \"abc", "Missing \" after string expression!"},
        {"LET ab$ = \"x\"", "Illegal variable name (ab$)!"},
        {"FOR ab = 1 TO 2 STEP 1 IN LINE 10:1", "Illegal variable name (ab)!"},
        {"FOR i = 1 TO 2 IN LINE 10:1", "Missing FOR variable identifier (STEP)!"},
        {"FOR i = 1 TO x2 STEP 1 IN LINE 10:1", "Number expected!"},
        {"FOR i = 1 TO 2 STEP 1 IN LINE 70000:1", "Error in FOR variable!"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.line), c.error) << c.line;
}

// A keyword may be typed in either case or stand as its one-byte token: 0xF1 is LET and 0xEB is
// FOR. Spaces inside a long name are dropped ("total 2" is stored as total2), and a doubled quote
// inside a string stores one quote. Some literals are split after a hex escape because a following
// digit or letter such as b would be read as part of the escape.
TEST(VariableDefinitions, Encodings) {
    struct Case {
        const char* line;
        RawBytes bytes;
    } cases[] = {
        {"let a = 7", EncodeNumericVariable("a", N(7))},
        {"\xF1" "b = -1.5", EncodeNumericVariable("b", N(-1.5L))},
        {"LET total 2 = 3", EncodeLongNumericVariable("total2", N(3))},
        {"LET a$ = \"x\"\"y\"", EncodeStringVariable("a$", "x\"y")},
        {"DIM c(2,1) = 1, 2", EncodeNumericArray("c", "2,1", 2, N(1) + N(2))},
        {"DIM d$(2,3) = \"abc\", \"def\"", EncodeStringArray("d$", "2,3", 6, "abcdef")},
        // Each keyword is looked for anywhere in the rest, so words between a number and it are passed.
        {"FOR i = 1 then TO 10 STEP 1 more IN LINE 20:2", EncodeForVariable("i", N(1) + N(10) + N(1) + N(20) + N(2))},
        {"\xEB" "i = 1 (\xCC" "10\xCD" "1 \xBF\xCA" "20:2)", EncodeForVariable("i", N(1) + N(10) + N(1) + N(20) + N(2))},
    };
    // The message is checked along with the bytes, so a line that yields the right bytes but also
    // reports an error still fails.
    for (const Case& c : cases) {
        RawBytes bytes;
        EXPECT_EQ(Parse(c.line, &bytes), "") << c.line;
        EXPECT_TRUE(test::SameBytes(c.bytes, bytes)) << c.line;
    }
}

// Finds a shared area by name. A wrong name records a failure but lets the test run on, so the
// function still needs something to return: the static empty area keeps the returned reference
// valid after the call.
const RawBytes& Area(std::string_view name) {
    for (const auto& c : test::VariablesAreaCases())
        if (name == c.name) return c.area;
    static const RawBytes none;
    ADD_FAILURE() << name;
    return none;
}

RawBytes SampleArea() { return Area("Sample"); }

TEST(VariablesRows, AreasKeepTheirBytes) {
    // Values whose listed text does not give their bytes again (whole numbers in the floating form,
    // as the Spectrum's calculator leaves some); and areas with their end marker.
    const RawBytes& oddNumbers = Area("OddNumbers");
    const RawBytes areas[] = {SampleArea(), "", Area("ZeroArray"), oddNumbers, SampleArea() + "\x80", "\x80"s};
    for (const RawBytes& area : areas) {
        // A new document for each area, so no rows left from the previous one can hide a loss.
        TEditorDocument doc;
        ASSERT_TRUE(VariablesToRows(doc, area, true, true));
        EXPECT_EQ(doc.EditorMode, emVariables);
        // The output starts with junk to prove that the writer replaces its contents and does not
        // append. The empty area depends on this most, since its result must be an empty string.
        RawBytes back = "junk";
        ASSERT_TRUE(RowsToVariables(doc, back));
        EXPECT_TRUE(test::SameBytes(area, back));
    }
    // There is one row for each variable, in area order: t, f, the array m and the FOR variable i.
    // A 0x0E in a row marks a stored number kept beside its text. It must appear where reading the
    // text alone would give other bytes, and must be absent from m, whose values survive as text.
    TStringList odd;
    VariablesBytesToRows(oddNumbers, odd);
    ASSERT_EQ(odd.size(), 4u);
    EXPECT_NE(odd[0].find('\x0E'), std::string::npos) << odd[0];
    EXPECT_NE(odd[1].find('\x0E'), std::string::npos) << odd[1];
    EXPECT_EQ(odd[2].find('\x0E'), std::string::npos) << "exact values need no stored form: " << odd[2];
    EXPECT_NE(odd[3].find('\x0E'), std::string::npos) << odd[3];
    // The long string is split into continuation rows.
    TStringList rows;
    VariablesBytesToRows(SampleArea(), rows);
    // Continuation rows begin with an underscore. The 200 characters of s$ must need at least two
    // of them, and the test leaves the exact row width open.
    int continued = 0;
    for (const std::string& row : rows) continued += row[0] == '_';
    EXPECT_GE(continued, 2);
}

// Every variables area of the BASIC tests reads into rows and writes back to its bytes.
TEST(VariablesRows, EveryAreaOfTheTestsKeepsItsBytes) {
    // Besides the areas tried above, this takes in one with a further variable after the 0x80 end
    // marker, which must also survive the round trip.
    for (const auto& c : test::VariablesAreaCases()) {
        TEditorDocument doc;
        ASSERT_TRUE(VariablesToRows(doc, c.area, true, true)) << c.name;
        RawBytes back;
        ASSERT_TRUE(RowsToVariables(doc, back)) << c.name;
        EXPECT_TRUE(test::SameBytes(c.area, back)) << c.name;
    }
}

TEST(VariablesRows, RowItems) {
    // The interface object must be declared before the scope that installs it, so that it is
    // destroyed after the scope ends. It collects the messages which the failing calls below would
    // otherwise show to the user.
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    TEditorDocument doc;
    // An INK item inside a string stays; "%" before a name is dropped; literal items give their byte.
    doc.SetRows({"\x18LET a$ = \"a\x10\x02" "b\x0F\x01\"", "LET %print = 1"});
    RawBytes area;
    ASSERT_TRUE(RowsToVariables(doc, area));
    // The two bytes of the INK item come back as they were, while 0x0F vanishes and leaves just
    // the 0x01 it introduced. The leading 0x18 of the first row adds nothing to the area.
    EXPECT_TRUE(test::SameBytes(EncodeStringVariable("a$", "a\x10\x02" "b\x01") + EncodeLongNumericVariable("print", N(1)),
                                area));
    // The eight zero bytes are built as a separate string because a literal converted to
    // std::string would stop at the first zero.
    doc.SetRows({"\x18LET a = 1\x1C" + std::string(8, '\0')});
    EXPECT_FALSE(RowsToVariables(doc, area));
    EXPECT_EQ(ui.messages.back(), "Special objects are not allowed in variables listings!");
    // A parser error must reach the user with the same text that the parser itself returns.
    doc.SetRows({"\x18LET a 1"});
    EXPECT_FALSE(RowsToVariables(doc, area));
    EXPECT_EQ(ui.messages.back(), "Missing equal sign after variable type!");
}

}  // namespace
}  // namespace vc::quill
