/*
 * Turns BASIC text into program bytes and compares them with lines built by hand, then tests the
 * pieces the tokeniser is made of: keywords, number literals, hidden numbers and variable records.
 * Most whole-text tests go through one helper, which collects the messages shown along the way,
 * because a refused text must give an empty program and one message. Several tests send the
 * program through the lister as well, to show that text and tokens survive the round trip. A last
 * random test checks the structure of whatever comes out.
 */
#include "formats/screen/basictokeniser.h"

#include <random>

#include "basic_programs.h"
#include "formats/screen/basiclisting.h"
#include "formats/screen/basicnumber.h"
#include "model/userinterface.h"
#include "support/testsupport.h"

namespace vc {
using namespace std::string_literals;
namespace {

// The program of a text, with the messages shown while it was made.
struct TTokenised {
    bool ok = false;
    RawBytes program;
    std::vector<std::string> messages;
};

TTokenised Tokenise(const std::string& text, BasicDialect dialect = kDialect48K) {
    TScriptedUserInterface ui;
    // Declared after ui, so it is destroyed first and does not outlast the interface it refers to.
    // The messages are copied out because ui ends with this function.
    TUserInterfaceScope scope(ui);
    TTokenised result;
    result.ok = BasicTextToProgram(test::TextLines(text), result.program, dialect);
    result.messages = ui.messages;
    return result;
}

// The body brings its own ENTER, so the length is simply its size and an expected line can be
// written exactly as it is stored.
RawBytes Line(int number, const RawBytes& bodyWithEnter) {
    ByteWriter w;
    w.u16be(static_cast<uint32_t>(number)).u16le(static_cast<uint32_t>(bodyWithEnter.size())).bytes(bodyWithEnter);
    return w.take();
}

TEST(BasicTextToProgram, WritesKeywordsNumbersAndLineHeads) {
    struct Case {
        std::string text;
        RawBytes program;
    };
    // A line without a usable number joins the line before with a colon, and so does 70000, which
    // is too big for one; a number with nothing after it is dropped. Literals get marker 14 and
    // five bytes unless the text already has them, and code 15 before a literal leaves them out.
    // Each DEF FN parameter gets an empty slot of five zeros. BIN 102 is no binary number and gets
    // none, and 1E-39 is too small and is stored as 0.
    const Case cases[] = {
        {"10 PRINT 1.5", test::Hex("00 0A 0B 00 F5 31 2E 35 0E 81 40 00 00 00 0D")},
        {"20 GO TO 100", Line(20, "\xEC" "100\x0E\x00\x00\x64\x00\x00\x0D"s)},
        {"20 goto 100", Line(20, "\xEC" "100\x0E\x00\x00\x64\x00\x00\x0D"s)},
        {"10 PRINT a\nPRINT b", Line(10, "\xF5" "a:\xF5" "b\x0D")},
        {"10 PRINT\n30\n40 STOP", Line(10, "\xF5\x0D") + Line(40, "\xE2\x0D")},
        {"10 DEF FN f(x,y)=x*y",
         Line(10, "\xCE" "f(x\x0E\x00\x00\x00\x00\x00,y\x0E\x00\x00\x00\x00\x00)=x*y\x0D"s)},
        {"10 DEF FN s$(a$)=a$", Line(10, "\xCE" "s$(a$\x0E\x00\x00\x00\x00\x00)=a$\x0D"s)},
        {"10 LET b=BIN 101", Line(10, "\xF1" "b=\xC4" "101\x0E\x00\x00\x05\x00\x00\x0D"s)},
        {"10 LET b=BIN 102", Line(10, "\xF1" "b=\xC4" "102\x0D")},
        {"10 REM 123 PRINT", Line(10, "\xEA" "123 PRINT\x0D")},
        {"10 PRINT \"PRINT 1\"", Line(10, "\xF5\"PRINT 1\"\x0D")},
        {"10 %PRINT=5", Line(10, " PRINT=5\x0E\x00\x00\x05\x00\x00\x0D"s)},
        {"10 LET %x=1", Line(10, "\xF1%x=1\x0E\x00\x00\x01\x00\x00\x0D"s)},
        {"10 PRINT\n70000 PRINT", Line(10, "\xF5:70000\x0E\x91\x08\xB8\x00\x00\xF5\x0D"s)},
        {"10 PRINT 1E-39", Line(10, "\xF5" "1E-39\x0E\x00\x00\x00\x00\x00\x0D"s)},
        {"10 PRINT 1.5\x0E\x00\x00\x07\x00\x00"s, Line(10, "\xF5" "1.5\x0E\x00\x00\x07\x00\x00\x0D"s)},
        {"10 PRINT \x0F" "1;\x10\x02", Line(10, "\xF5" "1;\x10\x02\x0D")},
        {"10 PRINT \x0F\x0E\x00\x00\x07\x00\x00;\x0F\x0E\x01"s, Line(10, "\xF5\x0E\x00\x00\x07\x00\x00;\x0D"s)},
        {"10 IF a<>b THEN PRINT a<=b", Line(10, "\xFA" "a\xC9" "b\xCB\xF5" "a\xC7" "b\x0D")},
        // AT and TAB keep both parameter bytes, whatever they are; an incomplete one is dropped.
        {"10 PRINT \x17\x05\x22;1", Line(10, "\xF5\x17\x05\x22;1\x0E\x00\x00\x01\x00\x00\x0D"s)},
        {"10 PRINT \x16\x01" "1;", Line(10, "\xF5\x16\x01" "1;\x0D")},
        {"10\x17\x00\x10 CLS "s, Line(10, "\x17\x00\x10\xFB\x0D"s)},
        {"10 PRINT \x17\x05", Line(10, "\xF5\x0D")},
        {"", ""},
        {"\n10 PRINT", ""},
        {"10 PRINT\n\n20 STOP", Line(10, "\xF5:\x0D") + Line(20, "\xE2\x0D")},
    };
    for (const Case& c : cases) {
        TTokenised t = Tokenise(c.text);
        // A text that yields no program, such as an empty one, still counts as a success.
        EXPECT_TRUE(t.ok) << c.text;
        EXPECT_TRUE(test::SameBytes(c.program, t.program)) << c.text;
        EXPECT_TRUE(t.messages.empty()) << c.text;
    }
}

TEST(BasicTextToProgram, GoToIsOneTokenInEveryDialectAndPlayOnlyWhereKnown) {
    // The loop depends on the order of the dialects, with the Spectrum 48K first and Beta BASIC 4
    // last among those tried here.
    for (BasicDialect d = kDialect48K; d <= kDialectBetaBasic4; ++d) {
        for (const char* text : {"10 go to 10", "10 GOTO 10", "10 Go To10"}) {
            TTokenised t = Tokenise(text, d);
            EXPECT_TRUE(test::SameBytes(Line(10, "\xEC" "10\x0E\x00\x00\x0A\x00\x00\x0D"s), t.program))
                << text << " in dialect " << int(d);
        }
        TTokenised play = Tokenise("10 PLAY \"a\"", d);
        const bool knowsPlay = d == kDialect128K || d == kDialectBetaBasic4;
        // Where PLAY is unknown it stays as five letters, and nothing else in this line could hold
        // the byte A4.
        EXPECT_EQ(play.program.find('\xA4') != std::string::npos, knowsPlay) << "dialect " << int(d);
    }
}

TEST(BasicTextToProgram, RefusesNumbersTooBigForTheFiveByteForm) {
    // In the last text the bad number is in the second line. The good first line must not come out
    // either, as a failure leaves the program empty.
    for (const char* text : {"10 PRINT 1E39", "10 PRINT 1.8E38", "10 LET a=2E5000", "10 PRINT 1\n20 PRINT -3.5E99"}) {
        TTokenised t = Tokenise(text);
        EXPECT_FALSE(t.ok) << text;
        EXPECT_TRUE(t.program.empty());
        ASSERT_EQ(t.messages.size(), 1u) << text;
        EXPECT_NE(t.messages[0].find("is too big"), std::string::npos) << t.messages[0];
    }
    EXPECT_EQ(Tokenise("10 PRINT 1E39").messages[0], "Number 1E39 in line 10 is too big! Max. about 1.7E38 allowed.");
    // A hidden number already in the text is kept, whatever the literal says.
    EXPECT_TRUE(Tokenise("10 PRINT 1E39\x0E\x00\x00\x01\x00\x00"s).ok);
    // No number marker is ever written without its five bytes.
    TItemLengthRoutine length = BasicItemLength;
    for (const auto& c : test::BasicProgramCases()) {
        TTokenised t = Tokenise(c.text, c.dialect);
        ByteReader r(t.program);
        while (r.remaining() >= 4) {
            // Skips the line number; the length that follows gives the body to look through.
            r.skip(2);
            std::string_view body = r.view(r.u16le());
            bool inRem = false;
            for (size_t i = 0; i < body.size(); ++i) {
                // After REM (234) the rest of the line is plain text, where a byte 14 is no
                // marker.
                if (static_cast<uint8_t>(body[i]) == 234) inRem = true;
                if (body[i] == 14 && !inRem) {
                    ASSERT_LT(i + 5, body.size()) << c.name;
                    // Steps over the value, whose bytes may themselves be 14 or 234.
                    i += 5;
                }
            }
        }
    }
}

TEST(BasicTextToProgram, RefusesLinesTooLongAndNumbersOutOfRange) {
    // 4 bytes of PRINT and quotes, the rest characters, then ENTER.
    const std::string longest = "10 PRINT \"" + std::string(kMaxBasicLineBytes - 4, 'x') + "\"";
    TTokenised fits = Tokenise(longest);
    EXPECT_TRUE(fits.ok);
    // The limit counts the ENTER but not the four bytes of number and length in front.
    EXPECT_EQ(fits.program.size(), 4u + kMaxBasicLineBytes);
    // Takes off the closing quote and puts back a character and a quote, one byte more than fits.
    // The good lines around it are lost as well.
    TTokenised tooLong = Tokenise("5 STOP\n" + longest.substr(0, longest.size() - 1) + "x\"\n20 STOP");
    EXPECT_FALSE(tooLong.ok);
    EXPECT_TRUE(tooLong.program.empty());
    EXPECT_EQ(tooLong.messages, std::vector<std::string>{"Line 10 uses 48153 bytes. Max. 48152 bytes allowed!"});

    // The first line has no line before it to join, so it is written with number -1 and refused.
    TTokenised unnumbered = Tokenise("PRINT\n10 STOP");
    EXPECT_FALSE(unnumbered.ok);
    EXPECT_EQ(unnumbered.messages, std::vector<std::string>{"Line number (-1) must be between 0 and 65535!"});

    ByteWriter stream;
    TBasicItems items{"x"};
    {
        TScriptedUserInterface ui;
        TUserInterfaceScope scope(ui);
        // 65536 is one more than two bytes can hold. The items are emptied even on refusal, so the
        // next call finds nothing to write and succeeds without adding to the stream.
        EXPECT_FALSE(WriteBasicLine(stream, 65536, items));
        EXPECT_EQ(ui.messages, std::vector<std::string>{"Line number (65536) must be between 0 and 65535!"});
    }
    EXPECT_TRUE(items.empty());
    EXPECT_TRUE(WriteBasicLine(stream, 65535, items)) << "nothing to write";
    EXPECT_EQ(stream.size(), 0u);
}

TEST(BasicTextToProgram, TextTokensTextTokensIsStable) {
    for (const auto& c : test::BasicProgramCases()) {
        TTokenised first = Tokenise(c.text, c.dialect);
        ASSERT_TRUE(first.ok) << c.name;
        ASSERT_FALSE(first.program.empty()) << c.name;
        TStringList listed;
        // The plain style is used because it leaves characters and control codes as their own
        // bytes, and the full listing keeps REM and empty lines.
        ProgramToText(c.dialect, first.program, listed, nullptr, lcmNone, true, false, false, true, 0, lsPlain);
        RawBytes second;
        ASSERT_TRUE(BasicTextToProgram(listed, second, c.dialect)) << c.name;
        EXPECT_TRUE(test::SameBytes(first.program, second)) << c.name;
    }
}

TEST(BasicTextToProgram, PositionCodesListAndTokeniseBack) {
    // A TAB control before CLS, TAB 4096 before a closing quote, AT and TAB whose parameters are a
    // quote, a digit, a number marker and ENTER.
    const RawBytes bodies[] = {
        "\x17\x00\x10\xFB\x0D"s,
        "\xF5\"a\x17\x00\x10\";\xFB\x0D"s,
        "\xF5\x16\x22" "1;\x17\x0E\x0D\xFB\x0D"s,
    };
    // A parameter taken for an ordinary byte would open a string, start a number or end the line
    // early, and the bytes compared below would then differ.
    for (const RawBytes& body : bodies) {
        const RawBytes program = Line(10, body);
        TStringList listed;
        ProgramToText(kDialect48K, program, listed, nullptr, lcmNone, true, false, false, true, 0, lsPlain);
        RawBytes back;
        ASSERT_TRUE(BasicTextToProgram(listed, back, kDialect48K));
        EXPECT_TRUE(test::SameBytes(program, back));
    }
}

TEST(BasicTextToProgram, BetaBasicFunctionsAndOnError) {
    // A blank before the bracket and small letters are both accepted. The functions become A8 plus
    // a short name, "a" for AND and "B$" for BIN$, and ON ERROR is the single code 9D.
    TTokenised t = Tokenise("10 PRINT AND (1,2);and(3,4);BIN$(5): ON ERROR STOP", kDialectBetaBasic3);
    ASSERT_TRUE(t.ok);
    const std::string one = "\x0E\x00\x00\x01\x00\x00"s, two = "\x0E\x00\x00\x02\x00\x00"s;
    EXPECT_TRUE(test::SameBytes(
        Line(10, "\xF5\xA8" "a(1" + one + ",2" + two + ");\xA8" "a(3\x0E\x00\x00\x03\x00\x00,4\x0E\x00\x00\x04\x00\x00);"s +
                     "\xA8" "B$(5\x0E\x00\x00\x05\x00\x00):\x9D\xE2\x0D"s),
        t.program));
    // 9E followed by the word ERROR also becomes 9D. TokenizeLine changes the string in place and
    // handles keywords only, so the 1 gets no hidden number.
    std::string line = "\x9E" "ERROR GO TO 1";
    EXPECT_TRUE(TokenizeLine(line, kDialectBetaBasic3));
    EXPECT_EQ(line, "\x9D\xEC" "1");
    line = "BLANK";
    TokenizeLine(line, kDialectBetaBasic4);
    EXPECT_EQ(line, "\x97");
}

TEST(BasicTextToProgram, AnyTextGivesWholeLinesOrAFailure) {
    std::mt19937 random(103);
    const std::string pieces[] = {"PRINT ", "GO TO ", "1.5", "1E", "E39", "BIN ", "DEF FN ", "(", ")", "\"", ":",
                                  "%", "REM ", "x", "$", " ", "\x0E", "\x0F", "\x10", "\x9E", "ERROR", "AND (", "."};
    for (int round = 0; round < 2000; ++round) {
        TStringList lines;
        for (int l = 0, n = 1 + round % 5; l < n; ++l) {
            // Three lines in four start with a number, up to 69999, so some are too big and must
            // be joined or refused.
            std::string line = (random() % 4 ? std::to_string(random() % 70000) + " " : "");
            for (int k = 0, m = static_cast<int>(random() % 12); k < m; ++k)
                line += random() % 5 ? pieces[random() % std::size(pieces)] : std::string(1, static_cast<char>(random()));
            lines.push_back(line);
        }
        TScriptedUserInterface ui;
        TUserInterfaceScope scope(ui);
        RawBytes program;
        const BasicDialect dialect = static_cast<BasicDialect>(round % 5);
        // Refusal is a proper outcome for such text, as long as it leaves no program and gives one
        // message.
        if (!BasicTextToProgram(lines, program, dialect)) {
            EXPECT_TRUE(program.empty());
            EXPECT_EQ(ui.messages.size(), 1u);
            continue;
        }
        // Every line is whole and ends with ENTER; every number marker has its five bytes.
        ByteReader r(program);
        while (!r.atEnd()) {
            ASSERT_GE(r.remaining(), 4u);
            r.skip(2);
            std::string_view body = r.view(r.u16le());
            ASSERT_FALSE(body.empty());
            EXPECT_EQ(body.back(), '\x0D');
            // Stops before the ENTER checked above. Codes 16 to 21 take one parameter and 22 and
            // 23 take two; these are stepped over, since a parameter may be 14 without being a
            // marker.
            for (size_t i = 0; i + 1 < body.size(); ++i) {
                if (body[i] >= 16 && body[i] <= 21) ++i;
                else if (body[i] == 22 || body[i] == 23) i += 2;
                else if (body[i] == 14) {
                    // The fifth value byte must still lie before the ENTER, or the number would
                    // have swallowed the end of the line.
                    ASSERT_LT(i + 5, body.size() - 1) << "a lone number marker";
                    i += 5;
                }
            }
        }
        TStringList listed;
        // The listing is not compared with anything: it has to cope with each program the
        // tokeniser accepts.
        ProgramToText(dialect, program, listed, nullptr, lcmNone, true, false, false, true, 0, lsBackslash);
    }
}

TEST(TokenizeKeywords, LeavesWordsStringsAndCommentsAlone) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A keyword counts only as a whole word: the "to" in total and top stays, as does PRINTER,
    // while GOSUB and DEFFN are accepted without their inner blank. Blanks around a keyword go
    // away with it. "<=" becomes one code, but "a< b" is left alone, blank included.
    const Case cases[] = {
        {"LET total=top", "\xF1total=top"}, {"LET a=to", "\xF1" "a=\xCC"},  {"PRINT\"PRINT\"", "\xF5\"PRINT\""}, {"REM PRINT", "\xEAPRINT"},
        {"PRINT %PRINT", "\xF5%PRINT"},    {"a OR b", "a\xC5" "b"},            {"a<=b", "a\xC7" "b"},
        {"a< b", "a< b"},                   {"PRINTER", "PRINTER"},              {"GOSUB 1", "\xED" "1"},
        {"DEFFN f(x)", "\xCE" "f(x)"},
    };
    for (const Case& c : cases) {
        std::string line = c.in;
        TokenizeLine(line, kDialect48K);
        EXPECT_EQ(line, c.out) << c.in;
    }
    std::string line = "PRINT \"a";
    bool inString = false, inRem = false, changed = false;
    TokenizeKeywords(line, kDialect48K, inString, inRem, changed);
    // The quote is still open at the end, and the flag tells the caller so. It is passed by
    // reference.
    EXPECT_TRUE(inString);
    EXPECT_TRUE(changed);
    line = "PRINT";
    changed = false;
    // The assignment resets inString and then passes that same variable, as an assignment in C++
    // yields the variable itself. Left true, the string state alone would keep PRINT from being
    // changed.
    TokenizeKeywords(line, kDialectNoKeywords, inString = false, inRem, changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(line, "PRINT");
}

TEST(NumberLiterals, ParseLineNumbersDecimalsAndBinaries) {
    int number, length;
    EXPECT_TRUE(ParseLineNumber("  10 PRINT", number, length));
    EXPECT_EQ(number, 10);
    // The length includes the leading blanks, so it is the place where the text after the number
    // starts.
    EXPECT_EQ(length, 4);
    EXPECT_TRUE(ParseLineNumber("65535", number, length));
    EXPECT_EQ(length, 5);
    EXPECT_FALSE(ParseLineNumber("65536 PRINT", number, length));
    // On failure both results are 0, not what had been read up to then.
    EXPECT_EQ(number, 0);
    EXPECT_EQ(length, 0);
    EXPECT_FALSE(ParseLineNumber("99999999999999999999", number, length));
    EXPECT_FALSE(ParseLineNumber(" PRINT", number, length));

    struct Decimal {
        const char* text;
        bool ok;
        size_t end;
        long double value;
    };
    // The end is where reading stopped, even for a bad literal: "1E" moves on by 2 and gives the
    // value 0. A second point ends the number, so "1.2.3" reads as 1.2 and leaves ".3".
    const Decimal decimals[] = {
        {"1.5;", true, 3, 1.5L}, {".5", true, 2, 0.5L},     {"1.", true, 2, 1},     {"1.2.3", true, 3, 1.2L},
        {"2E3", true, 3, 2000},  {"2e+3x", true, 4, 2000},  {"25E-1", true, 5, 2.5L}, {"1E", false, 2, 0},
        {"1E+", false, 3, 0},    {"1Ex", false, 2, 0},      {".", false, 1, 0},     {".E5", false, 3, 0},
        {"1E2.5", true, 3, 100},
    };
    for (const Decimal& d : decimals) {
        size_t pos = 0;
        TBasicItems items;
        long double value = -1;
        EXPECT_EQ(ParseDecimalLiteral(d.text, pos, items, value), d.ok) << d.text;
        EXPECT_EQ(pos, d.end) << d.text;
        // One item for each character passed, so a bad literal is not lost from the line.
        EXPECT_EQ(items.size(), d.end) << d.text;
        EXPECT_NEAR(static_cast<double>(value), static_cast<double>(d.value), 1e-12) << d.text;
    }

    struct Binary {
        const char* text;
        bool ok;
        int value;
    };
    // Sixteen ones are 65535, the most that two bytes hold. A seventeenth digit, a digit other
    // than 0 and 1, or no digit at all makes it fail.
    const Binary binaries[] = {{"\xC4" "101", true, 5}, {"\xC4" "1111111111111111", true, 65535},
                               {"\xC4" "10000000000000000", false, 0}, {"\xC4" "12", false, 0}, {"\xC4", false, 0}};
    for (const Binary& b : binaries) {
        size_t pos = 0;
        TBasicItems items;
        int value = -1;
        EXPECT_EQ(ParseBinaryLiteral(b.text, pos, items, value), b.ok) << b.text + 1;
        // All of the text is passed over, whether or not it was a number.
        EXPECT_EQ(pos, std::string(b.text).size());
        EXPECT_EQ(value, b.value);
    }

    std::string text = "-2.5,3", result;
    EXPECT_TRUE(ScanNumberLiteral(text, result, true));
    // On success the result holds the five bytes and the literal is cut from the front of the
    // text. The last argument allows a sign; without it "-2" is refused.
    EXPECT_TRUE(test::SameBytes(EncodeZXNumber(-2.5L), result));
    EXPECT_EQ(text, ",3");
    text = "-2";
    EXPECT_FALSE(ScanNumberLiteral(text, result, false));
    text = "1E39";
    EXPECT_FALSE(ScanNumberLiteral(text, result, false)) << "too big for five bytes";
    // For a number that is too big, the result is the literal itself instead of five bytes.
    EXPECT_EQ(result, "1E39");
}

TEST(FindHiddenNumber, LooksPastBlanksAndControlItemsOnly) {
    std::string five;
    size_t pos = 0;
    // The blank is passed, then 10 with 41 as its parameter, although 41 is the letter A. The
    // marker is at index 3, and pos is left on it rather than behind the value.
    EXPECT_TRUE(FindHiddenNumber(" \x10\x41\x0E\x01\x02\x03\x04\x05"s, pos, five));
    EXPECT_EQ(pos, 3u);
    EXPECT_EQ(five, "\x01\x02\x03\x04\x05");
    pos = 0;
    // A letter ends the search, so a hidden number further on is not taken for this place.
    EXPECT_FALSE(FindHiddenNumber("a\x0E\x01\x02\x03\x04\x05"s, pos, five));
    pos = 0;
    EXPECT_FALSE(FindHiddenNumber("\x0E\x01\x02\x03\x04"s, pos, five)) << "five bytes must follow";
}

TEST(VariableEncoders, BuildRecordsAndRefuseWhatCannotBeRead) {
    // The first byte of a record holds the kind in its top three bits and the letter in the low
    // five: Z is 60 + 1A = 7A. A long name starts with A0 plus its first letter, and its last
    // character has the top bit set, so the t of "rt" is 74 + 80 = F4.
    const RawBytes one = EncodeZXNumber(1), two = EncodeZXNumber(2);
    EXPECT_TRUE(test::SameBytes(test::Hex("41 02 00 68 69"), EncodeStringVariable("a$", "hi")));
    EXPECT_TRUE(test::SameBytes("\x7A" + one, EncodeNumericVariable("Z", one)));
    EXPECT_TRUE(test::SameBytes("\xB2\xF4" + one, EncodeLongNumericVariable("rt", one)));
    EXPECT_TRUE(test::SameBytes("\xA1\x62\x31\xE3" + one, EncodeLongNumericVariable("AB 1c", one)))
        << "spaces are not stored, letters in lower case";
    // The length counts what follows it: 1 for the number of dimensions, 2 x 2 for their sizes and
    // 2 x 5 for the numbers give 15, or 0F.
    EXPECT_TRUE(test::SameBytes(test::Hex("83 0F 00 02 01 00 02 00") + one + two,
                                EncodeNumericArray("c", " 1 , 2", 2, one + two)));
    EXPECT_TRUE(test::SameBytes(test::Hex("C4 0B 00 02 02 00 03 00") + "abcdef",
                                EncodeStringArray("d$", "2,3", 6, "abcdef")));
    RawBytes forData = one + EncodeZXNumber(10) + one + EncodeZXNumber(300) + two;
    EXPECT_TRUE(test::SameBytes("\xE9" + forData.substr(0, 15) + "\x2C\x01\x02"s, EncodeForVariable("i", forData)));

    // Each call breaks one rule and must return an empty record. Names have to suit their kind,
    // dimensions are 1 to 65535 and multiply to the number of elements given, and the data has the
    // size that number calls for. In FOR records the line must be a whole number that is not
    // negative, and the statement must fit one byte.
    const RawBytes refused[] = {
        EncodeStringVariable("ab", "x"),
        EncodeStringVariable("1$", "x"),
        EncodeStringVariable("a$", std::string(65536, 'x')),
        EncodeNumericVariable("ab", one),
        EncodeNumericVariable("a", "\x00\x00"s),
        EncodeLongNumericVariable("a", one),
        EncodeLongNumericVariable("a ", one),
        EncodeLongNumericVariable("a-b", one),
        EncodeLongNumericVariable("ab", "\x00"s),
        EncodeNumericArray("c", "2,2", 2, one + two),  // the dimensions hold 4 elements
        EncodeNumericArray("c", "0", 1, one),
        EncodeNumericArray("c", "65536", 1, one),
        EncodeNumericArray("c", "", 1, one),
        EncodeNumericArray("c", "1,", 1, one),
        EncodeNumericArray("c", "x", 1, one),
        EncodeNumericArray("c", "2", 2, one),
        EncodeNumericArray("c", "1", 0, ""),
        EncodeNumericArray("c", "65535,65535,65535,65535,65535", 1, one),
        EncodeNumericArray("cd", "1", 1, one),
        EncodeStringArray("d$", "2,3", 5, "abcde"),
        EncodeStringArray("d$", "2,3", 6, "abcde"),
        EncodeStringArray("d$", "65535", 65535, std::string(65535, 'x')),  // the length field overflows
        EncodeForVariable("i", forData.substr(1)),
        EncodeForVariable("i", forData.substr(0, 15) + EncodeZXNumber(1.5L) + two),
        EncodeForVariable("i", forData.substr(0, 20) + EncodeZXNumber(256)),
        EncodeForVariable("i", forData.substr(0, 15) + EncodeZXNumber(-1) + two),
    };
    for (size_t i = 0; i < std::size(refused); ++i) EXPECT_EQ(refused[i], "") << "case " << i;
    std::string many;
    // The number of dimensions is stored in one byte. 255 ones with another behind them are one
    // too many, while without the last comma they are just 255 and accepted.
    for (int i = 0; i < 255; ++i) many += "1,";
    EXPECT_EQ(EncodeNumericArray("c", many + "1", 1, one), "") << "256 dimensions";
    EXPECT_NE(EncodeNumericArray("c", many.substr(0, many.size() - 1), 1, one), "");
}

}  // namespace
}  // namespace vc
