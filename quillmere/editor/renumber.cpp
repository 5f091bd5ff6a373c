#include "quillmere/editor/renumber.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "formats/screen/basiclisting.h"
#include "formats/screen/basicnumber.h"
#include "quillmere/editor/documentfiles.h"
#include "quillmere/editor/programrows.h"

namespace vc::quill {

namespace {

constexpr uint8_t kTokenLine = 202, kTokenLlist = 225, kTokenRestore = 229, kTokenRem = 234;
constexpr uint8_t kTokenGoTo = 236, kTokenGoSub = 237, kTokenList = 240, kTokenRun = 247;

bool IsContinuation(const std::string& row) { return !row.empty() && row[0] == item::Continuation; }

bool RowNumber(const std::string& row, int& number, int& length) {
    bool cursorSeen = false, leadingSeen = false;
    return !IsContinuation(row) && ParseRowLineNumber(row, number, length, cursorSeen, leadingSeen);
}

bool IsTargetToken(uint8_t c) {
    return c == kTokenGoTo || c == kTokenGoSub || c == kTokenRestore || c == kTokenRun || c == kTokenList ||
           c == kTokenLlist || c == kTokenLine;
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

std::string Formatted(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%4d", number);
    return text;
}

// The new number of a target: that of the first line numbered at or above it.
bool MapTarget(const std::map<int, int>& numbers, int target, int& mapped) {
    const auto it = numbers.lower_bound(target);
    if (it == numbers.end()) return false;
    mapped = it->second;
    return true;
}

// Rewrites the plain-number targets of one row from pos on; inString and afterRem carry the states
// over the rows of one line.
void RewriteTargets(std::string& row, size_t pos, const std::map<int, int>& numbers, bool& inString, bool& afterRem) {
    while (pos < row.size() && !afterRem) {
        const uint8_t c = static_cast<uint8_t>(row[pos]);
        const size_t length = static_cast<size_t>(ItemLength(row, pos));
        if (c == '"') {
            inString = !inString;
        } else if (!inString && c == kTokenRem) {
            afterRem = true;
        } else if (!inString && IsTargetToken(c)) {
            size_t d0 = pos + 1;
            while (d0 < row.size() && row[d0] == ' ') ++d0;
            // The digits as characters, or as literal characters where the program held the number
            // without a hidden form (the rows keep it so): the new number is written the same way.
            const bool literal = d0 + 1 < row.size() && static_cast<uint8_t>(row[d0]) == item::Literal &&
                                 IsDigit(static_cast<uint8_t>(row[d0 + 1]));
            const size_t step = literal ? 2 : 1;
            std::string digits;
            size_t d1 = d0;
            while (d1 + step - 1 < row.size() && IsDigit(static_cast<uint8_t>(row[d1 + step - 1])) &&
                   (!literal || static_cast<uint8_t>(row[d1]) == item::Literal) && digits.size() < 6) {
                digits += row[d1 + step - 1];
                d1 += step;
            }
            size_t end = d1;
            const bool hidden = end < row.size() && static_cast<uint8_t>(row[end]) == item::HiddenNumber &&
                                ItemLength(row, end) == 6;
            if (hidden) end += 6;
            size_t next = end;
            while (next < row.size() && row[next] == ' ') ++next;
            // Only a number that is the whole target: GO TO 10*a is left alone.
            const bool whole = next >= row.size() || row[next] == ':';
            const int target = !digits.empty() && digits.size() <= 5 ? std::stoi(digits) : -1;
            // A hidden number that differs from the digits is what the Spectrum jumps to: such a
            // line is left as it was written.
            int kind = 0;
            const bool agrees = !hidden || DecodeZXNumber(std::string_view(row).substr(d1 + 1, 5), kind) == target;
            int mapped = 0;
            if (target >= 0 && whole && agrees && MapTarget(numbers, target, mapped)) {
                std::string replacement;
                for (char d : std::to_string(mapped)) {
                    if (literal) replacement += static_cast<char>(item::Literal);
                    replacement += d;
                }
                if (hidden) {
                    const RawBytes five = EncodeZXNumber(mapped);
                    replacement += static_cast<char>(item::HiddenNumber);
                    replacement.append(five.begin(), five.end());
                }
                row.replace(d0, end - d0, replacement);
                pos = d0 + replacement.size();
                continue;
            }
        }
        pos += length;
    }
}

}  // namespace

TStringList ProgramListing(const TStringList& rows, int dialect) {
    TStringList listing;
    for (const std::string& line : ProgramLineTexts(rows)) {
        int number = 0, length = 0;
        std::string bytes;
        if (RowNumber(line, number, length) && LineTextToProgramBytes(std::string_view(line).substr(static_cast<size_t>(length)), bytes)) {
            ByteWriter program;
            program.u16be(static_cast<uint32_t>(number)).u16le(static_cast<uint32_t>(bytes.size() + 1)).bytes(bytes).u8(13);
            TStringList listed;
            ProgramToText(static_cast<BasicDialect>(dialect), program.bytes(), listed, nullptr, lcmNone, true, false,
                          false, true, 0, lsBrackets);
            if (listed.size() == 1) {
                listing.push_back(listed[0]);
                continue;
            }
        }
        std::string plain;
        RowsToPlainText(line, plain);
        listing.push_back(plain);
    }
    return listing;
}

TStringList ProgramLineTexts(const TStringList& rows) {
    TStringList lines;
    for (const std::string& row : rows) {
        if (row.empty()) continue;
        if (IsContinuation(row) && !lines.empty()) lines.back() += row.substr(1);
        else lines.push_back(row);
    }
    return lines;
}

void SortProgramLines(TStringList& rows) {
    struct Line {
        int number;
        TStringList rows;
    };
    TStringList head;
    std::vector<Line> lines;
    for (const std::string& row : rows) {
        int number = 0, length = 0;
        if (RowNumber(row, number, length)) lines.push_back({number, {row}});
        else if (lines.empty()) head.push_back(row);
        else lines.back().rows.push_back(row);
    }
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.number < b.number; });
    rows = head;
    for (const Line& l : lines) rows.insert(rows.end(), l.rows.begin(), l.rows.end());
}

namespace {

// RenumberProgramRows on rows already in the order of their numbers, in place; rows unchanged when
// it fails.
bool RenumberSortedRows(TStringList& rows, int start, int step, std::string& error) {
    if (step < 1 || start < 0) {
        error = "Renumbering needs a start of 0 or more and a step of 1 or more!";
        return false;
    }
    // Old number to new number, in the order of the numbers; of equal old numbers the first line
    // counts.
    std::map<int, int> numbers;
    int count = 0;
    for (const std::string& row : rows) {
        int number = 0, length = 0;
        if (!RowNumber(row, number, length)) continue;
        const long long next = start + static_cast<long long>(count) * step;
        if (next > kHighestLineNumber) {
            error = "Renumbering would need line numbers above 9999!";
            return false;
        }
        numbers.emplace(number, static_cast<int>(next));
        ++count;
    }
    bool inString = false, afterRem = false;
    count = 0;
    for (std::string& row : rows) {
        int number = 0, length = 0;
        size_t from = 0;
        if (RowNumber(row, number, length)) {
            const std::string formatted = Formatted(start + count * step);
            row.replace(0, static_cast<size_t>(length), formatted);
            from = formatted.size();
            ++count;
            inString = afterRem = false;
        } else if (IsContinuation(row)) {
            from = 1;
        } else {
            inString = afterRem = false;
            continue;
        }
        RewriteTargets(row, from, numbers, inString, afterRem);
    }
    return true;
}

}  // namespace

bool RenumberProgramRows(TStringList& rows, int start, int step, std::string& error) {
    TStringList sorted = rows;
    SortProgramLines(sorted);
    if (!RenumberSortedRows(sorted, start, step, error)) return false;
    rows = std::move(sorted);
    return true;
}

bool RenumberDocument(TEditorDocument& doc, bool sortOnly, int start, int step, std::string& error) {
    doc.ReplaceKeywordsInCaretRow();
    // Sorted with the cursor item in its row, so that the caret goes along with its line; renumbered
    // without it, and it goes back to its place in the row.
    TStringList rows = doc.Rows;
    SortProgramLines(rows);
    TEditorPosition caret{1, 0};
    for (size_t r = 0; r < rows.size(); ++r) {
        std::string& row = rows[r];
        for (size_t p = 0; p < row.size(); p += static_cast<size_t>(ItemLength(row, p)))
            if (static_cast<uint8_t>(row[p]) == item::Cursor) {
                caret = {static_cast<int>(p) + 1, static_cast<int>(r)};
                row.erase(p, 1);
                break;
            }
    }
    const bool ok = sortOnly || RenumberSortedRows(rows, start, step, error);
    if (ok) {
        std::string& row = rows[static_cast<size_t>(caret.row)];
        row.insert(std::min(row.size(), static_cast<size_t>(caret.pos - 1)), 1, static_cast<char>(item::Cursor));
    }
    if (ok && rows != doc.Rows) {
        doc.RecordUndoStep(ukReplaceAll);
        for (size_t i = 0; i < rows.size(); ++i) doc.SetRow(static_cast<int>(i), rows[i], false);
        doc.InvalidateRowsFrom(0);
        doc.Modified = true;
    }
    doc.LayoutRows();
    doc.UpdateSelection(false);
    doc.RepaintRequest |= 1;
    return ok;
}

}  // namespace vc::quill
