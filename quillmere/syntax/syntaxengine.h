// The parser engine of the syntax check: it loads a grammar by its table name and parses a prepared
// source text step by step, so that the caller can look at every symbol as it is read.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quillmere/syntax/grammarparser.h"
#include "quillmere/syntax/syntaxlexer.h"

namespace vc::syntax {

// The grammar tables by name.
inline constexpr const char* kBasicGrammarName = "Spectrum 48k+128k.cgt";
inline constexpr const char* kBetaBasicGrammarName = "Spectrum bb3+bb4.cgt";
inline constexpr const char* kVariablesGrammarName = "Spectrum variables.cgt";

enum TParseStep {
    psTokenRead,       // CurrentToken and CurrentSymbolName tell the symbol just read
    psReduction,       // a rule of the grammar was reduced
    psAccept,          // the text is a sentence of the grammar
    psNotLoaded,       // no grammar
    psLexicalError,    // the current token's bytes make no symbol of the grammar
    psSyntaxError,     // the current symbol cannot follow; ExpectedSymbols lists those that can
    psCommentError,    // the text ends inside a string
    psInternalError,   // the parser ran out of stack
};

class TSyntaxEngine {
public:
    // True when name is one of the three grammar tables (compared ignoring case).
    bool LoadGrammar(std::string_view name);
    bool Loaded() const { return grammar_ != nullptr; }
    // Starts a parse of text; dialect 1..4 decides the keyword bytes (see TSyntaxLexer).
    void Open(std::string_view text, int dialect);
    TParseStep Parse();

    const TLexToken& CurrentToken() const { return token_; }
    std::string CurrentSymbolName() const;
    const std::vector<std::string>& ExpectedSymbols() const { return expected_; }
    int CurrentLine() const { return token_.line; }
    int CurrentColumn() const { return token_.column; }
    // How far the lexer has read the text.
    size_t Position() const { return lexer_.Position(); }

private:
    std::unique_ptr<TGrammarParser> grammar_;
    bool variables_ = false;
    TSyntaxLexer lexer_;
    TLexToken token_;
    int terminal_ = -1;
    bool pushNext_ = false;
    bool finished_ = false;
    TParseStep final_ = psAccept;
    bool finalPending_ = false;
    int pendingReductions_ = 0;
    std::vector<std::string> expected_;
};

}  // namespace vc::syntax
