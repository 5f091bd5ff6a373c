// The keyword the status bar's syntax help and the keyword help look up for the caret: the keyword of
// the token before it, by the dialect, or the word written there.
#pragma once

#include <string>
#include <string_view>

namespace vc::quill {

class TEditorDocument;

// The word at pos of text: around a blank, "#", "$", "%" or letter the run of such bytes on both
// sides (cursor items passed over), upper-cased; "*", "+", "-" or "/" alone; around "<", "=" or ">"
// the run of these; else empty.
std::string KeywordAroundPosition(std::string_view text, size_t pos);

// The keyword for the item at pos of row in a dialect (0 none, 1 48K, 2 128K, 3 and 4 Beta BASIC):
// tokens give their keyword (a Beta BASIC FN the function its letter names), other bytes the word
// there; trimmed.
std::string KeywordOfItem(std::string_view row, size_t pos, int dialect);

// The keyword for the item before the caret of doc; at the start of a row the last item of the row
// before decides.
std::string KeywordAtCaret(const TEditorDocument& doc, int dialect);

}  // namespace vc::quill
