// Program texts shared by the tokeniser, listing and peer tests: typed BASIC as 8-bit text (block
// graphics, UDGs, the pound sign and control codes as the bytes themselves), one text line per line.
#pragma once

#include <string>
#include <vector>

#include "formats/screen/basickeywords.h"
#include "formats/screen/basicnumber.h"
#include "formats/screen/basictokeniser.h"
#include "model/textfields.h"
#include "support/testsupport.h"

namespace vc::test {

// A text's lines split at each '\n' (the bytes kept as they are, zeros too).
inline TStringList TextLines(const std::string& text) {
    TStringList lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

struct TBasicProgramCase {
    const char* name;
    std::string text;
    BasicDialect dialect;
    // zmakebas makes the same bytes (it drops spaces, stores no DEF FN parameter numbers, splits
    // VAL$ and refuses numbers from 1E39).
    bool sameAsZmakebas;
    // listbasic lists the same lines (it prints "@" and the pound sign plainly and drops control
    // codes inside strings).
    bool sameAsListbasic;
};

inline const std::vector<TBasicProgramCase>& BasicProgramCases() {
    static const std::vector<TBasicProgramCase> cases = {
        {"Keywords48K",
         "10 REM keywords of 48K BASIC\n"
         "20 BORDER 0: PAPER 7: INK 0: BRIGHT 1: FLASH 0: INVERSE 0: OVER 0: CLS\n"
         "30 FOR i=1 TO 10 STEP 2: PRINT AT i,0; TAB 4;i: NEXT i\n"
         "40 IF INKEY$=\"\" THEN GO TO 40\n"
         "50 GO SUB 100: RESTORE 200: READ a,b$: DATA 1,\"x\"\n"
         "60 LET x=SIN PI+COS 1+TAN 1+ASN 0.5+ACS 0.5+ATN 1+LN 2+EXP 1+INT 2.5+SQR 4+SGN -1+ABS -3\n"
         "70 LET y=PEEK 23635+USR 0+LEN \"abc\"+CODE \"A\"+VAL \"3\"+IN 254+RND\n"
         "80 PRINT STR$ 5;CHR$ 65;SCREEN$ (0,0);ATTR (0,0);POINT (0,0)\n"
         "90 IF NOT a OR b AND c THEN PRINT a<=b;a>=b;a<>b\n"
         "100 PLOT 0,0: DRAW 10,10: CIRCLE 128,88,40: BEEP 1,0: PAUSE 0: POKE 23658,8: OUT 254,0\n"
         "110 LPRINT \"x\": LLIST : LIST : RANDOMIZE : RUN : CLEAR 32767: COPY : STOP : NEW : CONTINUE\n"
         "120 SAVE \"a\" LINE 10: LOAD \"a\" CODE : VERIFY \"a\": MERGE \"a\"\n"
         "130 DIM a(10): DIM b$(5,3): INPUT \"name\";n$: RETURN\n"
         "140 OPEN #4,\"b\": CLOSE #4: CAT : FORMAT \"a\": MOVE \"a\",\"b\": ERASE \"a\"\n",
         kDialect48K, true, true},
        {"Keywords128K", "10 PLAY \"abc\": SPECTRUM\n20 PLAY \"a\",\"b\": GO TO 10\n", kDialect128K, true, true},
        {"MixedCase", "10 go to 20: Go To20: GOTO 30: gosub 40\n20 print 1: Print \"x\"\n", kDialect48K, true,
         true},
        {"Numbers",
         "10 PRINT 0.1;-65536;65535;65536;123456789;1.5;.5;1E10;2.5E-3;3e+2;0;100000;1.7E38\n"
         "20 LET a=-1: LET b=-65535: LET c=3.14159265\n",
         kDialect48K, true, true},
        {"Strings", "10 PRINT \"hello \"\"world\"\" PRINT\";\"a:b\"\n20 LET a$=\"\": LET b$=\"GO TO 10\"\n",
         kDialect48K, true, true},
        {"Rem", "10 REM 123 PRINT \"x\": GO TO 10\n20 PRINT 1: REM rest goto 5\n", kDialect48K, true, true},
        {"Bin", "10 LET b=BIN 101: LET c=BIN 0: LET d=BIN 1111111111111111\n", kDialect48K, true, true},
        {"BlockGraphics",
         "10 PRINT \"\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F\"\n"
         "20 PRINT \"\x8F\": REM \x80\x8E\n",
         kDialect48K, true, true},
        {"Udgs",
         "10 PRINT \"\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F\xA0\xA1\xA2\xA3\xA4\"\n",
         kDialect48K, true, true},
        {"PoundAndCopyright", "10 PRINT \"`\x7F\": LET a$=\"`\"\n", kDialect48K, true, false},
        {"AtAndBackslash", "10 PRINT \"a@b\\c\"\n", kDialect48K, true, false},
        {"ColoursInString", "10 PRINT \"\x10\x02" "ab\x11\x07" "c\"\n", kDialect48K, true, false},
        // zmakebas writes no numbers after DEF FN parameters.
        {"DefFn", "10 DEF FN f(x,y)=x*y: DEF FN s$(a$)=a$+\"!\"\n20 PRINT FN f(2,3);FN s$(\"a\")\n",
         kDialect48K, false, true},
        // zmakebas drops the spaces.
        {"ExcessSpaces", "10 PRINT  \"a\" ;  b\n20 LET a = 1\n", kDialect48K, false, false},
        // zmakebas stores VAL and "$".
        {"ValString", "10 PRINT VAL$ \"1+2\"\n", kDialect48K, false, false},
        {"Continuation", "10 PRINT a\nPRINT b\n20 STOP\n", kDialect48K, false, false},
        {"BetaBasic", "10 DEF PROC x: PRINT AND (1,2);BIN$(5): END PROC\n20 ON ERROR GO TO 10\n",
         kDialectBetaBasic3, false, false},
    };
    return cases;
}

// A program text in zmakebas's input form: its escapes for graphics, UDGs and other odd bytes.
inline std::string ZmakebasText(const std::string& text) {
    std::string out;
    for (char ch : text) {
        const uint8_t c = static_cast<uint8_t>(ch);
        if (c == '\n') out += '\n';
        else if (c == '\\') out += "\\\\";
        else if (c == '@') out += "\\@";
        else if (c == 0x7F) out += "\\*";
        else if (c >= 128 && c <= 143) out += "\\" + std::string(BlockGraphicNames[c - 128]);
        else if (c >= 144 && c <= 164) out += std::string("\\") + static_cast<char>('a' + c - 144);
        else if (c < 32 || c > 164) out += "\\{" + std::to_string(c) + "}";
        else out += ch;
    }
    return out + "\n";
}

// zmakebas's raw program for a text; false when it refuses the text.
inline bool ZmakebasProgram(const TempDir& dir, const std::string& name, const std::string& text, RawBytes& program) {
    const auto in = dir / (name + ".bas"), out = dir / (name + ".raw");
    WriteFile(in, ZmakebasText(text));
    if (RunCommand("zmakebas -r -o " + ShellQuote(out.string()) + " " + ShellQuote(in.string()) + " >/dev/null 2>&1") != 0)
        return false;
    program = ReadFile(out);
    return true;
}

struct TVariablesAreaCase {
    const char* name;
    RawBytes area;
};

// Variables areas of the BASIC tests: every kind of variable, values whose listed text does not give
// their bytes again (whole numbers in the floating form, as the Spectrum's calculator leaves some),
// and areas with their end marker and what may follow it.
inline const std::vector<TVariablesAreaCase>& VariablesAreaCases() {
    using namespace std::string_literals;
    auto n = [](long double x) { return EncodeZXNumber(x); };
    static const std::vector<TVariablesAreaCase> cases = [&] {
        const RawBytes sample = EncodeStringVariable("a$", "x\"y\x90\x10\x02z") + EncodeNumericVariable("b", n(1.5L)) +
                                EncodeLongNumericVariable("total2", n(-3)) + EncodeNumericArray("c", "2,1", 2, n(1) + n(2)) +
                                EncodeStringArray("d$", "2,3", 6, "abcdef") +
                                EncodeForVariable("i", n(1) + n(10) + n(1) + n(20) + n(2)) +
                                EncodeNumericVariable("p", n(0.25L)) + EncodeStringVariable("s$", std::string(200, 'q'));
        const RawBytes oddNumbers =
            EncodeNumericVariable("t", "\x83\x20\x00\x00\x00"s) + EncodeNumericVariable("f", "\x81\x00\x00\x00\x00"s) +
            EncodeNumericArray("m", "2", 2, "\x91\x7F\xFF\x00\x00"s + EncodeZXNumber(-1e-7L)) +
            EncodeForVariable("i", "\x81\x00\x00\x00\x00"s + EncodeZXNumber(0.1L) + EncodeZXNumber(2.0L / 3) + n(20) + n(2));
        return std::vector<TVariablesAreaCase>{
            {"Sample", sample},
            {"Empty", ""},
            {"ZeroArray", EncodeNumericArray("m", "3,4", 12, std::string(60, '\0'))},
            {"OddNumbers", oddNumbers},
            {"SampleWithEnd", sample + "\x80"},
            {"EndOnly", "\x80"s},
            {"AfterTheEnd", EncodeStringVariable("a$", "xy") + EncodeNumericVariable("b", n(3)) +
                                EncodeStringArray("c$", "2,3", 6, "abcdef") + "\x80"s + EncodeNumericVariable("z", n(0))},
            {"BasinVariables", EncodeNumericVariable("n", n(1.5L)) + EncodeLongNumericVariable("total", n(-2000)) +
                                   EncodeStringVariable("s$", "a\"b") +
                                   EncodeForVariable("i", n(1) + n(10) + n(1) + n(10) + n(2))},
        };
    }();
    return cases;
}

}  // namespace vc::test
