/*
 * Feeds the lexer's symbols to a push parser and turns the outcome into single steps for the
 * caller. LoadGrammar must come before Open, because Open tells the lexer whether a variables
 * listing is read and resets the grammar. A symbol is first reported as read and is pushed by the
 * next Parse call; the reductions it caused are then handed out one at a time. Once a final result
 * is reached, further calls repeat it until Open starts a new parse.
 */
#include "quillmere/syntax/syntaxengine.h"

#include <cctype>

namespace vc::syntax {

namespace {

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

bool TSyntaxEngine::LoadGrammar(std::string_view name) {
    // The old grammar goes first, so an unknown name leaves the engine unloaded and Parse answers
    // psNotLoaded.
    grammar_.reset();
    variables_ = false;
    if (SameName(name, kBasicGrammarName)) {
        grammar_ = MakeBasicGrammar();
    } else if (SameName(name, kBetaBasicGrammarName)) {
        grammar_ = MakeBetaBasicGrammar();
    } else if (SameName(name, kVariablesGrammarName)) {
        grammar_ = MakeVariablesGrammar();
        variables_ = true;
    }
    return grammar_ != nullptr;
}

void TSyntaxEngine::Open(std::string_view text, int dialect) {
    lexer_.Open(text, dialect, variables_);
    if (grammar_) grammar_->Reset();
    token_ = TLexToken();
    terminal_ = -1;
    pushNext_ = false;
    finished_ = false;
    finalPending_ = false;
    pendingReductions_ = 0;
    expected_.clear();
}

std::string TSyntaxEngine::CurrentSymbolName() const {
    return grammar_ && terminal_ >= 0 ? grammar_->TerminalName(terminal_) : std::string();
}

TParseStep TSyntaxEngine::Parse() {
    if (!grammar_) return psNotLoaded;
    for (;;) {
        if (finished_) return final_;
        if (pendingReductions_ > 0) {
            --pendingReductions_;
            return psReduction;
        }
        if (finalPending_) {
            finished_ = true;
            continue;
        }
        if (!pushNext_) {
            token_ = lexer_.Next();
            terminal_ = -1;
            if (token_.kind == lkOpenString) {
                finished_ = true;
                final_ = psCommentError;
                continue;
            }
            // An error token is not shown to the grammar; it and a token without a terminal both
            // end as psLexicalError, with no symbol name.
            if (token_.kind != lkError) terminal_ = grammar_->Terminal(token_);
            if (terminal_ < 0) {
                finished_ = true;
                final_ = psLexicalError;
                continue;
            }
            pushNext_ = true;
            return psTokenRead;
        }
        pushNext_ = false;
        TPushContext context;
        const TPushStatus status = grammar_->Push(terminal_, context);
        // A push that reduced three rules gives three psReduction steps before the next symbol is
        // read or psAccept is returned.
        pendingReductions_ = context.reductions;
        switch (status) {
        case pushMore:
            break;
        case pushAccepted:
            final_ = psAccept;
            finalPending_ = true;
            break;
        case pushError:
            // Reductions made before the error are dropped, so the error is the very next step and
            // token_ is still the refused symbol.
            pendingReductions_ = 0;
            expected_ = std::move(context.expected);
            final_ = psSyntaxError;
            finished_ = true;
            break;
        case pushExhausted:
            pendingReductions_ = 0;
            final_ = psInternalError;
            finished_ = true;
            break;
        }
    }
}

}  // namespace vc::syntax
