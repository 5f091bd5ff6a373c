// Renumbering a BASIC program held as rows: the lines get new numbers in the order of their numbers
// (the order they run in on the Spectrum), and the line numbers written after GO TO, GO SUB, RESTORE,
// RUN, LIST, LLIST and LINE follow them; or the lines are only sorted by their numbers. A
// continuation row (beginning "_") belongs to the line before it.
#pragma once

#include <string>

#include "model/textfields.h"
#include "quillmere/editor/editordocument.h"

namespace vc::quill {

constexpr int kHighestLineNumber = 9999;

// One text per logical line of rows (without the cursor item): empty rows are skipped, a
// continuation row is appended to the line before it without its "_".
TStringList ProgramLineTexts(const TStringList& rows);
// The same lines as readable text, as the program would list in the dialect: keywords, not their
// codes. A line that cannot be written (no line number, a special object) shows its characters.
TStringList ProgramListing(const TStringList& rows, int dialect);

// Sorts the lines by line number, keeping the order of lines with equal numbers. Rows before the
// first numbered row stay at the top; an unnumbered row goes with the line before it.
void SortProgramLines(TStringList& rows);

// Sorts the lines by number, gives them start, start + step, ... and rewrites the jump targets that are plain
// numbers (a hidden number after them is rewritten too). A target between two lines goes to the next
// line, as the Spectrum's GO TO does; one after the last line stays. False (rows unchanged, error
// set) when a number would pass 9999 or step is below 1.
bool RenumberProgramRows(TStringList& rows, int start, int step, std::string& error);

// The renumber or sort on the document's rows as one undo step; the caret goes along with its line.
bool RenumberDocument(TEditorDocument& doc, bool sortOnly, int start, int step, std::string& error);

}  // namespace vc::quill
