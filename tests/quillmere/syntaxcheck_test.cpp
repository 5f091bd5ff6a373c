// The syntax check over the grammars of the three kinds of listing, the scan it fills, and the
// preparation of the rows.
#include <gtest/gtest.h>

#include <string>

#include "formats/screen/basictokeniser.h"
#include "quillmere/editor/programrows.h"
#include "quillmere/editor/syntaxcheck.h"
#include "quillmere/editor/variablesrows.h"
#include "quillmere/syntax/syntaxengine.h"
#include "screen/basic_programs.h"
#include "support/testsupport.h"

namespace vc::quill {
namespace {

using namespace std::string_literals;

// The rows the editor shows for a program typed as text in a dialect.
TStringList RowsOfText(const std::string& text, BasicDialect dialect) {
    // The text goes through program bytes and back into rows, so a check sees keyword tokens and
    // numbers in the form the editor holds them, not the typed letters. EXPECT is used because the
    // fatal ASSERT macros need a function that returns void; after a failure the rows may be empty
    // or partial.
    RawBytes program;
    EXPECT_TRUE(BasicTextToProgram(test::TextLines(text), program, dialect)) << text;
    TStringList rows;
    uint8_t detected = 0;
    EXPECT_TRUE(ProgramBytesToRows(program, rows, detected));
    return rows;
}

// What one check gave back. Line and column count from 1, and the column is a byte position in the
// row, where a keyword token is one byte.
struct TCheck {
    bool ok = false;
    std::string message;
    int line = 0, column = 0;
};

TCheck CheckRows(const TStringList& rows, int dialect, int mode = emBasic, TScanList* list = nullptr) {
    TCheck c;
    // Neither -5 is a place in a listing, so a position the check did not write cannot be taken
    // for a real one.
    c.line = -5;
    c.column = -5;
    // Flattening and checking must get the same dialect and the same kind of listing, because the
    // flattening already changes bytes to suit both. The variables flag is therefore derived from
    // the mode and not passed in separately.
    const std::string source = FlattenRowsForCheck(rows, mode, dialect);
    c.ok = CheckBasicSyntax(dialect, source, c.line, list, mode == emVariables, nullptr, c.message, c.column);
    return c;
}

// One dialect number serves both steps: it chooses the keywords the text is tokenised with and the
// grammar the rows are checked against.
TCheck CheckText(const std::string& text, int dialect, TScanList* list = nullptr) {
    return CheckRows(RowsOfText(text, static_cast<BasicDialect>(dialect)), dialect, emBasic, list);
}

// Messages about an unexpected symbol begin with this text and go on with the symbols that would
// have fitted. Tests compare the whole message, or only this opening where the list does not
// matter.
constexpr const char* kNames = "Syntax error! Expecting";

TEST(SyntaxCheck, EveryPeerProgramPassesInItsDialect) {
    for (const auto& c : test::BasicProgramCases()) {
        const TStringList rows = RowsOfText(c.text, c.dialect);
        const TCheck r = CheckRows(rows, c.dialect);
        EXPECT_TRUE(r.ok) << c.name << ": " << r.message << " at " << r.line << "," << r.column;
        EXPECT_TRUE(r.message.empty()) << c.name;
    }
}

// The programs the peer tests make with zmakebas, and the loaders the loader tests list with
// listbasic, as the tools' own bytes: zmakebas drops blanks and writes no DEF FN parameter numbers.
TEST(SyntaxCheck, ProgramsOfThePeerToolsPass) {
    // Each entry is checked as a program of its own, so line numbers may repeat and need not rise.
    // These lines need no outside tool and therefore come before the skip below.
    const TStringList loaders = {"10 BORDER 3: PAPER 3: INK 3: CLS", "20 LOAD \"game\"", "2 PAPER 7: INK 0",
                                 "20 LOAD \"pic\"SCREEN$ : INK 7: PAPER 7: LOAD \"game\"", "30 INK 0",
                                 "1 BORDER 5: PAPER 5: INK 5: CLEAR 64035", "4 LET l=USR 64036: LOAD \"game\"",
                                 "2 LOAD \"turboload\"CODE ", "3 LET l=USR 64036: LOAD \"pic\"SCREEN$ : INK 7: PAPER 7"};
    for (const std::string& line : loaders) {
        const TCheck r = CheckText(line, 1);
        EXPECT_TRUE(r.ok) << line << ": " << r.message;
    }
    VC_SKIP_WITHOUT_PROGRAM("zmakebas");
    test::TempDir dir;
    std::vector<std::pair<std::string, std::string>> sources = {
        {"tap", "10 PRINT \"HI\"\n20 GOTO 10\n"}, {"tzx", "10 BORDER 1\n20 GO TO 10\n"}};
    // zmakebas turns VAL$ into VAL and "$", which is no BASIC.
    for (const auto& c : test::BasicProgramCases())
        if ((c.dialect == kDialect48K || c.dialect == kDialect128K) && std::string(c.name) != "ValString")
            sources.emplace_back(c.name, c.text);
    int checked = 0;
    for (const auto& [name, text] : sources) {
        RawBytes program;
        // A source the tool makes no program from is passed over without a failure; the count
        // after the loop guards against too many of them dropping out.
        if (!test::ZmakebasProgram(dir, name, text, program)) continue;
        TStringList rows;
        uint8_t detected = 0;
        ASSERT_TRUE(ProgramBytesToRows(program, rows, detected)) << name;
        // The dialect is the one recognised from the program's bytes, not the one of the source.
        // Anything not recognised as 128K is checked as 48K.
        const TCheck r = CheckRows(rows, detected == kDialect128K ? 2 : 1);
        EXPECT_TRUE(r.ok) << name << ": " << r.message << " at " << r.line << "," << r.column;
        ++checked;
    }
    // Without this bound the test would also pass if hardly any program had been made and checked.
    EXPECT_GT(checked, 10);
}

// Print and input lists as the Spectrum takes them: separators before the first item, alone, doubled
// and at the end. Made by our tokeniser and, where installed, by zmakebas; checked in 48K and 128K.
TEST(SyntaxCheck, PrintListsPass) {
    const char* const lists[] = {
        "10 PRINT '\"hello\"", "10 PRINT ;\"a\";\"b\"", "10 PRINT ,\"a\"", "10 PRINT 'a", "10 PRINT 'AT 1,1;\"x\"",
        "10 LPRINT '\"x\"", "10 INPUT '\"name\";n$", "10 INPUT ,a", "10 PRINT ''\"x\"", "10 PRINT ;;,a",
        "10 PRINT", "10 PRINT ;", "10 PRINT '", "10 PRINT \"a\";", "10 PRINT \"a\"''\"b\";c,", "10 PRINT ,,",
        "10 PRINT ;INK 2;\"x\"", "10 PRINT 'TAB 4;\"x\"", "10 PRINT #4;'\"x\"", "10 INPUT ;\"x\";a;'\"y\";LINE b$",
        "10 LPRINT ,;'", "10 PRINT 'a: PRINT ,b",
    };
    test::TempDir dir;
    // The tool is optional here: without it the test still runs on the rows of our own tokeniser
    // instead of being skipped.
    const bool peer = !test::FindProgram("zmakebas").empty();
    int made = 0;
    for (const char* text : lists) {
        std::vector<TStringList> programs = {RowsOfText(text, kDialect48K)};
        RawBytes theirs;
        // The running number gives each list its own name in the shared directory. It is only
        // raised when the tool is present, because the right side of the && is not evaluated
        // otherwise.
        if (peer && test::ZmakebasProgram(dir, "list" + std::to_string(made++), text, theirs)) {
            TStringList rows;
            uint8_t detected = 0;
            ASSERT_TRUE(ProgramBytesToRows(theirs, rows, detected)) << text;
            programs.push_back(rows);
        }
        for (const TStringList& rows : programs)
            for (int dialect : {1, 2}) {
                // The rows were made once, and both grammars have to accept the same bytes: with
                // the tool present that is up to four checks for each list.
                const TCheck r = CheckRows(rows, dialect);
                EXPECT_TRUE(r.ok) << text << " dialect " << dialect << ": " << r.message;
            }
    }
}

// Numbers a program holds without their hidden forms are read into rows as literal characters (so
// that storing adds none); the check reads them as the numbers they are.
TEST(SyntaxCheck, NumbersOfLiteralCharactersPass) {
    auto line = [](int number, const std::string& body) {
        ByteWriter w;
        w.u16be(static_cast<uint32_t>(number)).u16le(static_cast<uint32_t>(body.size())).bytes(body);
        return w.take();
    };
    const RawBytes program = line(10, "\xF4" "23624,0:\xF4" "23659,.5e2:\xF4" "1E+3,2.5\x0D"s) +
                             line(20, "\xF5" "12;3\x0E\x00\x00\x03\x00\x00\x0D"s);
    TStringList rows;
    uint8_t detected = 0;
    ASSERT_TRUE(ProgramBytesToRows(program, rows, detected));
    // Every literal character has a 15 of its own in front, so 23624 starts as 15, 2, 15, 3.
    // Without this test the check could pass on rows that hold ordinary digits.
    ASSERT_NE(rows[0].find("\x0F" "2\x0F" "3"), std::string::npos) << "read literally";
    for (int dialect : {1, 2, 3}) {
        const TCheck r = CheckRows(rows, dialect);
        EXPECT_TRUE(r.ok) << dialect << ": " << r.message << " at " << r.line << "," << r.column;
    }
}

// Programs typed as text that the grammar of their dialect accepts: every keyword of 48K and 128K
// BASIC in the statements it is typically found in, and the Beta BASIC additions.
TEST(SyntaxCheck, TypicalStatementsPass) {
    // Dialect 1 is 48K BASIC, 2 is 128K BASIC, and 3 and 4 are Beta BASIC. One text holds many
    // statements, so the column in a failure's output is what leads to the statement at fault.
    struct Case {
        int dialect;
        const char* text;
    } cases[] = {
        {1, "10 LET a1=1: LET a=a1: LET abc=2.5: LET a$=\"x\": LET b$(2)=\"y\": LET c(1,2)=3: LET a$(2 TO 3)=\"zz\""},
        {1, "10 PRINT a$( TO 2);a$(3 TO );a$(2);\"abc\"(2 TO);(a$+b$)(1)"},
        {1, "10 PRINT ;;,'a,b'\"x\";: PRINT : PRINT #4;\"s\": LPRINT AT 1,2;TAB 3;INK 2;PAPER 1;FLASH 1;BRIGHT 1;INVERSE 1;OVER 1;\"x\""},
        {1, "10 INPUT a: INPUT \"x\";a$;(b);LINE c$: INPUT #4;a,b: INPUT AT 0,0;a"},
        {1, "10 IF a THEN IF b THEN PRINT 1: GO TO 10: IF NOT a THEN STOP"},
        {1, "10 FOR n=1 TO 10: NEXT n: FOR i=-1 TO -10 STEP -0.5: NEXT i"},
        {1, "10 GO TO 10: GO TO a*10: GO SUB 20: GO SUB VAL \"30\": RETURN"},
        {1, "10 RUN : RUN 10: CLEAR : CLEAR 30000: RESTORE : RESTORE 10: RANDOMIZE : RANDOMIZE USR 32768"},
        {1, "10 LIST : LIST 10: LLIST : LLIST 20: PAUSE 50: BORDER 1: CLS : COPY : NEW : CONTINUE"},
        {1, "10 DIM a(10): DIM b$(5,3): DIM c(2,3,4): READ a,b$,c(1): DATA 1,\"x\",2+3: DATA"},
        {1, "10 DEF FN f(x,y)=x*y: DEF FN g()=1: DEF FN s$(a$,n)=a$( TO n): PRINT FN f(1,2);FN g();FN s$(\"abc\",2)"},
        {1, "10 POKE 23658,8: OUT 254,7: BEEP .5,-10: PLOT 10,10: PLOT INVERSE 1;OVER 1;0,0: DRAW 10,10: DRAW INK 2;10,10,PI"},
        {1, "10 CIRCLE 128,88,40: CIRCLE BRIGHT 1,PAPER 2;10,10,5: INK 8: PAPER 9: FLASH 8: BRIGHT 8: INVERSE 0: OVER 0"},
        {1, "10 SAVE \"a\": SAVE \"a\" LINE 10: SAVE \"c\" CODE 16384,6912: SAVE \"s\" SCREEN$ : SAVE \"d\" DATA a(): SAVE \"e\" DATA b$()"},
        {1, "10 LOAD \"\": LOAD \"a\" CODE : LOAD \"a\" CODE 32768: LOAD \"\" SCREEN$ : LOAD \"\" DATA a(): VERIFY \"\": MERGE \"\""},
        {1, "10 SAVE *\"m\";1;\"x\": LOAD *\"m\";1;\"x\" CODE : CAT 1: CAT : FORMAT \"m\";1;\"disk\": ERASE \"m\";1;\"x\""},
        {1, "10 MOVE \"a\",\"b\": MOVE \"m\";1;\"a\" TO #3: OPEN #4,\"b\": OPEN #5;\"m\";1;\"f\": CLOSE #4"},
        {1, "10 LET x=RND+PI+INKEY$ #4+SIN 1+COS 1+TAN 1+ASN 1+ACS 1+ATN 1+LN 1+EXP 1+INT 1+SQR 1+SGN 1+ABS -1"},
        {1, "10 LET x=PEEK 1+IN 254+USR 0+USR \"a\"+LEN \"a\"+CODE \"a\"+VAL \"1\"+BIN 101+BIN +POINT (1,2)+ATTR (1,2)"},
        {1, "10 LET a$=STR$ 1+CHR$ 65+VAL$ \"\"\"x\"\"\"+SCREEN$ (1,2)+INKEY$: LET b=a<=b OR a>=b AND a<>b OR NOT a=b"},
        {1, "10 LET a=-2^2*3/4-+5: LET b=(1+2)*(3-4): LET c=1E10+2.5E-3+.5"},
        {1, "10 REM anything \"at all: GO TO\n20 REM\n30 PRINT 1: REM x"},
        {1, "10 PRINT 1\n\n20 PRINT 2"},
        {2, "10 PLAY \"a\": PLAY \"a\",\"b\",\"c\": SPECTRUM"},
        {2, "10 SAVE !\"a\": LOAD !\"a\" CODE : CAT !: ERASE !\"a\""},
        {3, "10 DEF PROC box x,y: PRINT x,y: END PROC\n20 PROC box 1,2: PROC box"},
        {3, "10 DO: DO WHILE a<10: DO UNTIL a: LOOP : LOOP WHILE 1: LOOP UNTIL 0: EXIT IF a=2"},
        {3, "10 IF a THEN PRINT 1 ELSE PRINT 2: ON ERROR GO TO 100: ON a GO TO 10,20,30: ON ERROR PRINT \"x\""},
        {3, "10 KEYWORDS 1: RENUM 10 TO 100 LINE 10 STEP 5: WINDOW 1,0,0,32,22: AUTO : DELETE 10 TO 20"},
        {3, "10 JOIN 10: EDIT 20: KEYIN a$: LOCAL a,b$: DEFAULT a=1: DEF KEY \"a\";\"b\": CSIZE 8: ALTER INK 1 TO PAPER 2"},
        {3, "10 BLANK 10 TO 20: CLOCK 1: FILL 10,10: GET a$: SORT a$(): DPOKE 23606,0: POP : ROLL 5: SCROLL 4,1: TRACE 100"},
        {3, "10 PRINT AND (1,2);BIN$(5);MEM();HEX$(255);USING \"###\";12"},
        {3, "10 DELETE TO 100: ALTER TO PAPER 1: LIST TO 20: LIST 10 TO 20: SORT INVERSE a$()"},
        {4, "10 PLAY \"a\": PRINT FP$(1);USING$(\"##\",1);MDP$(1)"},
    };
    for (const Case& c : cases) {
        const TCheck r = CheckText(c.text, c.dialect);
        EXPECT_TRUE(r.ok) << "dialect " << c.dialect << ": " << c.text << ": " << r.message << " at " << r.line << ","
                          << r.column;
    }
    // A game's program, as a whole.
    const TCheck game = CheckText(
        "10 REM Hangman\n"
        "20 BORDER 0: PAPER 0: INK 7: CLS\n"
        "30 DIM w$(10,8): FOR i=1 TO 10: READ w$(i): NEXT i\n"
        "40 LET r=INT (RND*10)+1: LET a$=w$(r): LET g$=\"\": LET m=0\n"
        "50 PRINT AT 10,5;\"Guess a letter\";AT 12,5;: INPUT LINE l$\n"
        "60 IF LEN l$<>1 OR l$<\"a\" OR l$>\"z\" THEN BEEP .2,-20: GO TO 50\n"
        "70 FOR i=1 TO LEN a$: IF a$(i)=l$ THEN LET g$=g$+l$: PRINT AT 5,i*2;INK 6;l$\n"
        "80 NEXT i: IF INKEY$=\"\" THEN PAUSE 1: GO TO 80\n"
        "90 LET x=x+(INKEY$=\"p\")-(INKEY$=\"o\"): IF x<0 THEN LET x=0\n"
        "100 PRINT AT y,x; OVER 1;\"\x90\": LET sc=sc+10*(ATTR (y,x)=71)\n"
        "110 IF SCREEN$ (y,x+1)<>\" \" THEN GO SUB 9000\n"
        "120 DATA \"alpha\",\"bravo\",\"charlie\",\"delta\",\"echo\",\"foxtrot\",\"golf\",\"hotel\",\"india\",\"juliet\"\n"
        "130 POKE 23658,8: POKE 23609,30: RANDOMIZE : CLEAR 29999\n"
        "140 LOAD \"\"CODE 30000: RANDOMIZE USR 30000\n"
        "150 PRINT #0;AT 0,0;\"Press any key\": PAUSE 0: INPUT \"\"\n"
        "160 DEF FN m(a,b)=a-b*INT (a/b): PRINT FN m(10,3)\n"
        "170 FOR f=0 TO 7: BORDER f: BEEP .01,f*5: NEXT f: OUT 254,0\n"
        "180 PLOT 0,0: DRAW 255,0: DRAW 0,175: DRAW -255,0: DRAW 0,-175\n"
        "190 CIRCLE 128,88,80: PRINT AT 0,0;PAPER 2;INK 7;BRIGHT 1;FLASH 1;\" GAME OVER \"\n"
        "200 LET h$=STR$ sc: PRINT AT 0,32-LEN h$;h$: IF sc>hi THEN LET hi=sc\n"
        "210 SAVE \"hiscore\" DATA h(): LOAD \"hiscore\" DATA h()\n"
        "220 GO TO 10*(k=1)+20*(k=2)+30\n"
        "230 LET a=PEEK 23672+256*PEEK 23673+65536*PEEK 23674\n"
        "240 INPUT \"Name? \";n$: IF n$=\"\" THEN GO TO 240\n"
        "250 PRINT TAB 5;\"Score:\";TAB 20;sc''\"Lives: \";lives\n"
        "260 STOP\n"
        "9000 BEEP .1,0: LET lives=lives-1: RETURN\n",
        1);
    // Single statements can pass where a whole listing does not, so this covers many lines in a
    // row, with strings, nested conditions and a UDG inside a string.
    EXPECT_TRUE(game.ok) << game.message << " at " << game.line << "," << game.column;
}

// Rows that fail, with the message and the place (row, byte position in the row) of the error.
TEST(SyntaxCheck, FaultyStatementsFailWithTheExpectedSymbols) {
    // The line number takes columns 1 to 4 and a keyword one byte, so in "10 LET =" LET is 5 and
    // the fault is at 6. If something is missing at the end, the column is one past the last byte:
    // "10 NEXT" gives 6 too. An empty message or a column of 0 means that the value is not
    // compared exactly.
    struct Case {
        int dialect;
        const char* text;
        std::string message;
        int line, column;
    } cases[] = {
        {1, "10 LET =", std::string(kNames) + " shortnumvariable longnumvariable stringvariable", 1, 6},
        {1, "10 DEF FN a(", std::string(kNames) + " ) shortnumvariable stringvariable", 1, 8},
        {1, "10 NEXT", std::string(kNames) + " shortnumvariable", 1, 6},
        {1, "10 FOR 1", std::string(kNames) + " shortnumvariable", 1, 6},
        // Loop variables and arrays have names of one letter.
        {1, "10 FOR a1=1 TO 2", std::string(kNames) + " shortnumvariable", 1, 6},
        {1, "10 DIM ab(2)", std::string(kNames) + " shortnumvariable stringvariable", 1, 6},
        {1, "10 DEF FN a(x)", std::string(kNames) + " =", 1, 10},
        {1, "10 PRINT FN", std::string(kNames) + " shortnumvariable stringvariable", 1, 7},
        {1, "10 POKE 1 2", std::string(kNames) + " OR AND <= >= <> = < > + - * ...", 1, 8},
        {1, "10 PRINT 1\n20 LET a$(1 TO 2)", std::string(kNames) + " =", 2, 13},
        {1, "10 PRINT \"abc", "Cannot recognize symbol \"abc", 1, 6},
        // Block graphics and UDGs are characters of strings only.
        {1, "10 PRINT \x90", "Cannot recognize symbol \x90", 1, 6},
        // PLAY is a 128K keyword; Beta BASIC keywords need their dialects.
        {3, "10 DO WHILE", "", 1, 0},
    };
    for (const Case& c : cases) {
        const TCheck r = CheckText(c.text, c.dialect);
        EXPECT_FALSE(r.ok) << c.text;
        // With no message given, only the opening is required: rfind with the start position 0 can
        // match at the front alone, which makes it a prefix test.
        if (!c.message.empty()) EXPECT_EQ(r.message, c.message) << c.text;
        else EXPECT_EQ(r.message.rfind(kNames, 0), 0u) << c.text << ": " << r.message;
        EXPECT_EQ(r.line, c.line) << c.text;
        // A column of 0 in the table leaves the place within the row open, while the line is still
        // compared.
        if (c.column) EXPECT_EQ(r.column, c.column) << c.text;
    }
    // Keyword bytes of other dialects: PLAY in 48K BASIC, Beta BASIC's DO in 128K BASIC, PLAY in
    // Beta BASIC 3 (there 164 is USING, which begins no statement).
    struct Raw {
        // These rows are given as bytes and not as text, so the token stands in the row whatever
        // the tokeniser of that dialect would make of the word. In the first row the number takes
        // 1 to 4, PRINT 5, the 1 and the colon 6 and 7, and the foreign byte 8.
        int dialect;
        std::string row, message;
        int column;
    } raws[] = {
        {1, "  10\xF5" "1:\xA4\"a\"", "Cannot recognize symbol \xA4", 8},
        {2, "  10\x93", "Cannot recognize symbol \x93", 5},
        {3, "  10\xA4\"a\"", "", 5},
    };
    for (const Raw& c : raws) {
        const TCheck r = CheckRows({c.row}, c.dialect);
        EXPECT_FALSE(r.ok) << c.row;
        if (!c.message.empty()) EXPECT_EQ(r.message, c.message) << c.row;
        else EXPECT_EQ(r.message.rfind(kNames, 0), 0u) << c.row << ": " << r.message;
        EXPECT_EQ(r.column, c.column) << c.row;
    }
    // The very row that dialect 3 refuses passes in dialect 4, so the meaning of a keyword byte
    // hangs on the dialect given to the check.
    EXPECT_TRUE(CheckRows({"  10\xA4\"a\""}, 4).ok);
}

// The message lists at most 11 expected symbols; the engine has them all.
TEST(SyntaxCheck, ExpectedSymbolsAreCompleteAndTheMessageShowsEleven) {
    // Drives the engine directly, because the message shows only part of the list. The text is
    // prepared as for a normal check and parsed up to the step that fails; the expected symbols
    // belong to that step, so they are read before anything else is done with the engine.
    auto expected = [](const std::string& text) {
        const std::string source = FlattenRowsForCheck(RowsOfText(text, 1), emBasic, 1);
        syntax::TSyntaxEngine engine;
        EXPECT_TRUE(engine.LoadGrammar(syntax::kBasicGrammarName));
        engine.Open(source, 1);
        syntax::TParseStep step;
        // Tokens and reductions are the two steps after which parsing goes on; any other result
        // ends it. The body is empty because only the last step counts.
        while ((step = engine.Parse()) == syntax::psTokenRead || step == syntax::psReduction) {
        }
        EXPECT_EQ(step, syntax::psSyntaxError) << text;
        return engine.ExpectedSymbols();
    };
    // The order is compared as well, since the message lists the symbols in this same order.
    EXPECT_EQ(expected("10 LET ="), (std::vector<std::string>{"shortnumvariable", "longnumvariable", "stringvariable"}));
    const auto fifteen = expected("10 POKE 1 2");
    // After the 1 an operator, a bracket or the comma could follow. Of these fifteen the message
    // shows the first eleven, up to the asterisk, and replaces the last four with dots.
    EXPECT_EQ(fifteen, (std::vector<std::string>{"OR", "AND", "<=", ">=", "<>", "=", "<", ">", "+", "-", "*", "/",
                                                 "^", "(", ","}));
    // Three symbols are below the limit, so no dots may follow them.
    const TCheck three = CheckText("10 LET =", 1);
    EXPECT_EQ(three.message.find("..."), std::string::npos);
    const TCheck many = CheckText("10 POKE 1 2", 1);
    EXPECT_EQ(many.message, "Syntax error! Expecting OR AND <= >= <> = < > + - * ...");
}

TEST(SyntaxCheck, EngineSteps) {
    syntax::TSyntaxEngine engine;
    // A grammar name the engine does not know is refused and leaves it without a grammar, so
    // parsing reports that instead of reading on.
    EXPECT_FALSE(engine.LoadGrammar("Spectrum 16k.cgt"));
    EXPECT_EQ(engine.Parse(), syntax::psNotLoaded);
    ASSERT_TRUE(engine.LoadGrammar("SPECTRUM 48K+128K.CGT"));
    // The source ends in 13, which the grammar reads as NewLine. The line number has no symbol of
    // its own: it is an integer like the one after PRINT.
    engine.Open("  10\xF5" "1\r", 1);
    std::vector<std::string> read;
    int reductions = 0;
    syntax::TParseStep step;
    while ((step = engine.Parse()) == syntax::psTokenRead || step == syntax::psReduction) {
        if (step == syntax::psTokenRead) read.push_back(engine.CurrentSymbolName());
        else ++reductions;
    }
    EXPECT_EQ(step, syntax::psAccept);
    EXPECT_EQ(read, (std::vector<std::string>{"integer", "PRINT", "integer", "NewLine", "EOF"}));
    // Only a lower bound is set, because the exact number of reductions depends on how the grammar
    // splits its rules.
    EXPECT_GT(reductions, 5);
    // A string the text's end cuts off.
    engine.Open("  10\xF5\"ab", 1);
    while ((step = engine.Parse()) == syntax::psTokenRead || step == syntax::psReduction) {
    }
    EXPECT_EQ(step, syntax::psCommentError);
    int line = 0, column = 0;
    std::string message;
    // The same source through the full check: the engine's psCommentError comes out as a message
    // about the end of the file.
    EXPECT_FALSE(CheckBasicSyntax(1, "  10\xF5\"ab", line, nullptr, false, nullptr, message, column));
    EXPECT_EQ(message, "Unexpected end of file!");
    // PRINT alone is valid BASIC, so it is the dialect number 5 that makes this fail.
    EXPECT_FALSE(CheckBasicSyntax(5, "  10\xF5\r", line, nullptr, false, nullptr, message, column));
    // Brackets nested deeper than the parser's stack goes.
    const std::string deep = "  10\xF5" + std::string(20000, '(') + "1\r";
    // The check must come back with a message and a line when nesting is too deep, not go on
    // without limit or crash.
    EXPECT_FALSE(CheckBasicSyntax(1, deep, line, nullptr, false, nullptr, message, column));
    EXPECT_EQ(message, "Internal Error!");
    EXPECT_EQ(line, 1);
}

TEST(SyntaxCheck, RemAndStringsContinueOnUnderscoreRows) {
    // The REM's text goes on in the next row: quotes, colons and keywords there are remarks too.
    const TStringList rem = {"  10\xEA" "first part", "_\"second: \xF5 part", "__more", "  20\xF5" "1"};
    // The first underscore only marks the row as a continuation, so the third row's remark text is
    // "_more".
    EXPECT_TRUE(CheckRows(rem, 1).ok);
    // The first row has 15 bytes, so its 13 is at offset 15 and the next row starts at 16. There
    // the underscore has become a REM token, one byte for one, which makes the row a remark and
    // leaves its columns as they were.
    EXPECT_EQ(FlattenRowsForCheck(rem, emBasic, 1).substr(15, 2), "\r\xEA");
    // Without the REM the same row is a fault.
    const TStringList plain = {"  10\xF5" "1", "_\"second: \xF5 part", "  20\xF5" "1"};
    // After PRINT 1 the continuation opens a string that its row does not close, so the error is
    // reported in row 2, not in row 1 where the BASIC line begins.
    const TCheck r = CheckRows(plain, 1);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, 2);
    // A string and an expression continued on the next row.
    EXPECT_TRUE(CheckRows({"  10\xF5\"abc", "_def\";1+", "_2"}, 1).ok);
    // A row without a line number is a statement of the line above.
    EXPECT_TRUE(CheckRows({"  10\xF5" "1", "\xF5" "2"}, 1).ok);
}

TEST(SyntaxCheck, HiddenNumberInsideAStringIsOneUnit) {
    const std::string number = "\x0E\x00\x00\x22\x00\x00"s;  // payload holds a quote byte
    const TStringList rows = {"  10\xF5\"a" + number + "b\";1" + number};
    const std::string source = FlattenRowsForCheck(rows, emBasic, 1);
    // Inside the string the 14 stays and its five payload bytes become blanks, so the quote byte
    // among them cannot end the string. After the digit outside the string all six bytes become
    // blanks.
    EXPECT_EQ(source, "  10\xF5\"a\x0E     b\";1      \r");
    // Nothing is dropped or inserted but the closing 13, so a column found in the source is also
    // the place in the row.
    EXPECT_EQ(source.size(), rows[0].size() + 1);
    EXPECT_TRUE(CheckRows(rows, 1).ok);
    // In a REM, too; a 13 in the payload does not end the row.
    EXPECT_TRUE(CheckRows({"  10\xEA" "x" + "\x0E\x0D\x22\x00\x00\x00"s + "y", "  20\xF5" "1"}, 1).ok);
}

// The preparation swaps bytes one for one, since error positions in the source are used as
// positions in the rows. What is swapped depends on the mode and the dialect.
TEST(SyntaxCheck, PreparedRows) {
    // 0 and 13 become 1; a variables listing is upper-cased (only ASCII letters: tokens stay).
    EXPECT_EQ(FlattenRowsForCheck({"\xF1" "ab=1\x00"s}, emVariables, 1), "\xF1" "AB=1\x01\r");
    // Beta BASIC: a blank where a statement begins, before a name, is the call of a procedure.
    EXPECT_EQ(FlattenRowsForCheck({"  10 box 1: %b", "  20\xF5 x: y"}, emBasic, 3),
              "  10\x82" "box 1:\x82%b\r  20\xF5 x:\x82y\r");
    // In 48K BASIC a statement cannot begin with a procedure's name, so the blank stays a blank.
    EXPECT_EQ(FlattenRowsForCheck({"  10 box"}, emBasic, 1), "  10 box\r");
    // Calls with and without the keyword PROC stand side by side, and the procedure is only
    // defined in the later line: the grammar does not ask for a definition before the call.
    EXPECT_TRUE(CheckRows({"  10 box 1,2: box: PROC box", "  20\x81 box a,b"}, 3).ok);
    EXPECT_FALSE(CheckRows({"  10 box 1,2"}, 1).ok);
}

TEST(SyntaxCheck, VariablesListing) {
    RawBytes area;
    std::string error;
    // The listing goes from text to the bytes of a variables area and from there to rows, so the
    // check gets what the editor would show for such an area.
    VariablesTextToBytes({"LET a=1", "LET abc=2.5", "LET a$=\"x\"", "DIM b(2)=1,2", "DIM c$(2,2)=\"ab\",\"cd\"",
                          "FOR i=1 TO 10 STEP 1 IN LINE 20:2", "LET n=-3"},
                         area, false, error);
    ASSERT_TRUE(error.empty()) << error;
    TStringList rows;
    VariablesBytesToRows(area, rows);
    TScanList list;
    const TCheck ok = CheckRows(rows, 1, emVariables, &list);
    EXPECT_TRUE(ok.ok) << ok.message;
    // A variables listing has no line numbers, so entries carry -1, padded to four characters like
    // a line number.
    EXPECT_TRUE(list.Contains("V|abc|  -1"));
    EXPECT_TRUE(list.Contains("V|C$|  -1"));
    // The second row gives a string variable a number. LET, the name, the dollar and the equals
    // sign take 1 to 4, so the fault is the digit at 5.
    const TCheck bad = CheckRows({"\xF1" "a=1", "\xF1" "b$=1"}, 1, emVariables);
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.message, std::string(kNames) + " string");
    EXPECT_EQ(bad.line, 2);
    EXPECT_EQ(bad.column, 5);
}

TEST(SyntaxCheck, ScanEntries) {
    TScanList list;
    const TCheck r = CheckText(
        "10 GO TO 100: GO SUB 200: GO TO n\n"
        "20 LET Total=1: LET a$=\"x\": DIM b(2): PRINT a$;b(1);c\n"
        "30 LOAD \"x\" CODE : SAVE \"y\": RETURN\n"
        "100 GO SUB 10",
        1, &list);
    ASSERT_TRUE(r.ok) << r.message;
    // An entry is a letter for its kind, the name or statement, and the line. A jump is listed
    // with its target only when that is a plain number: GO TO n gives no G entry, just the
    // variable n. Variables have their line padded to four characters, the other kinds here do
    // not.
    for (const char* entry : {"G|GOTO 100|10", "B|GOSUB 200|10", "V|n|  10", "V|total|  20", "V|a$|  20", "V|b|  20",
                              "V|c|  20", "L|LOAD|30", "S|SAVE|30", "R|RETURN|30", "B|GOSUB 10|100"})
        EXPECT_TRUE(list.Contains(entry)) << entry;
    EXPECT_EQ(list.Count(), 11u);
    // Sorted without regard to case, no duplicates.
    EXPECT_FALSE(list.Add("v|N|  10"));
    EXPECT_TRUE(std::is_sorted(list.Items().begin(), list.Items().end()));

    TScanList procedures;
    const TCheck b = CheckRows({"  10\x81" "Box x: PRINT x: END PROC", "  20\x82 box 1", "_:\x82%tidy", "  30 redo"}, 3,
                               emBasic, &procedures);
    ASSERT_TRUE(b.ok) << b.message;
    for (const char* entry : {"P|box|  10", "P|box|  20", "P|tidy|  20", "P|redo|  30", "V|x|  10"})
        EXPECT_TRUE(procedures.Contains(entry)) << entry;
    // A syntax error stops the scan there.
    TScanList stopped;
    // Entries from before the fault stay in the list, so after a failed check the list is
    // incomplete and not empty.
    EXPECT_FALSE(CheckText("10 LET a=1\n20 LET =\n30 LET z=1", 1, &stopped).ok);
    EXPECT_TRUE(stopped.Contains("V|a|  10"));
    EXPECT_FALSE(stopped.Contains("V|z|  30"));
}

TEST(SyntaxCheck, LineNumberAtRow) {
    TEditorDocument doc;
    doc.EditorMode = emBasic;
    doc.SetRows({"\x18", "  10\xF5" "1", "_2", "\xF5" "3", "  20\xF5" "4"});
    // A row without a number of its own takes the nearest number above it, whether it is a
    // continuation or a separate statement. Row 0 has none above it, and rows outside the listing
    // give -1 as well.
    EXPECT_EQ(LineNumberAtRow(doc, 0), -1);
    EXPECT_EQ(LineNumberAtRow(doc, 1), 10);
    EXPECT_EQ(LineNumberAtRow(doc, 2), 10);
    EXPECT_EQ(LineNumberAtRow(doc, 3), 10);
    EXPECT_EQ(LineNumberAtRow(doc, 4), 20);
    EXPECT_EQ(LineNumberAtRow(doc, 5), -1);
    EXPECT_EQ(LineNumberAtRow(doc, -1), -1);
}

TEST(SyntaxCheck, DocumentCheckPutsTheCaretAtTheError) {
    TEditorDocument doc;
    doc.EditorMode = emBasic;
    doc.SetRows({"\x18  10\xF5" "1", "  20\xF1=1"});
    std::string message;
    // The caret starts in the first row, so its later place can only come from the failed check.
    EXPECT_FALSE(CheckDocumentSyntax(doc, 1, nullptr, nullptr, message));
    EXPECT_EQ(message, std::string(kNames) + " shortnumvariable longnumvariable stringvariable");
    // The caret is a byte in the rows; laying them out brings CaretRow and CaretPos up to date
    // with it, so this comes before they are read.
    doc.LayoutRows();
    EXPECT_EQ(doc.CaretRow, 1);
    EXPECT_EQ(doc.CaretPos, 6);
    doc.SetRows({"  10\xF5\x18" "1", "  20\xF1" "a=1"});
    EXPECT_TRUE(CheckDocumentSyntax(doc, 1, nullptr, nullptr, message));
    doc.LayoutRows();
    // A check that passes leaves the caret where it was, right behind PRINT.
    EXPECT_EQ(doc.CaretRow, 0);
    EXPECT_EQ(doc.CaretPos, 6);
    // Text mode has no check.
    doc.EditorMode = emText;
    EXPECT_FALSE(CheckDocumentSyntax(doc, 1, nullptr, nullptr, message));
}

TEST(SyntaxCheck, BetaBasicKeywordForText) {
    std::string keyword;
    // The byte 168 stands for several functions, and the text after it decides which: a letter
    // with a dollar names a string function, a letter with a bracket another one. The dialect
    // decides which letters are known.
    EXPECT_TRUE(BetaBasicKeywordForText(3, "\xA8" "B$(5)", false, keyword));
    EXPECT_EQ(keyword, "BIN$");
    // Blanks between the parts and the case of the letter make no difference.
    EXPECT_TRUE(BetaBasicKeywordForText(4, "\xA8 f $", false, keyword));
    EXPECT_EQ(keyword, "FP$");
    EXPECT_FALSE(BetaBasicKeywordForText(3, "\xA8" "F$", false, keyword));
    // The keyword still held FP$ from the call before, so this shows that a failed call empties
    // it.
    EXPECT_EQ(keyword, "");
    EXPECT_FALSE(BetaBasicKeywordForText(1, "\xA8" "B$", false, keyword));
    EXPECT_TRUE(BetaBasicKeywordForText(3, "\xA8" "a(1,2)", false, keyword));
    EXPECT_EQ(keyword, "AND");
    EXPECT_TRUE(BetaBasicKeywordForText(4, "\xA8" "a(", true, keyword));
    // With the flag set, the opening bracket becomes part of the keyword.
    EXPECT_EQ(keyword, "AND(");
    // A letter with neither a dollar nor a bracket after it names no function, and neither does a
    // digit.
    EXPECT_FALSE(BetaBasicKeywordForText(3, "\xA8" "b", false, keyword));
    EXPECT_FALSE(BetaBasicKeywordForText(3, "\xA8" "1$", false, keyword));
}

}  // namespace
}  // namespace vc::quill
