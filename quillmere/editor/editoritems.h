// Quillmere's document is a list of rows; a row is a byte string of items. An item starts with its
// code byte; its total length follows from the code and, for some codes, from a length field
// (multi-byte numbers little-endian):
//
//   0, 8, 9 (TAB), 10, 24 (cursor), 25, 26, 32..255   1
//   1, 2, 3 (character set), 15..22                    2 (code + 1 byte)
//   4, 5, 6, 27 (text style: mask, value)              3
//   7, 11, 12, 31 (autonumber)                         5 + n    code, u32 n, n bytes
//   13                                                 1 (row break in texts, never inside a row)
//   14 (hidden number)                                 6        code + the 5-byte Spectrum number
//   23 (embedded file)                                 8 + n    code, 3-byte extension, u32 n, n bytes
//                                                      23 + f + p   code, ":1:", u32 f, extension,
//                                                                   u32 p, u32 pictures, u32 flag, f + p
//   28 (transparent 8x8 block)                         9
//   29 (coloured 8x8 block)                            10
//   30 (font change)                                   3 + n    code, size, n, n bytes of the name
//
// A row whose first byte is "_" continues the logical line of the row before it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vc::quill {

namespace item {
constexpr uint8_t CharacterSet = 3;
constexpr uint8_t Tab = 9;
constexpr uint8_t RowBreak = 13;
constexpr uint8_t HiddenNumber = 14;
constexpr uint8_t Literal = 15;
constexpr uint8_t Ink = 16;
constexpr uint8_t Paper = 17;
constexpr uint8_t Flash = 18;
constexpr uint8_t Bright = 19;
constexpr uint8_t Inverse = 20;
constexpr uint8_t Over = 21;
constexpr uint8_t Dialect = 22;
constexpr uint8_t EmbeddedFile = 23;
constexpr uint8_t Cursor = 24;
constexpr uint8_t TextStyle = 27;
constexpr uint8_t Block8x8 = 28;
constexpr uint8_t ColouredBlock8x8 = 29;
constexpr uint8_t FontChange = 30;
constexpr uint8_t Autonumber = 31;
constexpr uint8_t Continuation = '_';
}  // namespace item

constexpr int kNumeratorLength = 14;
constexpr int kNumeratorStart = 1;
constexpr int kNumeratorIncrement = 2;

// The per-row drawing state: what is in force where the row begins, and the row's measured size.
struct Trowlayout {
    int32_t cellHeight = 0;
    int32_t fontIndex = 0;
    uint8_t attribute = 0;  // bit 7 FLASH, bit 6 BRIGHT, bits 5-3 PAPER, bits 2-0 INK
    uint8_t textStyle = 0;
    uint8_t dialect = 0;
    uint8_t inverse = 0;
    uint8_t over = 0;
    uint8_t keywordMode = 0;
    int32_t rowHeight = 0;  // not carried
    int32_t rowWidth = 0;   // not carried
    uint8_t layoutValid = 0;  // not carried
    uint8_t characterSet = 0;
    uint8_t inString = 0;
    uint8_t afterRem = 0;
    uint8_t statementStart = 0;
    uint16_t stringPosition = 0;
    // 32 bits wide so that lines 32768..65535 stay positive; -1 (and 65535, which meant none while the
    // field was 16 bits wide) is no line number.
    int32_t lineNumber = -1;  // not carried

    bool HasLineNumber() const { return lineNumber >= 0 && lineNumber != 65535; }
    // Takes over the carried state of other, keeping this row's own size, flag and line number.
    void CarryStateFrom(const Trowlayout& other);
};

// Total length of the item that starts at pos (0-based) of row, at least 1. An item cut short by the
// row's end is as long as what is left of the row, so no walk steps past the end or reads a length
// field that is not there.
int ItemLength(std::string_view row, size_t pos);
// The length the item's code and length fields ask for, which may reach past the row.
int64_t DeclaredItemLength(std::string_view row, size_t pos);
// Whether items is a sequence of complete items.
bool IsWholeItems(std::string_view items);

// State items change the state carried into the following rows; special objects cannot be part of a
// program or a variables area.
bool IsStateItem(uint8_t code);
bool IsSpecialObject(uint8_t code);

// The line number at the start of a row (leading blanks, control bytes and cursor allowed before
// it, the cursor also between its digits). True only for 0..65535 ended by a following byte; length
// then counts the leading part and the digits.
bool ParseRowLineNumber(std::string_view row, int& number, int& length, bool& cursorSeen, bool& leadingSeen);

// True when the row begins with "_", after removing every leading "_".
bool StripContinuationMarks(std::string& row);
bool CountContinuationMarks(std::string_view row, int& count);
// Number of leading bytes of text that occur in set.
int CountCharsInSet(std::string_view text, std::string_view set);

// Autonumber items (code 31, u32 9, kind 1 start or 2 increment, i32 value, i32 -1) as a row's first
// item.
bool GetNumerator(std::string_view row, std::string* numerator = nullptr);
bool HasNumerator(std::string_view row);
std::string MakeNumerator(int kind, int32_t value);
int NumeratorKind(std::string_view numerator);
int32_t NumeratorValue(std::string_view numerator);

}  // namespace vc::quill
