#include "quillmere/editor/keywordreplace.h"

#include <cstdio>

#include "formats/screen/basictokeniser.h"
#include "quillmere/editor/editordocument.h"
#include "quillmere/editor/editoritems.h"

namespace vc::quill {

namespace {

const TItemLengthRoutine kEditorItemLength = [](std::string_view line, size_t pos) {
    return ItemLength(line, pos);
};

// The keyword walk with the dialect items of the text in force from where they stand: the text is
// taken in pieces between them.
void TokenizeWithDialectItems(std::string& text, BasicDialect dialect, bool& inString, bool& afterRem,
                              bool& changed) {
    size_t start = 0;
    while (start <= text.size()) {
        size_t p = start;
        while (p < text.size() && static_cast<uint8_t>(text[p]) != item::Dialect)
            p += static_cast<size_t>(ItemLength(text, p));
        const size_t end = std::min(p, text.size());
        std::string piece = text.substr(start, end - start);
        bool pieceChanged = false;
        TokenizeKeywords(piece, dialect, inString, afterRem, pieceChanged, kEditorItemLength);
        if (pieceChanged) {
            changed = true;
            text.replace(start, end - start, piece);
        }
        const size_t at = start + piece.size();
        if (at >= text.size()) break;
        // A dialect item: its value, when there is one below 5, rules the rest of the text.
        if (at + 1 < text.size() && static_cast<uint8_t>(text[at + 1]) < 5)
            dialect = static_cast<uint8_t>(text[at + 1]);
        start = at + static_cast<size_t>(ItemLength(text, at));
    }
}

}  // namespace

bool ReplaceKeywordsInText(std::string& text, BasicDialect dialect, int editorMode, bool& leadingSeen,
                           bool inString, bool afterRem, bool typing) {
    bool changed = false;
    leadingSeen = false;
    if ((editorMode == emBasic || editorMode == emVariables) && !text.empty() && text[0] != item::Continuation) {
        int number, length;
        bool cursorSeen, leading;
        if (ParseRowLineNumber(text, number, length, cursorSeen, leading) && !cursorSeen &&
            !(typing && static_cast<uint8_t>(text[static_cast<size_t>(length)]) == item::Cursor)) {
            leadingSeen = leading;
            char formatted[16];
            std::snprintf(formatted, sizeof formatted, "%4d", number);
            if (length != 4 || leading) changed = true;
            text.replace(0, static_cast<size_t>(length), formatted);
            inString = afterRem = false;
        }
    }
    TokenizeWithDialectItems(text, dialect, inString, afterRem, changed);
    return changed;
}

bool WouldBecomeKeyword(const std::string& name) {
    std::string probe = name;
    bool inString = false, afterRem = false, changed = false;
    TokenizeKeywords(probe, kDialectBetaBasic4, inString, afterRem, changed, kEditorItemLength);
    return changed;
}

bool ReplaceKeywordsInDocumentRow(TEditorDocument& doc, int row, bool& leadingSeen, bool typing) {
    leadingSeen = false;
    if (row < 0 || row >= static_cast<int>(doc.Rows.size())) return false;
    const Trowlayout& layout = doc.RowLayouts[static_cast<size_t>(row)];
    std::string text = doc.Rows[static_cast<size_t>(row)];
    if (!ReplaceKeywordsInText(text, layout.dialect, doc.EditorMode, leadingSeen, layout.inString, layout.afterRem,
                               typing)) {
        leadingSeen = false;
        return false;
    }
    doc.SetRow(row, text, false);
    return true;
}

bool TEditorDocument::ReplaceKeywordsInRow(int row, bool typing) {
    bool leadingSeen = false;
    if (!ReplaceKeywordsInDocumentRow(*this, row, leadingSeen, typing)) return false;
    if (leadingSeen) InvalidateRowsFrom(row);
    return true;
}

// The cursor item stays in the row while it is worked on: it keeps the caret between the same items
// and tells the line-number step whether the caret stands inside the number.
void TEditorDocument::ReplaceKeywordsInCaretRow(bool typing) {
    if (!ReplaceTokens || CaretRow < 0 || CaretRow >= static_cast<int>(Rows.size())) return;
    if (ReplaceKeywordsInRow(CaretRow, typing)) LayoutRows();
}

}  // namespace vc::quill
