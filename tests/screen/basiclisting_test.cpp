/*
 * Builds program lines and variable areas byte by byte, lists them as text and compares the result
 * with exact strings. Small helpers put the line head and ENTER around a body and call the lister
 * with the usual options; a test that needs other options calls it directly. Where attributes are
 * asked for, a second list runs parallel to the text, one byte for each character. One test feeds
 * the listing back through the tokeniser, and another lists random bytes and checks only that text
 * and attributes keep equal sizes.
 */
#include "formats/screen/basiclisting.h"

#include <random>

#include "formats/screen/basicnumber.h"
#include "formats/screen/basictokeniser.h"
#include "support/testsupport.h"

namespace vc {
using namespace std::string_literals;
namespace {

// One program line: number, length, bytes (ENTER added).
RawBytes Line(int number, const RawBytes& body) {
    // The number goes in high byte first, the length low byte first. The length counts the added
    // ENTER, so an empty body has length 1 and makes a line of five bytes.
    ByteWriter w;
    w.u16be(static_cast<uint32_t>(number)).u16le(static_cast<uint32_t>(body.size() + 1)).bytes(body).u8(13);
    return w.take();
}

TStringList List(const RawBytes& program, int style, BasicDialect dialect = kDialect48K, bool split = false,
                 bool listLineZero = true) {
    TStringList lines;
    // The true after lcmNone asks for REM and empty lines too; the false and the 0 further on
    // leave block indenting off.
    ProgramToText(dialect, program, lines, nullptr, lcmNone, true, split, false, listLineZero, 0, style);
    return lines;
}

// PRINT, the three visible digits, then the marker 0E and the hidden five-byte value. 81 40 is
// 0.75 x 2^1 = 1.5, because the top mantissa bit is implied. A listing must show the digits and
// pass over the six bytes after them.
const RawBytes kPrint15 = test::Hex("F5 31 2E 35 0E 81 40 00 00 00");

TEST(ProgramToText, ListsLinesWithNumberColumnAndKeywordSpaces) {
    // The literals are split because a hex escape takes every hex digit after it: "\xEC10" would
    // be one escape, not GO TO and "10". The s suffix keeps the zero bytes, at which a plain C
    // string would end.
    RawBytes program = Line(10, kPrint15) + Line(20, "\xEC" "10\x0E\x00\x00\x0A\x00\x00"s) +
                       Line(10000, "a\xC5" "b\xC7" "c\xCB\xE2"s);
    // The number is right-aligned in four columns, so 10000 pushes its text one column on. Two
    // keywords in a row share one blank: THEN STOP.
    EXPECT_EQ(List(program, lsPlain), (TStringList{"  10 PRINT 1.5", "  20 GO TO 10", "10000a OR b<=c THEN STOP "}));
}

TEST(ProgramToText, StopsAtTheLastWholeLineAndSkipsWhatIsAskedFor) {
    RawBytes program = Line(0, "\xEA" "x"s) + Line(5, "") + Line(10, kPrint15);
    RawBytes damaged = program + test::Hex("00 14 40 00 F5 31");
    EXPECT_EQ(List(damaged, lsPlain), (TStringList{"   0 REM x", "   5", "  10 PRINT 1.5"}));
    EXPECT_EQ(List(program, lsPlain, kDialect48K, false, false), (TStringList{"   5", "  10 PRINT 1.5"}));
    TStringList lines;
    ProgramToText(kDialect48K, program, lines, nullptr, lcmNone, false, false, false, true, 0, lsPlain);
    EXPECT_EQ(lines, TStringList{"  10 PRINT 1.5"}) << "without ListAll, REM and empty lines are left out";
    lines.clear();
    // Three bytes are less than the four of a line head, so there is not even a number to show.
    ProgramToText(kDialect48K, test::Hex("00 0A FF"), lines, nullptr, lcmNone, true, false, false, true, 0, 0);
    EXPECT_TRUE(lines.empty());
}

TEST(ProgramToText, EscapesCharactersByStyle) {
    RawBytes body = "\xF5\"`\x7F@\\\x8E\x90\xA4\x80\""s;
    RawBytes program = Line(10, body);
    EXPECT_EQ(List(program, lsBackslash), TStringList{"  10 PRINT \"\\`\\*\\@\\\\\\:.\\a\\u\\  \""});
    EXPECT_EQ(List(program, lsBrackets), TStringList{"  10 PRINT \"\xA3\xA9@\\[:.][A][U][  ]\""});
    EXPECT_EQ(List(program, lsPlain), TStringList{"  10 " "PRINT " + body.substr(1)});
    // 128K BASIC lists 164 as PLAY, Beta BASIC as PLAY only where a statement begins.
    EXPECT_EQ(List(Line(10, "\xA4\"a\":\xF5\xA4"s), lsBrackets, kDialect128K),
              TStringList{"  10 PLAY \"a\": PRINT PLAY "});
    EXPECT_EQ(List(Line(10, "\xA4\"a\":\xF5\xA4"s), lsBrackets, kDialectBetaBasic3),
              TStringList{"  10 PLAY \"a\": PRINT USING "});
    // The first 0xA4 follows "a=", so its statement has already begun and it lists as USING. The
    // second has only blanks between it and the colon, and blanks do not count as a beginning.
    EXPECT_EQ(List(Line(10, "a=\xA4:  \xA4"s), lsBrackets, kDialectBetaBasic3), TStringList{"  10a= USING :  PLAY "})
        << "a statement that begins with a name";
    // 0xA8 is FN on the Spectrum, and the letter and bracket after it pick the Beta BASIC
    // function: "a(" is AND, "B$(" is BIN$. The letter q names none of them, so FN q( stays as it
    // is.
    EXPECT_EQ(List(Line(10, "\xF5\xA8" "a(1,2);\xA8" "B$(3);\xA8q("s), lsPlain, kDialectBetaBasic4),
              TStringList{"  10 PRINT AND(1,2);BIN$(3);FN q("});
    // BASin text has no Beta BASIC: its codes are listed as the Spectrum's.
    EXPECT_EQ(List(Line(10, "\xA8" "a("s), lsBackslash, kDialectBetaBasic3), TStringList{"  10FN a("});
    // Without keywords, byte 0xC8 is listed by its decimal code, 200, and not as >=.
    EXPECT_EQ(List(Line(10, "a\xC8" "b"s), lsPlain, kDialectNoKeywords), TStringList{"  10a CHR$ 200b"});
}

TEST(ProgramToText, KeepsABlankWhereTheTextWouldReadBackAsAnotherKeyword) {
    struct Case {
        BasicDialect dialect;
        RawBytes body;
        std::string text;
        bool sameBytesBack;  // a blank typed after PI stays in the program; strings hold no tokens
    };
    const Case cases[] = {
        // Without the blanks: XOR(, the name aSIN, "<>" and "=", the name PIAND.
        {kDialectBetaBasic3, "\xF1" "a=x\xA8o(b)"s, "   1 LET a=x OR(b)", true},
        {kDialectBetaBasic4, "\xF1" "a=x\xA8o(b)"s, "   1 LET a=x OR(b)", true},
        {kDialect48K, "\xF1" "a=x\xB2" "b"s, "   1 LET a=x SIN b", true},
        {kDialect128K, "\xFA" "a<\xC8" "b"s, "   1 IF a< >=b", true},
        {kDialectBetaBasic4, "\xF5\xA7\xA8" "a(b,c)"s, "   1 PRINT PI AND(b,c)", true},
        {kDialect48K, "\xF5\xA7" "x"s, "   1 PRINT PI x", false},
        // A word and one blank before a keyword would make one keyword of two words: GO TO, END PROC.
        {kDialect48K, "go \xCC" "x"s, "   1go  TO x", true},
        {kDialectBetaBasic3, "end \x82"s, "   1end  PROC ", true},
        {kDialectBetaBasic4, "\xF5" "exit\xFA"s, "   1 PRINT exit  IF ", false},
        // Nothing to keep apart: no blank is added.
        {kDialectBetaBasic3, "\xF1" "a=1\x0E\x00\x00\x01\x00\x00\xA8o(b)+b$\xA8o(c)"s, "   1 LET a=1OR(b)+b$OR(c)", true},
        {kDialect48K, "\xF5" "a<\xC7" "b"s, "   1 PRINT a<<=b", true},
        {kDialect48K, "\xF5\"x\xB2\""s, "   1 PRINT \"xSIN \"", false},
    };
    for (const Case& c : cases) {
        const RawBytes program = Line(1, c.body);
        // Each text goes through list, tokenise and list again. The second listing must equal the
        // first even where the bytes may differ, so an added blank does not grow into two on the
        // next pass.
        const TStringList listed = List(program, lsPlain, c.dialect);
        EXPECT_EQ(listed, TStringList{c.text}) << c.text;
        RawBytes back;
        // The checks below read back, so a refused text ends the test here.
        ASSERT_TRUE(BasicTextToProgram(listed, back, c.dialect)) << c.text;
        if (c.sameBytesBack) EXPECT_TRUE(test::SameBytes(program, back)) << c.text;
        EXPECT_EQ(List(back, lsPlain, c.dialect), listed) << c.text;
    }
}

TEST(ProgramToText, ListsEmbeddedControlCodesCompactlyOrOneEscapeEach) {
    struct Case {
        RawBytes body;
        int style;
        std::string text;
    };
    // A run of whole, usable codes is packed into one escape: 16,2 17,7 22,5,10 gives i2p7a5,10.
    // In a REM, or with a value such as INVERSE 3, each byte gets its own three-digit decimal
    // escape. Where the body ends inside a code, the ENTER that Line adds is taken as the next
    // parameter, which is why 23,5 lists as [23][5][13].
    const Case cases[] = {
        {"\xF5\x10\x02\x11\x07\x16\x05\x0A\"x\""s, lsBackslash, "  10 PRINT \\{i2p7a5,10}\"x\""},
        {"\xEA\x10\x02\x11\x07"s, lsBackslash, "  10 REM \\#016\\#002\\#017\\#007"},
        {"\xF5\x14\x03"s, lsBackslash, "  10 PRINT \\#020\\#003"},
        {"\xF5\x14\x01\x17\xC8\x00"s, lsBackslash, "  10 PRINT \\{vit200}"},
        // TAB takes two parameters, as AT does: the column, low byte first. What follows them is
        // listed as itself, here CLS and a closing quote after TAB 4096.
        {"\x17\x00\x10\xFB"s, lsBackslash, "  10\\{t4096} CLS "},
        {"\x17\x00\x10\xFB"s, lsBrackets, "  10[23][0][16] CLS "},
        {"\x17\x00\x10\xFB"s, lsPlain, "  10\x17\x00\x10 CLS "s},
        {"\xF5\"\x17\x00\x10\":\xFB"s, lsBackslash, "  10 PRINT \"\\{t4096}\": CLS "},
        {"\xEA\x17\x05\x00x"s, lsBackslash, "  10 REM \\#023\\#005\\#000x"},
        {"\xF5\x17\x05"s, lsBrackets, "  10 PRINT [23][5][13]"},
        {"\xF5\x10\x02\x16\x05"s, lsBrackets, "  10 PRINT [16][2][22][5][13]"},
        {"\xF5\x01\x1F"s, lsBrackets, "  10 PRINT [1][31]"},
        // A parameter that is itself a hidden-number marker, ENTER or quote is listed as an escape:
        // as an ordinary byte it would hide the digits, end nothing or open a string.
        {"\xF5\x10\x0E" "123456"s, lsBrackets, "  10 PRINT [16][14]123456"},
        {"\xF5\x10\x0E" "123456"s, lsBackslash, "  10 PRINT \\#016\\#014123456"},
        {"\xEA\x11\x22" "ab"s, lsBackslash, "  10 REM \\#017\\#034ab"},
        {"\xF5\x12"s, lsBrackets, "  10 PRINT [18][13]"},
    };
    for (const Case& c : cases) EXPECT_EQ(List(Line(10, c.body), c.style), TStringList{c.text}) << c.text;
    // TAB's three bytes: not listed with attributes, one control piece with syntax flags.
    TStringList lines, attrs;
    // The letter a is the second parameter of TAB, so it goes with the control code and only b is
    // left to list.
    ProgramToText(kDialect48K, Line(1, "\x17\x05" "ab"s), lines, &attrs, lcmAttributes, true, false, false, true, 0,
                  lsPlain);
    EXPECT_EQ(lines, TStringList{"   1b"});
    lines.clear();
    attrs.clear();
    ProgramToText(kDialect48K, Line(1, "\x17\x05" "ab"s), lines, &attrs, lcmSyntax, true, false, false, true, 0,
                  lsBrackets);
    ASSERT_EQ(lines, TStringList{"   1[23][5][97]b"});
    // Four zeros stand for the number column. "[23][5][97]" is 4 + 3 + 4 = 11 characters, all
    // flagged Control though they come from three bytes: flags follow the listed text, not the
    // program bytes.
    EXPECT_TRUE(test::SameBytes(std::string(4, '\0') + std::string(11, char(syntaxflag::Control)) +
                                    char(syntaxflag::Name),
                                attrs[0]));
    // The quote parameter does not open a string, so the colon still splits the line.
    EXPECT_EQ(List(Line(10, "\xF5\x10\x22:\xF5\x01"s), lsBrackets, kDialect48K, true),
              (TStringList{"  10 PRINT [16][34]", "     PRINT [1]"}));
}

TEST(ProgramToText, SplitsStatementsAndIndentsBlocks) {
    RawBytes program = Line(10, "\xEBi=1\xCC" "3:\xFA" "a\xCB\xF5" "a"s) + Line(20, "\xF5i:\xF3i"s) +
                       Line(30, "\xF5\":\"");
    TStringList lines;
    ProgramToText(kDialect48K, program, lines, nullptr, lcmNone, true, true, true, true, 2, lsBackslash);
    EXPECT_EQ(lines, (TStringList{"  10 FOR i=1 TO 3:\\", "       IF a THEN PRINT a", "  20   PRINT i:\\", "     NEXT i",
                                  "  30 PRINT \":\""}));
}

TEST(ProgramToText, AttributeAndSyntaxLines) {
    // The control codes set colours for what follows and leave no text, so only a, b and c remain
    // after the keyword.
    RawBytes program = Line(1, "\xF5\x10\x02" "a\x14\x01" "b\x11\x01\x14\x00" "c"s);
    TStringList lines, attrs;
    ProgramToText(kDialect48K, program, lines, &attrs, lcmAttributes, true, false, false, true, 0, lsPlain);
    ASSERT_EQ(lines, TStringList{"   1 PRINT abc"});
    ASSERT_EQ(attrs.size(), 1u);
    // INK 2 on white paper (0x3A), inverted (0x3A -> 0x17), then PAPER 1 with INVERSE off (0x0A).
    EXPECT_TRUE(test::SameBytes(std::string(11, '\x38') + "\x3A\x17\x0A", attrs[0]));

    lines.clear();
    attrs.clear();
    // The hidden number 82 20 is 0.625 x 2^2 = 2.5 and must add neither text nor flags.
    ProgramToText(kDialect48K, Line(2, "\xF5\"a\";x1;2.5\x0E\x82\x20\x00\x00\x00\xEA q"s), lines, &attrs, lcmSyntax,
                  true, false, false, true, 0, lsPlain);
    ASSERT_EQ(lines, TStringList{"   2 PRINT \"a\";x1;2.5 REM  q"});
    using namespace syntaxflag;
    // One flag for each listed character, in step with the text. Quotes and semicolons have none,
    // the digit of x1 belongs to the name, and the blanks around a keyword count as part of it.
    // REM carries both flags, and what follows it only Rem.
    std::string expected = std::string(4, '\0') + std::string(7, char(Keyword)) + '\0' + char(String) + '\0' +
                           '\0' + char(Name) + char(Name) + '\0' + std::string(3, char(Number)) +
                           std::string(5, char(Keyword | Rem)) + char(Rem) + char(Rem);
    EXPECT_TRUE(test::SameBytes(expected, attrs[0]));
}

TEST(ProgramToText, HostileBytesNeverReadOutside) {
    // A fixed seed gives the same programs on each run, so a failure can be repeated.
    std::mt19937 random(42);
    for (int round = 0; round < 3000; ++round) {
        RawBytes program;
        int lines = 1 + round % 4;
        for (int l = 0; l < lines; ++l) {
            RawBytes body;
            int n = static_cast<int>(random() % 24);
            for (int i = 0; i < n; ++i) {
                // Favour the codes that take following bytes.
                static const uint8_t special[] = {13, 14, 16, 20, 22, 23, 34, 58, 168, 234};
                // About one byte in three comes from the list, often enough to place codes near
                // the end of a line, where their parameters run out.
                body += static_cast<char>(random() % 3 ? random() % 256 : special[random() % 10]);
            }
            ByteWriter w;
            // The length may claim one or two bytes more than the body has. They then come from
            // the next line's head or lie past the end of the program.
            w.u16be(random() % 65536).u16le(static_cast<uint32_t>(body.size() + random() % 3)).bytes(body);
            program += w.take();
        }
        // Cuts up to two bytes off the end. Each line has at least a four-byte head, so the
        // subtraction cannot go below zero.
        program.resize(program.size() - random() % 3);
        for (int style = 0; style <= 2; ++style)
            for (int mode = 0; mode <= 2; ++mode) {
                TStringList text, attrs;
                ProgramToText(static_cast<BasicDialect>(round % 6), program, text, &attrs, mode, true, true, true, true,
                              2, style);
                ASSERT_EQ(text.size(), attrs.size());
                // Both lists are asked for in each mode, so callers may index them with the same
                // line and column.
                for (size_t i = 0; i < text.size(); ++i) ASSERT_EQ(text[i].size(), attrs[i].size());
                text.clear();
                // The same bytes read as a variable area. No text is compared: the call just has
                // to come back.
                VariablesToText(static_cast<BasicDialect>(round % 6), program, text, &attrs, mode, style, round % 2);
            }
    }
}

RawBytes Number(long double x) { return EncodeZXNumber(x); }

TEST(VariablesToText, ListsEveryKindInEachStyle) {
    // One variable of each kind, then the byte 0x80, which ends the area. The z behind it appears
    // in no expected list, so reading must stop there. The FOR record holds value, limit, step,
    // line and statement.
    const RawBytes area = EncodeStringVariable("a$", "x\"y\x90") + EncodeNumericVariable("b", Number(1.5L)) +
                          EncodeLongNumericVariable("total2", Number(-3)) +
                          EncodeNumericArray("c", "2,1", 2, Number(1) + Number(2)) +
                          EncodeStringArray("d$", "2,3", 6, "abcdef") +
                          EncodeForVariable("i", Number(1) + Number(10) + Number(1) + Number(20) + Number(2)) +
                          "\x80"s + EncodeNumericVariable("z", Number(0));
    struct Case {
        int style;
        int keywordForm;
        TStringList lines;
    };
    // A quote in a string is doubled in each style. The backslash style writes a string array as
    // one string, the others cut it by the last dimension: 2,3 gives "abc" and "def". Form 0
    // leaves the keywords as single token bytes, such as F1 for LET.
    const Case cases[] = {
        {lsBackslash, 1,
         {"Var a$: Str = \"x\"\"y\\a\"", "Var b: Num = 1.5", "Var total2: Num = -3", "Var c: NumArray(2,1) = 1,2",
          "Var d$: StrArray(2,3) = \"abcdef\"", "Var i: NumFOR = 1, 10, 1, 20, 2"}},
        {lsPlain, 1,
         {"LET a$ = \"x\"\"y\x90\"", "LET b = 1.5", "LET total2 = -3", "DIM c(2,1) = 1,2",
          "DIM d$(2,3) = \"abc\", \"def\"", "FOR i = 1 ( TO 10 STEP 1 IN LINE 20:2)"}},
        {lsPlain, 0,
         {"\xF1" "a$ = \"x\"\"y\x90\"", "\xF1" "b = 1.5", "\xF1" "total2 = -3", "\xE9" "c(2,1) = 1,2",
          "\xE9" "d$(2,3) = \"abc\", \"def\"", "\xEB" "i = 1 (\xCC" "10\xCD" "1 \xBF\xCA" "20:2)"}},
        {lsBrackets, 1,
         {"LET a$ = \"x\"\"y[a]\"", "LET b = 1.5", "LET total2 = -3", "DIM c(2,1) = 1,2",
          "DIM d$(2,3) = \"abc\", \"def\"", "FOR i = 1 ( TO 10 STEP 1 IN LINE 20:2)"}},
    };
    for (const Case& c : cases) {
        TStringList lines, attrs;
        VariablesToText(kDialect48K, area, lines, &attrs, lcmAttributes, c.style, c.keywordForm);
        EXPECT_EQ(lines, c.lines) << "style " << c.style << " form " << c.keywordForm;
        ASSERT_EQ(attrs.size(), lines.size());
        EXPECT_EQ(attrs[0], std::string(lines[0].size(), '\x38'));
    }
    TStringList none;
    VariablesToText(kDialect48K, "\x80", none, nullptr, lcmNone, lsPlain, 1);
    EXPECT_TRUE(none.empty());
}

TEST(VariablesToText, StopsAtTheFirstVariableThatCannotBeReadWhole) {
    // A whole variable comes first, so each case also shows that what was read before the damage
    // is kept.
    const RawBytes good = EncodeNumericVariable("a", Number(7));
    struct Case {
        const char* what;
        RawBytes bytes;
    };
    // The type is in the top three bits of the first byte and the letter in the low five, so 60 is
    // letter 0 and 7B letter 27. The array with dimension 3 needs 15 bytes of elements and has 10.
    // The FOR record ends after one byte of its line number, where two and a statement byte are
    // due.
    const Case cases[] = {
        {"string longer than the area", test::Hex("41 05 00 61 62")},
        {"letter 0", test::Hex("60 00 00 01 00 00")},
        {"letter 27", test::Hex("7B 00 00 01 00 00")},
        {"long name with a bad character", test::Hex("A1 2D E2 00 00 01 00 00")},
        {"long name without its end", test::Hex("A1 62 63")},
        // 255 dimensions of 65535: the product overflows 64 bits many times over.
        {"huge numeric array", "\x81\x00\x00\xFF"s + std::string(510, '\xFF') + Number(1)},
        {"huge string array", "\xC1\x00\x00\xFF"s + std::string(510, '\xFF') + "abc"},
        {"array elements past the end", test::Hex("81 0D 00 01 03 00") + Number(1) + Number(2)},
        {"array without dimensions", test::Hex("81 01 00 00")},
        {"FOR variable cut short", test::Hex("E9") + Number(1) + Number(2) + Number(3) + "\x0A"},
    };
    for (const Case& c : cases) {
        TStringList lines;
        VariablesToText(kDialect48K, good + c.bytes, lines, nullptr, lcmNone, lsPlain, 1);
        EXPECT_EQ(lines, TStringList{"LET a = 7"}) << c.what;
    }
    TStringList lines;
    // 62 is the number b, with two of its five bytes there. Unlike the cases above, the variable
    // keeps its line.
    VariablesToText(kDialect48K, test::Hex("62 00 00"), lines, nullptr, lcmNone, lsPlain, 1);
    EXPECT_EQ(lines, TStringList{"LET b = "}) << "a number cut short lists as an empty text";
}

TEST(CharToEscapedText, ByStyle) {
    // Brackets mark the escapes in this style, so a bracket in the text needs a name of its own:
    // [(] or [)].
    EXPECT_EQ(CharToEscapedText(lsBrackets, 1, ' ', '[', 1), "[(]");
    EXPECT_EQ(CharToEscapedText(lsBrackets, 1, ' ', ']', 1), "[)]");
    EXPECT_EQ(CharToEscapedText(lsBrackets, 1, ' ', 200, 1), "[200]");
    EXPECT_EQ(CharToEscapedText(lsBrackets, 1, ' ', 0x8F, 1), "[::]");
    EXPECT_EQ(CharToEscapedText(lsBackslash, 1, ' ', 7, 1), "\\#007");
    EXPECT_EQ(CharToEscapedText(lsBackslash, 1, ' ', '[', 1), "[");
    // The third argument is the character before. After a letter the keyword gets a blank in
    // front, after a blank it does not. With 0 as the last argument the keyword stays one byte.
    EXPECT_EQ(CharToEscapedText(lsPlain, 1, 'a', 245, 1), " PRINT ");
    EXPECT_EQ(CharToEscapedText(lsPlain, 1, ' ', 245, 1), "PRINT ");
    EXPECT_EQ(CharToEscapedText(lsPlain, 1, ' ', 245, 0), "\xF5");
    EXPECT_EQ(CharToEscapedText(lsPlain, 1, ' ', '"', 0), "\"\"");
    std::string text;
    // The result is the number of bytes used: 2 for INK, 2 for PAPER and 3 for AT make 7, and the
    // letter A is left over. The text is set afresh by each call, as the next checks show.
    EXPECT_EQ(ControlCodesToText("\x10\x02\x11\x07\x16\x05\x0A\x41", 0, text), 7);
    EXPECT_EQ(text, "i2p7a5,10");
    EXPECT_EQ(ControlCodesToText("\x13\x01\x16\x05", 0, text), 2) << "AT needs both parameters";
    EXPECT_EQ(text, "b1");
    // The column is 0x2C + 1 x 256 = 300.
    EXPECT_EQ(ControlCodesToText("\x17\x2C\x01\x10\x03", 0, text), 5);
    EXPECT_EQ(text, "t300i3");
    EXPECT_EQ(ControlCodesToText("\x10\x01\x17\x05", 0, text), 2) << "TAB needs both parameters";
    EXPECT_EQ(text, "i1");
    // A colour of 10 and a missing parameter both give 0: nothing was turned into compact form,
    // and the caller has to list the bytes another way.
    EXPECT_EQ(ControlCodesToText("\x10\x0A", 0, text), 0);
    EXPECT_EQ(ControlCodesToText("\x10", 0, text), 0);
}

}  // namespace
}  // namespace vc
