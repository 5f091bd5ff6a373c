#include "quillmere/editor/programrows.h"

#include <cmath>
#include <cstdio>

#include "formats/screen/basicnumber.h"
#include "formats/screen/basictokeniser.h"
#include "quillmere/editor/keywordreplace.h"

namespace vc::quill {

namespace {

uint8_t At(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }
bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsAlnum(uint8_t c) { return IsLetter(c) || IsDigit(c); }

std::string Format(const char* pattern, int value) {
    char buf[120];
    std::snprintf(buf, sizeof buf, pattern, value);
    return buf;
}

std::string Literal(uint8_t c) { return {static_cast<char>(item::Literal), static_cast<char>(c)}; }

// The five bytes the writer makes for a literal of this value (a value too small for the floating
// form is 0 there), or empty.
RawBytes GeneratedNumber(long double value) {
    RawBytes bytes = EncodeZXNumber(value);
    if (bytes.empty() && std::isfinite(value) && std::fabs(value) < 1) bytes.assign(5, '\0');
    return bytes;
}

// Whether the hidden number right after the literal that ends at pos is the one writing generates
// (and writing will not find another one after it in its place).
bool HiddenNumberIsGenerated(std::string_view line, size_t pos, long double value) {
    if (pos + 6 > line.size() || At(line, pos) != item::HiddenNumber) return false;
    const std::string_view five = line.substr(pos + 1, 5);
    size_t next = pos + 6;
    std::string following;
    return ZXNumberMatches(five, value) && GeneratedNumber(value) == five &&
           !FindHiddenNumber(line, next, following, BasicItemLength);
}

// Whether writing would change the DEF FN parameter list that opens at open: the writer gives every
// name up to the next ")" (outside strings) five zero bytes unless a hidden number follows it
// already, so the list is read as it stands only when each of its names has one.
bool ParameterListNeedsLiteral(std::string_view line, size_t open) {
    bool inString = false;
    for (size_t p = open + 1; p < line.size() && line[p] != ')';) {
        const uint8_t c = At(line, p);
        if (c == item::HiddenNumber) {
            p += 6;
        } else if (c >= 16 && c <= 21) {
            p += 2;
        } else if (c == 22 || c == 23) {
            p += 3;
        } else if (c == '"') {
            inString = !inString;
            ++p;
        } else if (IsLetter(c) && !inString) {
            while (p < line.size() && IsAlnum(At(line, p))) ++p;
            if (p < line.size() && line[p] == '$') ++p;
            if (p + 6 > line.size() || At(line, p) != item::HiddenNumber) return true;
        } else {
            ++p;
        }
    }
    return false;
}

// One item of a line as it goes into the rows: its bytes, the columns it takes in the listing, and
// whether a row may end after it (from column 80, or after a ":" from column 70).
struct TRowPiece {
    std::string bytes;
    int columns = 0;
    bool breakAfter = false;
    bool colonBreak = false;
};

// What the reading of a program has found so far: the dialects its keywords belong to.
struct TDetection {
    bool beta = false, basic128 = false;
};

// Whether a keyword of any dialect starts at pos: Beta BASIC 4 takes the keywords of all.
bool KeywordStartsAt(std::string_view text, size_t pos) {
    std::string token;
    size_t matched = 0;
    return KeywordAt(text, pos, kDialectBetaBasic4, token, matched);
}

std::string LiteralRun(std::string_view bytes) {
    std::string out;
    for (char c : bytes) out += Literal(static_cast<uint8_t>(c));
    return out;
}

// The items of one line (without its end byte), with the columns of the listing. literally keeps
// every number, name and comparison character from being read again by the writer (each goes as a
// literal character) and every hidden number as it stands; that form writes back to the line's bytes
// whatever they hold.
std::vector<TRowPiece> LineToPieces(std::string_view line, TDetection& found, bool literally) {
    std::vector<TRowPiece> pieces;
    bool inString = false, afterRem = false, statementStart = true;
    int defFn = 0;
    size_t p = 0;
    const size_t size = line.size();
    // Where a row may end after the item that ends at next: not before the bytes that the keyword
    // walk or the painter would read differently at the start of a continuation row.
    auto mayBreakBefore = [&](size_t next) {
        if (next >= size) return false;
        const uint8_t c = At(line, next);
        if (c < 32 || c == '"' || c == '_') return false;
        return inString || !(c == '$' || c == ')' || c == ':');
    };
    auto add = [&](std::string bytes, int columns) {
        pieces.push_back({std::move(bytes), columns, mayBreakBefore(p), false});
    };
    while (p < size) {
        const uint8_t c = At(line, p);
        if (c == item::HiddenNumber && p + 6 <= size) {
            // In a DEF FN parameter list the writer makes five zero bytes after each name again.
            const bool generated = !literally && defFn == 2 && p > 0 &&
                                   (IsAlnum(At(line, p - 1)) || line[p - 1] == '$') &&
                                   line.substr(p + 1, 5) == std::string(5, '\0');
            const std::string bytes(generated ? std::string_view() : line.substr(p, 6));
            p += 6;
            add(bytes, 0);
        } else if (c == item::HiddenNumber) {
            // A 14 too near the line's end for its five bytes: it and the bytes after it literally,
            // so that writing gives no number of its own to what follows.
            const std::string_view rest = line.substr(p);
            p = size;
            add(LiteralRun(rest), static_cast<int>(rest.size()));
        } else if (c >= 16 && c <= 21 && p + 1 < size) {
            const std::string_view bytes = line.substr(p, 2);
            p += 2;
            add(std::string(bytes), 0);
        } else if ((c == 22 || c == 23) && p + 2 < size) {
            // AT and TAB with their two parameter bytes, all taken literally.
            const std::string_view bytes = line.substr(p, 3);
            p += 3;
            add(LiteralRun(bytes), 3);
        } else if (c < 32) {
            ++p;
            add(Literal(c), 1);
        } else if (c == '"') {
            if (!afterRem) inString = !inString;
            statementStart = false;
            ++p;
            add("\"", 1);
        } else if (c == '(' && defFn == 1 && !literally && ParameterListNeedsLiteral(line, p)) {
            // Writing would give each parameter five zero bytes; a literal "(" keeps the list as it is
            // (the writer, like this reader, still waits for the list's bracket).
            ++p;
            statementStart = false;
            add(Literal(c), 1);
        } else if (c == '(' || c == ')') {
            if (c == '(' && defFn == 1) defFn = 2;
            if (c == ')') defFn = 0;
            statementStart = false;
            ++p;
            add(std::string(1, static_cast<char>(c)), 1);
        } else if ((c == '.' || IsDigit(c)) && !inString && !afterRem) {
            TBasicItems items;
            long double value = 0;
            const size_t start = p;
            const bool ok = ParseDecimalLiteral(line, p, items, value);
            if (p == start) ++p;
            const std::string_view literal = line.substr(start, p - start);
            // The writer gives a literal a hidden number of its own unless it finds one after it.
            // Right after the line number the digits would run on into the number; a literal
            // without a hidden number of its own must not get one.
            size_t hidden = p;
            std::string five;
            const bool plain = !literally && start > 0 &&
                               (!ok || FindHiddenNumber(line, hidden, five, BasicItemLength));
            statementStart = false;
            if (plain && ok && HiddenNumberIsGenerated(line, p, value)) p += 6;
            add(plain ? std::string(literal) : LiteralRun(literal), static_cast<int>(literal.size()));
        } else if (c == ':') {
            ++p;
            if (!inString && !afterRem) statementStart = true;
            add(":", 1);
            pieces.back().colonBreak = !inString && p < size && At(line, p) != '_';
        } else if (IsLetter(c) && !inString && !afterRem) {
            size_t end = p;
            while (end < size && IsAlnum(At(line, end))) ++end;
            const std::string name(line.substr(p, end - p));
            std::string bytes;
            // A keyword of several words ("go sub", "open #") starts at the name only with the text
            // after it.
            const bool keywordHere = !literally && KeywordStartsAt(line, p);
            if (literally) {
                bytes = LiteralRun(name);
            } else if (!keywordHere && !WouldBecomeKeyword(name)) {
                bytes = name;
            } else if (keywordHere || KeywordStartsAt(name, 0)) {
                // "%" keeps the name a name; writing drops it again. A "%" the program holds before the
                // name gets one of its own, or writing would drop the program's.
                bytes = "%" + name;
            } else {
                // A keyword inside the name (after a digit): its letters go literally, since a "%"
                // before such a name would stay in the program.
                size_t i = 0;
                while (i < name.size() && IsLetter(At(name, i))) bytes += name[i++];
                for (; i < name.size(); ++i)
                    bytes += IsLetter(At(name, i)) ? Literal(At(name, i)) : std::string(1, name[i]);
            }
            p = end;
            statementStart = false;
            add(bytes, static_cast<int>(name.size()));
        } else if ((c == '<' || c == '>') && !inString && !afterRem && (literally || KeywordStartsAt(line, p))) {
            // "<>", "<=" and ">=" as two characters: replacement would make a token of them.
            ++p;
            statementStart = false;
            add(Literal(c), 1);
        } else if (c == 196 && !inString && !afterRem) {
            TBasicItems items;
            int value = 0;
            const size_t start = p;
            const bool ok = ParseBinaryLiteral(line, p, items, value);
            std::string bytes(line.substr(start, p - start));
            const int columns = 4 + static_cast<int>(p - start - 1);
            size_t hidden = p;
            std::string five;
            if (literally || (ok && !FindHiddenNumber(line, hidden, five, BasicItemLength)))
                bytes = bytes.substr(0, 1) + LiteralRun(bytes.substr(1));
            else if (ok && HiddenNumberIsGenerated(line, p, value))
                p += 6;
            statementStart = false;
            add(bytes, columns);
        } else if (c == 206) {
            if (!inString && !afterRem) defFn = 1;
            ++p;
            statementStart = false;
            add(std::string(1, static_cast<char>(c)), 7);
        } else if (c == 234) {
            if (!inString) afterRem = true;
            ++p;
            statementStart = false;
            add(std::string(1, static_cast<char>(c)), 4);
        } else if (c < 128) {
            ++p;
            if (c != ' ') statementStart = false;
            add(std::string(1, static_cast<char>(c)), 1);
        } else if (c <= 162) {
            const bool plain = !inString && !afterRem;
            if (plain && statementStart) found.beta = true;
            const int columns = found.beta && !inString ? static_cast<int>(BetaBasicKeywords[c - 128].size()) : 1;
            // ON followed by the letters of ERROR would become ON ERROR.
            const bool protect = c == zxcode::On && plain && (literally || KeywordStartsAt(line, p));
            ++p;
            statementStart = false;
            add(protect ? Literal(c) : std::string(1, static_cast<char>(c)), columns);
        } else if (c <= 164) {
            const bool atStart = statementStart && !inString && !afterRem;
            int length = 1;
            if (found.beta) {
                if (c == 164 && atStart) {
                    found.basic128 = true;
                    length = static_cast<int>(Spectrum128Keywords[1].size());
                } else if (!inString) {
                    length = static_cast<int>(BetaBasicKeywords[c - 128].size());
                }
            } else if (atStart) {
                found.basic128 = true;
                length = static_cast<int>(Spectrum128Keywords[c - 163].size());
            }
            ++p;
            statementStart = false;
            add(std::string(1, static_cast<char>(c)), length);
        } else {
            ++p;
            // THEN and ELSE begin a statement.
            statementStart = !inString && c == zxcode::Then;
            add(std::string(1, static_cast<char>(c)),
                inString ? 1 : static_cast<int>(SpectrumKeywords[c - 165].size()));
        }
    }
    return pieces;
}

// The pieces as rows: the first after the line number, the rest as continuation rows beginning "_"
// where the listing passes column 80 (or 70 after a ":").
void PiecesToRows(int number, const std::vector<TRowPiece>& pieces, TStringList& rows) {
    std::string out = Format("%4d", number);
    int column = 4;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const TRowPiece& piece = pieces[i];
        out += piece.bytes;
        column += piece.columns;
        if (i + 1 == pieces.size()) break;
        if ((piece.colonBreak && column >= 70) || (piece.breakAfter && column >= 80)) {
            rows.push_back(out);
            out = "_";
            column = 5;
        }
    }
    rows.push_back(out);
}

std::string JoinedPieces(const std::vector<TRowPiece>& pieces) {
    std::string text;
    for (const TRowPiece& piece : pieces) text += piece.bytes;
    return text;
}

// The row items the tokeniser's line walk reads: AT and TAB taken literally with their parameters
// become the codes with their parameter bytes again, a control item of several bytes gives its code
// byte; false for a special object. A literal 14 ends a piece: the line walk would take it with the
// five bytes after it as a hidden number, so the writer puts it between the pieces itself.
bool RowToLineText(std::string_view row, TStringList& pieces) {
    pieces.assign(1, std::string());
    for (size_t p = 0; p < row.size();) {
        std::string& text = pieces.back();
        const uint8_t c = At(row, p);
        const size_t n = static_cast<size_t>(ItemLength(row, p));
        if (IsSpecialObject(c)) return false;
        if (c == item::Literal && n == 2 && At(row, p + 1) == item::HiddenNumber) {
            pieces.emplace_back();
            p += 2;
            continue;
        }
        if (c == item::Literal && n == 2 && (At(row, p + 1) == 22 || At(row, p + 1) == 23) && p + 6 <= row.size() &&
            At(row, p + 2) == item::Literal && At(row, p + 4) == item::Literal) {
            text += row[p + 1];
            text += row[p + 3];
            text += row[p + 5];
            p += 6;
            continue;
        }
        if (c == item::HiddenNumber || (c >= item::Literal && c <= item::Over))
            text.append(row.substr(p, n));
        else
            text += row[p];
        p += n;
    }
    return true;
}

enum TLineFault { lfNone, lfSpecialObject, lfNumberTooBig };

// What the writer makes of one logical line. text is the line after its number: its rows joined,
// continuation rows without their "_" and each further statement row after a ":", so that an item
// is read the same wherever the rows break (a literal at a row's end finds its hidden number at the
// start of the next). The bytes go to items, without the line's end byte.
TLineFault LineTextToItems(std::string_view text, TBasicItems& items, std::string& tooBig) {
    TStringList pieces;
    if (!RowToLineText(text, pieces)) return lfSpecialObject;
    bool inString = false, afterRem = false;
    int defFn = 0;
    for (size_t k = 0; k < pieces.size(); ++k) {
        if (k > 0) items.push_back(std::string(1, static_cast<char>(zxcode::Number)));
        if (!LineTextToBytes(pieces[k], items, inString, afterRem, defFn, BasicItemLength, {}, &tooBig))
            return lfNumberTooBig;
    }
    return lfNone;
}

// Whether the rows of a line write back to its bytes (without the end byte): keyword replacement in
// any dialect leaves them as they are, and the writer makes the same bytes of them. Beta BASIC 4
// takes the keywords of every dialect, so where it replaces nothing no dialect does: its walk meets
// the same places.
bool WritesBack(int number, const std::string& body, std::string_view line) {
    const std::string text = Format("%4d", number) + body;
    std::string replaced = text;
    bool leadingSeen = false;
    ReplaceKeywordsInText(replaced, kDialectBetaBasic4, emBasic, leadingSeen, false, false);
    if (replaced != text) return false;
    std::string written;
    return LineTextToProgramBytes(body, written) && written == line;
}

}  // namespace

bool ProgramBytesToRows(std::string_view bytes, TStringList& rows, uint8_t& detectedDialect) {
    rows.clear();
    detectedDialect = 0;
    ByteReader reader(bytes);
    TDetection found;
    while (reader.remaining() >= 4) {
        const int number = reader.u16be();
        const size_t length = reader.u16le();
        if (!reader.has(length)) {
            UserInterface().ShowMessage(Format("Size of program line %d exceeds file size!", number));
            rows.clear();
            return false;
        }
        // The line's end byte is no item: nothing before it may take it in as a parameter or as part
        // of a hidden number.
        std::string_view line = reader.view(length);
        if (!line.empty() && At(line, line.size() - 1) == zxcode::Enter) line.remove_suffix(1);
        TDetection before = found;
        std::vector<TRowPiece> pieces = LineToPieces(line, found, false);
        // A line the readable form would not give back (numbers without their hidden form, hidden
        // numbers that stand apart from their text, odd bytes) is read literally instead, which
        // always does; a line without its end byte gets one either way.
        if (!WritesBack(number, JoinedPieces(pieces), line)) {
            std::vector<TRowPiece> literal = LineToPieces(line, before, true);
            if (WritesBack(number, JoinedPieces(literal), line)) pieces = std::move(literal);
        }
        PiecesToRows(number, pieces, rows);
    }
    if (found.beta && found.basic128)
        detectedDialect = kDialectBetaBasic4;
    else if (found.beta)
        detectedDialect = kDialectBetaBasic3;
    else if (found.basic128)
        detectedDialect = kDialect128K;
    return true;
}

bool LineTextToProgramBytes(std::string_view text, std::string& bytes) {
    bytes.clear();
    TBasicItems items;
    std::string tooBig;
    if (LineTextToItems(text, items, tooBig) != lfNone) return false;
    for (const std::string& item : items) bytes += item;
    return true;
}

bool BasicProgramToRows(TEditorDocument& doc, std::string_view bytes, bool markUnmodified, bool clearUndo,
                        TProgress* progress) {
    if (progress) progress->SetMax(static_cast<int64_t>(bytes.size()));
    TStringList rows;
    uint8_t dialect = 0;
    if (!ProgramBytesToRows(bytes, rows, dialect)) return false;
    if (rows.empty()) rows.push_back("");
    rows[0].insert(0, 1, static_cast<char>(item::Cursor));
    const bool modified = doc.Modified;
    doc.EditorMode = emBasic;
    doc.VariablesTail.clear();
    if (dialect != 0) doc.StartDialect = dialect;
    doc.SetRows(rows);
    doc.Modified = markUnmodified ? false : modified;
    if (clearUndo) doc.RecordUndoStep(ukRestart);
    doc.UpdateSelection(false);
    if (progress) progress->SetPosition(static_cast<int64_t>(bytes.size()));
    return true;
}

bool RowsToBasicProgram(TEditorDocument& doc, ByteWriter& stream, TProgress* progress) {
    if (progress) progress->SetMax(static_cast<int64_t>(doc.Rows.size()));
    TEditorPosition caret = doc.RemoveCursorItem();
    if (doc.ReplaceTokens) {
        doc.LayoutRows();
        const int count = static_cast<int>(doc.Rows.size());
        // Rows from the first one whose line number had blanks before it are all to be measured
        // again: nothing in the pass measures them, so they are marked once, not once per such row.
        bool remeasureMarked = false;
        for (int i = 0; i < count; ++i) {
            // The next row starts in the state this row now ends in (a new REM, a closed string);
            // one layout pass at the end measures the rows.
            bool leadingSeen = false;
            const bool replaced = ReplaceKeywordsInDocumentRow(doc, i, leadingSeen);
            if (replaced && leadingSeen && !remeasureMarked) {
                doc.InvalidateRowsFrom(i);
                remeasureMarked = true;
            }
            if (replaced && i + 1 < count)
                doc.RowLayouts[static_cast<size_t>(i + 1)].CarryStateFrom(RowEndState(doc, i));
            if (progress) progress->SetPosition(i);
        }
    }
    doc.RestoreCursorItem(caret);
    doc.LayoutRows();

    bool ok = true;
    if (!doc.IsDocumentEmpty()) {
        caret = doc.RemoveCursorItem();
        // The logical line being gathered: its number (-1 before the first one) and its text.
        int current = -1;
        std::string text;
        // A row of a line number alone is a line of its own with nothing but its end.
        bool emptyLine = false;
        auto flush = [&] {
            if (text.empty() && emptyLine) {
                stream.u16be(static_cast<uint32_t>(current)).u16le(1).u8(zxcode::Enter);
                emptyLine = false;
                return true;
            }
            emptyLine = false;
            TBasicItems items;
            std::string tooBig;
            const TLineFault fault = LineTextToItems(text, items, tooBig);
            text.clear();
            if (fault == lfSpecialObject) {
                UserInterface().ShowMessage("Special objects are not allowed in BASIC listings!");
                return false;
            }
            if (fault == lfNumberTooBig) {
                ShowNumberTooBig(tooBig, current);
                return false;
            }
            return WriteBasicLine(stream, current, items);
        };
        for (size_t i = 0; ok && i < doc.Rows.size(); ++i) {
            std::string row = doc.Rows[i];
            // A row without items (an empty row between lines, or the one Enter leaves below the
            // last line) adds nothing to the program.
            if (row.empty()) continue;
            int number, length;
            bool cursorSeen, leadingSeen;
            const bool bare = ParseRowLineNumber(row + ":", number, length, cursorSeen, leadingSeen) &&
                              static_cast<size_t>(length) == row.size() && row[0] != item::Continuation;
            if (row[0] == item::Continuation && !text.empty()) {
                StripContinuationMarks(row);
                text += row;
            } else if (bare || ParseRowLineNumber(row, number, length, cursorSeen, leadingSeen)) {
                if (!flush()) ok = false;
                current = number;
                emptyLine = bare;
                text = row.substr(static_cast<size_t>(length));
            } else {
                // A row without a line number starts a new statement of the current line.
                text += ':';
                text += row;
            }
        }
        if (ok && !flush()) ok = false;
        doc.RestoreCursorItem(caret);
    }
    doc.RecordUndoStep(ukRestart);
    doc.LayoutRows();
    doc.RepaintRequest |= 1;
    return ok;
}

}  // namespace vc::quill
