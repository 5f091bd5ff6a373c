// Search, replace and go-to over the editor's rows.
#include "quillmere/editor/search.h"

#include "support/testsupport.h"

namespace vc::quill {
namespace {

using namespace std::string_literals;

// The caret is a byte in the row itself. Expected rows therefore show where it ended up, and
// positions are 1-based bytes of the row after the move, with rows counted from 0.
const char kCur = static_cast<char>(item::Cursor);
const std::string kInk2 = "\x10\x02"s;

TEditorDocument Doc(const TStringList& rows, int mode = emText) {
    TEditorDocument doc;
    doc.EditorMode = mode;
    doc.ReplaceTokens = false;
    doc.SetRows(rows);
    return doc;
}

TSearchOptions Text(const std::string& text, bool caseSensitive = false) {
    TSearchOptions o;
    o.text = text;
    o.caseSensitive = caseSensitive;
    return o;
}

TEST(Search, PassesOverControlItemsAndSelectsFromTheTriedPosition) {
    TEditorDocument doc = Doc({kCur + "xy"s + "A" + kInk2 + "B"});
    // Once the caret has left the front, the row is x1 y2 A3, INK 4 and 5, B6. The selection
    // starts at 3 and ends at 7, one past the B.
    ASSERT_TRUE(FindText(doc, Text("ab")));
    EXPECT_EQ(doc.SelectionStart, (TEditorPosition{3, 0}));
    EXPECT_EQ(doc.SelectionEnd, (TEditorPosition{7, 0})) << "the INK item lies inside the selection";
    EXPECT_EQ(doc.Rows[0], "xyA" + kInk2 + "B" + kCur);

    // Control items right before the text belong to the match.
    doc = Doc({kCur + "x"s + kInk2 + "AB"});
    ASSERT_TRUE(FindText(doc, Text("AB")));
    EXPECT_EQ(doc.SelectionStart, (TEditorPosition{2, 0}));
}

TEST(Search, CaseTokensAndRowEnds) {
    // Case: upper-cased unless case-sensitive.
    TEditorDocument doc = Doc({kCur + "abc"s});
    EXPECT_TRUE(FindText(doc, Text("B")));
    doc = Doc({kCur + "abc"s});
    EXPECT_FALSE(FindText(doc, Text("B", true)));
    EXPECT_EQ(doc.Rows[0], kCur + "abc"s) << "no match leaves the caret";

    // Token search for PRINT finds the token 245, plain search only the letters.
    const std::string token(1, static_cast<char>(245));
    TSearchOptions tokens = Text("PRINT");
    tokens.tokenSearch = true;
    tokens.dialect = 1;
    EXPECT_EQ(PrepareSearchText(tokens), token);
    doc = Doc({kCur + "  10 "s + token + "\"PRINT\""}, emBasic);
    ASSERT_TRUE(FindText(doc, tokens));
    // The line number and its blank fill 1 to 5, so the one-byte token is 6 and the selection ends
    // at 7.
    EXPECT_EQ(doc.SelectionStart, (TEditorPosition{6, 0}));
    EXPECT_EQ(doc.SelectionEnd, (TEditorPosition{7, 0}));
    doc = Doc({kCur + "  10 "s + token + "\"PRINT\""}, emBasic);
    ASSERT_TRUE(FindText(doc, Text("PRINT")));
    EXPECT_EQ(doc.SelectionStart, (TEditorPosition{8, 0})) << "the letters inside the string";

    // A match runs over the row's end; the continuation row's "_" is a character too.
    doc = Doc({kCur + "xyAB"s, "_CD"});
    ASSERT_TRUE(FindText(doc, Text("B_C")));
    EXPECT_EQ(doc.SelectionStart, (TEditorPosition{4, 0}));
    // The match takes B at 4, then the underscore and C as 1 and 2 of the next row, so its end is
    // 3 in row 1.
    EXPECT_EQ(doc.SelectionEnd, (TEditorPosition{3, 1}));
    EXPECT_EQ(doc.Rows[1], "_C"s + kCur + "D");
}

TEST(Search, AgainFindsTheNextOccurrenceAndEmptyTextIsRefused) {
    TEditorDocument doc = Doc({kCur + "ab ab"s, "ab"});
    ASSERT_TRUE(FindText(doc, Text("ab")));
    EXPECT_EQ(doc.SelectionStart.pos, 1);
    ASSERT_TRUE(FindText(doc, Text("ab")));
    EXPECT_EQ(doc.SelectionStart.pos, 4);
    ASSERT_TRUE(FindText(doc, Text("ab")));
    EXPECT_EQ(doc.SelectionStart, (TEditorPosition{1, 1}));
    // The search goes forward from the caret and does not wrap round, so a fourth try finds
    // nothing.
    EXPECT_FALSE(FindText(doc, Text("ab")));

    doc = Doc({"ab" + std::string(1, kCur) + "cd"});
    EXPECT_FALSE(FindText(doc, Text("")));
    EXPECT_EQ(doc.Rows[0], "ab" + std::string(1, kCur) + "cd");
}

TEST(Search, ReplaceAllEndsWithAnEmptySearchTextAndIsOneUndoStep) {
    TEditorDocument doc = Doc({kCur + "a-a"s, "a"});
    bool first = true;
    // An empty search text matches nothing, and the call sets the flag to false although it was
    // true.
    EXPECT_EQ(ReplaceAllMatches(doc, Text(""), "x", nullptr, nullptr, first), 0);
    EXPECT_FALSE(first);
    EXPECT_EQ(doc.Rows[0], kCur + "a-a"s) << "nothing was inserted";

    // The replacement contains the search text: each search goes on after the last replacement.
    doc.RecordUndoStep(ukRestart);
    doc.RecordUndoStep(ukReplaceAll);
    // Suspending keeps the single replacements from recording steps of their own, so the one step
    // takes back all three.
    doc.UndoSuspended = true;
    EXPECT_EQ(ReplaceAllMatches(doc, Text("a"), "aa", nullptr, nullptr, first), 3);
    doc.UndoSuspended = false;
    EXPECT_TRUE(first);
    EXPECT_EQ(doc.Rows[0], "aa-aa");
    EXPECT_EQ(doc.Rows[1], "aa"s + kCur);
    EXPECT_EQ(doc.Undo.Count(), 1);
    doc.UndoStep();
    EXPECT_EQ(doc.Rows[0], kCur + "a-a"s);

    // Skipped and stopped matches.
    doc = Doc({kCur + "a a a"s});
    int asked = 0;
    // The answers are skip, replace, stop, so only the second a changes and 1 is returned. Skipped
    // matches are not counted.
    EXPECT_EQ(ReplaceAllMatches(doc, Text("a"), "b",
                                [&] { return ++asked == 1 ? rdSkip : asked == 2 ? rdReplace : rdStop; }, nullptr, first),
              1);
    EXPECT_EQ(doc.Rows[0].substr(0, 3), "a b");
    EXPECT_EQ(doc.SelectionStart.pos, 5) << "the match at the stop stays selected";
}

TEST(Goto, ItemsAndLineNumbers) {
    const std::string style = "\x1B\x01\x01"s;
    TEditorDocument doc = Doc({kCur + "ab"s + kInk2 + "c", "d" + style + "e"});
    EXPECT_FALSE(GotoItemOrLine(doc, 9));
    // Items are looked for from the caret onwards: 0 stops behind the two-byte INK item, 7 behind
    // the three-byte style item in the next row.
    ASSERT_TRUE(GotoItemOrLine(doc, 0));
    EXPECT_EQ(doc.Rows[0], "ab" + kInk2 + kCur + "c") << "the caret goes right after the item";
    ASSERT_TRUE(GotoItemOrLine(doc, 7));
    EXPECT_EQ(doc.Rows[1], "d" + style + kCur + "e");
    EXPECT_FALSE(GotoItemOrLine(doc, 7)) << "from the last row nothing further";
    EXPECT_EQ(doc.Rows[1], "d" + style + kCur + "e");

    doc = Doc({kCur + "  10 REM"s, "_  more", "  20 REM", "  30 REM"}, emBasic);
    ASSERT_TRUE(GotoItemOrLine(doc, kGotoLineNumber, 15));
    EXPECT_EQ(doc.CaretRow, 2);
    EXPECT_EQ(doc.CaretPos, 1);
    ASSERT_TRUE(GotoItemOrLine(doc, kGotoLineNumber, 10));
    EXPECT_EQ(doc.CaretRow, 0);
    // No line has a number of 35 or more, so the call fails and the caret stays.
    EXPECT_FALSE(GotoItemOrLine(doc, kGotoLineNumber, 35));
    EXPECT_EQ(doc.CaretRow, 0);
}

}  // namespace
}  // namespace vc::quill
