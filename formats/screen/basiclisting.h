// Tokenised BASIC programs and Spectrum variables areas as text lines.
//
// Program line:  offset 0  2 bytes  line number, big-endian
//                offset 2  2 bytes  length L of the rest, little-endian
//                offset 4  L bytes  characters, tokens and embedded codes, normally ending with 13
// Inside a line: 14 + five bytes is a hidden number; 16..21 INK, PAPER, FLASH, BRIGHT, INVERSE, OVER
// take one parameter byte, 22 AT two (row, column), 23 TAB two (the column, low byte first, as the
// ROM prints TAB n); 34 quotes, 58 separates statements, REM comments out the rest.
//
// Variables area: one variable after another; the first byte's top three bits give the kind, its low
// five bits the letter (1..26):
//   010 string a$            2-byte length, the characters
//   011 number a             5-byte number
//   100 numeric array a()    2-byte length, dimension count n, n 2-byte dimensions, 5-byte elements
//   101 number with a longer name: further characters (the last with bit 7 set), 5-byte number
//   110 string array a$()    2-byte length, n, n dimensions, the characters
//   111 FOR variable         value, limit, step (5 bytes each), 2-byte looping line, statement byte
//   000, 001                 end of the area
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/screen/basickeywords.h"
#include "model/textfields.h"

namespace vc {

// How characters that text cannot show plainly are written.
enum TListingStyle {
    lsPlain = 0,      // characters as they are
    lsBrackets = 1,   // "[16]", "[:']", "[A]", pound and copyright as Windows-1252 characters
    lsBackslash = 2,  // "\#016", "\:'", "\a", "\`", "\*", "\@", "\\" and "\{i2p7}" runs (BASin text)
};

// What an attribute line holds per character.
enum TListingColourMode {
    lcmNone = 0,        // no attribute lines
    lcmAttributes = 1,  // the Spectrum attribute in force (from 56, changed by embedded colour codes)
    lcmSyntax = 2,      // syntax flags, below
};
namespace syntaxflag {
constexpr uint8_t Rem = 1;
constexpr uint8_t Keyword = 2;
constexpr uint8_t String = 4;
constexpr uint8_t Number = 8;
constexpr uint8_t Name = 16;
constexpr uint8_t Graphic = 32;
constexpr uint8_t Control = 64;
}  // namespace syntaxflag

// Appends the listing of a program (the bytes from its first line on) to lines, and with attrLines
// one string of the same length per line. A damaged program is listed up to its last whole line.
// listAll: also empty lines and lines that begin with REM. split: one text line per statement.
// indent (with split): blocks and IF statements indented by indentWidth per level.
void ProgramToText(BasicDialect dialect, std::string_view program, TStringList& lines,
                   TStringList* attrLines, int colourMode, bool listAll, bool split, bool indent,
                   bool listLineZero, int indentWidth, int style);

// Appends one line per variable, up to the end marker or the first variable that cannot be read whole.
// keywordForm 0 writes LET, DIM, FOR, TO, STEP and IN LINE as tokens, 1 as text.
void VariablesToText(BasicDialect dialect, std::string_view variables, TStringList& lines,
                     TStringList* attrLines, int colourMode, int style, int keywordForm);

// The text of one character of a string value.
std::string CharToEscapedText(int style, BasicDialect dialect, char prevChar, uint8_t code,
                              int keywordForm);

// Compact text of a run of embedded colour and position codes from pos ("i2p7a5,10t300"); returns
// the number of bytes taken, 0 when the run is empty.
int ControlCodesToText(std::string_view data, size_t pos, std::string& text);

}  // namespace vc
