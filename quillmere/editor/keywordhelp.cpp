/*
 * Finds the keyword that help is to be shown for, starting from the caret, from one item of a row,
 * or from a byte of plain text. The caret lookup picks an item and hands it to the item lookup,
 * which reads token bytes from the dialect's tables. Bytes that are no token there go on to the
 * text lookup, which gathers the written word. An empty result means there is nothing to look up.
 */
#include "quillmere/editor/keywordhelp.h"

#include "formats/screen/basickeywords.h"
#include "quillmere/editor/editordocument.h"
#include "quillmere/editor/syntaxcheck.h"

namespace vc::quill {

namespace {

uint8_t At(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }
bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool InWord(uint8_t c) { return c == ' ' || c == '#' || c == '$' || c == '%' || IsLetter(c); }
bool IsComparison(uint8_t c) { return c == '<' || c == '=' || c == '>'; }

std::string Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

}  // namespace

// Blanks count as word bytes so that keywords of several words stay whole: in "10 go to 5"
// position 4 gives " GO TO ", which KeywordOfItem then trims.
std::string KeywordAroundPosition(std::string_view text, size_t pos) {
    if (pos >= text.size()) return {};
    const uint8_t c = At(text, pos);
    bool (*member)(uint8_t) = nullptr;
    if (InWord(c)) member = InWord;
    else if (IsComparison(c)) member = IsComparison;
    else if (c == '*' || c == '+' || c == '-' || c == '/') return std::string(1, static_cast<char>(c));
    else return {};
    // A cursor item inside the word does not end the run; the copy below drops it.
    auto part = [&](uint8_t b) { return member(b) || b == item::Cursor; };
    size_t from = pos, to = pos + 1;
    while (from > 0 && part(At(text, from - 1))) --from;
    while (to < text.size() && part(At(text, to))) ++to;
    std::string word;
    for (size_t i = from; i < to; ++i) {
        const uint8_t b = At(text, i);
        if (b == item::Cursor) continue;
        word += static_cast<char>(b >= 'a' && b <= 'z' ? b - 32 : b);
    }
    return word;
}

std::string KeywordOfItem(std::string_view row, size_t pos, int dialect) {
    if (pos >= row.size() || dialect < kDialect48K || dialect > kDialectBetaBasic4) return {};
    const uint8_t c = At(row, pos);
    const bool beta = dialect == kDialectBetaBasic3 || dialect == kDialectBetaBasic4;
    if (c >= 165 && !(beta && c == zxcode::Fn)) return Trimmed(SpectrumKeywords[c - 165]);
    if (c == zxcode::Fn) {
        std::string rest(row.substr(pos)), function;
        // The caret may stand between FN and its letter.
        std::erase(rest, static_cast<char>(item::Cursor));
        // An FN of a letter Beta BASIC does not name is the user's function.
        return BetaBasicKeywordForText(dialect, rest, false, function) ? function : "FN";
    }
    // Must come before the Beta BASIC table, which would otherwise claim 164 in Beta BASIC 4 too.
    if (c >= 163 && c <= 164 && (dialect == kDialect128K || (dialect == kDialectBetaBasic4 && c == 164)))
        return Trimmed(Spectrum128Keywords[c - 163]);
    // Here c is at most 164, so the index stays within 0..36.
    if (c >= 128 && beta) return Trimmed(BetaBasicKeywords[c - 128]);
    return Trimmed(KeywordAroundPosition(row, pos));
}

std::string KeywordAtCaret(const TEditorDocument& doc, int dialect) {
    const int before = doc.ItemBeforeCaret();
    if (before >= 0) return KeywordOfItem(doc.Rows[static_cast<size_t>(doc.CaretRow)], static_cast<size_t>(before), dialect);
    if (!doc.CaretValid() || doc.CaretRow == 0) return {};
    const std::string& previous = doc.Rows[static_cast<size_t>(doc.CaretRow - 1)];
    size_t last = std::string::npos;
    // Walks from the row's start because an item's last byte may be a parameter that looks like a
    // token.
    for (size_t p = 0; p < previous.size(); p += static_cast<size_t>(ItemLength(previous, p))) last = p;
    return last == std::string::npos ? std::string() : KeywordOfItem(previous, last, dialect);
}

}  // namespace vc::quill
