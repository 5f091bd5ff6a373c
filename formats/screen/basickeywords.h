// The vocabulary of tokenised ZX Spectrum BASIC: the keyword texts of the four dialects this system
// knows, the texts of single codes in a listing, and the keyword index through which typed words are
// found and turned back into tokens. Texts are 8-bit byte strings; a keyword text keeps the spaces with
// which the Spectrum lists it, and a trailing space is part of it.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/textfields.h"

namespace vc {

// Which codes of a program are keywords. A byte argument of every BASIC routine; values outside 0..4
// know no keywords and list nothing.
using BasicDialect = uint8_t;
constexpr BasicDialect kDialectNoKeywords = 0;  // every code is a character
constexpr BasicDialect kDialect48K = 1;         // tokens 165..255
constexpr BasicDialect kDialect128K = 2;        // tokens 163..255
constexpr BasicDialect kDialectBetaBasic3 = 3;  // 128..255 and the FN functions of Beta BASIC 3
constexpr BasicDialect kDialectBetaBasic4 = 4;  // as 3 with Beta BASIC 4 functions; also types 128K words

// Codes the listing and the tokeniser treat specially.
namespace zxcode {
constexpr uint8_t Enter = 13;
constexpr uint8_t Number = 14;   // followed by the five bytes of a hidden number
constexpr uint8_t Literal = 15;  // in program text: the next byte goes into the program unchanged
constexpr uint8_t Ink = 16;
constexpr uint8_t Paper = 17;
constexpr uint8_t Flash = 18;
constexpr uint8_t Bright = 19;
constexpr uint8_t Inverse = 20;
constexpr uint8_t Over = 21;
constexpr uint8_t At = 22;
constexpr uint8_t Tab = 23;
constexpr uint8_t Quote = 34;
constexpr uint8_t Colon = 58;
constexpr uint8_t Pound = 96;
constexpr uint8_t Copyright = 127;
constexpr uint8_t FirstBlockGraphic = 128;
constexpr uint8_t FirstUdg = 144;
constexpr uint8_t LastUdg = 164;
constexpr uint8_t Fn = 168;
constexpr uint8_t In = 191;
constexpr uint8_t Bin = 196;
constexpr uint8_t Line = 202;
constexpr uint8_t Then = 203;
constexpr uint8_t To = 204;
constexpr uint8_t Step = 205;
constexpr uint8_t DefFn = 206;
constexpr uint8_t Dim = 233;
constexpr uint8_t Rem = 234;
constexpr uint8_t For = 235;
constexpr uint8_t Let = 241;
constexpr uint8_t Next = 243;
constexpr uint8_t If = 250;
// Beta BASIC
constexpr uint8_t DefProc = 129;
constexpr uint8_t EndProc = 131;
constexpr uint8_t Do = 147;
constexpr uint8_t Else = 148;
constexpr uint8_t ExitIf = 152;
constexpr uint8_t Loop = 155;
constexpr uint8_t OnError = 157;
constexpr uint8_t On = 158;
constexpr uint8_t Using = 164;  // PLAY of 128K BASIC at the start of a statement
}  // namespace zxcode

// Keyword texts by code: SpectrumKeywords[code - 165], Spectrum128Keywords[code - 163],
// BetaBasicKeywords[code - 128].
extern const std::array<std::string_view, 91> SpectrumKeywords;
extern const std::array<std::string_view, 2> Spectrum128Keywords;
extern const std::array<std::string_view, 37> BetaBasicKeywords;

// A Beta BASIC function table: the n-th upper-case letter selects the n-th name. Functions are stored
// as FN + letter + "(" (numeric, lower-case letter) or FN + letter + "$" (string, upper-case letter).
struct TBetaBasicFunctionTable {
    std::string_view letters;
    std::vector<std::string_view> names;
};
extern const TBetaBasicFunctionTable BetaBasicFunctionNames;         // numeric, both Beta dialects
extern const TBetaBasicFunctionTable BetaBasic3StringFunctionNames;  // string, Beta BASIC 3
extern const TBetaBasicFunctionTable BetaBasic4StringFunctionNames;  // string, Beta BASIC 4

// Names of the block graphics 128..143: left half then right half, each " ", "'" (upper quarter),
// "." (lower quarter) or ":" (both).
extern const std::array<std::string_view, 16> BlockGraphicNames;

// Tokens listed with a space in front: [0] Beta BASIC (dialects 3 and 4), [1] 48K, [2] 128K.
extern const std::array<std::bitset<256>, 3> LeadingSpaceTokenSets;

// The statement words of a variables listing, as tokens (form 0) or as text (form 1).
enum TVariableKeyword { vkLet, vkDim, vkFor, vkTo, vkStep, vkInLine };
extern const std::array<std::array<std::string_view, 2>, 6> VariableKeywordPairs;

// Listing text of one code. statementStart tells whether the code begins a statement; it is updated
// (THEN and ELSE begin one, any other keyword ends the start).
std::string TokenToText(uint8_t code, BasicDialect dialect, bool& statementStart);
// Listing text of the Beta BASIC call FN + letter + bracket; empty outside dialects 3 and 4.
std::string BetaBasicFunctionText(char letter, char bracket, BasicDialect dialect);
bool KeywordHasLeadingSpace(uint8_t token, BasicDialect dialect);

// The keyword index: entries of a kind byte (1 48K, 2 128K, 3 Beta BASIC 3 or both Beta dialects,
// 4 Beta BASIC 4), a token part (the token, or for an FN function its letter) and a written form of
// the keyword, longest texts first. Built once on first use; read-only afterwards.
const TStringList& KeywordIndex();
// A freshly built index (what KeywordIndex holds).
TStringList BuildKeywordIndex();
// Adds prefix + each written form of keyword: the spaces between its words may be typed or left out.
void AddKeywordSpellings(TStringList& list, std::string_view prefix, std::string_view keyword);
// The index order: longer keyword texts first, equal lengths in descending byte order. <0, 0, >0.
int CompareKeywordEntries(std::string_view entry1, std::string_view entry2);

// Whether a keyword of the dialect starts at pos (0-based) of line, ignoring ASCII case and not ending
// inside a word. tokenText gets the token (one byte, or FN + letter + bracket for a Beta BASIC
// function); with replace the matched characters are replaced by it in line.
bool MatchKeyword(std::string& line, size_t pos, BasicDialect dialect, std::string& tokenText,
                  bool replace, int& tokenLength);
// The same match, only read: matched gets the number of characters the keyword takes in line.
bool KeywordAt(std::string_view line, size_t pos, BasicDialect dialect, std::string& tokenText,
               size_t& matched);

}  // namespace vc
