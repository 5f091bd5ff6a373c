// Keyword texts typed letter by letter become token bytes, and the line number at the start of a
// BASIC row is brought into the form "%4d".
#pragma once

#include <string>

#include "formats/screen/basickeywords.h"

namespace vc::quill {

// Replaces the keyword texts of text (a row, or a search text) by tokens of the dialect; in BASIC and
// variables mode the leading line number is formatted first (not in a continuation row, and not
// while the cursor item stands inside it; with typing, also not while it stands right after the
// digits, where the next digit goes). inString and afterRem are the states at the text's start.
bool ReplaceKeywordsInText(std::string& text, BasicDialect dialect, int editorMode, bool& leadingSeen,
                           bool inString, bool afterRem, bool typing = false);

class TEditorDocument;

// The replacement in one row of doc, as TEditorDocument::ReplaceKeywordsInRow does it but leaving
// the rows after it measured: leadingSeen tells that the row's line number had blanks before it, for
// which the caller marks the rows from this one on to be measured again. A pass over many rows
// marks them once rather than once per such row.
bool ReplaceKeywordsInDocumentRow(TEditorDocument& doc, int row, bool& leadingSeen, bool typing = false);

// Whether replacement in the widest dialect would turn part of name into a token.
bool WouldBecomeKeyword(const std::string& name);

}  // namespace vc::quill
