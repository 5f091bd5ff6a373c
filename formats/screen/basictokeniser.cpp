/*
 * Turns typed BASIC text into tokenised program lines, and packs single variables into
 * variables-area records. BasicTextToStream drives the program side: it first replaces keyword
 * texts by tokens in place, then LineTextToBytes splits each text line into items, and
 * WriteBasicLine joins the collected items when the next numbered line or the end of the text is
 * reached. Tokenising has to come first, because the item walk knows BIN, REM and DEF FN only as
 * token codes. The item list and the DEF FN state live across continuation lines, while the string
 * and REM states start afresh with each text line. The variable encoders stand apart from this
 * path and return an empty record for input they refuse.
 */
#include "formats/screen/basictokeniser.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "formats/screen/basicnumber.h"
#include "model/userinterface.h"

namespace vc {

namespace {

bool IsAsciiLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(uint8_t c) { return IsAsciiLetter(c) || IsDigit(c); }
// The cast matters where char is signed: token codes above 127 would otherwise compare as negative
// numbers. There is no range check, so the index must lie inside the text.
uint8_t At(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }

// A pattern with a single %d may be used without b, since printf ignores surplus arguments. Longer
// results are cut to the buffer.
std::string Format(const char* pattern, int a, int b = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, pattern, a, b);
    return buf;
}

std::string Joined(const TBasicItems& items) {
    size_t total = 0;
    for (const auto& item : items) total += item.size();
    std::string out;
    out.reserve(total);
    for (const auto& item : items) out += item;
    return out;
}

// The five bytes of a number literal of a program line. A value too small for the floating form is 0,
// as the Spectrum's own calculator makes it; a value too big has no form: false.
bool EncodeProgramNumber(long double value, RawBytes& bytes) {
    bytes = EncodeZXNumber(value);
    if (!bytes.empty()) return true;
    // An empty encoding alone does not tell too small from too big, so the magnitude decides.
    // Infinity and NaN fail isfinite and count as having no form.
    if (std::isfinite(value) && std::fabs(value) < 1) {
        bytes.assign(5, '\0');
        return true;
    }
    return false;
}

// The hidden number after a literal whose characters end at pos: the one already in the text, or the
// encoded value. False for a value too big.
bool AddHiddenNumber(std::string_view line, size_t pos, long double value, TBasicItems& items,
                     const TItemLengthRoutine& itemLength) {
    // Only the presence of a number matters here, so the position and bytes found go into
    // throwaway variables. A number already in the text wins over the literal's value, and
    // LineTextToBytes copies it when it reaches its 14.
    size_t at = pos;
    std::string five;
    if (FindHiddenNumber(line, at, five, itemLength)) return true;
    RawBytes bytes;
    if (!EncodeProgramNumber(value, bytes)) return false;
    items.push_back(std::string(1, static_cast<char>(zxcode::Number)) + bytes);
    return true;
}

// Splits at commas and trims blanks and control characters from each field. "3, 4" gives dims 3
// and 4 and product 12; an empty field, as in "3,,4" or after a trailing comma, refuses the whole
// text.
bool ParseDimensionText(std::string_view text, std::vector<uint16_t>& dims, uint64_t& product) {
    dims.clear();
    product = 1;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string_view field = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
        while (!field.empty() && static_cast<uint8_t>(field.front()) <= 32) field.remove_prefix(1);
        while (!field.empty() && static_cast<uint8_t>(field.back()) <= 32) field.remove_suffix(1);
        unsigned value = 0;
        auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
        // The number must fill its field, so "3x" is refused although its start converts. A sign
        // is refused too, as from_chars takes none for a plus and no minus for an unsigned value.
        if (field.empty() || ec != std::errc() || end != field.data() + field.size() || value < 1 ||
            value > 65535)
            return false;
        dims.push_back(static_cast<uint16_t>(value));
        // The record keeps the number of dimensions in a single byte.
        if (dims.size() > 255) return false;
        // Saturate: any product above 65535 cannot match an element count.
        product = std::min<uint64_t>(product * value, 1u << 20);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return true;
}

RawBytes ArrayRecord(uint8_t first, const std::vector<uint16_t>& dims, std::string_view data) {
    ByteWriter w;
    // The length field counts what follows it: the dimension count, two bytes per dimension and
    // the data. Twelve numbers in a 3 by 4 array give 60 + 4 + 1 = 65. It is 16 bits wide, so
    // callers check the sum before they come here.
    w.u8(first).u16le(static_cast<uint32_t>(data.size() + 2 * dims.size() + 1)).u8(static_cast<uint32_t>(dims.size()));
    for (uint16_t d : dims) w.u16le(d);
    w.bytes(data);
    return w.take();
}

// Maps A or a to 1 and Z or z to 26: setting bit 5 makes the letter lower case, and 97 - 96 is 1.
// Meaningful for letters only, so callers check the name first.
int LetterCode(char c) { return (static_cast<uint8_t>(c) | 0x20) - 96; }

}  // namespace

// The length follows from the code alone, even when the line ends inside the item. Code that reads
// the item's bytes must compare with the line size itself.
int BasicItemLength(std::string_view line, size_t pos) {
    if (pos >= line.size()) return 1;
    uint8_t c = At(line, pos);
    if (c == zxcode::Number) return 6;
    if (c >= zxcode::Literal && c <= zxcode::Over) return 2;
    if (c == zxcode::At || c == zxcode::Tab) return 3;
    return 1;
}

bool BasicTextToProgram(const TStringList& lines, RawBytes& program, BasicDialect dialect) {
    // Tokenising rewrites the lines, so it works on a copy and the caller's text stays as typed.
    TStringList work = lines;
    ByteWriter stream;
    bool ok = BasicTextToStream(work, stream, dialect);
    // Lines written before a failure are dropped here, whereas BasicTextToStream leaves them in
    // its stream.
    program = ok ? stream.take() : RawBytes();
    return ok;
}

bool BasicTextToStream(TStringList& lines, ByteWriter& stream, BasicDialect dialect) {
    if (lines.empty() || lines.front().empty()) return true;
    TokenizeLines(lines, dialect);
    // Stays -1 until a numbered line appears. Text before the first line number is collected under
    // -1, and WriteBasicLine then refuses it with its message about the range.
    int current = -1;
    TBasicItems items;
    int defFnState = 0;
    for (std::string& text : lines) {
        bool inString = false, inRem = false;
        int number = 0, length = 0;
        std::string rest;
        if (ParseLineNumber(text, number, length)) {
            rest = text.substr(static_cast<size_t>(length));
            // The items collected so far belong to the previous number, so they must be written
            // before current changes. On the first numbered line there are none, and nothing is
            // written.
            if (!WriteBasicLine(stream, current, items)) return false;
            current = number;
            defFnState = 0;
        } else {
            items.push_back(":");
            rest = text;
        }
        std::string error;
        // No routine for other characters is passed, so the walk can fail here only because of a
        // number that is too big, and error then names it.
        if (!LineTextToBytes(rest, items, inString, inRem, defFnState, BasicItemLength, {}, &error)) {
            ShowNumberTooBig(error, current);
            return false;
        }
    }
    // No further line number comes to flush the last program line, so it is written here.
    return WriteBasicLine(stream, current, items);
}

bool TokenizeLines(TStringList& lines, BasicDialect dialect) {
    bool changed = false;
    for (std::string& line : lines)
        if (TokenizeLine(line, dialect)) changed = true;
    return changed;
}

bool TokenizeLine(std::string& line, BasicDialect dialect) {
    bool inString = false, inRem = false, changed = false;
    TokenizeKeywords(line, dialect, inString, inRem, changed);
    return changed;
}

void TokenizeKeywords(std::string& line, BasicDialect dialect, bool& inString, bool& inRem, bool& changed,
                      const TItemLengthRoutine& itemLength, const TOtherCharRoutine& other) {
    // A step is at least 1, so an item length of 0 or less cannot keep the walk on one spot.
    auto step = [&](size_t p) {
        int n = itemLength ? itemLength(line, p) : 1;
        return static_cast<size_t>(n < 1 ? 1 : n);
    };
    auto skipLetters = [&](size_t p) {
        while (p < line.size() && IsAsciiLetter(At(line, p))) ++p;
        return p;
    };
    size_t p = 0;
    while (p < line.size()) {
        const uint8_t c = At(line, p);
        if (c == zxcode::Quote) {
            // A doubled quote inside a string switches the state off and on again, so the text
            // after it still counts as string.
            if (!inRem) inString = !inString;
            p += step(p);
        } else if (c == '%') {
            // The word after the sign is passed over whole and is not tried as a keyword. The sign
            // itself stays in the line for LineTextToBytes to judge.
            ++p;
            while (p < line.size() && IsAsciiAlnum(At(line, p))) ++p;
        } else if (c == '<' || c == '>' || IsAsciiLetter(c) || c == zxcode::On) {
            if (dialect == kDialectNoKeywords || inString || inRem) {
                p += step(p);
                continue;
            }
            std::string token;
            int tokenLength = 0;
            if (MatchKeyword(line, p, dialect, token, true, tokenLength)) {
                changed = true;
                // Everything after REM is comment text, so this state stops keyword matching for
                // the rest of the line.
                if (token.size() == 1 && At(token, 0) == zxcode::Rem) inRem = true;
                // One blank before a keyword is dropped, and p moves back with the text. In "a AND
                // b" the token moves from index 2 to 1; without the step back, the advance below
                // would skip one character too many.
                if (p > 0 && line[p - 1] == ' ') {
                    line.erase(p - 1, 1);
                    --p;
                }
                p += static_cast<size_t>(tokenLength);
            } else if (IsAsciiLetter(c)) {
                // Passing the whole run of letters keeps a keyword from being found inside a word,
                // such as "print" in "sprint".
                p = skipLetters(p);
            } else if (c == zxcode::On) {
                // An On code that starts no keyword is passed together with the letters directly
                // behind it, so those are not tried on their own.
                p = skipLetters(p + 1);
            } else {
                ++p;
            }
        } else if (c == zxcode::Rem) {
            // A REM that was already a token when the text came in has the same effect as one just
            // matched. Inside a string the code is only a character.
            if (!inString) inRem = true;
            p += step(p);
        } else {
            // The routine may edit the line, and its result is ignored in this walk. The step is
            // measured afterwards, on the line as it then stands.
            if (other) other(line, p);
            p += step(p);
        }
    }
}

// Walks the line once, with inString and inRem switching off number, name and keyword handling.
// defFnState is 0 normally, 1 after DEF FN and 2 inside its parameter brackets; a closing bracket
// sets it back to 0. The line size is read once at the start, so a routine passed as other must
// not shorten the line.
bool LineTextToBytes(std::string& line, TBasicItems& items, bool& inString, bool& inRem, int& defFnState,
                     const TItemLengthRoutine& itemLength, const TOtherCharRoutine& other, std::string* error) {
    const size_t size = line.size();
    size_t p = 0;
    auto one = [&](size_t at) { items.push_back(line.substr(at, 1)); };
    auto tooBig = [&](size_t from, size_t to) {
        if (error) *error = line.substr(from, to - from);
        return false;
    };
    while (p < size) {
        const uint8_t c = At(line, p);
        const bool plain = !inString && !inRem;
        if (c == zxcode::Number) {
            // A marker with fewer than five bytes left in the line is dropped with its remains,
            // because it would swallow bytes of whatever follows.
            if (p + 5 < size) items.push_back(line.substr(p, 6));
            p += 6;
        } else if (c == zxcode::Literal) {
            // A literal number marker brings its five bytes along, like 14 itself: a marker without
            // them would make the Spectrum take the next five bytes of the line as the number. Each
            // of the five may be a literal byte too (BASin text escapes them).
            if (p + 1 < size && At(line, p + 1) == zxcode::Number) {
                std::string number(1, static_cast<char>(zxcode::Number));
                // Collects five bytes, skipping a 15 in front of each. A byte of value 15 must
                // therefore be written as 15 15, or it is taken as such a prefix.
                for (p += 2; number.size() < 6 && p < size; ++p) {
                    if (At(line, p) == zxcode::Literal && p + 1 < size) ++p;
                    number += line[p];
                }
                // When the line ends before five bytes are found, the whole group is left out.
                if (number.size() == 6) items.push_back(number);
                continue;
            }
            // The byte goes in without its 15 and without any state change: a quote written this
            // way opens no string.
            if (p + 1 < size) one(p + 1);
            p += 2;
        } else if (c >= zxcode::Ink && c <= zxcode::Over) {
            if (p + 1 < size) items.push_back(line.substr(p, 2));
            p += 2;
        } else if (c == zxcode::At || c == zxcode::Tab) {
            // Both parameters go along unread: as characters they could open a string, hide a
            // keyword or get a hidden number of their own.
            if (p + 2 < size) items.push_back(line.substr(p, 3));
            p += 3;
        } else if (c == zxcode::Quote) {
            if (!inRem) inString = !inString;
            one(p++);
        } else if (c == '%') {
            std::string token;
            size_t matched = 0;
            // The sign is dropped only where a keyword text follows outside strings and comments,
            // so "%print" becomes five plain letters. The walk is not told the dialect and tests
            // against kDialectBetaBasic4. Any other "%" stays in the program.
            if (!(plain && p + 1 < size && IsAsciiLetter(At(line, p + 1)) &&
                  KeywordAt(line, p + 1, kDialectBetaBasic4, token, matched)))
                one(p);
            ++p;
        } else if (c == '(') {
            // Only the first bracket after DEF FN opens the parameter list. Brackets in the
            // expression behind it find state 0 and change nothing.
            if (defFnState == 1) defFnState = 2;
            one(p++);
        } else if (c == ')') {
            defFnState = 0;
            one(p++);
        } else if (c == '.' || IsDigit(c)) {
            if (!plain) {
                one(p++);
                continue;
            }
            const size_t start = p;
            long double value = 0;
            // ParseDecimalLiteral adds the characters and moves p, so the hidden number lands
            // right behind them. A text that does not convert, such as "1E", keeps its characters
            // but gets no number, and the walk goes on.
            if (ParseDecimalLiteral(line, p, items, value) &&
                !AddHiddenNumber(line, p, value, items, itemLength))
                return tooBig(start, p);
        } else if (IsAsciiLetter(c)) {
            // Outside strings and comments the run of letters and digits is taken in one go, so
            // the 1 in "a1" belongs to the name and gets no hidden number.
            if (!plain) {
                one(p++);
                continue;
            }
            while (p < size && IsAsciiAlnum(At(line, p))) one(p++);
            // Each parameter needs a slot where the Spectrum puts the argument when the function
            // is called. In DEF FN a(x,y$) the a is read in state 1 and gets none; x gets one
            // directly, and y gets its slot after the "$".
            if (defFnState == 2) {
                if (p < size && line[p] == '$') one(p++);
                // A slot may already be in the text, plain or behind a 15. A second one would
                // spoil the parameter list.
                const bool hidden = p < size && (At(line, p) == zxcode::Number ||
                                                 (At(line, p) == zxcode::Literal && p + 1 < size &&
                                                  At(line, p + 1) == zxcode::Number));
                if (!hidden) items.push_back(std::string(1, static_cast<char>(zxcode::Number)) + std::string(5, '\0'));
            }
        } else if (c == zxcode::Bin) {
            if (!plain) {
                one(p++);
                continue;
            }
            const size_t start = p;
            int value = 0;
            if (ParseBinaryLiteral(line, p, items, value) && !AddHiddenNumber(line, p, value, items, itemLength))
                return tooBig(start, p);
        } else if (c == zxcode::DefFn) {
            if (plain) defFnState = 1;
            one(p++);
        } else if (c == zxcode::Rem) {
            if (!inString) inRem = true;
            one(p++);
        } else {
            // A refusal leaves error untouched, which lets a caller tell it from a number that is
            // too big.
            if (other && !other(line, p)) return false;
            one(p++);
        }
    }
    return true;
}

void ShowNumberTooBig(const std::string& literal, int lineNumber) {
    if (literal.empty()) return;
    char buf[200];
    std::snprintf(buf, sizeof buf, "Number %s in line %d is too big! Max. about 1.7E38 allowed.", literal.c_str(),
                  lineNumber);
    UserInterface().ShowMessage(buf);
}

bool WriteBasicLine(ByteWriter& stream, int lineNumber, TBasicItems& items) {
    // Nothing collected counts as success, so a line number without any text leaves no line in the
    // program.
    if (items.empty()) return true;
    items.push_back(std::string(1, static_cast<char>(zxcode::Enter)));
    std::string bytes = Joined(items);
    // Cleared before the checks, so a refused line leaves no items behind for the next one.
    items.clear();
    // The ENTER is part of the counted length; the four bytes of number and length are not.
    if (bytes.size() > static_cast<size_t>(kMaxBasicLineBytes)) {
        UserInterface().ShowMessage(Format("Line %d uses %d bytes. Max. 48152 bytes allowed!", lineNumber,
                                           static_cast<int>(bytes.size())));
        return false;
    }
    if (lineNumber < 0 || lineNumber > 65535) {
        UserInterface().ShowMessage(Format("Line number (%d) must be between 0 and 65535!", lineNumber));
        return false;
    }
    stream.u16be(static_cast<uint32_t>(lineNumber)).u16le(static_cast<uint32_t>(bytes.size())).bytes(bytes);
    return true;
}

// For "  10 PRINT" this gives number 10 and length 4; the blank after the digits is not counted.
// On false both results are 0.
bool ParseLineNumber(std::string_view text, int& number, int& length) {
    number = 0;
    length = 0;
    size_t p = 0;
    while (p < text.size() && At(text, p) <= 32) ++p;
    size_t digits = 0;
    long value = 0;
    while (p + digits < text.size() && IsDigit(At(text, p + digits))) {
        // The cap keeps a long run of digits from overflowing while still being above 65535. Such
        // a text is then no line number, and BasicTextToStream treats it as a continuation.
        value = std::min<long>(value * 10 + (text[p + digits] - '0'), 1000000);
        ++digits;
    }
    if (digits == 0 || value > 65535) return false;
    number = static_cast<int>(value);
    length = static_cast<int>(p + digits);
    return true;
}

bool ParseDecimalLiteral(std::string_view text, size_t& pos, TBasicItems& items, long double& value) {
    value = 0;
    const size_t start = pos;
    bool allowDot = true, allowE = true, failed = false;
    auto take = [&] { items.push_back(std::string(1, text[pos++])); };
    while (pos < text.size()) {
        const uint8_t c = At(text, pos);
        if (IsDigit(c)) {
            take();
        } else if (c == '.' && allowDot) {
            allowDot = false;
            take();
        } else if ((c == 'E' || c == 'e') && allowE) {
            // After an exponent neither a point nor a second E belongs to the literal: "1E5.2"
            // ends before the point.
            allowE = allowDot = false;
            take();
            if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) take();
            // The characters taken stay in items even now, so the program shows the text as typed.
            if (pos >= text.size() || !IsDigit(At(text, pos))) failed = true;
        } else {
            break;
        }
    }
    if (failed || pos == start) return false;
    std::string_view literal = text.substr(start, pos - start);
    const char* first = literal.data();
    const char* last = first + literal.size();
    long double result = 0;
    auto [end, ec] = std::from_chars(first, last, result);
    if (ec == std::errc::result_out_of_range) {
        // Beyond long double: decide by the exponent's sign (digits before it cannot overflow).
        size_t e = literal.find_first_of("Ee");
        // "1E-9999" gives 0 and "1E9999" gives infinity, which later has no 5-byte form.
        bool small = e != std::string_view::npos && e + 1 < literal.size() && literal[e + 1] == '-';
        value = small ? 0 : HUGE_VALL;
        return true;
    }
    if (ec != std::errc() || end != last) return false;
    value = result;
    return true;
}

bool ParseBinaryLiteral(std::string_view text, size_t& pos, TBasicItems& items, int& value) {
    value = 0;
    // The character at pos is taken without a look at it, so the caller must have found BIN there.
    if (pos < text.size()) items.push_back(std::string(1, text[pos++]));
    int digits = 0;
    bool ok = true;
    long v = 0;
    // Takes decimal digits too, so that a wrong literal such as 102 is consumed whole and its 2
    // does not become a number of its own. 101 runs through 1, 2 and 5.
    while (pos < text.size() && IsDigit(At(text, pos))) {
        int d = text[pos] - '0';
        items.push_back(std::string(1, text[pos++]));
        ++digits;
        if (d > 1) ok = false;
        v = v * 2 + d;
        // Holding v at 65536 prevents overflow however many digits follow. Leading zeros do not
        // count towards the limit.
        if (v >= 65536) {
            ok = false;
            v = 65536;
        }
    }
    if (!ok || digits == 0) return false;
    value = static_cast<int>(v);
    return true;
}

bool ScanNumberLiteral(std::string& text, std::string& result, bool allowMinus) {
    size_t pos = 0;
    bool negative = false;
    if (allowMinus && !text.empty() && text[0] == '-') {
        negative = true;
        pos = 1;
    }
    TBasicItems items;
    long double value = 0;
    bool ok = ParseDecimalLiteral(text, pos, items, value);
    std::string taken = text.substr(0, pos);
    // The characters are removed from text on failure as well; the caller gets them back in
    // result, including the minus.
    text.erase(0, pos);
    if (ok) {
        // The sign is applied after parsing, as the literal parser takes none. A value without a
        // 5-byte encoding is refused, with no replacement by 0 as in program lines.
        result = EncodeZXNumber(negative ? -value : value);
        if (result.size() == 5) return true;
    }
    result = taken;
    return false;
}

bool FindHiddenNumber(std::string_view line, size_t& pos, std::string& fiveBytes,
                      const TItemLengthRoutine& itemLength) {
    size_t p = pos;
    while (p + 5 < line.size()) {
        const uint8_t c = At(line, p);
        if (c == zxcode::Number) {
            fiveBytes = std::string(line.substr(p + 1, 5));
            pos = p;
            return true;
        }
        // A printable character or ENTER ends the search, so a number belonging to a later literal
        // is not found. Control codes are passed with their parameters, so a colour parameter of
        // 14 is not taken for the marker.
        if (c == zxcode::Enter || c >= 33) return false;
        int n = itemLength ? itemLength(line, p) : 1;
        p += static_cast<size_t>(n < 1 ? 1 : n);
    }
    return false;
}

bool IsStringVariableName(std::string_view name) {
    return name.size() == 2 && IsAsciiLetter(At(name, 0)) && name[1] == '$';
}

bool CheckNumericVariableName(std::string_view name, bool& singleLetter) {
    // Tells only that the name has one character; it proves a letter only together with a true
    // result.
    singleLetter = name.size() == 1;
    if (name.empty() || !IsAsciiLetter(At(name, 0))) return false;
    for (size_t i = 1; i < name.size(); ++i)
        if (!IsAsciiAlnum(At(name, i)) && name[i] != ' ') return false;
    return true;
}

RawBytes EncodeStringVariable(std::string_view name, std::string_view value) {
    if (!IsStringVariableName(name) || value.size() > 65535) return {};
    ByteWriter w;
    // The top three bits of the first byte give the kind of variable and the low five the letter.
    // a$ holding "HI" becomes 65, 2, 0, H, I.
    w.u8(static_cast<uint32_t>(LetterCode(name[0]) + 64)).u16le(static_cast<uint32_t>(value.size())).bytes(value);
    return w.take();
}

RawBytes EncodeNumericVariable(std::string_view name, std::string_view fiveBytes) {
    bool single;
    if (!CheckNumericVariableName(name, single) || !single || fiveBytes.size() != 5) return {};
    ByteWriter w;
    w.u8(static_cast<uint32_t>(LetterCode(name[0]) + 96)).bytes(fiveBytes);
    return w.take();
}

RawBytes EncodeLongNumericVariable(std::string_view name, std::string_view fiveBytes) {
    bool single;
    if (!CheckNumericVariableName(name, single) || fiveBytes.size() != 5) return {};
    // The Spectrum stores a name without its spaces, in lower case; a one-character name has the
    // one-letter form instead.
    std::string stored;
    for (char c : name)
        if (c != ' ') stored += static_cast<char>(IsAsciiLetter(static_cast<uint8_t>(c)) ? (c | 0x20) : c);
    // Tested after the blanks are gone, so "a " is refused like "a".
    if (stored.size() < 2) return {};
    ByteWriter w;
    w.u8(static_cast<uint32_t>(LetterCode(stored[0]) + 160));
    w.bytes(std::string_view(stored).substr(1, stored.size() - 2));
    // Bit 7 marks the last character of the name, as no length is stored. "Ab 1" is stored as 161,
    // 98, 177 and then the five bytes.
    w.u8(static_cast<uint8_t>(stored.back()) | 0x80u);
    w.bytes(fiveBytes);
    return w.take();
}

RawBytes EncodeNumericArray(std::string_view name, std::string_view dimensions, int count,
                            std::string_view data) {
    bool single;
    if (!CheckNumericVariableName(name, single) || !single || count <= 0) return {};
    if (data.size() != 5 * static_cast<size_t>(count)) return {};
    std::vector<uint16_t> dims;
    uint64_t product;
    if (!ParseDimensionText(dimensions, dims, product) || product != static_cast<uint64_t>(count)) return {};
    // This limits a one-dimensional array to 13106 numbers: 65530 bytes of data and 3 for the
    // dimension part.
    if (data.size() + 2 * dims.size() + 1 > 65535) return {};
    return ArrayRecord(static_cast<uint8_t>(LetterCode(name[0]) + 128), dims, data);
}

RawBytes EncodeStringArray(std::string_view name, std::string_view dimensions, int count,
                           std::string_view data) {
    // An element is one character here, so the product includes the string length as a dimension:
    // 3,4 needs 12 bytes.
    if (!IsStringVariableName(name) || count <= 0 || data.size() != static_cast<size_t>(count)) return {};
    std::vector<uint16_t> dims;
    uint64_t product;
    if (!ParseDimensionText(dimensions, dims, product) || product != static_cast<uint64_t>(count)) return {};
    if (data.size() + 2 * dims.size() + 1 > 65535) return {};
    return ArrayRecord(static_cast<uint8_t>(LetterCode(name[0]) + 192), dims, data);
}

RawBytes EncodeForVariable(std::string_view name, std::string_view data) {
    bool single;
    // The input is five numbers of five bytes. The record keeps the first three as they are and
    // shortens the last two, giving 1 + 15 + 2 + 1 = 19 bytes.
    if (!CheckNumericVariableName(name, single) || !single || data.size() != 25) return {};
    int lineKind, statementKind;
    long double line = DecodeZXNumber(data.substr(15, 5), lineKind);
    long double statement = DecodeZXNumber(data.substr(20, 5), statementKind);
    if (lineKind != zxnInteger || line < 0 || line > 65535) return {};
    if (statementKind != zxnInteger || statement < 0 || statement > 255) return {};
    ByteWriter w;
    w.u8(static_cast<uint32_t>(LetterCode(name[0]) + 224)).bytes(data.substr(0, 15));
    w.u16le(static_cast<uint32_t>(line)).u8(static_cast<uint32_t>(statement));
    return w.take();
}

}  // namespace vc
