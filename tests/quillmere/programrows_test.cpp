// Rows and tokenised programs: the rows a program gives, and that every program read into rows and
// written back keeps its bytes.
#include "formats/screen/basicnumber.h"
#include "formats/screen/basictokeniser.h"
#include "model/programvariant.h"
#include "model/userinterface.h"
#include "quillmere/editor/programrows.h"
#include "screen/basic_programs.h"
#include "support/testsupport.h"

namespace vc::quill {
namespace {

using namespace std::string_literals;

RawBytes Line(int number, const std::string& body) {
    ByteWriter w;
    w.u16be(static_cast<uint32_t>(number)).u16le(static_cast<uint32_t>(body.size())).bytes(body);
    return w.take();
}

const std::string kOne = "\x0E\x00\x00\x01\x00\x00"s;

// The rows a program reads as, without the cursor item.
TStringList RowsOf(std::string_view program) {
    TStringList rows;
    uint8_t dialect = 0;
    EXPECT_TRUE(ProgramBytesToRows(program, rows, dialect));
    return rows;
}

// Program -> document -> program.
RawBytes RoundTrip(std::string_view program, bool replaceTokens, uint8_t* dialect = nullptr) {
    TEditorDocument doc;
    doc.ReplaceTokens = replaceTokens;
    EXPECT_TRUE(BasicProgramToRows(doc, program, true, true));
    if (dialect) *dialect = doc.StartDialect;
    ByteWriter out;
    EXPECT_TRUE(RowsToBasicProgram(doc, out));
    return out.take();
}

TEST(ProgramRows, LineWithGeneratedHiddenNumber) {
    const RawBytes program = Line(10, "\xF5" "1"s + kOne + "\x0D");
    EXPECT_EQ(RowsOf(program), (TStringList{"  10\xF5" "1"}));
    EXPECT_TRUE(test::SameBytes(program, RoundTrip(program, true)));
    EXPECT_TRUE(test::SameBytes(program, RoundTrip(program, false)));
}

TEST(ProgramRows, HiddenNumberThatWritingWouldNotMakeStays) {
    const std::string two = "\x0E\x00\x00\x02\x00\x00"s;
    // 1 as a floating-point form: the value matches, the bytes differ from the integer form.
    const std::string floatOne = "\x0E\x81\x00\x00\x00\x00"s;
    struct Case {
        const char* what;
        std::string body;
        std::string row;
    } cases[] = {
        {"differing value", "\xF5" "1"s + two + "\x0D", "  10\xF5" "1"s + two},
        {"same value, other bytes", "\xF5" "1"s + floatOne + "\x0D", "  10\xF5" "1"s + floatOne},
        {"after a blank", "\xF5" "1 "s + kOne + "\x0D", "  10\xF5" "1 "s + kOne},
        {"DEF FN parameter with a value", "\xCE" "f(x"s + kOne + ")=x\x0D", "  10\xCE" "f(x"s + kOne + ")=x"},
        {"DEF FN parameter without a value", "\xCE" "f(x\x0E\x00\x00\x00\x00\x00)=x\x0D"s, "  10\xCE" "f(x)=x"},
        {"DEF FN parameters without number slots", "\xCE" "f(x,y)=x\x0D"s, "  10\xCE" "f\x0F(x,y)=x"},
    };
    for (const Case& c : cases) {
        const RawBytes program = Line(10, c.body);
        EXPECT_EQ(RowsOf(program), TStringList{c.row}) << c.what;
        EXPECT_TRUE(test::SameBytes(program, RoundTrip(program, true))) << c.what;
    }
}

TEST(ProgramRows, LongLineSplitsIntoContinuationRowsAndJoins) {
    std::string body = "\xF5\"";
    body += std::string(150, 'a');
    body += "\"\x0D";
    const RawBytes program = Line(20, body);
    const TStringList rows = RowsOf(program);
    ASSERT_GE(rows.size(), 2u);
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i][0], '_');
    EXPECT_TRUE(test::SameBytes(program, RoundTrip(program, true)));
    // Statements: a row ends after a ":" from column 70 on.
    std::string statements;
    for (int i = 0; i < 30; ++i) statements += "\xF5" "x:"s;
    statements += "\xF5" "x\x0D"s;
    const RawBytes many = Line(30, statements);
    const TStringList split = RowsOf(many);
    ASSERT_GE(split.size(), 2u);
    EXPECT_EQ(split[0].back(), ':');
    EXPECT_TRUE(test::SameBytes(many, RoundTrip(many, true)));
}

TEST(ProgramRows, KeywordLettersInNamesAreProtected) {
    const RawBytes program = Line(10, "\xF1print=1"s + kOne + ":\xF1" "a1to=2\x0E\x00\x00\x02\x00\x00:\xF5print\x0D"s);
    const TStringList rows = RowsOf(program);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].find("%print=1"), std::string::npos);
    EXPECT_TRUE(test::SameBytes(program, RoundTrip(program, true)));
    EXPECT_TRUE(test::SameBytes(program, RoundTrip(program, false)));
}

TEST(ProgramRows, DialectDetection) {
    uint8_t dialect = 0;
    TStringList rows;
    EXPECT_TRUE(ProgramBytesToRows(Line(10, "\x81x\x0D"s), rows, dialect));
    EXPECT_EQ(dialect, kDialectBetaBasic3);
    EXPECT_TRUE(ProgramBytesToRows(Line(10, "\x81x:\xA4\x0D"s), rows, dialect));
    EXPECT_EQ(dialect, kDialectBetaBasic4);
    EXPECT_TRUE(ProgramBytesToRows(Line(10, "\xA4\"a\"\x0D"s), rows, dialect));
    EXPECT_EQ(dialect, kDialect128K);
    EXPECT_TRUE(ProgramBytesToRows(Line(10, "\xF5\"\x90\x81\"\x0D"s), rows, dialect));
    EXPECT_EQ(dialect, 0) << "graphics inside a string detect nothing";
}

TEST(ProgramRows, Failures) {
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    TEditorDocument doc;
    doc.SetRows({"\x18" "PRINT 1", "  10 PRINT 2"});
    ByteWriter out;
    EXPECT_FALSE(RowsToBasicProgram(doc, out));
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back(), "Line number (-1) must be between 0 and 65535!");

    doc.SetRows({"\x18  10 PRINT \x17" "BIN\x01\x00\x00\x00x"s});
    EXPECT_FALSE(RowsToBasicProgram(doc, out));
    EXPECT_EQ(ui.messages.back(), "Special objects are not allowed in BASIC listings!");

    TEditorDocument reading;
    reading.SetRows({"\x18keep"});
    RawBytes cut = Line(10, "\xF5\x0D"s);
    cut.resize(cut.size() - 1);
    EXPECT_FALSE(BasicProgramToRows(reading, cut, true, true));
    EXPECT_EQ(ui.messages.back(), "Size of program line 10 exceeds file size!");
    EXPECT_EQ(reading.Rows, TStringList{"\x18keep"});

    // Two bytes after the last line are ignored; an empty document writes nothing.
    EXPECT_TRUE(BasicProgramToRows(reading, Line(10, "\xF5\x0D"s) + "\x01\x02", true, true));
    ByteWriter empty;
    TEditorDocument none;
    EXPECT_TRUE(RowsToBasicProgram(none, empty));
    EXPECT_EQ(empty.size(), 0u);
}

TEST(ProgramRows, AtAndTabKeepTheirParameterBytes) {
    // AT 14,34: parameter bytes that look like a hidden number and a quote.
    const RawBytes program = Line(10, "\xF5\x16\x0E\x22\x17\x05\x00\"x\"\x0D"s);
    EXPECT_TRUE(test::SameBytes(program, RoundTrip(program, true)));
}

TEST(ProgramRows, OddLinesKeepTheirBytesOrSettleAfterOneWrite) {
    struct Case {
        const char* what;
        RawBytes program;
        bool same;  // written back unchanged; else the second write equals the first
    } cases[] = {
        {"empty line", Line(10, "\x0D"), true},
        {"body beginning with a digit", Line(65535, "2\xCE" "f(x)=x\x0D"s), true},
        {"body beginning with a number", Line(20, "12"s + kOne + "\x0D"), true},
        {"generated number before another", Line(10, "\xF5" "1"s + kOne + kOne + "\x0D"), true},
        {"DEF FN list with one slot of two", Line(10, "\xCE" "f(x"s + kOne + ",y)=x\x0D"), true},
        {"DEF FN list without its bracket", Line(10, "\xCE" "f(x\x0D"s), true},
        {"lone 14 at the end", Line(10, "\xF5" "1\x0E\x30\x0D"s), false},
        {"line without its end byte", Line(10, "\xF5" "1"s + kOne), false},
        {"attribute code before the end", Line(10, "\xF5\x10\x0D"s), false},
    };
    for (const Case& c : cases) {
        const RawBytes once = RoundTrip(c.program, true);
        if (c.same) EXPECT_TRUE(test::SameBytes(c.program, once)) << c.what;
        EXPECT_TRUE(test::SameBytes(once, RoundTrip(once, true))) << c.what;
    }
}

// Lines of real programs that came back changed. Each is read into rows and written back with and
// without keyword replacement; the rows must not depend on where a line wraps.
TEST(ProgramRows, UnusualLinesKeepTheirBytes) {
    auto hidden = [](long double value) { return "\x0E"s + EncodeZXNumber(value); };
    const std::string strings66 = "\xE4\""s + std::string(66, 's') + "\",";
    struct Case {
        const char* what;
        RawBytes program;
    } cases[] = {
        {"a row ends in the blank between a number and its hidden form",
         Line(10, strings66 + "198 " + hidden(198) + "\x0D")},
        {"an exponent whose hidden form follows blanks across the wrap",
         Line(10, strings66 + "6e4    \x0E\x90\x6A\x60\x00\x00\x0D"s)},
        {"numbers without hidden forms", Line(10, "\xF4" "23624,0:\xF4" "23659,0\x0D"s)},
        {"numbers after %", Line(10, "\xF5" "a%1;%2\x0D"s)},
        {"a line of words that make keywords of several words",
         Line(10, "go sub 5"s + hidden(5) + ": open #4" + hidden(4) + "\x0D")},
        {"comparisons as two characters", Line(10, "\xFA" "a<>b\xCB\xF5" "a>=b\x0D"s)},
        {"a literal byte between a number and its hidden form", Line(10, "\xF5" "1\x0F" "x"s + kOne + "\x0D")},
        {"both lines of a program", Line(10, strings66 + "198 " + hidden(198) + "\x0D") + Line(20, "\xF5" "a%1\x0D"s)},
    };
    for (const Case& c : cases) {
        for (bool replace : {true, false})
            EXPECT_TRUE(test::SameBytes(c.program, RoundTrip(c.program, replace))) << c.what << " replace " << replace;
        // Where the rows break does not change what is written: the same rows joined into one row
        // per line write the same bytes.
        TStringList joined;
        for (const std::string& row : RowsOf(c.program)) {
            if (row[0] == '_') joined.back() += row.substr(1);
            else joined.push_back(row);
        }
        TEditorDocument doc;
        doc.ReplaceTokens = false;
        doc.SetRows(joined);
        ByteWriter out;
        ASSERT_TRUE(RowsToBasicProgram(doc, out)) << c.what;
        EXPECT_TRUE(test::SameBytes(c.program, out.take())) << c.what << " joined";
    }
    // The first case wraps, and its number stays in the first row with its hidden form after it.
    const TStringList rows = RowsOf(cases[0].program);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].substr(rows[0].size() - 3), "198");
}

// Enter after the last line leaves an empty row: it is no statement of the line above, however often
// the rows are stored; empty rows between lines and before the first one add nothing either.
TEST(ProgramRows, EmptyRowsAddNothing) {
    const RawBytes expected = Line(10, "\xF5\"HELLO\"\x0D"s) + Line(20, "\xEC" "10\x0E\x00\x00\x0A\x00\x00\x0D"s);
    const TStringList typings[] = {
        {"  10 print \"HELLO\"", "  20 go to 10", "\x18"},
        {"\x18", "  10 print \"HELLO\"", "", "  20 go to 10", ""},
    };
    for (const TStringList& typed : typings) {
        TEditorDocument doc;
        doc.EditorMode = emBasic;
        doc.SetRows(typed);
        for (int store = 0; store < 2; ++store) {
            ByteWriter out;
            ASSERT_TRUE(RowsToBasicProgram(doc, out));
            EXPECT_TRUE(test::SameBytes(expected, out.take())) << typed[0] << " store " << store;
        }
    }
}

TEST(ProgramRows, EveryTestProgramKeepsItsBytes) {
    for (TProgramVariant variant : {TProgramVariant::BlockEditor, TProgramVariant::BasicEditor}) {
        SetProgramVariant(variant);
        for (const auto& c : test::BasicProgramCases()) {
            RawBytes program;
            ASSERT_TRUE(BasicTextToProgram(test::TextLines(c.text), program, c.dialect)) << c.name;
            for (bool replace : {true, false})
                EXPECT_TRUE(test::SameBytes(program, RoundTrip(program, replace))) << c.name << " replace " << replace;
        }
    }
    SetProgramVariant(TProgramVariant::BlockEditor);
}

TEST(ProgramRows, ZmakebasProgramsKeepTheirBytes) {
    VC_SKIP_WITHOUT_PROGRAM("zmakebas");
    test::TempDir dir;
    int compared = 0;
    for (const auto& c : test::BasicProgramCases()) {
        if (c.dialect != kDialect48K && c.dialect != kDialect128K) continue;
        RawBytes program;
        if (!test::ZmakebasProgram(dir, c.name, c.text, program)) continue;
        EXPECT_TRUE(test::SameBytes(program, RoundTrip(program, true))) << c.name;
        ++compared;
    }
    EXPECT_GT(compared, 5);
}

// Writing replaces typed keywords and brings line numbers written with blanks before them into
// form; every row is measured afterwards as a fresh layout of the same rows measures it, also the
// rows after the first such line (which are marked for measuring once for all of them).
TEST(ProgramRows, WritingLeavesEveryRowMeasuredAsAFreshLayout) {
    TEditorDocument doc;
    doc.EditorMode = emBasic;
    doc.SetRows({"   5 print 1", "  10 rem print", "20 print 2", "  30 print \"print\"", "40 print 3"});
    doc.LayoutRows();
    ByteWriter out;
    ASSERT_TRUE(RowsToBasicProgram(doc, out));
    TEditorDocument fresh;
    fresh.EditorMode = emBasic;
    fresh.SetRows(doc.Rows);
    fresh.LayoutRows();
    ASSERT_EQ(doc.Rows.size(), fresh.Rows.size());
    for (size_t i = 0; i < doc.Rows.size(); ++i) {
        EXPECT_EQ(doc.RowLayouts[i].rowWidth, fresh.RowLayouts[i].rowWidth) << i;
        EXPECT_EQ(doc.RowLayouts[i].rowHeight, fresh.RowLayouts[i].rowHeight) << i;
        EXPECT_EQ(doc.RowLayouts[i].afterRem, fresh.RowLayouts[i].afterRem) << i;
    }
    // The typed keywords became tokens, the REM's text and the string stay letters.
    const std::string program = out.take();
    EXPECT_NE(program.find("\xF5"), std::string::npos);
    EXPECT_NE(program.find("\xEA" "print"), std::string::npos);
    EXPECT_NE(program.find("\"print\""), std::string::npos);
    EXPECT_EQ(doc.Rows[1].substr(0, 4), "  10");
}

// A line number written with blanks before it has every row from it on measured again, rows that
// writing leaves as they are too.
TEST(ProgramRows, RowsFromALineNumberWithBlanksOnAreMeasuredAgain) {
    struct TCountingMetrics : TCellMetrics {
        std::vector<int> measured;
        void MeasureRow(const TEditorDocument& doc, int row, int& height, int& width) override {
            if (row >= static_cast<int>(measured.size())) measured.resize(static_cast<size_t>(row) + 1, 0);
            ++measured[static_cast<size_t>(row)];
            TCellMetrics::MeasureRow(doc, row, height, width);
        }
    } metrics;
    TEditorDocument doc;
    doc.SetMetrics(&metrics);
    doc.EditorMode = emBasic;
    doc.SetRows({"1000 x", "  10 print 1", "1001 y", "  20 print 2", "1002 z"});
    doc.LayoutRows();
    metrics.measured.assign(5, 0);
    ByteWriter out;
    ASSERT_TRUE(RowsToBasicProgram(doc, out));
    for (int row = 1; row < 5; ++row) EXPECT_GE(metrics.measured[static_cast<size_t>(row)], 1) << row;
    doc.SetMetrics(nullptr);
}

}  // namespace
}  // namespace vc::quill
