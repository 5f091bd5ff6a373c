// Separator-delimited fields, list joining, padding, lenient numbers and the byte-text codecs that
// every other unit uses. Fields are numbered from 1; a missing field reads as the empty text. Nothing
// here throws for bad input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/bytes.h"

namespace vc {

using TStringList = std::vector<std::string>;

// Field routines.
int FieldCount(std::string_view text, char separator);
std::string GetField(std::string_view text, int index, char separator);
// 1-based start position and length of a field; both 0 when the field does not exist.
void FieldBounds(std::string_view text, int index, char separator, int& length, int& position);
int FieldLength(std::string_view text, int index, char separator);
bool SetField(std::string& text, int index, char separator, std::string_view value);
std::string ReplaceField(std::string_view text, int index, char separator, std::string_view value);
bool FindField(std::string_view text, std::string_view value, int& index, bool caseSensitive,
               char separator);
int LastPos(std::string_view substring, std::string_view text);

// List routines.
size_t JoinedLength(const TStringList& list, size_t separatorLength);
std::string JoinStrings(const TStringList& list, std::string_view separator);
std::string JoinStringsWithChar(const TStringList& list, char separator);
void SplitToList(TStringList& list, std::string_view text, char separator);
void SplitLines(TStringList& list, std::string_view text);

// Padding and small text routines.
void PadStringInPlace(std::string& text, int width, char pad, int alignment);
std::string PadString(std::string_view text, int width, char pad, int alignment);
void CollapseRepeatedChar(std::string& text, char c);
std::string MakeIdentifier(std::string_view text);
std::string BlankQuotedText(std::string_view text, bool upperCase);
void DeleteCharOnce(std::string& text, int code);
int IndexOfTextInArray(const TStringList& array, std::string_view text);
// Equal texts when the ASCII letters A..Z and a..z are taken as the same; other bytes (8-bit
// Windows-1252 letters too) must match exactly, whatever the process locale.
bool SameTextIgnoringCase(std::string_view a, std::string_view b);

// Number routines.
int32_t StrToIntDefault(std::string_view text, int32_t defaultValue);
int32_t StrToIntOrDefault(std::string_view text, int32_t defaultValue);
int64_t HexToInt64(std::string_view text);
std::string ClampedIntegerText(std::string_view text, int32_t min, int32_t max);
// General format, 10 significant digits, with the given decimal separator; never locale-dependent.
std::string FloatToStrWithSeparator(char decimalSeparator, long double value);

// Byte-text codecs.
std::string BytesToHexText(std::string_view bytes);
std::string BytesToDecimalText(std::string_view bytes);
std::string BytesToReadableText(std::string_view bytes);
RawBytes HexTextToBytes(std::string_view text);
RawBytes DecimalTextToBytes(std::string_view text);
RawBytes ReadableTextToBytes(std::string_view text);

}  // namespace vc
