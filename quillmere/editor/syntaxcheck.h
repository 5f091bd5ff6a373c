// The syntax check of a BASIC program or a variables listing, and the program scan that the same
// parse gives: variables, procedures, jump targets and LOAD, SAVE and RETURN statements with the
// BASIC line they are in.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/textfields.h"
#include "model/userinterface.h"
#include "quillmere/editor/editordocument.h"

namespace vc::quill {

// A sorted list without duplicates, compared ignoring ASCII case. Entries are fields separated by
// "|": "V|name|line" (line as "%4d"), "P|name|line", kind + "|GOTO 100|10" (kind "G" for GO TO,
// "B" for GO SUB), "L|LOAD|line", "S|SAVE|line", "R|RETURN|line".
class TScanList {
public:
    void Clear();
    // False when an equal entry is there already.
    bool Add(const std::string& entry);
    const TStringList& Items() const;
    size_t Count() const { return entries_.size(); }
    bool Contains(const std::string& entry) const { return entries_.count(entry) != 0; }

private:
    struct TLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    std::set<std::string, TLess> entries_;
    mutable TStringList items_;
    mutable bool itemsValid_ = true;
};

// Checks source (rows prepared by FlattenRowsForCheck, each ended by 13) against the grammar of the
// dialect 1..4, or of variables listings. True when the grammar accepts it. Otherwise message tells
// why and, for errors of the parse, line (1-based row) and column (1-based byte position) where.
// With a list, the parse also fills it. A grammar that cannot be had is reported by a message box.
bool CheckBasicSyntax(int dialect, std::string_view source, int& line, TScanList* list, bool variables,
                      TProgress* progress, std::string& message, int& column);

// The rows (without the cursor item) as one source text for the check: byte for byte the rows, so
// that positions stay those of the rows, with each row followed by 13. Variables mode: 0 and 13
// become 1 and letters are upper-cased. BASIC mode: 0 and 13 become 1, a hidden number outside
// strings and REM becomes six blanks (inside them its code byte and five blanks), a continuation
// row of a REM line begins with the REM token, and in the Beta BASIC dialects a blank where a
// statement begins, before a name, becomes the PROC token (the call of a procedure).
std::string FlattenRowsForCheck(const TStringList& rows, int editorMode, int dialect);

// The BASIC line number of the row, or of the nearest row above it that has one; -1 when there is
// none (also for a row outside the document).
int LineNumberAtRow(const TEditorDocument& doc, int row);

// The check of the document's rows: typed keywords of the caret row are replaced first (with the
// option on), the cursor item goes back to the error's place or where it was. dialect is the
// caret's. True when the check passed; message as CheckBasicSyntax gives it.
bool CheckDocumentSyntax(TEditorDocument& doc, int dialect, TScanList* list, TProgress* progress,
                         std::string& message);

// The name of the Beta BASIC FN function written at the start of text (FN, a letter and "$" or
// "("), for dialects 3 and 4; empty when there is none. Without keepBracket a final "(" is dropped.
bool BetaBasicKeywordForText(int dialect, std::string_view text, bool keepBracket, std::string& keyword);

}  // namespace vc::quill
