/*
 * Checks the reading and writing of BASin files: BASIC text with labels, escapes and variables,
 * and the binary code and data files. Text goes through ParseBasText, which returns program lines,
 * encoded variables, an autostart line and an error text; ReadBasFile puts the result into a
 * document as a header with its program and variables blocks. The writers take such a document and
 * give bytes back, so several tests read, write and read again and compare the blocks. The reader
 * reports errors as text, the writers and the binary readers as codes with 0 for success.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "formats/basinformat.h"
#include "formats/formats.h"
#include "formats/screen/basicnumber.h"
#include "formats/screen/basictokeniser.h"
#include "model/formatregistry.h"
#include "model/newblocks.h"
#include "model/blocktypes.h"
#include "model/spectrumfile.h"
#include "model/userinterface.h"
#include "support/testsupport.h"

namespace vc {
namespace {

// Searches from the index given and returns -1 if nothing matches, which callers check before they
// use the result as an index.
int FindType(const TSpectrumFile& doc, blocktypes type, int from = 0) {
    for (int i = from; i < doc.BlockCount(); ++i)
        if (doc.GetBlockType(i) == type) return i;
    return -1;
}

std::string ValuesOf(const TSpectrumFile& doc, int index) {
    std::string v;
    doc.GetBlockValues(index, v);
    for (char& c : v)
        if (c == '\x01') c = '|';
    return v;
}

// Splits at each newline, so text with n newlines gives n + 1 lines: "a\n" becomes "a" and an
// empty line, and empty text becomes one empty line.
TStringList Lines(std::string_view text) {
    TStringList lines;
    size_t start = 0;
    while (start <= text.size()) {
        // Without a further newline find returns npos, and min turns that into the end of the
        // text. start then lands one past the size and the loop stops.
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string Program(const TSpectrumFile& doc) {
    const int i = FindType(doc, programblock);
    return i < 0 ? std::string() : doc.GetBlockDataString(i);
}

// Makes the expected program bytes with the tokeniser in the 128K dialect. It uses EXPECT_TRUE
// because the ASSERT forms return without a value and cannot stand in a function that returns one.
std::string Tokenised(const TStringList& lines) {
    RawBytes p;
    EXPECT_TRUE(BasicTextToProgram(lines, p, kDialect128K));
    return p;
}

TEST(BasinRead, NumberedProgramWithAutostart) {
    TSpectrumFile doc;
    // An empty result means success. The auto line does not become part of the program: its 10
    // appears as the autostart field of the header below.
    EXPECT_EQ(ReadBasFile("demo.bas", doc, "10 PRINT 1\r\nauto 10\r\n", false, 0, ""), "");
    const int header = FindType(doc, tapeprogramlineheader);
    ASSERT_GE(header, 0);
    EXPECT_EQ(ValuesOf(doc, header).substr(0, 12), "demo.bas|10|");
    EXPECT_EQ(Program(doc), Tokenised({"10 PRINT 1"}));
}

TEST(BasinRead, ParseMessages) {
    // Each text breaks one rule, and the number or name at fault appears in the message.
    // StrArray(2,3) needs 2 * 3 = 6 characters and gets 3. NumArray(300,300) would have 90000
    // elements, far more than a 16-bit length can cover. "0 PRINT" fails as the first line, since
    // numbers have to be greater than a start value of 0.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"20 PRINT\n10 PRINT", "Line number must be greater than 20 (10)!"},
        {"0 PRINT", "Line number must be greater than 0 (0)!"},
        {"10000 PRINT", "Invalid line number (10000)!"},
        {"auto x", "Integer or a label expected!"},
        {"auto 10000", "Integer must be between 0 and 9999!"},
        {"auto @nowhere\n@a: PRINT", "No reference for label found (@nowhere)!"},
        {"@a: PRINT\n@a: STOP", "Duplicate label (@a)!"},
        {"@a: PRINT\n10 STOP", "Labels and line numbers cannot be used together!"},
        {"@ PRINT", "Missing label after label indicator (@)!"},
        {"10 PRINT \\{i2", "Missing } after color attributes!"},
        {"var a$: Str = \"abc", "Missing \" after string expression!"},
        {"var a$: Str = abc", "Missing string marker (\")!"},
        {"var a: Num = x", "Number or label expected!"},
        {"var a$: Num = 1", "Illegal variable name (A$)!"},
        {"var a: Bool = 1", "Invalid variable type (BOOL)!"},
        {"var a$: StrArray(2,3) = \"abc\"", "Wrong string length of A$ (6 instead of 3)!"},
        {"var a: NumArray(2) = 1", "Missing comma after number!"},
        {"var a: NumArray() = 1", "At least one dimension needed!"},
        {"var a: NumArray(300,300) = 1", "Dimensions too big!"},
    };
    for (const Case& c : cases) {
        TStringList lines;
        lines = Lines(c.text);
        EXPECT_EQ(ParseBasText(lines).error, c.error) << c.text;
    }
    // The reader shows the parse message and adds no program.
    TScriptedUserInterface ui;
    // The fourth argument is true here, so the message is both returned and shown once. The other
    // reads in these tests pass false and look at the returned text alone.
    TUserInterfaceScope scope(ui);
    TSpectrumFile doc;
    EXPECT_EQ(ReadBasFile("x", doc, "20 PRINT\n10 PRINT", true, 0, ""), "Line number must be greater than 20 (10)!");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(FindType(doc, programblock), -1);
}

TEST(BasinRead, LabelsNumberLinesByTens) {
    TStringList lines;
    // Text without line numbers is numbered 10, 20 and so on. The label standing alone takes no
    // number of its own but names the line after it, so @loop is 20 both in GO TO and in auto.
    lines = Lines("PRINT 1\n@loop:\nGO TO @loop\nauto @loop");
    TBasParseResult r = ParseBasText(lines);
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.programLines.size(), 2u);
    EXPECT_EQ(r.programLines[0], "10 PRINT 1");
    EXPECT_EQ(r.programLines[1], "20 GO TO 20");
    EXPECT_EQ(r.autostart, 20);
}

TEST(BasinRead, EscapesAndContinuation) {
    TStringList lines;
    lines = Lines("10 PRINT \"\\{i2p7}\\{a5,10}\\#200\\a\\:'\\`\\\\\"\n: STOP\n20 PRINT \\\n1");
    TBasParseResult r = ParseBasText(lines);
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.programLines.size(), 2u);
    // Ink 2 and paper 7 become 10 02 and 11 07. Position 5,10 becomes 16 05 0A with 0F before each
    // byte, and \#200 becomes C8 behind 0F as well. \a is the first user graphic, 90. The
    // continued line keeps its own colon behind the joining one, hence the two before STOP.
    const std::string expected = std::string("10 PRINT \"") + "\x10\x02\x11\x07" + "\x0F\x16\x0F\x05\x0F\x0A" +
                                 "\x0F\xC8" + "\x90" + "\x8B" + "`" + "\\" + "\"" + ":: STOP";
    EXPECT_EQ(r.programLines[0], expected);
    EXPECT_EQ(r.programLines[1], "20 PRINT 1");
}

TEST(BasinRead, Variables) {
    TStringList lines;
    lines = Lines("var a$: StrArray(2,3) = \"abc\",\"def\"");
    TBasParseResult one = ParseBasText(lines);
    // The strings are cut differently here, four and two characters, but give the same six in a
    // row. Keyword and name case differ too, and the encoded array must still be equal.
    lines = Lines("var A$: strarray(2,3) = \"abcd\",\"ef\"");
    TBasParseResult two = ParseBasText(lines);
    ASSERT_EQ(one.error, "");
    EXPECT_EQ(one.variables, EncodeStringArray("a$", "2,3", 6, "abcdef"));
    EXPECT_EQ(two.variables, one.variables);

    // Covers the spellings that need decoding: -2E3 is -2000 and a doubled quote stands for one.
    // The one-letter name n takes the short numeric form and total the long one. The encoded
    // variables follow each other in the order of the text.
    lines = Lines("10 STOP\nvar n: Num = 1.5\nvar total: Num = -2E3\nvar s$: Str = \"a\"\"b\"\n"
                           "var i: NumFOR = 1, 10, 1, 10, 2");
    TBasParseResult r = ParseBasText(lines);
    ASSERT_EQ(r.error, "");
    const std::string forData = EncodeZXNumber(1) + EncodeZXNumber(10) + EncodeZXNumber(1) + EncodeZXNumber(10) +
                                EncodeZXNumber(2);
    EXPECT_EQ(r.variables, EncodeNumericVariable("n", EncodeZXNumber(1.5L)) +
                               EncodeLongNumericVariable("total", EncodeZXNumber(-2000)) +
                               EncodeStringVariable("s$", "a\"b") + EncodeForVariable("i", forData));
}

TEST(BasinRead, CodeAndDataFiles) {
    TSpectrumFile doc;
    // A 17-byte tape header: type 3, a ten-character name, then the words 0, 32768 and 0 with the
    // low byte first. The explicit count of 6 keeps the zero bytes. A length of 0 is accepted
    // without an error, yet adds no header.
    const std::string header17 = std::string("\x03", 1) + "code      " + std::string("\x00\x00\x00\x80\x00\x00", 6);
    EXPECT_EQ(ReadBscFile(doc, header17, "", false, 17), 0);
    EXPECT_EQ(FindType(doc, tapebyteheader), -1);

    TSpectrumFile code;
    // The same header with a length of 3, so a whole file is 17 + 3 = 20 bytes. With "ab" it is 19
    // and the lengths disagree, while 5 bytes do not even hold a header.
    std::string h = std::string("\x03", 1) + "code      " + std::string("\x03\x00\x00\x80\x00\x00", 6);
    EXPECT_EQ(ReadBscFile(code, h + "abc", "", false, 20), 0);
    EXPECT_GE(FindType(code, tapebyteheader), 0);
    EXPECT_EQ(code.GetBlockDataString(FindType(code, standardblock)), "abc");
    EXPECT_EQ(ReadBscFile(code, h + "ab", "", false, 19), basLengthMismatch);
    EXPECT_EQ(ReadBscFile(code, "short", "", false, 5), basUnexpectedEnd);

    TSpectrumFile data;
    EXPECT_EQ(ReadBsdFile(data, h + "abc", "", false, 20), basNoArrayIndicator);
    std::string arr = h;
    // The type byte decides for this reader: 3, a code file, is refused, and 2, a character array,
    // is accepted and becomes an alpha header.
    arr[0] = 2;
    EXPECT_EQ(ReadBsdFile(data, arr + "abc", "", false, 20), 0);
    EXPECT_GE(FindType(data, tapealphaheader), 0);

    // And back: the header and its body.
    ByteWriter out;
    bool left = false;
    EXPECT_EQ(WriteBscFile(code, out, left, false), 0);
    EXPECT_EQ(out.bytes(), h + "abc");
}

TEST(BasinWrite, RefusesWhatItCannotHold) {
    TSpectrumFile two;
    ASSERT_EQ(ReadBasFile("a", two, "10 PRINT 1", false, 0, ""), "");
    ASSERT_EQ(ReadBasFile("b", two, "10 PRINT 2", false, 0, ""), "");
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    ByteWriter out;
    bool left = false;
    // The same code comes back whether or not messages are shown. This call passes true and so
    // adds one message, while the call for the lone block passes false.
    EXPECT_EQ(WriteBasFile(two, out, left, true), basTooManyPrograms);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], "Too many Basic programs (max. 1 allowed)!");

    // A body with no header before it has no name, type or start to write, so it is refused.
    TSpectrumFile lone;
    lone.AddDataBlock(standardblock, TBlockData(std::string("xyz")), 3, -1, false);
    EXPECT_EQ(WriteBasFile(lone, out, left, false), basBodiesWithoutHeaders);
}

// Writing and reading back gives the same program and variables bytes.
TEST(BasinWrite, RoundTripKeepsBytes) {
    const char* text =
        "10 REM \\t\\u graphics\n20 PRINT \"\\t\\u\";\\{i2}\"x\"\n30 PLAY \"a\": SPECTRUM\n"
        "var a$: Str = \"\\t\\u\"\nvar b: NumArray(2) = 1, 2\nauto 20";
    TSpectrumFile doc;
    ASSERT_EQ(ReadBasFile("rt", doc, text, false, 0, ""), "");
    const std::string program = Program(doc);
    const int vars = FindType(doc, varsblock);
    ASSERT_GE(vars, 0);
    const std::string variables = doc.GetBlockDataString(vars);
    EXPECT_NE(program.find('\xA3'), std::string::npos);

    ByteWriter out;
    bool left = false;
    ASSERT_EQ(WriteBasFile(doc, out, left, false), 0);
    TSpectrumFile back;
    // The written text goes back through the reader under the same name. On failure it is printed,
    // as it is the link between the two documents.
    ASSERT_EQ(ReadBasFile("rt", back, out.bytes(), false, 0, ""), "") << out.bytes();
    EXPECT_EQ(Program(back), program) << out.bytes();
    ASSERT_GE(FindType(back, varsblock), 0);
    EXPECT_EQ(back.GetBlockDataString(FindType(back, varsblock)), variables);
    EXPECT_NE(out.bytes().find("auto 20\r\n"), std::string::npos);
}

// Inside a comment and a string every byte stays the byte it is: keyword codes, graphics, a blank
// at the end of the line, which the reader would trim, an ENTER before the line's end and a number
// marker with its five bytes (a machine-code REM holds them as code).
TEST(BasinWrite, CommentsAndStringsKeepEveryByte) {
    RawBytes rem, text;
    for (int c = 32; c <= 255; ++c) rem.push_back(static_cast<char>(c));
    for (int c = 128; c <= 255; ++c) text.push_back(static_cast<char>(c));
    // Entries with zero bytes inside need the explicit count, since the text would otherwise end
    // at the first zero. In the last entry "\xF5" stands apart because the a behind it is a hex
    // digit and would be read as part of the escape.
    const std::vector<RawBytes> lines = {
        RawBytes("\xEA") + rem,                       // REM with every byte 32-255 but 13
        RawBytes("\xF5\"") + text + "\"",              // PRINT "128-255"
        RawBytes("\xEA\x21\xEA\xFF\xC9 \x80 ", 8),     // REM with REM inside, ending in blanks
        RawBytes("\xEA\x3E\x02\xCD\x01\x16\xC9\x00\xAF\xC9", 10),  // a machine-code REM
        RawBytes("\xEA\x0E\x0D\x0D\x0E\x22\x0F\x0E\x41\x0D\xC9\xAF\xC9", 13),  // LD C,13: DEC C: LD C,34 ...
        RawBytes("\xF5\"a\x0D\x0E\x00\x00\x01\x00\x00\"", 10),  // ENTER and marker in a string
        RawBytes("\xF5" "a+b "),                                      // a line that ends in a blank
    };
    // The program is put together byte by byte and not by the tokeniser, so the expected bytes do
    // not depend on the code that reads the text back.
    RawBytes program;
    for (size_t k = 0; k < lines.size(); ++k) {
        const RawBytes& line = lines[k];
        const int number = static_cast<int>(10 * (k + 1));
        // The length counts the ENTER as well. The first line has the REM code and 224 bytes, so
        // 225 + 1 = 226, and its head is 00 0A E2 00: number high byte first, length low byte
        // first.
        const int length = static_cast<int>(line.size()) + 1;
        program += RawBytes{static_cast<char>(number >> 8), static_cast<char>(number & 0xFF),
                            static_cast<char>(length & 0xFF), static_cast<char>(length >> 8)};
        program += line + "\r";
    }
    TSpectrumFile doc;
    ASSERT_TRUE(NewTapeProgramHeader(doc, static_cast<int>(program.size()), 0, "bytes", -1));
    ASSERT_TRUE(NewDataBlock(doc, programblock, static_cast<int>(program.size()), program, -1, true));
    ByteWriter out;
    bool left = false;
    ASSERT_EQ(WriteBasFile(doc, out, left, false), 0);
    TSpectrumFile back;
    ASSERT_EQ(ReadBasFile("bytes", back, out.bytes(), false, 0, ""), "") << out.bytes();
    EXPECT_EQ(test::HexDump(Program(back)), test::HexDump(program)) << out.bytes();
}

// Lines numbered by labels stop where a line number ends: 16 bits.
TEST(BasinRead, LabelledLinesAbove65535AreRefused) {
    // Numbering goes in tens, so 6553 lines end at 65530, which fits in 16 bits, and one line more
    // would be 65540, above 65535. The label on the first line puts the text into the mode without
    // line numbers.
    for (const int lines : {6553, 6554}) {
        TStringList text{"@start: PRINT"};
        text.insert(text.end(), static_cast<size_t>(lines - 1), "PRINT");
        const TBasParseResult r = ParseBasText(text);
        if (lines == 6553) {
            EXPECT_EQ(r.error, "");
            EXPECT_EQ(r.programLines.back().substr(0, 6), "65530 ");
        } else {
            EXPECT_EQ(r.error, "Line number too big (65540)!");
            // A refusal leaves no lines at all, not the 6553 that would have fitted.
            EXPECT_TRUE(r.programLines.empty());
        }
    }
}

TEST(BasinWrite, WarnsOfLinesTheReaderRefuses) {
    // One number on each side of the range 1 to 9999 that the reader accepts. The tokeniser takes
    // both, so such programs can exist in a document.
    for (const char* line : {"0 PRINT 1", "10000 PRINT 1"}) {
        TSpectrumFile doc;
        RawBytes program;
        ASSERT_TRUE(BasicTextToProgram({line}, program, kDialect48K));
        ASSERT_TRUE(NewTapeProgramHeader(doc, static_cast<int>(program.size()), 0, "p", -1));
        ASSERT_TRUE(NewDataBlock(doc, programblock, static_cast<int>(program.size()), program, -1, true));
        TScriptedUserInterface ui;
        TUserInterfaceScope scope(ui);
        ByteWriter out;
        bool left = false;
        // The result is still 0: the file is written and the user is only warned that it will not
        // read back.
        EXPECT_EQ(WriteBasFile(doc, out, left, true), 0) << line;
        ASSERT_EQ(ui.messages.size(), 1u) << line;
        EXPECT_EQ(ui.messages[0], BasLineRangeWarning);
    }
}

// A BASin file read into a document that holds blocks already splits its own data block.
TEST(BasinRead, SplitsItsOwnBlockInAFilledDocument) {
    TSpectrumFile doc;
    for (int k = 0; k < 5; ++k) doc.AddDataBlock(standardblock, TBlockData(std::string("abc")), 3, -1, false);
    ASSERT_EQ(ReadBasFile("p", doc, "10 PRINT 1\nvar a: Num = 3", false, 0, ""), "");
    for (int k = 0; k < 5; ++k) EXPECT_EQ(doc.GetBlockType(k), standardblock);
    // With five blocks already present, the new program lies behind them. Its bytes must be the
    // program alone, with the variables split off into the very next block.
    const int p = FindType(doc, programblock);
    ASSERT_GE(p, 0);
    EXPECT_EQ(doc.GetBlockDataString(p), Tokenised({"10 PRINT 1"}));
    EXPECT_EQ(doc.GetBlockType(p + 1), varsblock);
}

// A lookup gives null for a type with no entry, so these checks fail if a registration is dropped.
TEST(BasinDispatch, RegisteredByType) {
    RegisterFormats();
    EXPECT_NE(FindReader(basfile), nullptr);
    EXPECT_NE(FindWriter(basfile), nullptr);
    EXPECT_NE(FindReader(bscfile), nullptr);
    EXPECT_NE(FindWriter(bscfile), nullptr);
    EXPECT_NE(FindReader(bsdfile), nullptr);
}

}  // namespace
}  // namespace vc
