/*
 * Holds the keyword tables of tokenised ZX Spectrum BASIC and converts in both directions: codes
 * to listing text, and typed words to tokens. TokenToText and BetaBasicFunctionText look a code up
 * in the tables. The way back starts with BuildKeywordIndex, which writes out the spellings of the
 * keywords with a kind byte and a token byte in front and sorts them longest first. KeywordAt
 * walks the bucket of the first character, drops entries of kinds the dialect lacks and takes the
 * first match, so the sort order decides which keyword wins. Index and buckets are built on first
 * use.
 */
#include "formats/screen/basickeywords.h"

#include <algorithm>

namespace vc {

// Keyword texts of token codes 165..255 (48K BASIC), as listed: a trailing space is part of the text.
const std::array<std::string_view, 91> SpectrumKeywords = {
    "RND", "INKEY$", "PI", "FN ",
    "POINT ", "SCREEN$ ", "ATTR ", "AT ",
    "TAB ", "VAL$ ", "CODE ", "VAL ",
    "LEN ", "SIN ", "COS ", "TAN ",
    "ASN ", "ACS ", "ATN ", "LN ",
    "EXP ", "INT ", "SQR ", "SGN ",
    "ABS ", "PEEK ", "IN ", "USR ",
    "STR$ ", "CHR$ ", "NOT ", "BIN ",
    "OR ", "AND ", "<=", ">=",
    "<>", "LINE ", "THEN ", "TO ",
    "STEP ", "DEF FN ", "CAT ", "FORMAT ",
    "MOVE ", "ERASE ", "OPEN #", "CLOSE #",
    "MERGE ", "VERIFY ", "BEEP ", "CIRCLE ",
    "INK ", "PAPER ", "FLASH ", "BRIGHT ",
    "INVERSE ", "OVER ", "OUT ", "LPRINT ",
    "LLIST ", "STOP ", "READ ", "DATA ",
    "RESTORE ", "NEW ", "BORDER ", "CONTINUE ",
    "DIM ", "REM ", "FOR ", "GO TO ",
    "GO SUB ", "INPUT ", "LOAD ", "LIST ",
    "LET ", "PAUSE ", "NEXT ", "POKE ",
    "PRINT ", "PLOT ", "RUN ", "SAVE ",
    "RANDOMIZE ", "IF ", "CLS ", "DRAW ",
    "CLEAR ", "RETURN ", "COPY ",
};
// Only codes 163 and 164 differ from the 48K set; from 165 on the 128K dialect reads
// SpectrumKeywords too.
const std::array<std::string_view, 2> Spectrum128Keywords = {"SPECTRUM ", "PLAY "};
// Codes 128..164 of Beta BASIC; 145 and 151 both carry "BLANK ".
const std::array<std::string_view, 37> BetaBasicKeywords = {
    "KEYWORDS ", "DEF PROC ", "PROC ", "END PROC ",
    "RENUM ", "WINDOW ", "AUTO ", "DELETE ",
    "REF ", "JOIN ", "EDIT ", "KEYIN ",
    "LOCAL ", "DEFAULT ", "DEF KEY ", "CSIZE ",
    "ALTER ", "BLANK ", "CLOCK ", "DO ",
    "ELSE ", "FILL ", "GET ", "BLANK ",
    "EXIT IF ", "WHILE ", "UNTIL ", "LOOP ",
    "SORT ", "ON ERROR ", "ON ", "DPOKE ",
    "POP ", "ROLL ", "SCROLL ", "TRACE ",
    "USING ",
};
// Letters and names run in parallel, so a new function needs its entry at the same position in
// both. The names keep their bracket: BuildKeywordIndex inserts an optional blank just before that
// last character.
const TBetaBasicFunctionTable BetaBasicFunctionNames = {
    "ACDEFILMNOPRSTUVX",
    {"AND(", "COSE(", "DEC(", "EOF(", "FILLED(", "INSTRING(", "LENGTH(", "MEM(", "NUMBER(", "OR(", "DPEEK(", "RNDM(", "SINE(", "ITEM(", "INARRAY(", "MOD(", "XOR("},
};
const TBetaBasicFunctionTable BetaBasic3StringFunctionNames = {
    "BCHKMSTUZ",
    {"BIN$", "CHAR$", "HEX$", "SCRN$", "MEMORY$", "STRING$", "TIME$", "USING$", "SHIFT$"},
};
// The letters shared with the Beta BASIC 3 table carry the same names, so index entries of kind 3
// also give the right function in dialect 4.
const TBetaBasicFunctionTable BetaBasic4StringFunctionNames = {
    "BCFHKMSTUXYZ",
    {"BIN$", "CHAR$", "FP$", "HEX$", "SCRN$", "MEMORY$", "STRING$", "TIME$", "USING$", "MDP$", "CAT$", "SHIFT$"},
};
// The position is a bit pattern: 1 is the upper right quarter, 2 the upper left, 4 the lower right
// and 8 the lower left. Code 134 has position 6 = 2 + 4, hence "'." with the left half up and the
// right half down.
const std::array<std::string_view, 16> BlockGraphicNames = {
    "  ", " '", "' ", "''", " .", " :", "'.", "':",
    ". ", ".'", ": ", ":'", "..", ".:", ":.", "::",
};

namespace {

// Both ends of a range belong to it. Codes must lie in 0..255, as bitset::set throws beyond its
// size.
std::bitset<256> TokenSet(std::initializer_list<std::pair<int, int>> ranges) {
    std::bitset<256> set;
    for (auto [first, last] : ranges)
        for (int c = first; c <= last; ++c) set.set(static_cast<size_t>(c));
    return set;
}

// Plain ASCII whatever the locale: bytes from 128 up are tokens or graphics and must not count as
// letters.
bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
unsigned char AsciiUpper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

}  // namespace

// The Beta BASIC set leaves out the two "BLANK " codes 145 and 151.
const std::array<std::bitset<256>, 3> LeadingSpaceTokenSets = {
    TokenSet({{128, 144}, {146, 150}, {152, 164}, {197, 198}, {202, 255}}),
    TokenSet({{197, 198}, {202, 255}}),
    TokenSet({{163, 164}, {197, 198}, {202, 255}}),
};

// The rows follow the order of TVariableKeyword, which is used as the index. The text forms bring
// their own blanks because they are joined straight to the numbers around them.
const std::array<std::array<std::string_view, 2>, 6> VariableKeywordPairs = {{
    {"\xF1", "LET "},
    {"\xE9", "DIM "},
    {"\xEB", "FOR "},
    {"\xCC", " TO "},
    {"\xCD", " STEP "},
    {" \xBF\xCA", " IN LINE "},
}};

// The caller owns statementStart and carries it from code to code, since code 164 in Beta BASIC
// can only be read with it. A code that is a plain character leaves the flag as it was; the lister
// clears it itself for anything but a blank.
std::string TokenToText(uint8_t code, BasicDialect dialect, bool& statementStart) {
    switch (dialect) {
    case kDialectNoKeywords:
        if (code >= 32 && code <= 126) return std::string(1, static_cast<char>(code));
        statementStart = false;
        return " CHR$ " + std::to_string(code);
    case kDialect48K:
    case kDialect128K:
    case kDialectBetaBasic3:
    case kDialectBetaBasic4:
        break;
    // The empty text of an unknown dialect makes the lister skip the byte.
    default:
        return {};
    }
    // From 165 on the four keyword dialects agree. Example: 245 is entry 80, "PRINT ".
    if (code >= 165) {
        statementStart = code == zxcode::Then;
        return std::string(SpectrumKeywords[code - 165]);
    }
    // Codes below the first token of the dialect are characters or graphics and come back as the
    // byte itself. A result of one byte is how the lister tells them from keywords.
    if (dialect == kDialect48K || code < 128 || (dialect == kDialect128K && code < 163))
        return std::string(1, static_cast<char>(code));
    if (dialect == kDialect128K) {
        statementStart = false;
        return std::string(Spectrum128Keywords[code - 163]);
    }
    // Beta BASIC: 164 is PLAY where a statement begins and USING inside an expression.
    if (code == zxcode::Using) {
        bool start = statementStart;
        statementStart = false;
        return start ? "PLAY " : "USING ";
    }
    statementStart = code == zxcode::Else;
    return std::string(BetaBasicKeywords[code - 128]);
}

// The bracket picks numeric or string functions, and the dialect then picks between the two string
// tables. 'l' with '(' gives "LENGTH(". A letter without an entry is an ordinary user function:
// 'b' with '(' gives "FN b(".
std::string BetaBasicFunctionText(char letter, char bracket, BasicDialect dialect) {
    if (dialect != kDialectBetaBasic3 && dialect != kDialectBetaBasic4) return {};
    const TBetaBasicFunctionTable& table =
        bracket == '(' ? BetaBasicFunctionNames
        : dialect == kDialectBetaBasic3 ? BetaBasic3StringFunctionNames
                                        : BetaBasic4StringFunctionNames;
    // The tables hold upper-case letters while numeric functions are stored with a lower-case one,
    // so the letter is raised before the search.
    size_t at = table.letters.find(static_cast<char>(AsciiUpper(static_cast<unsigned char>(letter))));
    if (at != std::string_view::npos && at < table.names.size()) return std::string(table.names[at]);
    return std::string("FN ") + letter + bracket;
}

bool KeywordHasLeadingSpace(uint8_t token, BasicDialect dialect) {
    switch (dialect) {
    case kDialectBetaBasic3:
    case kDialectBetaBasic4:
        return LeadingSpaceTokenSets[0].test(token);
    case kDialect48K:
        return LeadingSpaceTokenSets[1].test(token);
    case kDialect128K:
        return LeadingSpaceTokenSets[2].test(token);
    default:
        return false;
    }
}

// Splits the keyword at its blanks and adds one entry for each combination of blanks kept or
// dropped. A trailing blank leaves an empty last field, so it becomes optional as well: "GO TO "
// has two gaps and gives "GOTO", "GO TO", "GOTO " and "GO TO ".
void AddKeywordSpellings(TStringList& list, std::string_view prefix, std::string_view keyword) {
    if (keyword.empty()) return;
    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
        size_t space = keyword.find(' ', start);
        if (space == std::string_view::npos) {
            fields.push_back(keyword.substr(start));
            break;
        }
        fields.push_back(keyword.substr(start, space - start));
        start = space + 1;
    }
    const size_t gaps = fields.size() - 1;
    // Bit k - 1 of form says whether the blank before field k is written, so n gaps give 2 to the
    // power n entries.
    for (uint32_t form = 0; form < (1u << gaps); ++form) {
        std::string entry(prefix);
        entry += fields[0];
        for (size_t k = 1; k <= gaps; ++k) {
            if (form & (1u << (k - 1))) entry += ' ';
            entry += fields[k];
        }
        list.push_back(std::move(entry));
    }
}

// Skips the kind and token bytes, so entries compare by text alone. Clamping to the entry size
// keeps substr from throwing on an entry shorter than its prefix.
int CompareKeywordEntries(std::string_view entry1, std::string_view entry2) {
    std::string_view text1 = entry1.substr(std::min<size_t>(2, entry1.size()));
    std::string_view text2 = entry2.substr(std::min<size_t>(2, entry2.size()));
    if (text1.size() != text2.size()) return text1.size() > text2.size() ? -1 : 1;
    // Descending byte order; std::string_view::compare is unsigned through char_traits<char>.
    int c = text1.compare(text2);
    return c > 0 ? -1 : c < 0 ? 1 : 0;
}

// The token byte has two meanings that cannot clash: real tokens are 128 or more, while Beta BASIC
// functions store an ASCII letter there, lower case for numeric and upper case for string ones.
// KeywordAt relies on this to tell them apart.
TStringList BuildKeywordIndex() {
    TStringList index;
    auto prefix = [](char kind, int token) {
        return std::string{kind, static_cast<char>(token)};
    };
    for (int code = 165; code <= 255; ++code)
        AddKeywordSpellings(index, prefix(1, code), SpectrumKeywords[code - 165]);
    for (int code = 163; code <= 164; ++code)
        AddKeywordSpellings(index, prefix(2, code), Spectrum128Keywords[code - 163]);
    for (int code = 128; code <= 164; ++code)
        AddKeywordSpellings(index, prefix(3, code), BetaBasicKeywords[code - 128]);
    // An ON already tokenised and the word ERROR typed after it make ON ERROR.
    AddKeywordSpellings(index, prefix(3, zxcode::OnError), "\x9E" "ERROR ");
    const auto& numeric = BetaBasicFunctionNames;
    for (size_t i = 0; i < numeric.names.size(); ++i) {
        std::string name(numeric.names[i]);
        // "LENGTH(" becomes "LENGTH (", whose one gap lets the user type the bracket with or
        // without a blank before it.
        name.insert(name.size() - 1, " ");
        char letter = static_cast<char>(numeric.letters[i] - 'A' + 'a');
        AddKeywordSpellings(index, prefix(3, letter), name);
        AddKeywordSpellings(index, prefix(4, letter), name);
    }
    for (size_t i = 0; i < BetaBasic3StringFunctionNames.names.size(); ++i)
        AddKeywordSpellings(index, prefix(3, BetaBasic3StringFunctionNames.letters[i]),
                            std::string(BetaBasic3StringFunctionNames.names[i]) + " ");
    for (size_t i = 0; i < BetaBasic4StringFunctionNames.names.size(); ++i)
        AddKeywordSpellings(index, prefix(4, BetaBasic4StringFunctionNames.letters[i]),
                            std::string(BetaBasic4StringFunctionNames.names[i]) + " ");
    // Equal texts with different tokens are only the forms of "BLANK " (145 and 151): the higher
    // code goes first, so the typed word becomes 151.
    std::stable_sort(index.begin(), index.end(), [](const std::string& a, const std::string& b) {
        // The text decides first; the token byte only breaks ties. It is compared unsigned because
        // tokens lie above 127.
        int c = CompareKeywordEntries(a, b);
        if (c != 0) return c < 0;
        return static_cast<uint8_t>(a[1]) > static_cast<uint8_t>(b[1]);
    });
    return index;
}

// The static local is initialised once, even with several threads. The function tables hold
// vectors filled during static initialisation, so the first call must not come from a static
// initialiser of another source file.
const TStringList& KeywordIndex() {
    static const TStringList index = BuildKeywordIndex();
    return index;
}

namespace {

// The index split by the upper-cased first character of the keyword text, each list in index order:
// only entries whose first character can match are tried, and the first that passes still wins.
struct TKeywordBuckets {
    // Positions in KeywordIndex rather than copies; 16 bits suffice while the index has at most
    // 65536 entries.
    std::array<std::vector<uint16_t>, 256> byFirst;
    TKeywordBuckets() {
        const TStringList& index = KeywordIndex();
        // Going through the index in ascending order keeps each bucket longest first. Entries
        // without text after the two prefix bytes are left out, so KeywordAt may call back() on
        // any text it meets.
        for (size_t i = 0; i < index.size(); ++i)
            if (index[i].size() >= 3)
                byFirst[AsciiUpper(static_cast<unsigned char>(index[i][2]))].push_back(
                    static_cast<uint16_t>(i));
    }
};

// Kind is the first byte of an index entry. Beta BASIC 4 takes all four kinds, which is why it
// also accepts the 128K words.
bool KindAllowed(char kind, BasicDialect dialect) {
    switch (dialect) {
    case kDialect48K: return kind == 1;
    case kDialect128K: return kind == 1 || kind == 2;
    case kDialectBetaBasic3: return kind == 1 || kind == 3;
    case kDialectBetaBasic4: return kind >= 1 && kind <= 4;
    default: return false;
    }
}

}  // namespace

// Only the right-hand end is checked for a word boundary; whether pos may begin a word is for the
// caller to decide. For "GOTO 10" at 0 the entry "GOTO " wins over "GOTO" because it is longer:
// token 236 with matched = 5, the blank included.
bool KeywordAt(std::string_view line, size_t pos, BasicDialect dialect, std::string& tokenText,
               size_t& matched) {
    tokenText.clear();
    matched = 0;
    if (pos >= line.size() || dialect < kDialect48K || dialect > kDialectBetaBasic4) return false;
    static const TKeywordBuckets buckets;
    const TStringList& index = KeywordIndex();
    const std::string_view rest = std::string_view(line).substr(pos);
    for (uint16_t i : buckets.byFirst[AsciiUpper(static_cast<unsigned char>(rest[0]))]) {
        const std::string& entry = index[i];
        if (!KindAllowed(entry[0], dialect)) continue;
        const std::string_view text = std::string_view(entry).substr(2);
        if (text.size() > rest.size()) continue;
        bool same = true;
        for (size_t k = 0; k < text.size() && same; ++k)
            same = AsciiUpper(static_cast<unsigned char>(text[k])) ==
                   AsciiUpper(static_cast<unsigned char>(rest[k]));
        if (!same) continue;
        // A keyword that ends in a letter must not be followed by one: in "TOTAL" the entry "TO"
        // is refused. Entries that end in a blank or a bracket need no such test.
        if (text.size() < rest.size() && IsAsciiLetter(static_cast<unsigned char>(text.back())) &&
            IsAsciiLetter(static_cast<unsigned char>(rest[text.size()])))
            continue;
        const unsigned char token = static_cast<unsigned char>(entry[1]);
        // A letter in the token byte means a Beta BASIC function, which is written to the program
        // as three bytes.
        if (token >= 'A' && token <= 'Z')
            tokenText = {static_cast<char>(zxcode::Fn), static_cast<char>(token), '$'};
        else if (token >= 'a' && token <= 'z')
            tokenText = {static_cast<char>(zxcode::Fn), static_cast<char>(token), '('};
        else
            tokenText = std::string(1, static_cast<char>(token));
        matched = text.size();
        return true;
    }
    return false;
}

// With replace the line usually changes its length, so a caller that goes on behind the keyword
// must step by tokenLength, not by the typed length. When nothing matches, line is untouched,
// tokenText is empty and tokenLength is 0.
bool MatchKeyword(std::string& line, size_t pos, BasicDialect dialect, std::string& tokenText,
                  bool replace, int& tokenLength) {
    size_t matched = 0;
    tokenLength = 0;
    if (!KeywordAt(line, pos, dialect, tokenText, matched)) return false;
    if (replace) line.replace(pos, matched, tokenText);
    tokenLength = static_cast<int>(tokenText.size());
    return true;
}

}  // namespace vc
