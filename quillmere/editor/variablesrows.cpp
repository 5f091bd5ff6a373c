/*
 * Converts between the bytes of a variables area and listing rows that hold LET, DIM and FOR
 * definitions. Reading lists the area as text, adds the stored bytes after a number whose text
 * would not reproduce them and breaks long lines into continuation rows; storing joins the rows
 * again and parses line by line. What follows the last variable is not shown: it waits in
 * doc.VariablesTail from VariablesToRows until RowsToVariables appends it. The parsing functions
 * work alike: they eat what they understood from the front of the text, and on failure return
 * false with error set.
 */
#include "quillmere/editor/variablesrows.h"

#include <cstdio>

#include "formats/screen/basiclisting.h"
#include "formats/screen/basictokeniser.h"
#include "model/userinterface.h"

namespace vc::quill {

namespace {

uint8_t At(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Just blanks go; control codes count as contents here.
void TrimLeft(std::string& s) {
    size_t n = 0;
    while (n < s.size() && s[n] == ' ') ++n;
    s.erase(0, n);
}

std::string Trimmed(std::string s) {
    TrimLeft(s);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// ASCII letters only: tokens, 8-bit characters and the bytes of hidden numbers stay.
std::string UpperAscii(std::string s) {
    for (size_t i = 0; i < s.size(); ++i) {
        if (static_cast<uint8_t>(s[i]) == item::HiddenNumber) {
            // With the loop's own ++i this passes the code byte and its five payload bytes, which
            // may have the values of small letters.
            i += 5;
            continue;
        }
        if (s[i] >= 'a' && s[i] <= 'z') s[i] = static_cast<char>(s[i] - 32);
    }
    return s;
}

// pattern takes one string. A result too long for the buffer is cut and still ends with a zero.
std::string Format(const char* pattern, const std::string& text) {
    char buf[200];
    std::snprintf(buf, sizeof buf, pattern, text.c_str());
    return buf;
}

const std::string kMissingStringMarker = "Missing string marker (\")!";

// The five bytes the parser makes of a number text, or empty.
RawBytes ParsedNumber(std::string text) {
    RawBytes bytes;
    // Works on the function's own copy, since the scan takes the number off its text.
    if (!ScanNumberLiteral(text, bytes, true)) return {};
    return bytes;
}

// The stored numbers of the variable at the reader (its value, its elements, or a FOR loop's value,
// limit and step), the reader moved past it; false when it cannot be read whole.
bool ReadVariableNumbers(ByteReader& r, TStringList& numbers) {
    numbers.clear();
    const uint8_t first = r.u8();
    // The top three bits of a variable's first byte give its type and the low five its letter:
    // 0x61 >> 5 is 3, a number with a one-letter name.
    const int kind = first >> 5;
    switch (kind) {
        case 2:
        case 6:
            // Strings and string arrays hold no numbers; the length word leads past them.
            r.skip(r.u16le());
            return true;
        case 3:
            numbers.push_back(r.bytes(5));
            return true;
        case 4: {
            const size_t length = r.u16le();
            // A reader limited to this array keeps the element loop below from running into the
            // next variable.
            ByteReader body(r.view(length));
            const int dims = body.u8();
            // Each dimension takes two bytes; the elements come right after them.
            body.skip(2 * static_cast<size_t>(dims));
            while (body.remaining() >= 5) numbers.push_back(body.bytes(5));
            return true;
        }
        case 5:
            // A long name runs on until a byte with bit 7 set, which is its last character.
            while ((r.u8() & 0x80) == 0) {
            }
            numbers.push_back(r.bytes(5));
            return true;
        case 7:
            for (int i = 0; i < 3; ++i) numbers.push_back(r.bytes(5));
            // The loop's line, two bytes, and its statement, one byte, are not stored as five-byte
            // numbers and so are not collected.
            r.skip(3);
            return true;
        default:
            return false;
    }
}

}  // namespace

// A count beyond the end empties the text.
void DeleteAndTrimLeft(std::string& text, size_t count) {
    text.erase(0, std::min(count, text.size()));
    TrimLeft(text);
}

// The first byte is tested before the scan, to tell a missing number from a malformed one. The
// scan takes the digits off, so a hidden number that belonged to them then stands at the front of
// text.
bool ParseNumberValue(std::string& text, RawBytes& number, std::string& error) {
    TrimLeft(text);
    if (text.empty() || !(text[0] == '-' || text[0] == '.' || IsDigit(At(text, 0)))) {
        error = "Number expected!";
        return false;
    }
    if (!ScanNumberLiteral(text, number, true)) {
        error = "Invalid number!";
        return false;
    }
    // The stored form kept from reading, when the text alone does not give it.
    if (text.size() >= 6 && At(text, 0) == item::HiddenNumber) {
        // The five hidden bytes win over those just scanned from the digits; the code byte before
        // them is dropped.
        number = text.substr(1, 5);
        text.erase(0, 6);
    }
    return true;
}

// Appends the bytes of count numbers and asks for a comma before each but the first. bytes is not
// cleared, and after an error it holds the numbers read so far.
bool ParseNumberList(std::string& text, RawBytes& bytes, int count, std::string& error) {
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            TrimLeft(text);
            if (text.empty() || text[0] != ',') {
                error = "Missing comma after number!";
                return false;
            }
            text.erase(0, 1);
        }
        RawBytes number;
        if (!ParseNumberValue(text, number, error)) return false;
        bytes += number;
    }
    return true;
}

// text has to begin with the opening quote, which is skipped unread. A doubled quote stands for
// one, so "a""b" gives the three characters a"b. The contents are added to bytes without clearing
// it, and text is cut just when the closing quote is found.
bool ParseQuotedString(std::string& text, RawBytes& bytes, bool, std::string& error) {
    size_t p = 1;
    while (p < text.size()) {
        if (text[p] == '"') {
            if (p + 1 < text.size() && text[p + 1] == '"') {
                bytes += '"';
                p += 2;
                continue;
            }
            text.erase(0, p + 1);
            return true;
        }
        bytes += text[p++];
    }
    error = "Missing \" after string expression!";
    return false;
}

// Array elements are stored one after another without separators, so the strings are simply joined
// until expectedLength bytes are there. For a$(2,3) that is 6: "abc","def" ends the loop after the
// second string, and "abcdef" in one piece does as well.
bool ParseStringList(std::string& text, RawBytes& bytes, int expectedLength, std::string& error,
                     const std::string& name, bool escapes) {
    TrimLeft(text);
    while (!text.empty() && static_cast<int>(bytes.size()) < expectedLength) {
        TrimLeft(text);
        if (text.empty() || text[0] != '"') {
            error = kMissingStringMarker;
            return false;
        }
        if (!ParseQuotedString(text, bytes, escapes, error)) return false;
        TrimLeft(text);
        // A comma is asked for just while bytes are missing, so the last string needs none.
        if (static_cast<int>(bytes.size()) < expectedLength && !text.empty()) {
            if (text[0] != ',') {
                error = "Missing comma after string!";
                return false;
            }
            text.erase(0, 1);
        }
    }
    if (static_cast<int>(bytes.size()) != expectedLength) {
        char buf[200];
        std::snprintf(buf, sizeof buf, "Wrong string length of %s (%d instead of %d)!", name.c_str(), expectedLength,
                      static_cast<int>(bytes.size()));
        error = buf;
        return false;
    }
    return true;
}

// Accepts the keyword spelled out or as its one-byte token, the word being tried first. The search
// heeds case, so the caller has to pass upper-case text.
bool SkipPastKeyword(std::string& text, const std::string& keyword, uint8_t token, std::string& error) {
    size_t at = text.find(keyword);
    size_t length = keyword.size();
    if (at == std::string::npos) {
        at = text.find(static_cast<char>(token));
        length = 1;
    }
    if (at == std::string::npos) {
        error = Format("Missing FOR variable identifier (%s)!", keyword);
        return false;
    }
    DeleteAndTrimLeft(text, at + length);
    return true;
}

// Gives the sizes as text without blanks, and in count their product, the number of elements: "(
// 3, 4 )" gives "3,4" and 12. text loses the list including its ")", so the caller goes on at the
// equal sign.
bool ParseDimensionList(std::string& text, std::string& dimensions, int& count, std::string& error) {
    dimensions.clear();
    count = 0;
    TrimLeft(text);
    if (text.empty() || text[0] != '(') {
        error = "Missing dimension list!";
        return false;
    }
    const size_t close = text.find(')');
    if (close == std::string::npos) {
        error = "Missing ) after dimension(s)!";
        return false;
    }
    std::string inner = text.substr(1, close - 1);
    text.erase(0, close + 1);
    // Tested before the split, so that "()" gets a message of its own.
    if (Trimmed(inner).empty()) {
        error = "At least one dimension needed!";
        return false;
    }
    TStringList parts;
    SplitToList(parts, inner, ',');
    // An array holds its number of dimensions in one byte, as ReadVariableNumbers reads it.
    if (parts.size() > 255) {
        char buf[80];
        std::snprintf(buf, sizeof buf, "Too many dimensions (%d)!", static_cast<int>(parts.size()));
        error = buf;
        return false;
    }
    long product = 1;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string field = Trimmed(parts[i]);
        size_t digits = 0;
        while (digits < field.size() && IsDigit(At(field, digits))) ++digits;
        if (digits == 0) {
            error = "Illegal or missing dimension!";
            return false;
        }
        if (digits != field.size()) {
            error = "Missing comma after dimension!";
            return false;
        }
        // More than six digits are not converted but replaced by 1000000, which fails the range
        // test below; std::stol thus gets no text too big for it.
        const long value = digits > 6 ? 1000000 : std::stol(field);
        if (value < 1 || value > 65535) {
            error = "Illegal or missing dimension!";
            return false;
        }
        product *= value;
        if (product > 65535) {
            error = "Dimensions too big!";
            return false;
        }
        if (i > 0) dimensions += ',';
        dimensions += std::to_string(value);
    }
    count = static_cast<int>(product);
    return true;
}

// Makes the keyword one byte first, whether it was typed as a word or stands there as a token, so
// that the rest knows one form. Then the name is cut off, at the "(" for DIM and at the "="
// otherwise, and a "$" in it chooses the string encoding. DIM a(2,3)=1,2,3,4,5,6 gives the name
// "a", the dimensions "2,3" and count 6, so six numbers of five bytes are read. line is used up on
// the way.
bool ParseVariableDefinition(std::string& line, RawBytes& bytes, bool escapes, std::string& error) {
    bytes.clear();
    TrimLeft(line);
    const std::string head = UpperAscii(line.substr(0, 3));
    if (head == "DIM")
        line.replace(0, 3, 1, static_cast<char>(zxcode::Dim));
    else if (head == "LET")
        line.replace(0, 3, 1, static_cast<char>(zxcode::Let));
    else if (head == "FOR")
        line.replace(0, 3, 1, static_cast<char>(zxcode::For));
    const uint8_t kind = line.empty() ? 0 : At(line, 0);
    if (kind != zxcode::Dim && kind != zxcode::Let && kind != zxcode::For) {
        error = "Missing variable identifier (LET, DIM, FOR)!";
        return false;
    }
    DeleteAndTrimLeft(line, 1);
    bool single = false;
    if (kind == zxcode::Dim) {
        const size_t open = line.find('(');
        if (open == std::string::npos) {
            error = "Missing dimension list!";
            return false;
        }
        if (line.find(')', open) == std::string::npos) {
            error = "Missing ) after dimension(s)!";
            return false;
        }
        const std::string name = Trimmed(line.substr(0, open));
        // Keeps the "(", with which ParseDimensionList expects its text to begin.
        std::string rest = line.substr(open);
        std::string dimensions;
        int count = 0;
        if (!ParseDimensionList(rest, dimensions, count, error)) return false;
        TrimLeft(rest);
        if (rest.empty() || rest[0] != '=') {
            error = "Missing equal sign after variable type!";
            return false;
        }
        DeleteAndTrimLeft(rest, 1);
        RawBytes values;
        if (name.find('$') == std::string::npos) {
            // Numeric arrays and FOR variables take a name just when the check sets single; LET
            // takes the others too and encodes them as long names.
            if (!CheckNumericVariableName(name, single) || !single) {
                error = Format("Illegal variable name (%s)!", name);
                return false;
            }
            if (!ParseNumberList(rest, values, count, error)) return false;
            bytes = EncodeNumericArray(name, dimensions, count, values);
        } else {
            if (!IsStringVariableName(name)) {
                error = Format("Illegal variable name (%s)!", name);
                return false;
            }
            // count is the number of characters of all elements together, because the last
            // dimension of a string array is the length of its strings.
            if (!ParseStringList(rest, values, count, error, name, escapes)) return false;
            bytes = EncodeStringArray(name, dimensions, count, values);
        }
        return true;
    }
    const size_t equal = line.find('=');
    if (equal == std::string::npos) {
        error = "Missing equal sign after variable type!";
        return false;
    }
    const std::string name = Trimmed(line.substr(0, equal));
    std::string rest = line.substr(equal + 1);
    TrimLeft(rest);
    if (kind == zxcode::Let) {
        if (name.find('$') == std::string::npos) {
            if (!CheckNumericVariableName(name, single)) {
                error = Format("Illegal variable name (%s)!", name);
                return false;
            }
            RawBytes number;
            // With a count of 1 the list function asks for no comma and reads the plain value.
            if (!ParseNumberList(rest, number, 1, error)) return false;
            bytes = single ? EncodeNumericVariable(name, number) : EncodeLongNumericVariable(name, number);
        } else {
            if (!IsStringVariableName(name)) {
                error = Format("Illegal variable name (%s)!", name);
                return false;
            }
            if (rest.empty() || rest[0] != '"') {
                error = kMissingStringMarker;
                return false;
            }
            RawBytes value;
            if (!ParseQuotedString(rest, value, escapes, error)) return false;
            bytes = EncodeStringVariable(name, value);
        }
        return true;
    }
    if (!CheckNumericVariableName(name, single) || !single) {
        error = Format("Illegal variable name (%s)!", name);
        return false;
    }
    // Lets keywords in small letters be found as well. The name was cut off before and keeps its
    // case.
    rest = UpperAscii(rest);
    RawBytes value, limit, step, loopLine, statement;
    if (!ParseNumberValue(rest, value, error) || !SkipPastKeyword(rest, "TO", zxcode::To, error) ||
        !ParseNumberValue(rest, limit, error) || !SkipPastKeyword(rest, "STEP", zxcode::Step, error) ||
        !ParseNumberValue(rest, step, error) || !SkipPastKeyword(rest, "IN", zxcode::In, error) ||
        !SkipPastKeyword(rest, "LINE", zxcode::Line, error) || !ParseNumberValue(rest, loopLine, error) ||
        !SkipPastKeyword(rest, ":", ':', error) || !ParseNumberValue(rest, statement, error))
        return false;
    // All five are passed in the five-byte form, line and statement too, 25 bytes in this fixed
    // order. An empty result counts as failure.
    bytes = EncodeForVariable(name, value + limit + step + loopLine + statement);
    if (bytes.empty()) {
        error = "Error in FOR variable!";
        return false;
    }
    return true;
}

// All or nothing: the first definition that fails ends the run and empties bytes, so no part of an
// area is handed out. Blank lines are passed over.
void VariablesTextToBytes(const TStringList& lines, RawBytes& bytes, bool escapes, std::string& error) {
    bytes.clear();
    error.clear();
    // A copy, since parsing eats the line.
    for (std::string line : lines) {
        TrimLeft(line);
        if (line.empty()) continue;
        RawBytes one;
        if (!ParseVariableDefinition(line, one, escapes, error)) {
            // The caller judges by error alone, so a failure must not leave it empty.
            if (error.empty()) error = "Error in variable definition!";
            bytes.clear();
            return;
        }
        bytes += one;
    }
}

// Goes over the area twice: VariablesToText makes the lines, then ReadVariableNumbers walks the
// same variables for their stored bytes, so that stored[i] belongs to lines[i]. After that each
// line is copied character by character, with hidden numbers put in where they are needed and
// breaks where the row gets too wide.
void VariablesBytesToRows(std::string_view area, TStringList& rows, RawBytes* tail) {
    rows.clear();
    if (tail) tail->clear();
    TStringList lines;
    VariablesToText(kDialect48K, area, lines, nullptr, lcmNone, lsPlain, 0);
    // The stored numbers of each listed variable, and what follows the last one (the end marker).
    std::vector<TStringList> stored(lines.size());
    ByteReader r(area);
    bool walked = true;
    try {
        for (TStringList& numbers : stored)
            if (!ReadVariableNumbers(r, numbers)) walked = false;
    } catch (const ReadPastEnd&) {
        walked = false;
    }
    // After a failed walk the numbers cannot be matched to the lines, so all are dropped and the
    // rows carry just the text; tail stays empty.
    if (!walked) stored.assign(lines.size(), {});
    if (walked && tail) *tail = RawBytes(r.rest());
    for (size_t index = 0; index < lines.size(); ++index) {
        const std::string& line = lines[index];
        const TStringList& numbers = stored[index];
        // Index of the next stored number, used up in the order in which the line lists the
        // values.
        size_t nextNumber = 0;
        bool afterEqual = false;
        std::string out;
        // Width as shown, not bytes: a token counts as its whole word, a control code with its
        // mark as one, a hidden number as nothing.
        int column = 0;
        bool inQuotes = false;
        for (size_t p = 0; p < line.size();) {
            const uint8_t c = At(line, p);
            // Digits before the "=" belong to a name or a dimension and must not use up a stored
            // number.
            if (c == '=' && !inQuotes) afterEqual = true;
            if (c == '"') {
                inQuotes = !inQuotes;
                out += '"';
                ++column;
                ++p;
            } else if ((c == '.' || IsDigit(c)) && !inQuotes) {
                TBasicItems items;
                long double value;
                const size_t start = p;
                ParseDecimalLiteral(line, p, items, value);
                // When no number could be read, one character is passed so that the loop moves on.
                if (p == start) ++p;
                out.append(line, start, p - start);
                column += static_cast<int>(p - start);
                // A value whose text does not give its stored bytes again keeps them as a hidden
                // number after it, so that storing the rows gives the same area.
                if (afterEqual && nextNumber < numbers.size()) {
                    // The minus sign went into the row as a character of its own, but the stored
                    // bytes are those of the signed value, so it is put back for the comparison.
                    const bool negative = start > 0 && line[start - 1] == '-';
                    const std::string literal = (negative ? "-" : "") + line.substr(start, p - start);
                    const std::string& original = numbers[nextNumber++];
                    // On the way back ParseNumberValue finds these six bytes right behind the
                    // digits and takes the last five as the value.
                    if (ParsedNumber(literal) != original) {
                        out += static_cast<char>(item::HiddenNumber);
                        out += original;
                    }
                }
            } else if (c < 32) {
                // The mark keeps a control code from being taken for an item of the row;
                // RowsToVariables drops the mark again.
                out += static_cast<char>(item::Literal);
                out += static_cast<char>(c);
                ++column;
                ++p;
            } else {
                out += static_cast<char>(c);
                // The table begins with code 165, so code 165 has index 0.
                column += c >= 165 ? static_cast<int>(SpectrumKeywords[c - 165].size()) : 1;
                ++p;
            }
            // No break before a "_" of the text, which would then stand right behind the mark of
            // the new row. A break may fall inside a string.
            if (column >= 80 && p < line.size() && line[p] != '_') {
                rows.push_back(out);
                out = "_";
                // Counting from 5 leaves a continuation row 75 more columns before the next break
                // is due.
                column = 5;
            }
        }
        rows.push_back(out);
    }
}

// Puts the tail into the document together with the rows, because the area cannot be put together
// again without it.
bool VariablesToRows(TEditorDocument& doc, std::string_view area, bool markUnmodified, bool clearUndo) {
    TStringList rows;
    VariablesBytesToRows(area, rows, &doc.VariablesTail);
    // An empty area still needs one row to hold the cursor item.
    if (rows.empty()) rows.push_back("");
    rows[0].insert(0, 1, static_cast<char>(item::Cursor));
    // Read before SetRows and written back after it, so that the flag follows markUnmodified and
    // not the replacing of the rows.
    const bool modified = doc.Modified;
    doc.EditorMode = emVariables;
    doc.SetRows(rows);
    doc.Modified = markUnmodified ? false : modified;
    if (clearUndo) doc.RecordUndoStep(ukRestart);
    doc.UpdateSelection(false);
    return true;
}

// Problems set a flag instead of returning, because the cursor item taken out at the start has to
// go back in each case. area is written just on success and otherwise keeps the caller's bytes.
bool RowsToVariables(TEditorDocument& doc, RawBytes& area) {
    const TEditorPosition caret = doc.RemoveCursorItem();
    TStringList lines;
    std::string current;
    bool started = false, failed = false, inQuotes = false;
    for (const std::string& stored : doc.Rows) {
        std::string row = stored;
        // A continuation is joined to current, and inQuotes lives on, since a string may have been
        // broken there. Another row first hands over the line collected so far and starts outside
        // quotes.
        if (!row.empty() && row[0] == item::Continuation) {
            StripContinuationMarks(row);
        } else {
            if (started && !current.empty()) lines.push_back(current);
            current.clear();
            started = true;
            inQuotes = false;
        }
        for (size_t p = 0; p < row.size();) {
            const uint8_t c = At(row, p);
            const size_t n = static_cast<size_t>(ItemLength(row, p));
            if (IsSpecialObject(c)) {
                UserInterface().ShowMessage("Special objects are not allowed in variables listings!");
                failed = true;
                break;
            }
            // The mark drops out and the bare byte goes on. A hidden number outside quotes stays
            // whole for ParseNumberValue, and the codes from Ink to Over keep their parameters.
            if (c == item::Literal && n == 2)
                current += row[p + 1];
            else if (c == item::HiddenNumber && n == 6 && !inQuotes)
                current.append(row, p, n);
            else if (c >= item::Ink && c <= item::Over)
                current.append(row, p, n);
            else if (c == '"') {
                inQuotes = !inQuotes;
                current += '"';
            } else if (c == '%' && !inQuotes && p + 1 < row.size() && IsLetter(At(row, p + 1))) {
            } else
                current += row[p];
            // Passes the whole item, so that parameter bytes are not looked at as characters. A
            // "%" before a letter outside quotes has added nothing, which turns a marked name into
            // the plain one.
            p += n;
        }
        if (failed) break;
    }
    // The last line has no row after it that would hand it over.
    if (!current.empty()) lines.push_back(current);
    bool ok = !failed;
    if (ok) {
        std::string error;
        RawBytes bytes;
        VariablesTextToBytes(lines, bytes, false, error);
        if (!error.empty()) {
            UserInterface().ShowMessage(error);
            ok = false;
        } else {
            area = bytes + doc.VariablesTail;
        }
    }
    doc.RestoreCursorItem(caret);
    doc.RecordUndoStep(ukRestart);
    doc.LayoutRows();
    doc.RepaintRequest |= 1;
    return ok;
}

}  // namespace vc::quill
