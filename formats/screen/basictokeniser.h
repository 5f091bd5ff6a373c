// BASIC program text to tokenised program lines, and single variables to the records of a Spectrum
// variables area.
//
// Program text: a list of text lines. A text line that begins (after blanks) with a line number
// 0..65535 starts a program line; any other continues the current one as a further statement. Besides
// typed characters a text line may hold tokens already and these codes:
//   14 + five bytes   a hidden number, kept unchanged
//   15 + one byte     that byte goes into the program as it is (no keyword, number or name handling)
//   16..21 + one byte a colour or OVER code with its parameter
//   22, 23 + two bytes an AT or TAB code with its parameters
//   "%" before a word keeps the word from becoming a keyword ("%" is dropped before a keyword text)
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "formats/screen/basickeywords.h"
#include "model/bytes.h"
#include "model/textfields.h"

namespace vc {

// The bytes of the program line being built, one short string per character or group.
using TBasicItems = TStringList;

// Length of the item that starts at pos: 6 for a hidden number (14), 2 for 15..21, 3 for AT and
// TAB (22, 23), else 1.
int BasicItemLength(std::string_view line, size_t pos);
using TItemLengthRoutine = std::function<int(std::string_view line, size_t pos)>;
// Called for a character the walk does not handle itself; false stops LineTextToBytes.
using TOtherCharRoutine = std::function<bool(std::string& line, size_t pos)>;

constexpr int kMaxBasicLineBytes = 48152;

// The whole text as a program; empty and false when a line cannot be converted (a message says why).
bool BasicTextToProgram(const TStringList& lines, RawBytes& program, BasicDialect dialect);
// Tokenises lines in place and appends the program to stream; false after the first failure, with
// the lines before it written.
bool BasicTextToStream(TStringList& lines, ByteWriter& stream, BasicDialect dialect);
// Replaces the keyword texts of every line by tokens; true when any line changed.
bool TokenizeLines(TStringList& lines, BasicDialect dialect);
bool TokenizeLine(std::string& line, BasicDialect dialect);
// The keyword replacement walk over one line, with the string and comment states carried in and out.
void TokenizeKeywords(std::string& line, BasicDialect dialect, bool& inString, bool& inRem, bool& changed,
                      const TItemLengthRoutine& itemLength = BasicItemLength,
                      const TOtherCharRoutine& other = {});
// Turns one tokenised text line into items: number literals get their hidden numbers, DEF FN
// parameters their empty number slots. False when other refuses a character or when a number is too
// big for the 5-byte form (then error, when given, says which).
bool LineTextToBytes(std::string& line, TBasicItems& items, bool& inString, bool& inRem, int& defFnState,
                     const TItemLengthRoutine& itemLength = BasicItemLength,
                     const TOtherCharRoutine& other = {}, std::string* error = nullptr);
// Says that the literal LineTextToBytes named is too big for the 5-byte form, in lineNumber; nothing
// for an empty literal (the walk was stopped for another reason).
void ShowNumberTooBig(const std::string& literal, int lineNumber);
// Writes one program line (adding its ENTER) and clears items; nothing for empty items. A line too long
// or a line number outside 0..65535 is refused with a message.
bool WriteBasicLine(ByteWriter& stream, int lineNumber, TBasicItems& items);

// The line number at the start of text; length counts the blanks before it and its digits.
bool ParseLineNumber(std::string_view text, int& number, int& length);
// A decimal literal from pos (digits, one ".", one exponent with optional sign): its characters go to
// items and pos moves past them. False when it does not convert. A literal beyond the range of
// long double gives an infinite value (too big) or 0 (too small).
bool ParseDecimalLiteral(std::string_view text, size_t& pos, TBasicItems& items, long double& value);
// BIN at pos and the digits after it; true for 1..16 binary digits of a value below 65536.
bool ParseBinaryLiteral(std::string_view text, size_t& pos, TBasicItems& items, int& value);
// A number literal (with allowMinus an optional "-" first) taken from the front of text. True with
// result = its five bytes; false with result = the characters taken.
bool ScanNumberLiteral(std::string& text, std::string& result, bool allowMinus);
// Whether a hidden number follows pos, past blanks and control items; pos is left at its 14.
bool FindHiddenNumber(std::string_view line, size_t& pos, std::string& fiveBytes,
                      const TItemLengthRoutine& itemLength = BasicItemLength);

// A letter and "$".
bool IsStringVariableName(std::string_view name);
// A letter, then letters, digits and spaces.
bool CheckNumericVariableName(std::string_view name, bool& singleLetter);

// Variables-area records; empty when the input is not valid.
RawBytes EncodeStringVariable(std::string_view name, std::string_view value);
RawBytes EncodeNumericVariable(std::string_view name, std::string_view fiveBytes);
// A name of two or more letters and digits (spaces are not stored) and a 5-byte number.
RawBytes EncodeLongNumericVariable(std::string_view name, std::string_view fiveBytes);
// dimensions: "d1,d2,..." (1..255 dimensions of 1..65535) whose product is count.
RawBytes EncodeNumericArray(std::string_view name, std::string_view dimensions, int count,
                            std::string_view data);
RawBytes EncodeStringArray(std::string_view name, std::string_view dimensions, int count,
                           std::string_view data);
// value, limit, step, looping line (integer form, 0..65535) and statement (integer form, 0..255).
RawBytes EncodeForVariable(std::string_view name, std::string_view data);

}  // namespace vc
