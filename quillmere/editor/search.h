// Searching, replacing and jumping in the editor's rows. A search compares only characters and
// tokens (items 32..255): control items between them are passed over, and a match may run on from
// one row into the next. Each search starts at the caret and leaves the caret after its match, so
// the next one finds the next occurrence.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "quillmere/editor/editordocument.h"

namespace vc::quill {

struct TSearchOptions {
    std::string text;
    bool caseSensitive = false;
    bool tokenSearch = false;
    int dialect = 1;  // 1 48K, 2 128K, 3 Beta BASIC 3, 4 Beta BASIC 4; used with token search
};

// The go-to kinds: 0 any colour attribute .. 10 coloured block, 11 a BASIC line number.
constexpr int kGotoKindCount = 11;
constexpr int kGotoLineNumber = 11;
bool GotoKindMatches(int kind, uint8_t code);

// The search text as it is compared: letters a..z upper-cased unless case-sensitive; with token
// search typed keywords become tokens of the dialect.
std::string PrepareSearchText(const TSearchOptions& options);
// The replacement: through keyword replacement with the dialect when token search is on.
std::string PrepareReplacementText(const std::string& text, const TSearchOptions& options);

// Searches from the caret. On a match the selection covers it (control items right before its first
// character included) and the caret stands at its end; otherwise the caret stays. An empty search
// text finds nothing: it would match at the caret without moving it, and Replace all would insert
// for ever.
bool FindText(TEditorDocument& doc, const TSearchOptions& options);

// Kinds 0..10: the caret goes right after the next item of the kind at or after it. Kind 11: the
// caret goes to the first row whose line number is not below lineNumber while the row before has a
// lower one (or none). False, the caret unchanged, when nothing qualifies.
bool GotoItemOrLine(TEditorDocument& doc, int kind, int lineNumber = -1);

// Replaces the match that FindText selected by the prepared replacement (undo kind "Replacing
// text"); nothing for an empty replacement.
void ReplaceSelectedMatch(TEditorDocument& doc, const std::string& preparedReplacement);

// What the Replace all loop asks about each match.
enum TReplaceDecision { rdReplace, rdSkip, rdStop };

// Replace all: repeats FindText and asks decide (nullptr: replace every match) what to do with
// each match. stop is polled after each search: a match found when it says true stays selected.
// The number of matches replaced; firstFound tells whether the very first search found anything.
int ReplaceAllMatches(TEditorDocument& doc, const TSearchOptions& options, const std::string& replacement,
                      const std::function<TReplaceDecision()>& decide, const std::function<bool()>& stop,
                      bool& firstFound);

}  // namespace vc::quill
