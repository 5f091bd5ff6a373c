// Keyword texts typed letter by letter become token bytes, and the line number at the start of a
// BASIC row is brought into the form "%4d".
#pragma once

#include <string>

#include "formats/screen/basickeywords.h"

namespace vc::quill {

// Replaces the keyword texts of text (a row, or a search text) by tokens of the dialect; in BASIC and
// variables mode the leading line number is formatted first (not in a continuation row, and not
// while the cursor item stands inside it). inString and afterRem are the states at the text's start.
bool ReplaceKeywordsInText(std::string& text, BasicDialect dialect, int editorMode, bool& leadingSeen,
                           bool inString, bool afterRem);

// Whether replacement in the widest dialect would turn part of name into a token.
bool WouldBecomeKeyword(const std::string& name);

}  // namespace vc::quill
