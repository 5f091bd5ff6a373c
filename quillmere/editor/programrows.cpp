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

struct TLineReader {
    std::string out;
    TStringList* rows;
    int column = 4;
    bool beta = false, basic128 = false;

    void Break() {
        rows->push_back(out);
        out = "_";
        column = 5;
    }
};

void LineToRows(std::string_view line, int number, TLineReader& r) {
    r.out = Format("%4d", number);
    r.column = 4;
    bool inString = false, afterRem = false, statementStart = true;
    int defFn = 0;
    size_t p = 0;
    // The line's end byte is no item: nothing before it may take it in as a parameter or as part of
    // a hidden number.
    if (!line.empty() && At(line, line.size() - 1) == 13) line.remove_suffix(1);
    const size_t size = line.size();
    // Where a row may end after the item just added: not before the bytes that the writer or the
    // keyword walk would read differently at the start of a continuation row.
    auto wrap = [&](size_t next) {
        if (r.column < 80 || next >= size) return;
        const uint8_t c = At(line, next);
        if (c < 32 || c == '"' || c == '_') return;
        if (!inString && (c == '$' || c == ')' || c == ':')) return;
        r.Break();
    };
    while (p < size) {
        const uint8_t c = At(line, p);
        if (c == item::HiddenNumber && p + 6 <= size) {
            // In a DEF FN parameter list the writer makes five zero bytes after each name again.
            const bool generated = defFn == 2 && p > 0 && (IsAlnum(At(line, p - 1)) || line[p - 1] == '$') &&
                                   line.substr(p + 1, 5) == std::string(5, '\0');
            if (!generated) r.out.append(line.substr(p, 6));
            p += 6;
        } else if (c == item::HiddenNumber) {
            // A 14 too near the line's end for its five bytes: it and the bytes after it literally,
            // so that writing gives no number of its own to what follows.
            for (; p < size; ++p) {
                r.out += Literal(At(line, p));
                ++r.column;
            }
        } else if (c >= 16 && c <= 21 && p + 1 < size) {
            r.out.append(line.substr(p, 2));
            p += 2;
        } else if ((c == 22 || c == 23) && p + 2 < size) {
            // AT and TAB with their two parameter bytes, all taken literally.
            r.out += Literal(c) + Literal(At(line, p + 1)) + Literal(At(line, p + 2));
            r.column += 3;
            p += 3;
        } else if (c < 32) {
            r.out += Literal(c);
            ++r.column;
            ++p;
        } else if (c == '"') {
            if (!afterRem) inString = !inString;
            statementStart = false;
            r.out += '"';
            ++r.column;
            ++p;
        } else if (c == '(' && defFn == 1 && ParameterListNeedsLiteral(line, p)) {
            // Writing would give each parameter five zero bytes; a literal "(" keeps the list as it is
            // (the writer, like this reader, still waits for the list's bracket).
            r.out += Literal(c);
            ++r.column;
            ++p;
            statementStart = false;
        } else if (c == '(' || c == ')') {
            if (c == '(' && defFn == 1) defFn = 2;
            if (c == ')') defFn = 0;
            statementStart = false;
            r.out += static_cast<char>(c);
            ++r.column;
            ++p;
        } else if ((c == '.' || IsDigit(c)) && !inString && !afterRem) {
            TBasicItems items;
            long double value = 0;
            const size_t start = p;
            const bool ok = ParseDecimalLiteral(line, p, items, value);
            if (p == start) ++p;
            r.column += static_cast<int>(p - start);
            if (start == 0) {
                // Right after the line number its digits would run on into the number: taken
                // literally, with the hidden number as it stands.
                for (size_t i = start; i < p; ++i) r.out += Literal(At(line, i));
            } else {
                r.out.append(line.substr(start, p - start));
                if (ok && HiddenNumberIsGenerated(line, p, value)) p += 6;
            }
            statementStart = false;
        } else if (c == ':' ) {
            r.out += ':';
            ++r.column;
            ++p;
            if (!inString && !afterRem) statementStart = true;
            if (!inString && r.column >= 70 && p < size &&
                At(line, p) != '_') {
                r.Break();
                continue;
            }
        } else if (IsLetter(c) && !inString && !afterRem) {
            size_t end = p;
            while (end < size && IsAlnum(At(line, end))) ++end;
            const std::string name(line.substr(p, end - p));
            TBasicItems probeItems;
            std::string probe = name;
            std::string token;
            int tokenLength = 0;
            if (!WouldBecomeKeyword(name)) {
                r.out += name;
            } else if (MatchKeyword(probe, 0, kDialectBetaBasic4, token, false, tokenLength)) {
                // "%" keeps the name a name; writing drops it again. A "%" the program holds before the
                // name gets one of its own, or writing would drop the program's.
                r.out += '%';
                r.out += name;
            } else {
                // A keyword inside the name (after a digit): its letters go literally, since a "%"
                // before such a name would stay in the program.
                size_t i = 0;
                while (i < name.size() && IsLetter(At(name, i))) r.out += name[i++];
                for (; i < name.size(); ++i)
                    r.out += IsLetter(At(name, i)) ? Literal(At(name, i)) : std::string(1, name[i]);
            }
            r.column += static_cast<int>(name.size());
            p = end;
            statementStart = false;
        } else if (c == 196 && !inString && !afterRem) {
            TBasicItems items;
            int value = 0;
            const size_t start = p;
            const bool ok = ParseBinaryLiteral(line, p, items, value);
            r.out.append(line.substr(start, p - start));
            r.column += 4 + static_cast<int>(p - start - 1);
            if (ok && HiddenNumberIsGenerated(line, p, value)) p += 6;
            statementStart = false;
        } else if (c == 206) {
            if (!inString && !afterRem) defFn = 1;
            r.out += static_cast<char>(c);
            r.column += 7;
            ++p;
            statementStart = false;
        } else if (c == 234) {
            if (!inString) afterRem = true;
            r.out += static_cast<char>(c);
            r.column += 4;
            ++p;
            statementStart = false;
        } else if (c < 128) {
            r.out += static_cast<char>(c);
            ++r.column;
            ++p;
            if (c != ' ') statementStart = false;
        } else if (c <= 162) {
            if (!inString && !afterRem && statementStart) r.beta = true;
            r.column += r.beta && !inString ? static_cast<int>(BetaBasicKeywords[c - 128].size()) : 1;
            r.out += static_cast<char>(c);
            ++p;
            statementStart = false;
        } else if (c <= 164) {
            const bool atStart = statementStart && !inString && !afterRem;
            int length = 1;
            if (r.beta) {
                if (c == 164 && atStart) {
                    r.basic128 = true;
                    length = static_cast<int>(Spectrum128Keywords[1].size());
                } else if (!inString) {
                    length = static_cast<int>(BetaBasicKeywords[c - 128].size());
                }
            } else if (atStart) {
                r.basic128 = true;
                length = static_cast<int>(Spectrum128Keywords[c - 163].size());
            }
            r.column += length;
            r.out += static_cast<char>(c);
            ++p;
            statementStart = false;
        } else {
            r.out += static_cast<char>(c);
            r.column += inString ? 1 : static_cast<int>(SpectrumKeywords[c - 165].size());
            ++p;
            // THEN and ELSE begin a statement.
            statementStart = !inString && c == zxcode::Then;
        }
        wrap(p);
    }
    r.rows->push_back(r.out);
}

// The row items the tokeniser's line walk reads: AT and TAB taken literally with their parameters
// become the codes with their parameter bytes again, a control item of several bytes gives its code
// byte; false with a message for a special object. A literal 14 ends a piece: the line walk would
// take it with the five bytes after it as a hidden number, so the writer puts it between the pieces
// itself.
bool RowToLineText(std::string_view row, TStringList& pieces) {
    pieces.assign(1, std::string());
    for (size_t p = 0; p < row.size();) {
        std::string& text = pieces.back();
        const uint8_t c = At(row, p);
        const size_t n = static_cast<size_t>(ItemLength(row, p));
        if (IsSpecialObject(c)) {
            UserInterface().ShowMessage("Special objects are not allowed in BASIC listings!");
            return false;
        }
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

}  // namespace

bool ProgramBytesToRows(std::string_view bytes, TStringList& rows, uint8_t& detectedDialect) {
    rows.clear();
    detectedDialect = 0;
    ByteReader reader(bytes);
    TLineReader r;
    r.rows = &rows;
    while (reader.remaining() >= 4) {
        const int number = reader.u16be();
        const size_t length = reader.u16le();
        if (!reader.has(length)) {
            UserInterface().ShowMessage(Format("Size of program line %d exceeds file size!", number));
            rows.clear();
            return false;
        }
        LineToRows(reader.view(length), number, r);
    }
    if (r.beta && r.basic128)
        detectedDialect = kDialectBetaBasic4;
    else if (r.beta)
        detectedDialect = kDialectBetaBasic3;
    else if (r.basic128)
        detectedDialect = kDialect128K;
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
        TBasicItems items;
        int current = -1;
        bool inString = false, afterRem = false;
        int defFn = 0;
        const TItemLengthRoutine basicLength = BasicItemLength;
        // A row of a line number alone is a line of its own with nothing but its end.
        bool emptyLine = false;
        auto flush = [&] {
            if (items.empty() && emptyLine) {
                stream.u16be(static_cast<uint32_t>(current)).u16le(1).u8(zxcode::Enter);
                emptyLine = false;
                return true;
            }
            emptyLine = false;
            return WriteBasicLine(stream, current, items);
        };
        for (size_t i = 0; ok && i < doc.Rows.size(); ++i) {
            std::string row = doc.Rows[i];
            int number, length;
            bool cursorSeen, leadingSeen;
            const bool bare = ParseRowLineNumber(row + ":", number, length, cursorSeen, leadingSeen) &&
                              static_cast<size_t>(length) == row.size() && row[0] != item::Continuation;
            if (!row.empty() && row[0] == item::Continuation && !items.empty()) {
                StripContinuationMarks(row);
            } else if (bare || ParseRowLineNumber(row, number, length, cursorSeen, leadingSeen)) {
                row.erase(0, static_cast<size_t>(length));
                if (!flush()) ok = false;
                current = number;
                emptyLine = bare;
                inString = afterRem = false;
                defFn = 0;
            } else {
                items.push_back(":");
            }
            TStringList pieces;
            if (ok && !RowToLineText(row, pieces)) ok = false;
            for (size_t k = 0; ok && k < pieces.size(); ++k) {
                if (k > 0) items.push_back(std::string(1, static_cast<char>(zxcode::Number)));
                std::string error;
                if (!LineTextToBytes(pieces[k], items, inString, afterRem, defFn, basicLength, {}, &error)) {
                    if (!error.empty()) {
                        char buf[200];
                        std::snprintf(buf, sizeof buf, "Number %s in line %d is too big! Max. about 1.7E38 allowed.",
                                      error.c_str(), current);
                        UserInterface().ShowMessage(buf);
                    }
                    ok = false;
                }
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
