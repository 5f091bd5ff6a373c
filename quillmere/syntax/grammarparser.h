// What each compiled grammar gives the engine: a push parser that takes one symbol at a time and
// says whether it wants more, accepted the text or found an error (with every symbol the parser
// could have taken there). The grammars are Bison push parsers with full lookahead correction, so
// the expected symbols are exact for the state the error was found in.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "quillmere/syntax/syntaxlexer.h"

namespace vc::syntax {

enum TPushStatus { pushMore, pushAccepted, pushError, pushExhausted };

// Filled by the parser during one push.
struct TPushContext {
    int reductions = 0;
    std::vector<std::string> expected;
};

class TGrammarParser {
public:
    virtual ~TGrammarParser() = default;
    // Starts a new parse.
    virtual void Reset() = 0;
    // The grammar's terminal for a token of the lexer, -1 when the grammar has none for it.
    virtual int Terminal(const TLexToken& token) const = 0;
    // The grammar's name of a terminal.
    virtual std::string TerminalName(int terminal) const = 0;
    virtual TPushStatus Push(int terminal, TPushContext& context) = 0;
};

std::unique_ptr<TGrammarParser> MakeBasicGrammar();      // 48K and 128K BASIC
std::unique_ptr<TGrammarParser> MakeBetaBasicGrammar();  // Beta BASIC 3 and 4
std::unique_ptr<TGrammarParser> MakeVariablesGrammar();  // variables listings

}  // namespace vc::syntax
