/*
 * Turns the editor's rows into one source text, runs the grammar engine over it step by step and
 * reports acceptance or the reason and place of the first error. CheckDocumentSyntax drives this
 * for a document: it takes the cursor item out, has FlattenRowsForCheck build the text with no
 * byte shifted within its row, and puts the item back where CheckBasicSyntax located the error.
 * When a TScanList is given, TScanner watches the tokens of the same parse and files what it finds
 * under the BASIC line numbers that RowLineNumbers worked out beforehand.
 */
#include "quillmere/editor/syntaxcheck.h"

#include <algorithm>
#include <cstdio>

#include "formats/screen/basickeywords.h"
#include "quillmere/syntax/syntaxengine.h"

namespace vc::quill {

namespace {

using syntax::TParseStep;

// Read as unsigned, because token bytes lie above 127 and a signed char would make them compare
// below the blank.
uint8_t At(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }
bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Bytes are compared unsigned, so codes above 127 sort after ASCII, and a string that is the start
// of the other sorts first. Strings that differ just in case give 0, which the set takes as the
// same entry.
int CompareIgnoringCase(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<uint8_t>(LowerAscii(a[i])), y = static_cast<uint8_t>(LowerAscii(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Control codes go along with blanks, since everything up to 32 counts as space here; a text of
// nothing else gives an empty string.
std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && At(s, b) <= ' ') ++b;
    while (e > b && At(s, e - 1) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

std::string Lower(std::string s) {
    for (char& c : s) c = LowerAscii(c);
    return s;
}

std::string Padded(int number) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%4d", number);
    return buf;
}

// Nine digits at most, so that std::stoi on an accepted text cannot overflow: 999999999 still fits
// a 32-bit int.
bool IsNonNegativeInteger(std::string_view text) {
    if (text.empty() || text.size() > 9) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return IsDigit(static_cast<uint8_t>(c)); });
}

// The line number of each row of the prepared source (-1 for a row without one), then carried down
// to the rows below it.
std::vector<int> RowLineNumbers(std::string_view source) {
    std::vector<int> numbers;
    int last = -1;
    size_t start = 0;
    while (start < source.size()) {
        size_t end = source.find('\r', start);
        if (end == std::string_view::npos) end = source.size();
        const std::string_view row = source.substr(start, end - start);
        int number = 0, length = 0;
        bool cursorSeen = false, leadingSeen = false;
        // A row that starts with "_" continues the one above, so digits at its start are text and
        // not a line number.
        if (!row.empty() && row[0] != '_' && ParseRowLineNumber(row, number, length, cursorSeen, leadingSeen))
            last = number;
        numbers.push_back(last);
        // Steps over the 13, so a source that ends with one gives no extra row.
        start = end + 1;
    }
    return numbers;
}

// A variables listing has one grammar whatever the dialect. Otherwise dialects 1 and 2 share one
// grammar, 3 and 4 the other.
const char* GrammarName(int dialect, bool variables) {
    if (variables) return syntax::kVariablesGrammarName;
    return dialect <= 2 ? syntax::kBasicGrammarName : syntax::kBetaBasicGrammarName;
}

// What one symbol read gives the scan list.
struct TScanner {
    // Take uses it without a test, so CheckBasicSyntax calls Take just when it has a list.
    TScanList* list;
    std::vector<int> lines;
    // The symbol before the current one, by which Take tells a jump target from other integers.
    std::string previousName, previousText;

    // row counts from 1, so row 1 reads lines[0]; a row outside the table gives -1.
    int LineOf(int row) const {
        const int index = row - 1;
        return index >= 0 && static_cast<size_t>(index) < lines.size() ? lines[static_cast<size_t>(index)] : -1;
    }

    void Take(const std::string& name, const std::string& text, int row) {
        const int line = LineOf(row);
        if (name == "longnumvariable" || name == "shortnumvariable" || name == "stringvariable") {
            std::string variable = Lower(Trim(text));
            // A name written with "%" and the same name without it become one entry.
            if (!variable.empty() && variable[0] == '%') variable.erase(0, 1);
            list->Add("V|" + variable + "|" + Padded(line));
        } else if (name == "PROCprocedurename" || name == "DEFPROCprocedurename") {
            std::string procedure = Lower(Trim(text));
            // A leading 129 or 130 is part of the symbol's text but not of the name; 130 is also
            // what FlattenRowsForCheck writes for the blank before a call.
            if (!procedure.empty() && (At(procedure, 0) == 129 || At(procedure, 0) == 130))
                procedure = Trim(std::string_view(procedure).substr(1));
            if (!procedure.empty() && procedure[0] == '%') procedure.erase(0, 1);
            // Codes 201 to 226 in first place become the letters A to Z: 201 - 136 = 65, which is
            // "A". The upper case does no harm, as the list ignores case.
            if (!procedure.empty() && At(procedure, 0) >= 201 && At(procedure, 0) <= 226)
                procedure[0] = static_cast<char>(At(procedure, 0) - 136);
            list->Add("P|" + procedure + "|" + Padded(line));
        } else if (((name == "integer" && previousName == "GOTO") || previousName == "GOSUB") &&
                   IsNonNegativeInteger(Trim(text))) {
            // The kind comes from the keyword's own byte, not from its symbol name; a byte other
            // than these two leaves it empty.
            const uint8_t keyword = previousText.empty() ? 0 : At(previousText, 0);
            const std::string kind = keyword == 236 ? "G" : keyword == 237 ? "B" : "";
            // Converting the number and writing it again makes "0100" and "100" the same target.
            list->Add(kind + "|" + previousName + " " + std::to_string(std::stoi(Trim(text))) + "|" +
                      std::to_string(line));
        } else if (name == "LOAD" && text == "\xEF") {
            list->Add("L|LOAD|" + std::to_string(line));
        } else if (name == "SAVE" && text == "\xF8") {
            list->Add("S|SAVE|" + std::to_string(line));
        } else if (name == "RETURN" && text == "\xFE") {
            list->Add("R|RETURN|" + std::to_string(line));
        }
        // Stored for symbols that add nothing too, so that it is the direct predecessor at the
        // next call.
        previousName = name;
        previousText = text;
    }
};

}  // namespace

// Decides equality as well as order for the set: "V|a|  10" and "V|A|  10" are one entry.
bool TScanList::TLess::operator()(const std::string& a, const std::string& b) const {
    return CompareIgnoringCase(a, b) < 0;
}

void TScanList::Clear() {
    entries_.clear();
    items_.clear();
    itemsValid_ = true;
}

// insert leaves an equal entry in place, so the spelling added first stays, and the cached list is
// given up just when the set has grown.
bool TScanList::Add(const std::string& entry) {
    if (!entries_.insert(entry).second) return false;
    itemsValid_ = false;
    return true;
}

// Copies the set at the first call after a change, so a run of Add calls costs one copy. The
// reference is to items_ itself, whose contents Clear, or a call after a later Add, replaces.
const TStringList& TScanList::Items() const {
    if (!itemsValid_) {
        items_.assign(entries_.begin(), entries_.end());
        itemsValid_ = true;
    }
    return items_;
}

// Pulls steps from the engine until it accepts or fails. In the switch, continue goes on with the
// parse, while break leads to the lines that store the error's place. line and column therefore
// keep the caller's values when the grammar is missing or an exception ends the check. A dialect
// outside 1 to 4 is turned away before message or list is touched.
bool CheckBasicSyntax(int dialect, std::string_view source, int& line, TScanList* list, bool variables,
                      TProgress* progress, std::string& message, int& column) {
    if (dialect < 1 || dialect > 4) return false;
    message.clear();
    if (list) list->Clear();
    const char* grammarName = GrammarName(dialect, variables);
    try {
        syntax::TSyntaxEngine engine;
        if (!engine.LoadGrammar(grammarName)) {
            UserInterface().ShowMessage(std::string("Syntax grammar file ") + grammarName + " could not be opened!");
            return false;
        }
        engine.Open(source, dialect);
        if (progress) {
            progress->SetMax(static_cast<int64_t>(source.size()));
            progress->SetPosition(0);
        }
        // The line numbers are worked out just for a scan; a plain check skips that pass over the
        // source.
        TScanner scanner{list, list ? RowLineNumbers(source) : std::vector<int>{}, {}, {}};
        for (;;) {
            const TParseStep step = engine.Parse();
            switch (step) {
            case syntax::psTokenRead:
                if (list) scanner.Take(engine.CurrentSymbolName(), engine.CurrentToken().text, engine.CurrentLine());
                if (progress) progress->SetPosition(static_cast<int64_t>(engine.Position()));
                continue;
            case syntax::psReduction:
                continue;
            case syntax::psAccept:
                return true;
            case syntax::psNotLoaded:
                message = "Grammar file not loaded!";
                return false;
            case syntax::psLexicalError:
                message = "Cannot recognize symbol " + engine.CurrentToken().text;
                break;
            case syntax::psSyntaxError: {
                message = "Syntax error! Expecting";
                const auto& expected = engine.ExpectedSymbols();
                // Eleven expected symbols are named at most; when there are more, " ..." stands
                // for the rest.
                const size_t shown = std::min<size_t>(expected.size(), 11);
                for (size_t i = 0; i < shown; ++i) message += " " + expected[i];
                if (expected.size() > shown) message += " ...";
                break;
            }
            case syntax::psCommentError:
                message = "Unexpected end of file!";
                break;
            case syntax::psInternalError:
                message = "Internal Error!";
                break;
            }
            line = engine.CurrentLine();
            column = engine.CurrentColumn();
            return false;
        }
    } catch (...) {
        message = "Error checking syntax!";
        UserInterface().ShowMessage(message);
        return false;
    }
}

// Walks the rows item by item with three states: afterRem and inString keep text from being read
// as statements, and statementStart marks where a Beta BASIC procedure call may begin. Each
// replacement has the length of what it replaces, so the column of an error can be used on the row
// itself.
std::string FlattenRowsForCheck(const TStringList& rows, int editorMode, int dialect) {
    std::string out;
    size_t total = 0;
    for (const std::string& row : rows) total += row.size() + 1;
    out.reserve(total);
    if (editorMode == emVariables) {
        for (const std::string& row : rows) {
            // 13 ends a row in this text, so one inside a row would shift the count of the rows
            // below it.
            for (char c : row) out += (c == 0 || c == 13) ? '\x01' : UpperAscii(c);
            out += '\r';
        }
        return out;
    }
    const bool beta = dialect == kDialectBetaBasic3 || dialect == kDialectBetaBasic4;
    bool afterRem = false, inString = false, statementStart = true;
    std::string remRow;
    for (const std::string& original : rows) {
        std::string_view row = original;
        size_t p = 0;
        // A continuation row inherits all three states from the row above it.
        const bool continuation = !row.empty() && row[0] == '_';
        if (!continuation) {
            afterRem = false;
            int number = 0, length = 0;
            bool cursorSeen = false, leadingSeen = false;
            // A row of its own starts a statement (a row without a line number continues the line
            // before it after a ":"); its line number and the blanks before it are copied as they are.
            statementStart = true;
            // Leaves p behind the number, so the loop below starts with the statement. When the
            // cursor was seen nothing is copied here and the loop takes the row from its first
            // byte.
            if (ParseRowLineNumber(row, number, length, cursorSeen, leadingSeen) && !cursorSeen)
                for (; p < static_cast<size_t>(length) && p < row.size(); ++p)
                    out += (row[p] == 0 || row[p] == 13) ? '\x01' : row[p];
        } else if (afterRem && !inString) {
            // The REM's text goes on: the row is read as a REM of its own.
            remRow = original;
            // remRow owns the changed bytes, since row is just a view. One byte is exchanged for
            // one, so the columns stay.
            remRow[0] = static_cast<char>(zxcode::Rem);
            row = remRow;
            // Off for the moment; the REM token now at the row's start sets it again in the loop.
            afterRem = false;
        }
        while (p < row.size()) {
            const uint8_t c = At(row, p);
            const size_t n = static_cast<size_t>(ItemLength(row, p));
            if (c == item::HiddenNumber && n == 6) {
                // One unit of six bytes: none of its payload bytes may act as a quote or a token.
                if (afterRem || inString) {
                    out += '\x0E';
                    out.append(5, ' ');
                } else {
                    out.append(6, ' ');
                }
                statementStart = false;
                p += 6;
                continue;
            }
            // Other items of several bytes are copied whole, so that a parameter byte equal to a
            // quote or a token cannot switch a state.
            if (n > 1) {
                for (size_t k = 0; k < n; ++k) out += (row[p + k] == 0 || row[p + k] == 13) ? '\x01' : row[p + k];
                statementStart = false;
                p += n;
                continue;
            }
            ++p;
            if (c == 0 || c == 13) {
                out += '\x01';
                statementStart = false;
            } else if (beta && c == ' ' && statementStart && !afterRem && !inString && p < row.size() &&
                       (row[p] == '%' || IsLetter(At(row, p)))) {
                // p is past the blank already, so row[p] is the first byte of the name. In ":foo"
                // there is no blank to exchange and nothing is marked; in ": foo" the blank
                // becomes 130.
                out += static_cast<char>(130);
                statementStart = false;
            } else if (c == '"') {
                out += '"';
                statementStart = false;
                // A quote in a REM is plain text and opens no string.
                if (!afterRem) inString = !inString;
            } else if (IsDigit(c)) {
                // statementStart is left as it was, so a blank and a name after digits at the
                // start of a statement still count as a call.
                out += static_cast<char>(c);
            } else if (c == ':' || c == zxcode::Then || (beta && c == zxcode::Else)) {
                out += static_cast<char>(c);
                // In PRINT "a: b" the colon is text, so the blank after it stays a blank.
                statementStart = !afterRem && !inString;
            } else if (c == zxcode::Rem) {
                out += static_cast<char>(c);
                // Inside quotes the token's byte is just a character of the string.
                if (!inString) afterRem = true;
                statementStart = false;
            } else {
                out += static_cast<char>(c);
                statementStart = false;
            }
        }
        out += '\r';
    }
    return out;
}

// Searches upward and passes continuation rows, whose leading digits would be text, as well as
// rows without a number.
int LineNumberAtRow(const TEditorDocument& doc, int row) {
    if (row < 0 || row >= static_cast<int>(doc.Rows.size())) return -1;
    for (int r = row; r >= 0; --r) {
        const std::string& text = doc.Rows[static_cast<size_t>(r)];
        int number = 0, length = 0;
        bool cursorSeen = false, leadingSeen = false;
        if (!text.empty() && text[0] == '_') continue;
        if (ParseRowLineNumber(text, number, length, cursorSeen, leadingSeen)) return number;
    }
    return -1;
}

// The order matters: keywords are replaced while the cursor item still marks the caret, then the
// item is taken out so that it shifts no column of the source. A document in another mode is
// refused before its rows change.
bool CheckDocumentSyntax(TEditorDocument& doc, int dialect, TScanList* list, TProgress* progress,
                         std::string& message) {
    message.clear();
    if (doc.EditorMode != emBasic && doc.EditorMode != emVariables) return false;
    doc.ReplaceKeywordsInCaretRow();
    const TEditorPosition caret = doc.RemoveCursorItem();
    const std::string source = FlattenRowsForCheck(doc.Rows, doc.EditorMode, dialect);
    // Preset to the caret, because CheckBasicSyntax sets them just for errors with a place; after
    // another failure the caret returns to where it was.
    int line = caret.row + 1, column = caret.pos;
    const bool ok = CheckBasicSyntax(dialect, source, line, list, doc.EditorMode == emVariables, progress, message, column);
    // The check counts rows from 1 and the document from 0, hence line - 1; columns count from 1
    // in both.
    doc.RestoreCursorItem(ok ? caret : TEditorPosition{column, line - 1});
    doc.LayoutRows();
    return ok;
}

// Blanks are dropped and letters upper-cased first, so the FN token followed by " a$" is looked up
// as "A" and "$". The third byte picks the table: the bracket functions share one for both
// dialects, the string functions have one each.
bool BetaBasicKeywordForText(int dialect, std::string_view text, bool keepBracket, std::string& keyword) {
    keyword.clear();
    if (dialect != kDialectBetaBasic3 && dialect != kDialectBetaBasic4) return false;
    std::string t;
    for (char c : text)
        if (c != ' ') t += UpperAscii(c);
    if (t.size() < 3 || At(t, 0) != zxcode::Fn || t[1] < 'A' || t[1] > 'Z') return false;
    const TBetaBasicFunctionTable* table = nullptr;
    if (t[2] == '$')
        table = dialect == kDialectBetaBasic3 ? &BetaBasic3StringFunctionNames : &BetaBasic4StringFunctionNames;
    else if (t[2] == '(')
        table = &BetaBasicFunctionNames;
    if (!table) return false;
    // letters and names run in parallel, so the letter's place is the index of its name.
    const size_t at = table->letters.find(t[1]);
    if (at == std::string_view::npos || at >= table->names.size()) return false;
    keyword = std::string(table->names[at]);
    if (!keepBracket && !keyword.empty() && keyword.back() == '(') keyword.pop_back();
    return true;
}

}  // namespace vc::quill
