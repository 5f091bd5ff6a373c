// Items of editor rows: their lengths, the line-number reader, continuation marks, autonumbering and
// where the cursor item goes back.
#include "quillmere/editor/editordocument.h"
#include "quillmere/editor/editoritems.h"
#include "support/testsupport.h"

namespace vc::quill {
namespace {

using namespace std::string_literals;

// Lowest byte first, as the items' length fields hold it: 100 gives 64 00 00 00 in hexadecimal.
std::string U32(uint32_t v) {
    ByteWriter w;
    w.u32le(v);
    return w.take();
}

TEST(ItemLength, ByCodeAndLengthFields) {
    const std::string plain = "\x17"s + "BIN" + U32(100) + std::string(100, 'x');
    // The code and ":1:" take 4 bytes, the file size 4, the letters 3 and the three fields after
    // them 12, so 23 bytes stand before the 100 + 2000 bytes of data: 2123 in all.
    const std::string preview = "\x17:1:"s + U32(100) + "SCR" + U32(2000) + U32(1) + U32(1) + std::string(2100, 'p');
    // The s suffix keeps the zero byte, which would end a plain C string. The third byte, 11,
    // counts the letters of the name: 3 + 11 = 14.
    const std::string font = "\x1E\x00\x0B*SYSTEM DOS"s;
    struct Case {
        const char* what;
        std::string row;
        int length;
    } cases[] = {
        {"plain embedded BIN file of 100 bytes", plain, 108},
        {"preview form, file 100, preview 2000", preview, 2123},
        {"font change naming *SYSTEM DOS", font, 14},
        {"hidden number", "\x0E\x00\x00\x01\x00\x00"s, 6},
        {"INK", "\x10\x02"s, 2},
        {"text style", "\x1B\x7F\x00"s, 3},
        {"transparent 8x8 block", "\x1C"s + std::string(8, '\xFF'), 9},
        {"coloured 8x8 block", "\x1D"s + std::string(9, '\x01'), 10},
        {"autonumber", MakeNumerator(kNumeratorStart, 100), 14},
        {"cursor", "\x18"s, 1},
        {"token", "\xF5"s, 1},
    };
    // The letters after the item catch a length that runs on to the end of the row: it would be 3
    // too large.
    for (const Case& c : cases) EXPECT_EQ(ItemLength(c.row + "abc", 0), c.length) << c.what;
}

TEST(ItemLength, NeverReachesPastATruncatedItem) {
    const std::string plain = "\x17"s + "BIN" + U32(100) + std::string(100, 'x');
    const std::string preview = "\x17:1:"s + U32(100) + "SCR" + U32(2000) + U32(1) + U32(1) + std::string(2100, 'p');
    // A length of 0xFFFFFFFF is -1 as a signed int, and adding the header's bytes to it in 32 bits
    // wraps round to a small number.
    const std::string huge = "\x07"s + U32(0xFFFFFFFFu) + "ab";
    for (const std::string& whole : {plain, preview, huge, "\x1E\x00\x0B*SYSTEM DOS"s, "\x0E\x00\x00\x01"s}) {
        for (size_t cut = 1; cut <= whole.size(); cut += (cut < 40 ? 1 : 97)) {
            const std::string row = "ab" + whole.substr(0, cut);
            const int n = ItemLength(row, 2);
            // Loops over a row add this length to their position, so a 0 would hold them on the
            // same byte for good.
            EXPECT_GE(n, 1);
            EXPECT_LE(static_cast<size_t>(n), row.size() - 2) << "cut " << cut << " of " << whole.size();
        }
    }
    // Walking a row of cut items ends at its last byte.
    const std::string row = "a\x17:1:"s + U32(100);
    size_t p = 0, steps = 0;
    while (p < row.size()) {
        p += static_cast<size_t>(ItemLength(row, p));
        ++steps;
    }
    // Of the 9 bytes the letter is one step and the cut item takes the other 8, although its size
    // field asks for 100 more.
    EXPECT_EQ(p, row.size());
    EXPECT_EQ(steps, 2u);
}

// The length takes in leading blanks and a cursor item before the last digit, so "1", cursor, "0"
// gives 3, but not a cursor after the digits. Digits that end the row are no line number, since
// something must follow them, and a value above 65535 is refused.
TEST(ParseRowLineNumber, Cases) {
    struct Case {
        std::string row;
        bool ok;
        int number, length;
        bool cursor, leading;
    } cases[] = {
        {"10 ", true, 10, 2, false, false},
        {"  10a", true, 10, 4, false, true},
        {"10", false, 0, 0, false, false},
        {"70000 ", false, 0, 0, false, false},
        {"65535 ", true, 65535, 5, false, false},
        {"1\x18" "0 ", true, 10, 3, true, false},
        {"\x18  10\xF5", true, 10, 5, true, true},
        {"10\x18", true, 10, 2, false, false},
        {"abc", false, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        // No case expects -5, so a successful call that leaves one of these unset fails the
        // comparison.
        int number = -5, length = -5;
        bool cursor = false, leading = false;
        EXPECT_EQ(ParseRowLineNumber(c.row, number, length, cursor, leading), c.ok) << c.row;
        if (!c.ok) continue;
        EXPECT_EQ(number, c.number) << c.row;
        EXPECT_EQ(length, c.length) << c.row;
        EXPECT_EQ(cursor, c.cursor) << c.row;
        EXPECT_EQ(leading, c.leading) << c.row;
    }
}

TEST(RowLayout, LineNumbersAbove32767StayPositive) {
    TEditorDocument doc;
    doc.EditorMode = emBasic;
    doc.SetRows({"\x18" "40000 PRINT", "65535 REM", "  10 x"});
    // In a signed field of 16 bits 40000 would read as -25536.
    EXPECT_EQ(doc.RowLayouts[0].lineNumber, 40000);
    EXPECT_TRUE(doc.RowLayouts[0].HasLineNumber());
    EXPECT_EQ(doc.RowLayouts[2].lineNumber, 10);
    // 65535 keeps meaning "no line number", as it did while the field was 16 bits wide.
    EXPECT_FALSE(doc.RowLayouts[1].HasLineNumber());
    EXPECT_FALSE(Trowlayout().HasLineNumber());
}

TEST(Document, BaseFontOfTheMode) {
    TEditorDocument doc;
    doc.StandardTextFontName = "Courier New";
    doc.StandardBasicFontName = "Lucida Console";
    doc.SetEditorMode(emText);
    EXPECT_EQ(doc.FontNames, TStringList{"Courier New"});
    doc.SetEditorMode(emBasic);
    EXPECT_EQ(doc.FontNames, TStringList{"*QUILLMERE.CHR"});
    // Without this flag BASIC and variables rows take the configured font instead of the built-in
    // one; it is set before the mode because the check follows the mode change directly.
    doc.UseSinclairFont = false;
    doc.SetEditorMode(emVariables);
    EXPECT_EQ(doc.FontNames, TStringList{"Lucida Console"});
}

TEST(ContinuationMarks, SeveralCountAsOneAndAllGo) {
    std::string row = "__PRINT";
    int count = 0;
    EXPECT_TRUE(CountContinuationMarks(row, count));
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(StripContinuationMarks(row));
    EXPECT_EQ(row, "PRINT");
    EXPECT_FALSE(StripContinuationMarks(row));
    EXPECT_EQ(CountCharsInSet("  \x09x", " \x09"), 3);
}

TEST(Document, EmptyAndCursorPlacement) {
    TEditorDocument doc;
    EXPECT_TRUE(doc.IsDocumentEmpty());
    doc.Rows.clear();
    EXPECT_TRUE(doc.IsDocumentEmpty());
    doc.SetRows({"ab\x0E\x00\x00\x01\x00\x00" "cd\x18"s});
    EXPECT_FALSE(doc.IsDocumentEmpty());
    TEditorPosition caret = doc.RemoveCursorItem();
    // Positions count from 1: ten bytes, 2 + 6 + 2, stand before the cursor item.
    EXPECT_EQ(caret.pos, 11);
    // Inside the hidden number: before it.
    doc.RestoreCursorItem({5, 0});
    // Position 5 is byte index 4, within the number's bytes 2 to 7, so the cursor moves back to
    // index 2 and the item stays whole.
    EXPECT_EQ(doc.Rows[0], "ab\x18\x0E\x00\x00\x01\x00\x00" "cd"s);
    doc.RemoveCursorItem();
    doc.RestoreCursorItem({50, 0});
    EXPECT_EQ(doc.Rows[0].back(), '\x18');
    doc.RemoveCursorItem();
    doc.RestoreCursorItem({1, 7});
    EXPECT_EQ(doc.Rows[0].back(), '\x18') << "beyond the last row: appended to the last row";
}

TEST(Autonumber, ChainOfStartAndIncrements) {
    TEditorDocument doc;
    doc.SetRows({MakeNumerator(kNumeratorStart, 100) + "a", MakeNumerator(kNumeratorIncrement, 10) + "b\x18",
                 "plain", MakeNumerator(kNumeratorIncrement, 10) + "c"});
    EXPECT_EQ(doc.ComputeAutoNumber(0), 100);
    EXPECT_EQ(doc.ComputeAutoNumber(1), 110);
    // The plain row between adds nothing: 100 + 10 + 10 = 120. Asked for itself, that row gives
    // the number reached so far, 110.
    EXPECT_EQ(doc.ComputeAutoNumber(3), 120);
    EXPECT_EQ(doc.ComputeAutoNumber(2), 110);
    std::string numerator;
    EXPECT_TRUE(GetNumerator(doc.Rows[1], &numerator));
    EXPECT_EQ(NumeratorKind(numerator), kNumeratorIncrement);
    EXPECT_FALSE(HasNumerator(MakeNumerator(3, 1)));
    // One byte short of the full 14, the item no longer counts as a numerator.
    EXPECT_FALSE(HasNumerator(MakeNumerator(kNumeratorStart, 1).substr(0, 13)));
}

}  // namespace
}  // namespace vc::quill
