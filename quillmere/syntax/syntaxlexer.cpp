/*
 * Cuts the prepared source text into tokens, one for each call of Next after Open. Next passes
 * over blanks, notes where the symbol starts, finds its end with a local index, moves there with
 * Advance and lets Make copy the bytes between. Two flags carried from call to call tell whether
 * the coming symbol begins a statement or a row. Most tests look at the raw byte or at the logical
 * one on purpose, since a literal item may form names, numbers and punctuation but no keyword,
 * quote or line end.
 */
#include "quillmere/syntax/syntaxlexer.h"

namespace vc::syntax {

namespace {

// These are compared with raw bytes, so the same value inside a literal item does not count: 15
// followed by 234 is no REM.
constexpr uint8_t kEnter = 13;
constexpr uint8_t kHiddenNumber = 14;
constexpr uint8_t kLiteral = 15;
constexpr uint8_t kRem = 234;
constexpr uint8_t kThen = 203;
constexpr uint8_t kElse = 148;
constexpr uint8_t kDefProc = 129;
constexpr uint8_t kProc = 130;

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsPunct(uint8_t c) {
    switch (c) {
    case '=': case '<': case '>': case '+': case '-': case '*': case '/': case '^':
    case '(': case ')': case ',': case ';': case ':': case '\'': case '#': case '$': case '!':
        return true;
    default:
        return false;
    }
}

}  // namespace

// text_ is a view, so the caller must keep the text alive and unchanged while tokens are read. The
// first symbol counts as the start of both a row and a statement.
void TSyntaxLexer::Open(std::string_view text, int dialect, bool variables) {
    text_ = text;
    pos_ = 0;
    line_ = 1;
    lineStart_ = 0;
    dialect_ = dialect;
    variables_ = variables;
    statementStart_ = true;
    rowFirst_ = true;
}

// p must lie inside the text. The bytes 15 65 give 65 with width 2; a 15 that is the last byte has
// no partner and stands for itself with width 1.
uint8_t TSyntaxLexer::LogicalAt(size_t p, size_t& width) const {
    const uint8_t c = static_cast<uint8_t>(text_[p]);
    if (c == kLiteral && p + 1 < text_.size()) {
        width = 2;
        return static_cast<uint8_t>(text_[p + 1]);
    }
    width = 1;
    return c;
}

bool TSyntaxLexer::AtContinuation(size_t p) const {
    return p + 1 < text_.size() && static_cast<uint8_t>(text_[p]) == kEnter && text_[p + 1] == '_';
}

// p must be at the 13. All the underscores that begin the next row are passed, so 13 "__A" ends at
// the "A".
size_t TSyntaxLexer::SkipContinuation(size_t p) const {
    ++p;
    while (p < text_.size() && text_[p] == '_') ++p;
    return p;
}

// After Open, pos_ moves only here, which keeps line_ and lineStart_ in step with it. A count that
// runs past the end stops at the end. Continuation rows raise line_ too, so positions refer to
// rows of the editor and not to program lines.
void TSyntaxLexer::Advance(size_t count) {
    const size_t end = pos_ + count < text_.size() ? pos_ + count : text_.size();
    for (; pos_ < end; ++pos_)
        if (static_cast<uint8_t>(text_[pos_]) == kEnter) {
            ++line_;
            lineStart_ = pos_ + 1;
        }
}

void TSyntaxLexer::SkipBlanks() {
    while (pos_ < text_.size()) {
        const uint8_t c = static_cast<uint8_t>(text_[pos_]);
        if (c == ' ' || c == 9) {
            Advance(1);
        } else if (c >= 16 && c <= 21) {
            Advance(2);  // a colour item and its value
        } else if (c == kHiddenNumber && pos_ + 5 < text_.size()) {
            // The mark 14 and its five bytes go as one unit. With fewer than five bytes left the
            // 14 is not skipped and becomes an error token.
            Advance(6);
        } else if (c == kLiteral && pos_ + 1 < text_.size() && static_cast<uint8_t>(text_[pos_ + 1]) < 32) {
            Advance(2);
        } else if (AtContinuation(pos_)) {
            Advance(SkipContinuation(pos_) - pos_);
        } else {
            break;
        }
    }
}

// Copies from start up to pos_, so Advance must have passed the symbol before this is called.
// Strings keep their literal marks. A string continued over rows comes out joined: "AB, then 13
// and _CD" gives "ABCD" in quotes.
TLexToken TSyntaxLexer::Make(TLexKind kind, size_t start, int line, int column) {
    TLexToken t;
    t.kind = kind;
    t.line = line;
    t.column = column;
    t.offset = start;
    for (size_t p = start; p < pos_ && p < text_.size(); ++p) {
        const uint8_t c = static_cast<uint8_t>(text_[p]);
        // Literal marks and the ends of continued rows are no part of the symbol's text.
        if (c == kLiteral && kind != lkString && p + 1 < pos_) continue;
        if (c == kEnter) {
            while (p + 1 < pos_ && text_[p + 1] == '_') ++p;
            continue;
        }
        t.text += static_cast<char>(c);
    }
    return t;
}

// A name at p: an optional "%", a letter, then letters and digits, with blanks inside (not at its
// end). Literal items count as the bytes they stand for.
bool TSyntaxLexer::ReadName(size_t& p, std::string& text) const {
    size_t q = p, w = 1;
    if (q < text_.size() && text_[q] == '%') ++q;
    if (q >= text_.size() || !IsLetter(LogicalAt(q, w))) return false;
    text.clear();
    q += w;
    size_t end = q;
    while (q < text_.size()) {
        const uint8_t c = LogicalAt(q, w);
        if (IsLetter(c) || IsDigit(c)) {
            q += w;
            end = q;
        } else if (c == ' ' && w == 1) {
            ++q;
        } else {
            break;
        }
    }
    // p changes only on success and stops after the last letter or digit: in "a b  +" the name is
    // "a b" and the blanks before "+" stay unread. A literal blank ends the name, as its width is
    // 2.
    p = end;
    return true;
}

TLexToken TSyntaxLexer::Next() {
    SkipBlanks();
    const size_t start = pos_;
    const int line = line_;
    const int column = static_cast<int>(pos_ - lineStart_) + 1;
    const bool atStart = statementStart_;
    const bool rowFirst = rowFirst_;
    // Both flags are cleared for the symbol after this one; the branches for a line end, a row's
    // line number, ":" and THEN or ELSE set them again.
    statementStart_ = false;
    rowFirst_ = false;
    if (pos_ >= text_.size()) return Make(lkEnd, start, line, column);
    size_t width = 1;
    const uint8_t raw = static_cast<uint8_t>(text_[pos_]);
    const uint8_t c = LogicalAt(pos_, width);

    if (raw == kEnter) {
        Advance(1);
        statementStart_ = true;
        rowFirst_ = true;
        return Make(lkLineEnd, start, line, column);
    }
    if (raw == '"') {
        size_t p = pos_ + 1;
        for (;;) {
            if (p >= text_.size()) {
                Advance(p - pos_);
                return Make(lkOpenString, start, line, column);
            }
            const uint8_t b = static_cast<uint8_t>(text_[p]);
            if (b == kEnter) {
                // A row end without continuation breaks the string off as an error. The 13 itself
                // is left unread, so the next call still returns the line end and the row count
                // stays right.
                if (!AtContinuation(p)) {
                    Advance(p - pos_);
                    return Make(lkError, start, line, column);
                }
                p = SkipContinuation(p);
            } else if (b == '"') {
                // A doubled quote belongs to the string, so "a""b" is one token.
                if (p + 1 < text_.size() && text_[p + 1] == '"') {
                    p += 2;
                } else {
                    ++p;
                    break;
                }
            } else if (b == kHiddenNumber && p + 5 < text_.size()) {
                p += 6;  // one unit: a payload byte never closes the string
            } else if (b == kLiteral && p + 1 < text_.size()) {
                // The byte after a literal mark is passed with it, so a literal quote does not
                // close the string.
                p += 2;
            } else {
                ++p;
            }
        }
        Advance(p - pos_);
        return Make(lkString, start, line, column);
    }
    if (raw == kRem && dialect_ >= 1) {
        Advance(1);
        TLexToken t = Make(lkRem, start, line, column);
        // Make has already run, so the token's text is the REM byte alone and not the remark that
        // is passed over next.
        t.code = kRem;
        while (pos_ < text_.size() && static_cast<uint8_t>(text_[pos_]) != kEnter) Advance(1);
        return t;
    }
    // A number is written with plain characters or, where the rows keep it from getting a hidden
    // form of its own, with literal ones: its characters are all of the kind of its first.
    const size_t numberWidth = width;
    // Gives the character at q, or -1 at the end of the text or when its width differs from the
    // first character's.
    auto numberCharAt = [&](size_t q, size_t& w) -> int {
        if (q >= text_.size()) return -1;
        const uint8_t b = LogicalAt(q, w);
        return w == numberWidth ? b : -1;
    };
    size_t nextWidth = 1;
    // A point starts a number only when a digit follows: ".5" is a number, a lone "." ends as an
    // error token. After digits the point needs nothing behind it, so "5." is a decimal number.
    if (IsDigit(c) || (c == '.' && IsDigit(static_cast<uint8_t>(std::max(0, numberCharAt(pos_ + width, nextWidth)))))) {
        size_t p = pos_, w = 1;
        bool decimal = false;
        auto digitAt = [&](size_t q) {
            const int b = numberCharAt(q, w);
            return b >= 0 && IsDigit(static_cast<uint8_t>(b));
        };
        while (digitAt(p)) p += w;
        if (numberCharAt(p, w) == '.') {
            decimal = true;
            p += w;
            while (digitAt(p)) p += w;
        }
        if (const int e = numberCharAt(p, w); e == 'E' || e == 'e') {
            size_t q = p + w;
            if (const int sign = numberCharAt(q, w); sign == '+' || sign == '-') q += w;
            // The exponent is taken only when it has a digit. "1E+5" is one number, while "12E"
            // gives the integer 12 and leaves "E" for the next token.
            if (digitAt(q)) {
                decimal = true;
                p = q;
                while (digitAt(p)) p += w;
            }
        }
        Advance(p - pos_);
        TLexToken t = Make(decimal ? lkNumber : lkInteger, start, line, column);
        // The line number at the start of a row leaves the statement to begin after it.
        if (!decimal && rowFirst) statementStart_ = true;
        return t;
    }
    {
        size_t p = pos_;
        std::string name;
        if ((raw == '%' || IsLetter(c)) && ReadName(p, name)) {
            size_t q = p, w = 1;
            while (q < text_.size() && text_[q] == ' ') ++q;
            // A name of one letter is a short one; followed by "$" it is a string variable.
            size_t characters = 0;
            // Counting byte by byte leaves out blanks, "%" and literal marks, so "%a" still has
            // one character and is a short variable.
            for (size_t k = pos_; k < p; ++k)
                if (IsLetter(static_cast<uint8_t>(text_[k])) || IsDigit(static_cast<uint8_t>(text_[k]))) ++characters;
            // Blanks may stand before the "$": "a $" is one string variable. After a longer name
            // the "$" is left to become a token of its own.
            if (characters == 1 && q < text_.size() && LogicalAt(q, w) == '$') {
                Advance(q + w - pos_);
                return Make(lkStringVariable, start, line, column);
            }
            Advance(p - pos_);
            return Make(characters == 1 ? lkShortVariable : lkLongVariable, start, line, column);
        }
    }
    if (width == 1 && raw >= 128 && !variables_) {
        // Byte 163 is thus an error in dialect 1 and a keyword from dialect 2 on; 150 is a keyword
        // only in dialects 3 and 4.
        const bool keyword = raw >= 165 || (dialect_ == 2 && raw >= 163) || dialect_ >= 3;
        if (!keyword) {
            Advance(1);
            return Make(lkError, start, line, column);
        }
        if (dialect_ >= 3 && (raw == kDefProc || raw == kProc)) {
            size_t p = pos_ + 1;
            while (p < text_.size() && text_[p] == ' ') ++p;
            size_t q = p;
            std::string name;
            if (ReadName(q, name)) {
                // A procedure's name has no blanks: its parameters may follow after one.
                size_t e = p;
                if (text_[e] == '%') ++e;
                size_t w = 1;
                while (e < q && LogicalAt(e, w) != ' ') e += w;
                // ReadName allows blanks, so the name is cut at the first one: PROC "draw a" gives
                // the name "draw" and leaves "a" as a parameter. The token's text holds the
                // keyword byte, the blanks after it and the name. Without a name the byte falls
                // through to the plain keyword below.
                Advance(e - pos_);
                TLexToken t = Make(raw == kDefProc ? lkDefProcName : lkProcName, start, line, column);
                t.code = raw;
                return t;
            }
        }
        Advance(1);
        TLexToken t = Make(lkKeyword, start, line, column);
        t.code = raw;
        // PLAY exists only in Beta BASIC 4, on the 128K.
        t.statementStart = atStart && !(raw == 164 && dialect_ == 3);
        if (raw == kThen || (dialect_ >= 3 && raw == kElse)) statementStart_ = true;
        return t;
    }
    // In a variables listing the dialect does not matter: bytes from 165 are keywords, and
    // statementStart stays false for them.
    if (width == 1 && raw >= 165 && variables_) {
        Advance(1);
        TLexToken t = Make(lkKeyword, start, line, column);
        t.code = raw;
        return t;
    }
    if (IsPunct(c)) {
        Advance(width);
        TLexToken t = Make(lkPunct, start, line, column);
        t.code = c;
        if (c == ':') statementStart_ = true;
        return t;
    }
    // Moving on by the width takes a literal item as one wrong symbol and makes sure that the next
    // call does not meet the same byte again.
    Advance(width);
    return Make(lkError, start, line, column);
}

}  // namespace vc::syntax
