// The lexer of the syntax check. It reads the prepared source text of the editor (one row per text
// line, each ended by 13): keyword token bytes, names, numbers, strings, colour items and continuation
// rows. A row beginning with "_" continues the line of the row before it (the line end between them
// is a blank); a hidden number has become blanks; bytes 16..21 with their value byte are colour items
// and count as blanks; a literal item (15 and a byte) stands for its byte and a control byte so given
// counts as a blank.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vc::syntax {

enum TLexKind : uint8_t {
    lkEnd,            // end of the text
    lkLineEnd,        // 13 that ends a line (not followed by a continuation row)
    lkKeyword,        // a keyword token byte (code)
    lkPunct,          // one of = < > + - * / ^ ( ) , ; : ' # $ ! (code)
    lkInteger,        // digits only
    lkNumber,         // a decimal number with "." or an exponent
    lkString,         // a quoted string
    lkShortVariable,  // one letter
    lkLongVariable,   // a letter followed by letters, digits and blanks
    lkStringVariable, // a letter and "$"
    lkProcName,       // Beta BASIC: PROC (130) and a procedure name
    lkDefProcName,    // Beta BASIC: DEF PROC (129) and a procedure name
    lkRem,            // REM (234); its text up to the line end is passed over
    lkError,          // bytes that make no symbol
    lkOpenString,     // a string that the end of the text cuts off
};

struct TLexToken {
    TLexKind kind = lkEnd;
    uint8_t code = 0;  // keyword byte or punctuation character
    std::string text;  // the bytes of the symbol as they stand (literal marks left out)
    int line = 1;      // 1-based row of the first byte
    int column = 1;    // 1-based byte position of the first byte in its row
    size_t offset = 0; // position of the first byte in the text
    bool statementStart = false;  // a keyword where a statement begins
};

class TSyntaxLexer {
public:
    // dialect 1..4 decides which bytes are keywords: 1 165..255; 2 also 163 and 164; 3 and 4 also
    // 128..164 (164 is PLAY where a statement begins in dialect 4), with procedure names after 129
    // and 130. variables: a variables listing, no Beta BASIC names.
    void Open(std::string_view text, int dialect, bool variables);
    TLexToken Next();
    size_t Position() const { return pos_; }

private:
    // The byte at p as the program holds it: a literal item stands for its byte (width 2).
    uint8_t LogicalAt(size_t p, size_t& width) const;
    void SkipBlanks();
    bool AtContinuation(size_t p) const;  // 13 at p followed by "_"
    size_t SkipContinuation(size_t p) const;
    void Advance(size_t count);
    TLexToken Make(TLexKind kind, size_t start, int line, int column);
    bool ReadName(size_t& p, std::string& text) const;

    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
    size_t lineStart_ = 0;
    int dialect_ = 1;
    bool variables_ = false;
    bool statementStart_ = true;
    bool rowFirst_ = true;
};

}  // namespace vc::syntax
