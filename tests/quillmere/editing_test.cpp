// Caret movements, editing operations, keyword replacement while typing, and the undo history.
#include "quillmere/editor/editordocument.h"
#include "quillmere/editor/keywordreplace.h"
#include "support/testsupport.h"

namespace vc::quill {
namespace {

using namespace std::string_literals;

// Drives the editor's document through carets, edits and undo, and compares rows byte by byte; the
// caret is the byte 0x18 within its row, so one comparison checks both text and caret. Typing goes
// through InsertAtCursor, which replaces a selection, turns words into keyword tokens and notes
// undo steps by kind. The undo tests first feed whole row lists to a Tundolist, then go through a
// document, where the order of calls and their kinds decides which states are kept. Layout tests
// compare a document changed step by step with a fresh one made from the same rows.
const std::string kHidden = "\x0E\x00\x00\x01\x00\x00"s;

TEditorDocument Doc(const TStringList& rows, int mode = emText) {
    TEditorDocument doc;
    // Set before the rows, so that SetRows already works in the right mode.
    doc.EditorMode = mode;
    doc.SetRows(rows);
    return doc;
}

// Inserts character by character, as keys would arrive, so keyword replacement and the joining of
// undo steps take place between characters; one insertion of the whole text would not show that.
void Type(TEditorDocument& doc, const std::string& text) {
    for (char c : text) doc.InsertAtCursor(std::string(1, c), ukInsertText);
}

TEST(Caret, MovesItemByItem) {
    TEditorDocument doc = Doc({"a\x18" "1" + kHidden + "b"});
    EXPECT_TRUE(doc.CaretRight(false));
    EXPECT_EQ(doc.Rows[0], "a1\x18" + kHidden + "b");
    EXPECT_TRUE(doc.CaretRight(false));
    EXPECT_EQ(doc.Rows[0], "a1" + kHidden + "\x18" "b") << "past all six bytes of the hidden number";
    EXPECT_TRUE(doc.CaretLeft(false));
    EXPECT_EQ(doc.Rows[0], "a1\x18" + kHidden + "b");
    EXPECT_TRUE(doc.CaretEnd(false));
    // At the end of the row the plain movement reports false and stays; going on to the next row
    // is left to CaretRightWrap.
    EXPECT_FALSE(doc.CaretRight(false));
    // CaretPos counts from 1 and the cursor byte comes last in the row, so its position equals the
    // size of the row, here 10.
    EXPECT_EQ(doc.CaretPos, static_cast<int>(doc.Rows[0].size()));
}

TEST(Caret, WrapsBetweenRows) {
    TEditorDocument doc = Doc({"\x18" "ab", "cd"});
    doc.CaretLeftWrap(false);
    EXPECT_EQ(doc.Rows[0], "\x18" "ab") << "at the start of row 0 nothing changes";
    doc.CaretDown(false, true, false);
    EXPECT_EQ(doc.CaretRow, 1);
    EXPECT_EQ(doc.Rows[1], "\x18" "cd");
    // Crossing a row border is a step of its own: the caret lands behind "ab", not in front of
    // "b".
    doc.CaretLeftWrap(false);
    EXPECT_EQ(doc.Rows[0], "ab\x18");
    doc.CaretRightWrap(false);
    EXPECT_EQ(doc.Rows[1], "\x18" "cd");
}

TEST(Caret, HomeStopsAfterTheNumerator) {
    const std::string numerator = MakeNumerator(kNumeratorStart, 10);
    TEditorDocument doc = Doc({"xy", numerator + "abc\x18"});
    EXPECT_TRUE(doc.CaretHome(false));
    EXPECT_EQ(doc.Rows[1], numerator + "\x18" "abc");
    // The numerator takes 14 bytes, so the cursor byte behind it is the 15th.
    EXPECT_EQ(doc.CaretPos, 15);
    // Left from there goes on to the end of the row before.
    doc.CaretLeftWrap(false);
    EXPECT_EQ(doc.Rows[0], "xy\x18");
    doc.CaretRightWrap(false);
    EXPECT_EQ(doc.Rows[1], numerator + "\x18" "abc");
}

TEST(Caret, UpIntoAShortRowGoesToItsEnd) {
    TEditorDocument doc = Doc({"ab", "abcdefgh\x18"});
    EXPECT_TRUE(doc.CaretUp(false, false, false));
    EXPECT_EQ(doc.Rows[0], "ab\x18");
    // Down starts from where the caret stands now, behind "ab"; the eighth column it had before
    // going up is not remembered.
    EXPECT_TRUE(doc.CaretDown(false, false, false));
    EXPECT_EQ(doc.Rows[1], "ab\x18" "cdefgh") << "x of the caret kept";
}

TEST(Caret, SelectionFollowsTheCaret) {
    TEditorDocument doc = Doc({"\x18" "abc", "def"});
    // With true the caret drags a selection along, which starts where the caret stood before the
    // first step.
    doc.CaretRight(true);
    doc.CaretRight(true);
    EXPECT_TRUE(doc.HasSelection());
    TEditorPosition from, to;
    ASSERT_TRUE(doc.GetSelectionRange(from, to));
    // Columns count from 1 and the end is exclusive: 1 to 3 covers "a" and "b", so column 3 is no
    // longer inside.
    EXPECT_EQ(from, (TEditorPosition{1, 0}));
    EXPECT_EQ(to, (TEditorPosition{3, 0}));
    EXPECT_TRUE(doc.IsInSelection(2, 0));
    EXPECT_FALSE(doc.IsInSelection(3, 0));
    doc.InsertAtCursor("X", ukInsertText);
    EXPECT_EQ(doc.Rows[0], "X\x18" "c") << "typing replaces the selection";
    doc.SelectAll();
    doc.DeleteBackward();
    EXPECT_TRUE(doc.IsDocumentEmpty());
}

// A selection over several rows: the rows between its ends go, its ends join, and every row is
// measured as a fresh layout of the same rows measures it.
TEST(Editing, DeletingASelectionOverRowsJoinsItsEnds) {
    for (int last = 1; last <= 4; ++last) {
        TEditorDocument doc = Doc({"aaa\x18", "bbb", "ccc", "ddd", "eee"});
        doc.LayoutRows();
        // Column 2 on both sides keeps the first letter of row 0 and the last two of row last. For
        // last = 2 the rows become "acc", "ddd", "eee".
        doc.SelectionStart = {2, 0};
        doc.SelectionEnd = {2, last};
        ASSERT_TRUE(doc.DeleteSelection());
        TStringList expected{"a", "b", "c", "d", "e"};
        // Works on one-letter rows first: the joined row gets its two letters before the rows it
        // swallowed are erased, and the remaining ones are then blown up to three letters again.
        expected[0] += std::string(2, "abcde"[last]);
        expected.erase(expected.begin() + 1, expected.begin() + last + 1);
        for (size_t i = 1; i < expected.size(); ++i) expected[i] = std::string(3, expected[i][0]);
        TStringList got = doc.Rows;
        for (std::string& r : got)
            if (const size_t at = r.find('\x18'); at != std::string::npos) r.erase(at, 1);
        EXPECT_EQ(got, expected) << last;
        TEditorDocument fresh = Doc(doc.Rows);
        fresh.LayoutRows();
        ASSERT_EQ(doc.RowLayouts.size(), doc.Rows.size());
        for (size_t i = 0; i < doc.Rows.size(); ++i) {
            EXPECT_EQ(doc.RowLayouts[i].rowWidth, fresh.RowLayouts[i].rowWidth) << last << " " << i;
            EXPECT_EQ(doc.RowLayouts[i].layoutValid, 1) << last << " " << i;
        }
    }
}

TEST(Editing, SplitAndJoinRows) {
    TEditorDocument doc = Doc({"ab\x18" "cd", "_ef"});
    doc.SplitRow(false);
    EXPECT_EQ(doc.Rows, (TStringList{"ab", "\x18" "cd", "_ef"}));
    // At the start of a row there is no item to delete, so Backspace joins the row to the one
    // before; Delete at the end of a row does the same with the next one.
    doc.DeleteBackward();
    EXPECT_EQ(doc.Rows, (TStringList{"ab\x18" "cd", "_ef"}));
    doc.CaretEnd(false);
    doc.DeleteForward();
    EXPECT_EQ(doc.Rows, (TStringList{"abcd\x18_ef"})) << "the continuation mark stays as a character";
    // Backspace takes the whole item before the caret.
    TEditorDocument hidden = Doc({"1" + kHidden + "\x18"});
    hidden.DeleteBackward();
    EXPECT_EQ(hidden.Rows[0], "1\x18");
}

TEST(Editing, SplitContinuesANumberedRow) {
    TEditorDocument doc = Doc({MakeNumerator(kNumeratorStart, 100) + "ab\x18"});
    // Has to be set before the split, which takes the step for the new row from it.
    doc.Autonumber.textIncrement = 10;
    doc.SplitRow(false);
    ASSERT_EQ(doc.Rows.size(), 2u);
    EXPECT_TRUE(HasNumerator(doc.Rows[1]));
    EXPECT_EQ(doc.ComputeAutoNumber(1), 110);
    // The row stores the step of 10 and not the number 110; ComputeAutoNumber gets that from the
    // row above, 100 + 10.
    EXPECT_EQ(doc.Rows[1], MakeNumerator(kNumeratorIncrement, 10) + "\x18");
}

TEST(Editing, DeletingAStateItemRemeasuresTheFollowingRows) {
    TEditorDocument doc = Doc({"a\x18\x10\x02" "b", "c", "d"});
    // The colour item in row 0 carries on into the rows below, so its ink, the low three bits of
    // the attribute, is 2 in row 2 as well.
    EXPECT_EQ(doc.RowLayouts[2].attribute & 7, 2);
    // Takes both bytes of the item. Rows 1 and 2 keep their text but must still be measured again,
    // or they would hold on to ink 2.
    doc.DeleteForward();
    EXPECT_EQ(doc.RowLayouts[1].attribute & 7, 0);
    EXPECT_EQ(doc.RowLayouts[2].attribute & 7, 0);
    for (const Trowlayout& layout : doc.RowLayouts) EXPECT_EQ(layout.layoutValid, 1);
}

TEST(KeywordReplacement, WhileTyping) {
    TEditorDocument doc = Doc({"\x18"}, emBasic);
    Type(doc, "10 PRINT");
    EXPECT_EQ(doc.Rows[0], "  10 PRINT\x18") << "letters alone trigger nothing";
    // The blank ends the word, so PRINT becomes the token 0xF5, and the blanks on both sides of it
    // go.
    Type(doc, " x");
    // The keyword text takes its listing blank along.
    EXPECT_EQ(doc.Rows[0], "  10\xF5x\x18"s);
}

// The line number keeps its digits where they were typed while the caret stands in or right after
// it; it takes its form when the caret moves on or leaves the row.
TEST(KeywordReplacement, LineNumberTakesItsFormWhenTheCaretLeavesIt) {
    TEditorDocument doc = Doc({"\x18", "  20 x"}, emBasic);
    Type(doc, "1");
    EXPECT_EQ(doc.Rows[0], "1\x18");
    Type(doc, "0");
    EXPECT_EQ(doc.Rows[0], "10\x18");
    Type(doc, " ");
    EXPECT_EQ(doc.Rows[0], "  10 \x18");
    struct Leave {
        const char* what;
        // A plain function pointer is enough, since the lambdas capture nothing and get the
        // document as an argument.
        void (*leave)(TEditorDocument&);
    } leaves[] = {
        {"Enter", [](TEditorDocument& d) { d.SplitRow(false); }},
        {"down", [](TEditorDocument& d) { d.CaretDown(false, false, true); }},
        {"to the document's end", [](TEditorDocument& d) { d.CaretToDocumentEnd(false); }},
    };
    for (const Leave& l : leaves) {
        TEditorDocument typed = Doc({"\x18", "  20 x"}, emBasic);
        Type(typed, "5");
        EXPECT_EQ(typed.Rows[0], "5\x18") << l.what;
        l.leave(typed);
        // A single digit is filled up to four columns, three blanks and "5"; whatever follows in
        // the row is not compared.
        EXPECT_EQ(typed.Rows[0].substr(0, 4), "   5") << l.what;
    }
}

TEST(KeywordReplacement, Rules) {
    struct Case {
        const char* what;
        std::string text;
        int mode;
        std::string result;
        // True does not mean that the bytes differ: rows that are already formatted, or whose word
        // is protected by quotes or REM, come back the same with true.
        bool changed;
    } cases[] = {
        {"number and keyword", "10 PRINT x", emBasic, "  10\xF5x", true},
        {"already formatted", "  10\xF5 x", emBasic, "  10\xF5 x", true},
        {"number alone", "10", emBasic, "10", false},
        {"in quotes", "  10\xF5\"PRINT\"", emBasic, "  10\xF5\"PRINT\"", true},
        {"after REM", "  10\xEA PRINT", emBasic, "  10\xEA PRINT", true},
        {"after %", "%print=1", emBasic, "%print=1", false},
        {"continuation row", "_PRINT x", emBasic, "_\xF5x", true},
        {"caret in the number", "1\x18" "0 PRINT", emBasic, "1\x18" "0\xF5", true},
        {"text mode keeps the number", "10 PRINT", emText, "10\xF5", true},
        {"dialect item 0", "PRINT \x16\x00PRINT"s, emText, "\xF5\x16\x00PRINT"s, true},
    };
    for (const Case& c : cases) {
        // The replacement works in place, so it gets a copy. In the case with the caret inside
        // "10" the keyword is replaced while the number keeps its typed form, without blanks in
        // front.
        std::string text = c.text;
        bool leading = false;
        EXPECT_EQ(ReplaceKeywordsInText(text, kDialect48K, c.mode, leading, false, false), c.changed) << c.what;
        EXPECT_EQ(text, c.result) << c.what;
    }
    std::string none = "PRINT x";
    bool leading;
    EXPECT_FALSE(ReplaceKeywordsInText(none, kDialectNoKeywords, emBasic, leading, false, false));
    // Case does not matter, but the whole word has to match: "printer" begins with a keyword and
    // is none.
    EXPECT_TRUE(WouldBecomeKeyword("print"));
    EXPECT_FALSE(WouldBecomeKeyword("printer"));
}

TEST(UndoHistory, RangeKeepsTheNewestWithWholeRows) {
    Tundolist list(3);
    TStringList rows = {"a", "b", "c", "d"};
    for (int i = 0; i < 5; ++i) {
        rows[1] = "b" + std::to_string(i);
        // Every state gets a kind of its own, so that the kinds show which states are left: of b0
        // to b4 the last three remain, and index 0 has the kind of i = 2.
        list.Add(rows, static_cast<uint8_t>(ukInsertText + i), {}, {});
    }
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.KindAt(0), ukInsertText + 2);
    const Tundoitem* oldest = list.Item(0);
    EXPECT_EQ(oldest->previous, nullptr);
    // Snapshots share unchanged rows with the one before them. When older ones are dropped, the
    // new oldest has nothing left to lean on and must own all four rows.
    EXPECT_EQ(oldest->ownRows, (TStringList{"a", "b2", "c", "d"}));
    EXPECT_EQ(list.Item(2)->ownRows, (TStringList{"b4"})) << "one own row per change in the middle";
    TStringList back;
    TEditorPosition end, start;
    uint8_t kind;
    list.GetState(1, back, end, start, kind);
    // Put together from the own row "b3" and the rows shared with the snapshot before.
    EXPECT_EQ(back, (TStringList{"a", "b3", "c", "d"}));
}

TEST(UndoHistory, RangeHoldsWhenSnapshotsShareTheirRows) {
    Tundolist list(3);
    TStringList rows = {"a", "b", "c", "d", "e", "f"};
    list.Add(rows, ukInsertText, {}, {});
    for (int i = 0; i < 4; ++i) {
        // The states have 6, 5, 4, 3 and 2 rows; with a range of 3 the oldest one left is the
        // state of four rows, a to d.
        rows.pop_back();  // a deleted last row: no own rows, all leading
        list.Add(rows, ukDeleteText, {}, {});
        EXPECT_LE(list.Count(), 3);
    }
    EXPECT_EQ(list.Count(), 3);
    TStringList back;
    TEditorPosition end, start;
    uint8_t kind;
    list.GetState(0, back, end, start, kind);
    EXPECT_EQ(back, (TStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(list.Item(0)->ownRows.size(), 4u);
}

TEST(UndoHistory, ListOperations) {
    Tundolist list(0);
    list.Add({"x"}, ukInsertText, {}, {});
    list.Add({"x"}, ukInsertText, {}, {});
    EXPECT_EQ(list.Count(), 1) << "an unchanged state adds nothing";
    // A range of 1 is not accepted and the old value stays.
    list.SetRange(1);
    EXPECT_EQ(list.Range(), 0);
    for (int i = 0; i < 30; ++i) list.Add({"x" + std::to_string(i)}, ukInsertText, {}, {});
    // The one state from the start plus 30 different ones. Lowering the range to 5 below trims the
    // list at once, without waiting for the next Add.
    EXPECT_EQ(list.Count(), 31) << "range 0 keeps every snapshot";
    list.SetRange(5);
    EXPECT_EQ(list.Count(), 5);
    // An index past the end gives ukIgnore instead of reading outside the list.
    EXPECT_EQ(list.KindAt(99), ukIgnore);
    EXPECT_EQ(UndoKindText(ukReceiveVariables), "Receive variables listing");
}

TEST(UndoHistory, UndoRedoAndANewEditDropsTheRedoPart) {
    TEditorDocument doc = Doc({"\x18"});
    doc.InsertAtCursor("a", ukInsertText);
    doc.InsertAtCursor("b", ukInsertText);
    doc.CaretLeft(false);
    doc.DeleteBackward();
    EXPECT_EQ(doc.Rows[0], "\x18" "b");
    doc.UndoStep();
    // The cursor byte is part of the stored rows, so undo brings back the caret as well as the
    // text.
    EXPECT_EQ(doc.Rows[0], "a\x18" "b");
    doc.UndoStep();
    doc.UndoStep();
    EXPECT_EQ(doc.Rows[0], "\x18");
    doc.RedoStep();
    EXPECT_EQ(doc.Rows[0], "ab\x18");
    const int before = doc.Undo.Count();
    doc.InsertAtCursor("c", ukInsertText);
    // The new edit drops the undone states beyond the current position, so the list does not grow
    // although a state is added.
    EXPECT_LT(doc.Undo.Count(), before + 1);
    doc.UndoStep();
    EXPECT_EQ(doc.Rows[0], "ab\x18");
}

TEST(UndoSteps, ARunOfOneKindIsOneStepLabelledWithItsKind) {
    TEditorDocument doc = Doc({"\x18"});
    doc.RecordUndoStep(ukRestart);
    EXPECT_EQ(doc.UndoHintKind(), ukIgnore) << "nothing to undo after a restart";
    Type(doc, "abc");
    // An edit of another kind ends the typed run: the state before it is pushed, labelled with the
    // run that led to it and not with the colour edit that caused the push.
    doc.InsertAtCursor("\x10\x02", ukColour);
    ASSERT_EQ(doc.Undo.Count(), 2) << "the state before the run and the state after it";
    EXPECT_EQ(doc.Undo.KindAt(1), ukInsertText) << "the snapshot taken at the change holds the typed run";
    EXPECT_EQ(doc.Undo.Item(1)->GetRow(0), "abc\x18");

    // Undo reverts the colour change, then the three characters at once.
    EXPECT_EQ(UndoKindText(doc.UndoHintKind()), "Changing colour");
    EXPECT_EQ(doc.RedoHintKind(), ukIgnore) << "nothing to redo at the newest step";
    // The newest state is not in the list yet, so the first undo has to push it, as index 2, or
    // redo could not return to it.
    doc.UndoStep();
    EXPECT_EQ(doc.Rows[0], "abc\x18");
    EXPECT_EQ(doc.Undo.KindAt(2), ukColour) << "undo pushed the current state with the last kind";
    EXPECT_EQ(UndoKindText(doc.UndoHintKind()), "Inserting text");
    EXPECT_EQ(UndoKindText(doc.RedoHintKind()), "Changing colour");
    doc.UndoStep();
    EXPECT_EQ(doc.Rows[0], "\x18");
    EXPECT_EQ(doc.UndoHintKind(), ukIgnore) << "the oldest state has nothing before it";
    EXPECT_EQ(UndoKindText(doc.RedoHintKind()), "Inserting text");
    const int count = doc.Undo.Count();
    doc.UndoStep();
    EXPECT_EQ(doc.Undo.Count(), count) << "a second undo in a row pushes nothing";

    doc.RedoStep();
    doc.RedoStep();
    EXPECT_EQ(doc.Rows[0], "abc\x10\x02\x18");
    EXPECT_EQ(UndoKindText(doc.UndoHintKind()), "Changing colour") << "after redo: the kind of the step reached";
    EXPECT_EQ(doc.RedoHintKind(), ukIgnore);
}

TEST(UndoSteps, IgnoreSuspensionAndAnEditAfterUndo) {
    TEditorDocument doc = Doc({"\x18"});
    Type(doc, "a");
    doc.RecordUndoStep(ukIgnore);
    Type(doc, "b");
    EXPECT_EQ(doc.Undo.Count(), 1) << "Ignore neither pushes nor ends the run";
    EXPECT_EQ(doc.LastUndoKind(), ukInsertText);
    doc.UndoSuspended = true;
    // While suspended even ukRestart is ignored, which would otherwise empty the list.
    doc.RecordUndoStep(ukDeleteText);
    doc.RecordUndoStep(ukRestart);
    doc.UndoSuspended = false;
    EXPECT_EQ(doc.Undo.Count(), 1);
    EXPECT_EQ(doc.LastUndoKind(), ukInsertText) << "a suspended call changes nothing";

    // An edit after an undo: the state undone to is pushed with the new edit's kind.
    doc.UndoStep();
    EXPECT_EQ(doc.Rows[0], "\x18");
    Type(doc, "x");
    // Typing "x" removes the entries from the current position on and then pushes the row as it
    // was before the "x", which leaves one.
    EXPECT_EQ(doc.Undo.Count(), 1) << "the redo part and the state at the position went";
    EXPECT_EQ(doc.Undo.KindAt(0), ukInsertText);
    EXPECT_EQ(UndoKindText(doc.UndoHintKind()), "Inserting text");
    doc.UndoStep();
    EXPECT_EQ(doc.Rows[0], "\x18");
    doc.RecordUndoStep(ukRestart);
    EXPECT_EQ(doc.Undo.Count(), 0);
    EXPECT_EQ(doc.UndoHintKind(), ukIgnore);
    EXPECT_EQ(doc.RedoHintKind(), ukIgnore);
}

}  // namespace
}  // namespace vc::quill
