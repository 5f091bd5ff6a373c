/*
 * Finds text or items in the document's rows by walking them item by item, and replaces matches in
 * place. A search first settles pending keywords in the caret row, then takes the cursor item out,
 * scans from the caret to the last row without wrapping, and puts the cursor item back on success
 * and failure alike. Positions are 1-based in the document but 0-based while scanning. Replace all
 * has no position of its own: it repeats the search, and the caret left behind by one round is
 * where the next begins.
 */
#include "quillmere/editor/search.h"

#include <algorithm>

#include "quillmere/editor/keywordreplace.h"

namespace vc::quill {

namespace {

uint8_t Upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }

std::string UpperText(std::string text) {
    for (char& c : text) c = static_cast<char>(Upper(static_cast<uint8_t>(c)));
    return text;
}

// Works on its own copy of the text, so the caller's options keep what was typed.
std::string Tokenized(std::string text, int dialect) {
    bool leadingSeen = false;
    // Text mode: a number at the start is searched as typed, not formatted as a line number.
    ReplaceKeywordsInText(text, static_cast<BasicDialect>(dialect), emText, leadingSeen, false, false);
    return text;
}

// Whether the items from (row, pos) on spell text; then (endRow, endPos) is the 0-based place right
// after the last matched item.
bool MatchAt(const TEditorDocument& doc, int row, size_t pos, const std::string& text, bool caseSensitive,
             int& endRow, size_t& endPos) {
    // The text must not be empty and, for a search that ignores case, must already be upper-cased,
    // since only the row's side is folded here.
    const int count = static_cast<int>(doc.Rows.size());
    size_t k = 0;
    while (row < count) {
        const std::string& s = doc.Rows[static_cast<size_t>(row)];
        // A match can cross rows: with "AB" sought, an "A" ending row 3 and a "B" opening row 4
        // give endRow 4 and endPos 1.
        if (pos >= s.size()) {
            ++row;
            pos = 0;
            continue;
        }
        uint8_t c = static_cast<uint8_t>(s[pos]);
        // A control item is stepped over whole, so that a parameter byte of 65 in it is not
        // compared as the letter A.
        if (c < 32) {
            pos += static_cast<size_t>(ItemLength(s, pos));
            continue;
        }
        if (!caseSensitive) c = Upper(c);
        if (c != static_cast<uint8_t>(text[k])) return false;
        ++pos;
        if (++k == text.size()) {
            endRow = row;
            endPos = pos;
            return true;
        }
    }
    return false;
}

void Finish(TEditorDocument& doc) {
    doc.LayoutRows();
    doc.RepaintRequest |= 1;
}

}  // namespace

// Kind 0 accepts the whole range from Ink to Over, so it relies on the colour codes lying
// together. Kind 11 matches no item.
bool GotoKindMatches(int kind, uint8_t code) {
    switch (kind) {
        case 0: return code >= item::Ink && code <= item::Over;
        case 1: return code == item::Ink;
        case 2: return code == item::Paper;
        case 3: return code == item::Bright;
        case 4: return code == item::Flash;
        case 5: return code == item::Inverse;
        case 6: return code == item::Over;
        case 7: return code == item::TextStyle;
        case 8: return code == item::FontChange;
        case 9: return code == item::Block8x8;
        case 10: return code == item::ColouredBlock8x8;
        default: return false;
    }
}

// Letters are folded before keywords become tokens, so the folding never touches a token's code.
std::string PrepareSearchText(const TSearchOptions& options) {
    std::string text = options.caseSensitive ? options.text : UpperText(options.text);
    return options.tokenSearch ? Tokenized(text, options.dialect) : text;
}

// The replacement keeps its case even when the search ignores it.
std::string PrepareReplacementText(const std::string& text, const TSearchOptions& options) {
    return options.tokenSearch ? Tokenized(text, options.dialect) : text;
}

bool FindText(TEditorDocument& doc, const TSearchOptions& options) {
    const std::string text = PrepareSearchText(options);
    if (text.empty()) return false;
    doc.ReplaceKeywordsInCaretRow();
    // Taken after the keyword replacement, which can change the caret row and so shift the
    // position.
    const TEditorPosition start = doc.RemoveCursorItem();
    const int count = static_cast<int>(doc.Rows.size());
    bool found = false;
    int endRow = 0;
    size_t endPos = 0;
    TEditorPosition begin;
    for (int row = std::max(start.row, 0); row < count && !found; ++row) {
        const std::string& s = doc.Rows[static_cast<size_t>(row)];
        // Only the caret's row starts part-way: caret position 5 is index 4. Later rows start at
        // 0.
        size_t p = row == start.row ? static_cast<size_t>(std::max(start.pos, 1) - 1) : 0;
        for (; p < s.size(); p += static_cast<size_t>(ItemLength(s, p))) {
            if (MatchAt(doc, row, p, text, options.caseSensitive, endRow, endPos)) {
                begin = {static_cast<int>(p) + 1, row};
                found = true;
                break;
            }
        }
    }
    if (found) {
        doc.SelectionStart = begin;
        // A two-character match at index 4 ends at index 6, which gives a selection from position
        // 5 to 7, with the caret at 7.
        doc.SelectionEnd = {static_cast<int>(endPos) + 1, endRow};
        doc.RestoreCursorItem(doc.SelectionEnd);
    } else {
        doc.RestoreCursorItem(start);
    }
    Finish(doc);
    return found;
}

// A line number is looked for from the first row, an item from the caret. Kind 11 with a negative
// number falls into the item scan and finds nothing.
bool GotoItemOrLine(TEditorDocument& doc, int kind, int lineNumber) {
    doc.ReplaceKeywordsInCaretRow();
    const TEditorPosition start = doc.RemoveCursorItem();
    const int count = static_cast<int>(doc.Rows.size());
    bool found = false;
    TEditorPosition target;
    if (kind == kGotoLineNumber && lineNumber >= 0) {
        int previous = -1;
        for (int row = 0; row < count && !found; ++row) {
            const int own = doc.RowLayouts[static_cast<size_t>(row)].lineNumber;
            if (own >= 0 && own >= lineNumber && previous < lineNumber) {
                // A numerator at the row's start is never stepped before.
                target = {HasNumerator(doc.Rows[static_cast<size_t>(row)]) ? 1 + kNumeratorLength : 1, row};
                found = true;
            }
            previous = own;
        }
    } else {
        for (int row = std::max(start.row, 0); row < count && !found; ++row) {
            const std::string& s = doc.Rows[static_cast<size_t>(row)];
            size_t p = row == start.row ? static_cast<size_t>(std::max(start.pos, 1) - 1) : 0;
            for (; p < s.size(); p += static_cast<size_t>(ItemLength(s, p))) {
                if (GotoKindMatches(kind, static_cast<uint8_t>(s[p]))) {
                    // Standing behind the item keeps a repeated jump from finding it again: a
                    // two-byte item at index 3 puts the caret at position 6.
                    target = {static_cast<int>(p) + ItemLength(s, p) + 1, row};
                    found = true;
                    break;
                }
            }
        }
    }
    doc.RestoreCursorItem(found ? target : start);
    Finish(doc);
    if (found) doc.UpdateSelection(false);
    return found;
}

void ReplaceSelectedMatch(TEditorDocument& doc, const std::string& preparedReplacement) {
    if (preparedReplacement.empty()) return;
    // One undo step for deleting the match and inserting the replacement.
    doc.RecordUndoStep(ukReplaceText);
    // The step is recorded before recording is suspended, and the earlier state is put back
    // afterwards, so a caller that had already suspended undo stays suspended.
    const bool suspended = doc.UndoSuspended;
    doc.UndoSuspended = true;
    doc.InsertAtCursor(preparedReplacement, ukReplaceText);
    doc.UndoSuspended = suspended;
}

// An empty prepared replacement still visits the matches and asks about them, but replaces and
// counts none. A result of 0 with firstFound true therefore means that matches exist but none was
// replaced.
int ReplaceAllMatches(TEditorDocument& doc, const TSearchOptions& options, const std::string& replacement,
                      const std::function<TReplaceDecision()>& decide, const std::function<bool()>& stop,
                      bool& firstFound) {
    const std::string prepared = PrepareReplacementText(replacement, options);
    firstFound = false;
    int replaced = 0;
    bool first = true;
    while (FindText(doc, options)) {
        if (first) firstFound = true;
        first = false;
        if (stop && stop()) break;
        const TReplaceDecision decision = decide ? decide() : rdReplace;
        if (decision == rdStop) break;
        if (decision == rdReplace && !prepared.empty()) {
            ReplaceSelectedMatch(doc, prepared);
            ++replaced;
        }
    }
    return replaced;
}

}  // namespace vc::quill
