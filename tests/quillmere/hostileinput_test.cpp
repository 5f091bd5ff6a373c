// Damaged programs, variables areas and rows: every conversion and editing operation ends with a
// message or a result, never by reading past its bytes (run under the sanitizers to see it).
#include <random>

#include "model/userinterface.h"
#include "quillmere/editor/programrows.h"
#include "quillmere/editor/variablesrows.h"
#include "support/testsupport.h"

namespace vc::quill {
namespace {

std::string RandomBytes(std::mt19937& random, size_t maxLength, bool itemCodes) {
    std::uniform_int_distribution<size_t> length(0, maxLength);
    std::uniform_int_distribution<int> byte(0, 255), small(0, 40);
    std::string s(length(random), '\0');
    // With itemCodes about half the bytes come from 0 to 40, the range that holds codes such as
    // 14, 23 and 24, so items with damaged fields turn up far more often than in evenly spread
    // bytes.
    for (char& c : s) c = static_cast<char>(itemCodes && byte(random) < 128 ? small(random) : byte(random));
    return s;
}

TEST(HostileInput, ProgramsAndAreasOfRandomBytes) {
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    // A fixed seed repeats the same inputs on each run with the same standard library, so a
    // failing round can be found again.
    std::mt19937 random(27);
    for (int round = 0; round < 400; ++round) {
        const std::string bytes = RandomBytes(random, 300, round % 2 == 0);
        TEditorDocument doc;
        if (BasicProgramToRows(doc, bytes, true, true)) {
            ByteWriter out;
            RowsToBasicProgram(doc, out);
        }
        TEditorDocument vars;
        // The result is not looked at: whatever rows the document holds after a refused area are
        // written back as well.
        VariablesToRows(vars, bytes, true, true);
        RawBytes area;
        RowsToVariables(vars, area);
    }
}

TEST(HostileInput, EditingRowsOfRandomItems) {
    TScriptedUserInterface ui;
    TUserInterfaceScope scope(ui);
    std::mt19937 random(2027);
    // Both bounds are included and match the cases below; a new case is reached only if the upper
    // bound grows with it.
    std::uniform_int_distribution<int> op(0, 14);
    for (int round = 0; round < 60; ++round) {
        TStringList rows;
        // The cursor's code, 24, is among the codes drawn, so a row may come with several cursor
        // items or none, and the document has to bring them down to one.
        for (int r = 0; r < 5; ++r) rows.push_back(RandomBytes(random, 40, true));
        TEditorDocument doc;
        doc.EditorMode = round % 3;
        doc.SetRows(rows);
        for (int step = 0; step < 80; ++step) {
            switch (op(random)) {
                case 0: doc.CaretLeftWrap(step % 5 == 0); break;
                case 1: doc.CaretRightWrap(step % 7 == 0); break;
                case 2: doc.CaretUp(false, false, true); break;
                case 3: doc.CaretDown(false, false, true); break;
                case 4: doc.CaretHome(false); break;
                case 5: doc.CaretEnd(true); break;
                // The inserted bytes can hold a cursor code themselves, or begin an item whose
                // length takes in bytes that follow the caret.
                case 6: doc.InsertAtCursor(RandomBytes(random, 3, true), ukInsertText); break;
                case 7: doc.DeleteForward(); break;
                case 8: doc.DeleteBackward(); break;
                case 9: doc.SplitRow(false); break;
                case 10: doc.UndoStep(); break;
                case 11: doc.RedoStep(); break;
                case 12: doc.SetAutonumberIncrementMode(step % 2 == 0); break;
                case 13: doc.CaretPageDown(false); break;
                case 14: doc.CaretPageUp(true); break;
            }
            // Exactly one cursor item, at an item boundary.
            int cursors = 0;
            // Stepping by items leaves out a byte 24 that is only data inside an item, and a
            // cursor swallowed by an item before it shows up as a count of 0.
            for (const std::string& row : doc.Rows)
                for (size_t p = 0; p < row.size(); p += static_cast<size_t>(ItemLength(row, p)))
                    cursors += row[p] == item::Cursor;
            ASSERT_EQ(cursors, 1) << "round " << round << " step " << step;
            ASSERT_TRUE(doc.CaretValid());
            ASSERT_EQ(doc.RowLayouts.size(), doc.Rows.size());
        }
    }
}

TEST(HostileInput, TypingInTheMiddleOfManyRowsStoresOneRowPerSnapshot) {
    TStringList rows(1000, "row");
    rows[500] = "row\x18";
    TEditorDocument doc;
    doc.SetRows(rows);
    doc.InsertAtCursor("1", ukInsertText);
    doc.CaretLeft(false);
    doc.InsertAtCursor("2", ukInsertText);
    ASSERT_GE(doc.Undo.Count(), 2);
    // A snapshot that copied the whole document would hold 1000 rows here. The loop starts at 1,
    // so the first snapshot is not checked, and the count of at least 2 above makes sure that one
    // is.
    for (int i = 1; i < doc.Undo.Count(); ++i) EXPECT_EQ(doc.Undo.Item(i)->ownRows.size(), 1u);
}

}  // namespace
}  // namespace vc::quill
