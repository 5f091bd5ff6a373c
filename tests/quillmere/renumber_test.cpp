// Renumbering and sorting the lines of a BASIC program held as rows.
#include "quillmere/editor/renumber.h"

#include "formats/screen/basicnumber.h"
#include "support/testsupport.h"

namespace vc::quill {
namespace {

using namespace std::string_literals;

const std::string kGoTo(1, static_cast<char>(236)), kGoSub(1, static_cast<char>(237));
const std::string kRestore(1, static_cast<char>(229)), kRun(1, static_cast<char>(247));
const std::string kPrint(1, static_cast<char>(245)), kRem(1, static_cast<char>(234));

std::string Hidden(int value) {
    const RawBytes five = EncodeZXNumber(value);
    return "\x0E"s + std::string(five.begin(), five.end());
}

TEST(Renumber, LinesAndTheirJumpTargets) {
    TStringList rows = {
        "   5 " + kGoSub + "30",
        "   7 " + kGoTo + " 10:" + kPrint + "\"" + kGoTo + "5\"",  // 10 lies between lines: the next one
        "  12 " + kRestore + "30" + Hidden(30),
        "_" + kGoTo + "5",                                          // a continuation row of line 12
        "  30 " + kGoTo + "5*2",                                     // an expression stays
        "  31 " + kRun + "99",                                       // beyond the last line stays
        "  40 " + kRem + kGoTo + "5",
    };
    std::string error;
    ASSERT_TRUE(RenumberProgramRows(rows, 100, 10, error)) << error;
    EXPECT_EQ(rows[0], " 100 " + kGoSub + "130");
    EXPECT_EQ(rows[1], " 110 " + kGoTo + " 120:" + kPrint + "\"" + kGoTo + "5\"") << "inside a string nothing";
    EXPECT_EQ(rows[2], " 120 " + kRestore + "130" + Hidden(130)) << "the hidden number follows the digits";
    EXPECT_EQ(rows[3], "_" + kGoTo + "100");
    EXPECT_EQ(rows[4], " 130 " + kGoTo + "5*2");
    EXPECT_EQ(rows[5], " 140 " + kRun + "99");
    EXPECT_EQ(rows[6], " 150 " + kRem + kGoTo + "5") << "after REM nothing";

    // A hidden number that differs from its digits is the real target: left as written.
    rows = {"  10 " + kGoTo + "10" + Hidden(20), "  20 " + kGoTo + "10"};
    ASSERT_TRUE(RenumberProgramRows(rows, 1, 1, error));
    EXPECT_EQ(rows[0], "   1 " + kGoTo + "10" + Hidden(20));
    EXPECT_EQ(rows[1], "   2 " + kGoTo + "1");
}

TEST(Renumber, RefusesNumbersAbove9999AndSorts) {
    TStringList rows = {"  10 " + kGoTo + "20", "  20 " + kGoTo + "10"};
    const TStringList before = rows;
    std::string error;
    EXPECT_FALSE(RenumberProgramRows(rows, 9995, 5, error));
    EXPECT_EQ(rows, before);
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(RenumberProgramRows(rows, 9990, 9, error));

    rows = {"  30 c", "_c2", "  10 a", "", "  20 b", "  10 a2"};
    SortProgramLines(rows);
    EXPECT_EQ(rows, (TStringList{"  10 a", "", "  10 a2", "  20 b", "  30 c", "_c2"}));
}

TEST(Renumber, LineTextsJoinContinuationRowsAndTheDocumentGetsOneUndoStep) {
    EXPECT_EQ(ProgramLineTexts({"  10 ab", "_cd", "", "  20 e"}), (TStringList{"  10 abcd", "  20 e"}));

    TEditorDocument doc;
    doc.EditorMode = emBasic;
    doc.ReplaceTokens = false;
    doc.SetRows({"  10 " + kGoTo + "20", "  20 " + kGoSub + "1\x18" "0"});
    doc.RecordUndoStep(ukRestart);
    std::string error;
    ASSERT_TRUE(RenumberDocument(doc, false, 100, 100, error));
    EXPECT_EQ(doc.Rows[0], " 100 " + kGoTo + "200");
    EXPECT_EQ(doc.Rows[1], " 200 " + kGoSub + "1\x18" "00") << "the caret stays at its place in the row";
    EXPECT_TRUE(doc.Modified);
    doc.UndoStep();
    EXPECT_EQ(doc.Rows[0], "  10 " + kGoTo + "20");
}

// Lines typed out of order keep the order they run in: the line typed as 15 between 10 and 20 stays
// between them. The caret goes along with its line.
TEST(Renumber, FollowsTheLineNumbersAndListsKeywords) {
    TStringList rows = {"  10 " + kPrint + "1", "  20 " + kGoTo + "15", "_" + kGoTo + "10", "  15 " + kPrint + "2"};
    std::string error;
    ASSERT_TRUE(RenumberProgramRows(rows, 10, 10, error)) << error;
    EXPECT_EQ(rows, (TStringList{"  10 " + kPrint + "1", "  20 " + kPrint + "2", "  30 " + kGoTo + "20",
                                 "_" + kGoTo + "10"}));

    TEditorDocument doc;
    doc.EditorMode = emBasic;
    doc.ReplaceTokens = false;
    doc.SetRows({"  10 " + kPrint + "1", "  30 x", "  15 " + kPrint + "2\x18"});
    ASSERT_TRUE(RenumberDocument(doc, false, 100, 10, error));
    EXPECT_EQ(doc.Rows, (TStringList{" 100 " + kPrint + "1", " 110 " + kPrint + "2\x18", " 120 x"}));

    // A target written as literal digits (a number the program held without a hidden form) follows
    // too, written the same way.
    rows = {"  10 " + kGoTo + "\x0F" "2\x0F" "0", "  20 x"};
    ASSERT_TRUE(RenumberProgramRows(rows, 100, 100, error));
    EXPECT_EQ(rows[0], " 100 " + kGoTo + "\x0F" "2\x0F" "0\x0F" "0");

    // The renumber dialog's listing: keywords as words, a continuation row in its line.
    EXPECT_EQ(ProgramListing({"  10 " + kPrint + "1", "_:" + kGoTo + "10", "  20 " + kRem + "x"}, 1),
              (TStringList{"  10 PRINT 1: GO TO 10", "  20 REM x"}));
}

}  // namespace
}  // namespace vc::quill
