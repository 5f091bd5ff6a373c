// Rows and tokenised BASIC programs, both ways. Reading gives one row per program line ("%4d" line
// number, then the line's items) with continuation rows beginning "_" where a line runs past 80
// columns; writing joins the rows of a line before reading its items, so where a line wraps does not
// change what is stored. Viewing and storing a program keeps its bytes: a hidden number is left out
// of the rows only where writing makes exactly the same five bytes again, and a line whose readable
// rows would not write back to its bytes is read literally (its numbers, names and comparison
// characters as literal characters, every hidden number as it stands). A row without items adds
// nothing to the program.
#pragma once

#include <string>

#include "model/bytes.h"
#include "model/userinterface.h"
#include "quillmere/editor/editordocument.h"

namespace vc::quill {

// Writes all rows as program lines to stream. False (after a message) on a special object, a row
// before the first line number or a line the writer refuses; the rows stay as they are, apart from
// the keyword replacement run on them first when the document's option is on.
bool RowsToBasicProgram(TEditorDocument& doc, ByteWriter& stream, TProgress* progress = nullptr);
// Replaces the document by the program in bytes; false (after a message, the document unchanged)
// when a line runs beyond the bytes.
bool BasicProgramToRows(TEditorDocument& doc, std::string_view bytes, bool markUnmodified, bool clearUndo,
                        TProgress* progress = nullptr);

// The program as rows (what BasicProgramToRows puts into the document, without the cursor), and the
// dialect it detected (0 when nothing was detected). False with a message for a damaged program.
bool ProgramBytesToRows(std::string_view bytes, TStringList& rows, uint8_t& detectedDialect);

// The bytes writing makes of one logical line (its rows after the line number, joined without their
// continuation marks), without the line's end byte; false for a special object or a number too big.
bool LineTextToProgramBytes(std::string_view text, std::string& bytes);

}  // namespace vc::quill
