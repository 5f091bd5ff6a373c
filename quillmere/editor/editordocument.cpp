/*
 * Keeps the edited text as rows of variable-length items, with a parallel list of row layouts
 * under the same indices and the caret stored as an item inside one of the rows. Edits change rows
 * through the row methods, which mark layouts stale; a layout pass then runs from the top, hands
 * the state at each row's end to the next row, measures the stale rows and finds the caret again.
 * Caret moves take the cursor item out, put it back elsewhere, lay out and then update the
 * selection. An undo step has to be recorded before the rows change, because it stores them as
 * they stand.
 */
#include "quillmere/editor/editordocument.h"

#include <algorithm>

namespace vc::quill {

namespace {

const std::string kCursor(1, static_cast<char>(item::Cursor));

// The unsigned cast matters where char is signed: a byte such as 234 would otherwise compare as a
// negative number. There is no range check, so i must lie inside s.
uint8_t At(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// 0-based index of the cursor item in row, or npos; only item starts are looked at.
size_t FindCursor(std::string_view row) {
    // Stepping by whole items keeps a payload byte that happens to equal the cursor code from
    // being taken for the cursor.
    for (size_t p = 0; p < row.size(); p += static_cast<size_t>(ItemLength(row, p)))
        if (At(row, p) == item::Cursor) return p;
    return std::string_view::npos;
}

// Start of the item that ends at end (0-based), or npos.
size_t ItemEndingAt(std::string_view row, size_t end) {
    // With items of 1, 2 and 1 bytes, end 3 gives 1: the first item stops at 1, the second reaches
    // 3. An end inside an item gives that item's start, and end 0 gives npos because nothing lies
    // before it.
    for (size_t p = 0; p < row.size() && p < end;) {
        const size_t next = p + static_cast<size_t>(ItemLength(row, p));
        if (next >= end) return p;
        p = next;
    }
    return std::string_view::npos;
}

// Compares what a row takes over from the row above and leaves out its own results such as height,
// width and line number. LayoutRows measures the next row again on a difference here, so state
// that affects measuring has to be part of this comparison.
bool SameCarriedState(const Trowlayout& a, const Trowlayout& b) {
    return a.cellHeight == b.cellHeight && a.fontIndex == b.fontIndex && a.attribute == b.attribute &&
           a.textStyle == b.textStyle && a.dialect == b.dialect && a.inverse == b.inverse && a.over == b.over &&
           a.keywordMode == b.keywordMode && a.characterSet == b.characterSet && a.inString == b.inString &&
           a.afterRem == b.afterRem && a.statementStart == b.statementStart &&
           a.stringPosition == b.stringPosition;
}

}  // namespace

// ---- fixed grid -------------------------------------------------------------------------------

void TCellMetrics::MeasureRow(const TEditorDocument& doc, int row, int& height, int& width) {
    // Each item but the cursor takes one cell of 8 pixels whatever its byte length, so the cursor
    // and three letters are 24 wide. The height comes from the state carried into the row, so
    // LayoutRows must have set that first.
    const std::string& text = doc.Rows[static_cast<size_t>(row)];
    int cells = 0;
    for (size_t p = 0; p < text.size(); p += static_cast<size_t>(ItemLength(text, p)))
        if (At(text, p) != item::Cursor) ++cells;
    const int cell = doc.RowLayouts[static_cast<size_t>(row)].cellHeight;
    height = cell > 0 ? cell : 8;
    width = cells * 8;
}

// Gives the 1-based byte position of the item under x, or 0 for a bad row, a negative x or a point
// behind the last item. The caret moves read 0 as the end of the row.
int TCellMetrics::HitTest(const TEditorDocument& doc, int row, int x) {
    if (row < 0 || row >= static_cast<int>(doc.Rows.size()) || x < 0) return 0;
    const std::string& text = doc.Rows[static_cast<size_t>(row)];
    int cell = 0;
    for (size_t p = 0; p < text.size(); p += static_cast<size_t>(ItemLength(text, p))) {
        if (At(text, p) == item::Cursor) continue;
        // For x = 17 the cells ending at 8 and 16 are passed and the third, ending at 24, is hit.
        if (x < (cell + 1) * 8) return static_cast<int>(p) + 1;
        ++cell;
    }
    return 0;
}

int TCellMetrics::PositionX(const TEditorDocument& doc, int row, int pos) {
    if (row < 0 || row >= static_cast<int>(doc.Rows.size())) return 0;
    const std::string& text = doc.Rows[static_cast<size_t>(row)];
    int cells = 0;
    // Counts the items that start before the 1-based pos: with one-byte items and pos 3 these are
    // the ones at 0 and 1, so x is 16.
    for (size_t p = 0; p < text.size() && static_cast<int>(p) + 1 < pos; p += static_cast<size_t>(ItemLength(text, p)))
        if (At(text, p) != item::Cursor) ++cells;
    return cells * 8;
}

// ---- rows -------------------------------------------------------------------------------------

TEditorDocument::TEditorDocument() {
    // The smallest valid document is one row holding just the cursor item; the layout pass then
    // derives the caret fields from it.
    Rows = {kCursor};
    RowLayouts.resize(1);
    LayoutRows();
}

void TEditorDocument::AddRow(const std::string& text) {
    Rows.push_back(text);
    // Both lists grow together, since a row and its layout share one index.
    RowLayouts.emplace_back();
    if (Rows.size() >= 2) RowLayouts[Rows.size() - 2].layoutValid = 0;
}

void TEditorDocument::InsertRow(int index, const std::string& text, bool remeasureFollowing) {
    // An index past the end appends and a negative one inserts at the front, so the iterators
    // below stay in range.
    index = std::clamp(index, 0, static_cast<int>(Rows.size()));
    Rows.insert(Rows.begin() + index, text);
    RowLayouts.insert(RowLayouts.begin() + index, Trowlayout());
    if (index > 0) RowLayouts[static_cast<size_t>(index - 1)].layoutValid = 0;
    if (remeasureFollowing) InvalidateRowsFrom(index);
}

// Without remeasureFollowing just the neighbours of the gap become stale: the row above, and the
// row that moved up into index. Rows further down are still caught by LayoutRows when the state
// carried into them changes. An index out of range does nothing.
void TEditorDocument::DeleteRow(int index, bool remeasureFollowing) {
    if (index < 0 || index >= static_cast<int>(Rows.size())) return;
    Rows.erase(Rows.begin() + index);
    RowLayouts.erase(RowLayouts.begin() + index);
    if (index > 0) RowLayouts[static_cast<size_t>(index - 1)].layoutValid = 0;
    if (remeasureFollowing)
        InvalidateRowsFrom(index);
    else if (index < static_cast<int>(RowLayouts.size()))
        RowLayouts[static_cast<size_t>(index)].layoutValid = 0;
}

// With remeasureFollowing false the row and the one above it become stale. Pass true when the
// change can alter rows below, as when an item that sets state goes in or out.
void TEditorDocument::SetRow(int index, const std::string& text, bool remeasureFollowing) {
    if (index < 0 || index >= static_cast<int>(Rows.size())) return;
    Rows[static_cast<size_t>(index)] = text;
    if (index > 0) RowLayouts[static_cast<size_t>(index - 1)].layoutValid = 0;
    if (remeasureFollowing)
        InvalidateRowsFrom(index);
    else
        RowLayouts[static_cast<size_t>(index)].layoutValid = 0;
}

// Leaves neither a row nor a cursor, and the caret and selection fields keep their old values.
// LayoutRows or RestoreCursorItem puts a first row back.
void TEditorDocument::ClearRows() {
    Rows.clear();
    RowLayouts.clear();
}

void TEditorDocument::InvalidateRowsFrom(int index) {
    for (size_t i = static_cast<size_t>(std::max(index, 0)); i < RowLayouts.size(); ++i) RowLayouts[i].layoutValid = 0;
    // When row 0 is included everything is measured anew, so the font list starts again from the
    // base font, which depends on the editor mode and the font setting.
    if (index <= 0) FontNames.assign(1, BaseFontName());
}

std::string TEditorDocument::BaseFontName() const {
    if (EditorMode == emText) return StandardTextFontName;
    return UseSinclairFont ? "*QUILLMERE.CHR" : StandardBasicFontName;
}

void TEditorDocument::SetEditorMode(int mode) {
    // The mode decides the base font as well as the dialect and text style that row 0 starts with,
    // so no earlier measurement can be kept.
    EditorMode = mode;
    InvalidateRowsFrom(0);
    LayoutRows();
}

void TEditorDocument::SetRows(const TStringList& rows) {
    Rows = rows;
    if (Rows.empty()) Rows.push_back("");
    // Fresh layouts drop the carried state of the former rows, which says nothing about the new
    // ones.
    RowLayouts.assign(Rows.size(), Trowlayout());
    FontNames.assign(1, BaseFontName());
    // Exactly one cursor item: the first one stays, further ones go; none puts one at the start.
    // An item cut short at a row's end would take in whatever comes after it, the cursor too: its
    // bytes become literal characters.
    bool found = false;
    for (std::string& row : Rows) {
        for (size_t p = 0; p < row.size(); p += static_cast<size_t>(ItemLength(row, p))) {
            // An item at index 3 of a 5-byte row that declares 4 bytes has 2 left, so it is cut
            // short and handled below.
            if (DeclaredItemLength(row, p) <= static_cast<int64_t>(row.size() - p)) continue;
            std::string literal;
            // Each remaining byte turns into a pair of the literal code and the byte, so 2 bytes
            // become 4 and the row again ends on an item boundary. That is why the scan can stop
            // after the replacement.
            for (size_t q = p; q < row.size(); ++q) literal += {static_cast<char>(item::Literal), row[q]};
            row.replace(p, std::string::npos, literal);
            break;
        }
        for (size_t p = 0; p < row.size();) {
            if (static_cast<uint8_t>(row[p]) != item::Cursor) {
                p += static_cast<size_t>(ItemLength(row, p));
            } else if (!found) {
                found = true;
                ++p;
            } else {
                // p stays where it is, because the following item has just moved into this place.
                row.erase(p, 1);
            }
        }
    }
    if (!found) Rows[0].insert(0, kCursor);
    LayoutRows();
    // Both selection ends collapse onto the caret; a caller that wants another selection, such as
    // ApplyUndoState, sets it after this call.
    UpdateSelection(false);
}

std::string TEditorDocument::RowWithoutCursor(int row) const {
    // The row index is not checked here and must be valid. The result is a copy, so the document
    // keeps its cursor.
    std::string text = Rows[static_cast<size_t>(row)];
    const size_t c = FindCursor(text);
    if (c != std::string::npos) text.erase(c, 1);
    return text;
}

// ---- cursor -----------------------------------------------------------------------------------

TEditorPosition TEditorDocument::RemoveCursorItem() {
    // Looks in the caret's row first and then through all rows, so a stale CaretRow still finds
    // the cursor. The caret fields and the result name the place it was taken from. Until it is
    // put back the document has no caret, and a LayoutRows in between would set CaretRow to -1.
    // When no cursor is found the result is the document start and the caret fields stay as they
    // were.
    const int count = static_cast<int>(Rows.size());
    int row = CaretRow;
    size_t at = std::string::npos;
    if (row >= 0 && row < count) at = FindCursor(Rows[static_cast<size_t>(row)]);
    for (int r = 0; at == std::string::npos && r < count; ++r) {
        at = FindCursor(Rows[static_cast<size_t>(r)]);
        row = r;
    }
    if (at == std::string::npos) return {1, 0};
    std::string text = Rows[static_cast<size_t>(row)];
    text.erase(at, 1);
    SetRow(row, text, false);
    CaretRow = row;
    CaretPos = static_cast<int>(at) + 1;
    return {CaretPos, row};
}

void TEditorDocument::RestoreCursorItem(TEditorPosition caret) {
    if (Rows.empty()) {
        Rows.push_back("");
        RowLayouts.emplace_back();
    }
    int row = caret.row;
    std::string text;
    size_t at;
    // A row out of range on either side means the end of the last row. SelectAll and
    // CaretToDocumentEnd rely on this by passing the number of rows.
    if (row < 0 || row >= static_cast<int>(Rows.size())) {
        row = static_cast<int>(Rows.size()) - 1;
        text = Rows[static_cast<size_t>(row)];
        at = text.size();
    } else {
        text = Rows[static_cast<size_t>(row)];
        const size_t pos = static_cast<size_t>(std::max(caret.pos, 1) - 1);
        at = text.size();
        // With items of 1, 3 and 1 bytes, pos 3 is index 2, inside the second item, so the cursor
        // goes in at index 1. Placed inside, it would become payload and no search would find it.
        if (pos < text.size()) {
            // Never inside an item: before the first one that starts at pos or reaches beyond it.
            for (size_t p = 0; p < text.size(); p += static_cast<size_t>(ItemLength(text, p)))
                if (p >= pos || p + static_cast<size_t>(ItemLength(text, p)) > pos) {
                    at = p;
                    break;
                }
        }
    }
    text.insert(at, kCursor);
    SetRow(row, text, false);
    // The fields are set here because the next layout pass may come later, and code in between
    // uses them.
    CaretRow = row;
    CaretPos = static_cast<int>(at) + 1;
}

bool TEditorDocument::IsDocumentEmpty() const {
    return Rows.empty() || (Rows.size() == 1 && (Rows[0].empty() || Rows[0] == kCursor));
}

int TEditorDocument::ItemBeforeCaret() const {
    if (!CaretValid() || CaretRow < 0 || CaretRow >= static_cast<int>(Rows.size()) || CaretPos < 2) return -1;
    // The cursor sits at index CaretPos - 1, which is also where the item before it ends.
    const size_t start = ItemEndingAt(Rows[static_cast<size_t>(CaretRow)], static_cast<size_t>(CaretPos - 1));
    return start == std::string_view::npos ? -1 : static_cast<int>(start);
}

bool TEditorDocument::CaretValid() const {
    // Being in range is not enough: the byte at the caret has to be the cursor code. This catches
    // caret fields that no longer match the rows, so the editing and movement methods test it
    // before they index a row.
    return CaretRow >= 0 && CaretRow < static_cast<int>(Rows.size()) && CaretPos >= 1 &&
           CaretPos <= static_cast<int>(Rows[static_cast<size_t>(CaretRow)].size()) &&
           At(Rows[static_cast<size_t>(CaretRow)], static_cast<size_t>(CaretPos - 1)) == item::Cursor;
}

// ---- layout -----------------------------------------------------------------------------------

Trowlayout RowEndState(const TEditorDocument& doc, int row) {
    // Starts from the state the row itself was given and applies its items in order; the result is
    // what the next row starts with. The row's own carried state must therefore be settled before
    // this is called.
    Trowlayout s = doc.RowLayouts[static_cast<size_t>(row)];
    const std::string& text = doc.Rows[static_cast<size_t>(row)];
    int marks = 0;
    // Unless CountContinuationMarks returns true, an open string or remark from the row above ends
    // here and the row opens a new statement.
    if (!CountContinuationMarks(text, marks)) {
        s.inString = s.afterRem = 0;
        s.statementStart = 1;
    }
    for (size_t p = 0; p < text.size(); p += static_cast<size_t>(ItemLength(text, p))) {
        const uint8_t c = At(text, p);
        const bool hasValue = p + 1 < text.size();
        const uint8_t v = hasValue ? At(text, p + 1) : 0;
        // The continue statements go on with the next item, so a state item does not touch the
        // string and statement flags below. A value that is out of range, or absent at the row's
        // end, leaves the state unchanged.
        switch (c) {
            case item::Ink:
                // The attribute holds ink in bits 0 to 2, paper in 3 to 5, bright in 6 and flash
                // in 7. From 56, ink 2 gives 58, and paper 1 after that gives 10.
                if (hasValue && v < 8) s.attribute = static_cast<uint8_t>((s.attribute & ~0x07) | v);
                continue;
            case item::Paper:
                if (hasValue && v < 8) s.attribute = static_cast<uint8_t>((s.attribute & ~0x38) | (v << 3));
                continue;
            case item::Flash:
                if (hasValue && v < 2) s.attribute = static_cast<uint8_t>((s.attribute & 0x7F) | (v << 7));
                continue;
            case item::Bright:
                if (hasValue && v < 2) s.attribute = static_cast<uint8_t>((s.attribute & ~0x40) | (v << 6));
                continue;
            case item::Inverse:
                if (hasValue && v < 2) s.inverse = v;
                continue;
            case item::Over:
                if (hasValue && v < 2) s.over = v;
                continue;
            case item::Dialect:
                if (hasValue && v < 5) s.dialect = v;
                continue;
            case item::CharacterSet:
                if (hasValue) s.characterSet = v;
                continue;
            case item::TextStyle:
                // The first byte is a mask and the second holds the values: masked bits are
                // replaced, the others kept. Style 64 with mask 3 and value 1 becomes 65. Both
                // bytes must be present.
                if (p + 2 < text.size())
                    s.textStyle = static_cast<uint8_t>((At(text, p + 2) & v) | (s.textStyle & ~v));
                continue;
            default:
                break;
        }
        // Blanks, the cursor and other low codes leave the flags alone, so a statement start still
        // holds after a blank.
        if (c < 33) continue;
        // In a:"b:c" the first colon opens a statement, the quote then starts a string, the next
        // three characters raise stringPosition to 3 with the inner colon counting as text, and
        // the last quote closes the string and resets the position. After a remark code a quote no
        // longer opens a string.
        if (c == '"') {
            if (!s.afterRem) s.inString = !s.inString;
            s.stringPosition = 0;
            s.statementStart = 0;
        } else if (s.inString) {
            ++s.stringPosition;
        } else if (s.dialect != 0 && c == 234) {
            s.afterRem = 1;
            s.statementStart = 0;
        } else if (c == ':' && !s.afterRem) {
            s.statementStart = 1;
        } else {
            s.statementStart = 0;
        }
    }
    // The keyword mode does not pass from one row to the next.
    s.keywordMode = 0;
    return s;
}

void TEditorDocument::LayoutRows() {
    // Row 0 is read without a check below, so an emptied document gets a row with the cursor
    // first.
    if (Rows.empty()) Rows.push_back(kCursor);
    RowLayouts.resize(Rows.size());
    Trowlayout start;
    start.cellHeight = StandardCellHeight;
    start.attribute = 56;
    start.characterSet = 1;
    start.statementStart = 1;
    if (EditorMode == emText) {
        start.dialect = 0;
        start.textStyle = 0;
    } else {
        start.dialect = StartDialect;
        start.textStyle = SmallStyle ? 64 : 0;
    }
    // Row 0 has no row above it and is compared with the start state instead. A changed mode,
    // dialect or cell height thus makes it stale, and the loop passes the change on downwards.
    if (!SameCarriedState(RowLayouts[0], start)) {
        RowLayouts[0].CarryStateFrom(start);
        RowLayouts[0].layoutValid = 0;
    }
    // The caret is looked up afresh and the first cursor found wins. Without one the fields keep
    // these values and CaretValid gives false.
    CaretRow = -1;
    CaretPos = 0;
    const size_t count = Rows.size();
    for (size_t i = 0; i < count; ++i) {
        Trowlayout& layout = RowLayouts[i];
        const std::string& text = Rows[i];
        int number, length;
        bool cursorSeen, leadingSeen;
        // Worked out for each row on every pass, whether or not the row is stale; -1 stands for
        // dialect 0 or a row without a line number.
        layout.lineNumber = layout.dialect != 0 && ParseRowLineNumber(text, number, length, cursorSeen, leadingSeen)
                                ? number
                                : -1;
        // Measuring has to follow the carrying of state from the row above, since MeasureRow reads
        // the cell height from this layout.
        if (!layout.layoutValid) {
            int height = 0, width = 0;
            Metrics().MeasureRow(*this, static_cast<int>(i), height, width);
            layout.rowHeight = height;
            layout.rowWidth = width;
            layout.layoutValid = 1;
        }
        if (CaretRow < 0) {
            const size_t c = FindCursor(text);
            if (c != std::string::npos) {
                CaretRow = static_cast<int>(i);
                CaretPos = static_cast<int>(c) + 1;
            }
        }
        // A new ink item in row 3 changes the start of row 4, which then becomes stale, and so on
        // down until a row starts with the state it already had. When the end state is unchanged,
        // as after most plain typing, the rows below keep their measurements.
        if (i + 1 < count) {
            const Trowlayout end = RowEndState(*this, static_cast<int>(i));
            Trowlayout& next = RowLayouts[i + 1];
            if (!SameCarriedState(next, end)) {
                next.CarryStateFrom(end);
                next.layoutValid = 0;
            }
        }
    }
    // Comes last because it needs the caret found above. The up, down and page moves aim at this x
    // in their target row.
    CaretX = CaretRow >= 0 ? Metrics().PositionX(*this, CaretRow, CaretPos) : 0;
}

// ---- autonumbering ----------------------------------------------------------------------------

int TEditorDocument::ComputeAutoNumber(int row) const {
    // Adds numerator values from the row upwards until a start numerator has been added. With
    // start 100 in row 2 and increments of 10 in rows 3 and 5, row 5 gives 10 + 10 + 100 = 120;
    // row 4, having none, is passed over. Without a start the sum runs to the top of the document.
    int sum = 0;
    for (int r = std::min(row, static_cast<int>(Rows.size()) - 1); r >= 0; --r) {
        std::string numerator;
        if (!GetNumerator(Rows[static_cast<size_t>(r)], &numerator)) continue;
        sum += NumeratorValue(numerator);
        if (NumeratorKind(numerator) == kNumeratorStart) break;
    }
    return sum;
}

void TEditorDocument::SetNumeratorIncrement(int row, int32_t value) {
    if (row < 0 || row >= static_cast<int>(Rows.size())) return;
    RecordUndoStep(ukSetNumerator);
    std::string text = Rows[static_cast<size_t>(row)];
    // An existing numerator is overwritten in place at the front of the row, and the rows below
    // are measured again because their numbers are summed from it.
    if (HasNumerator(text)) {
        text.replace(0, kNumeratorLength, MakeNumerator(kNumeratorIncrement, value));
        SetRow(row, text, true);
    } else {
        // Goes in front of everything in the row, the cursor included, so the caret ends up behind
        // the numerator.
        SetRow(row, MakeNumerator(kNumeratorIncrement, value) + text, false);
    }
    LayoutRows();
    RepaintRequest |= 1;
}

void TEditorDocument::SetNumeratorStart(int row, int32_t value) {
    if (row < 0 || row >= static_cast<int>(Rows.size())) return;
    RecordUndoStep(ukSetNumerator);
    std::string text = Rows[static_cast<size_t>(row)];
    // Works as for the increment, but the start kind makes ComputeAutoNumber stop at this row and
    // ignore the ones above.
    if (HasNumerator(text)) {
        text.replace(0, kNumeratorLength, MakeNumerator(kNumeratorStart, value));
        SetRow(row, text, true);
    } else {
        SetRow(row, MakeNumerator(kNumeratorStart, value) + text, false);
    }
    LayoutRows();
    RepaintRequest |= 1;
}

void TEditorDocument::RemoveNumerator(int row) {
    // The test precedes the undo step, so a row without a numerator leaves no step behind.
    if (row < 0 || row >= static_cast<int>(Rows.size()) || !HasNumerator(Rows[static_cast<size_t>(row)])) return;
    RecordUndoStep(ukDeleteNumerator);
    SetRow(row, Rows[static_cast<size_t>(row)].substr(kNumeratorLength), false);
    LayoutRows();
    RepaintRequest |= 1;
}

void TEditorDocument::SetAutonumberIncrementMode(bool on) {
    if (on)
        SetNumeratorIncrement(CaretRow, EditorMode == emBasic ? Autonumber.basicIncrement : Autonumber.textIncrement);
    else
        RemoveNumerator(CaretRow);
}

void TEditorDocument::SetAutonumberStartMode(bool on) {
    if (on)
        SetNumeratorStart(CaretRow, EditorMode == emBasic ? Autonumber.basicStart : Autonumber.textStart);
    else
        RemoveNumerator(CaretRow);
}

bool TEditorDocument::CaretBeforeNumerator() const {
    if (CaretRow < 0 || CaretRow >= static_cast<int>(Rows.size())) return false;
    const std::string& row = Rows[static_cast<size_t>(CaretRow)];
    return row.size() >= 2 && At(row, 0) == item::Cursor && At(row, 1) == item::Autonumber;
}

// ---- selection --------------------------------------------------------------------------------

void TEditorDocument::UpdateSelection(bool extend) {
    // Without extend both ends move to the caret; with it the start stays as the anchor. The caret
    // fields must be current, so LayoutRows comes before this.
    const TEditorPosition caret{CaretPos, CaretRow};
    if (!extend) SelectionStart = caret;
    SelectionEnd = caret;
}

bool TEditorDocument::GetSelectionRange(TEditorPosition& from, TEditorPosition& to) const {
    if (!HasSelection()) return false;
    auto before = [](const TEditorPosition& a, const TEditorPosition& b) {
        return a.row < b.row || (a.row == b.row && a.pos < b.pos);
    };
    // The selection may have been made backwards, so the ends are sorted by row and then by
    // position. With no selection, from and to are left untouched.
    from = before(SelectionEnd, SelectionStart) ? SelectionEnd : SelectionStart;
    to = before(SelectionEnd, SelectionStart) ? SelectionStart : SelectionEnd;
    return true;
}

bool TEditorDocument::IsInSelection(int pos, int row) const {
    TEditorPosition from, to;
    if (!GetSelectionRange(from, to)) return false;
    // The range takes in from and leaves out to: from position 2 to 4 in one row covers 2 and 3.
    const bool afterFrom = row > from.row || (row == from.row && pos >= from.pos);
    const bool beforeTo = row < to.row || (row == to.row && pos < to.pos);
    return afterFrom && beforeTo;
}

void TEditorDocument::SelectAll() {
    RecordUndoStep(ukMoveCursor);
    RemoveCursorItem();
    SelectionStart = {1, 0};
    // The row number equals the row count, which puts the cursor at the end of the last row. Its
    // size then includes the cursor, so the size is also the cursor's position. The ends are set
    // by hand, because UpdateSelection would replace them with the caret.
    RestoreCursorItem({0, static_cast<int>(Rows.size())});
    SelectionEnd = {static_cast<int>(Rows.back().size()), static_cast<int>(Rows.size()) - 1};
    LayoutRows();
    RepaintRequest |= 1;
}

bool TEditorDocument::DeleteSelection(int undoKind) {
    TEditorPosition from, to;
    if (!GetSelectionRange(from, to)) return false;
    RecordUndoStep(undoKind);
    // Each end is an insertion point: pos - 1 bytes lie before it in a row without the cursor. The
    // cursor must therefore be out before the ends are turned into indices.
    RemoveCursorItem();
    const int last = static_cast<int>(Rows.size()) - 1;
    from.row = std::clamp(from.row, 0, last);
    to.row = std::clamp(to.row, 0, last);
    const std::string& first = Rows[static_cast<size_t>(from.row)];
    const std::string& end = Rows[static_cast<size_t>(to.row)];
    // Both ends on item boundaries: an item is deleted whole or not at all.
    auto boundary = [](std::string_view row, size_t at, bool up) {
        // With items of 1, 3 and 1 bytes, index 2 lies in the second item and becomes 1 when
        // rounded down or 4 when rounded up. An index already on a boundary is returned as it is.
        size_t p = 0;
        while (p < row.size()) {
            const size_t next = p + static_cast<size_t>(ItemLength(row, p));
            if (next > at) return up && p < at ? next : p;
            p = next;
        }
        return row.size();
    };
    const size_t a = boundary(first, static_cast<size_t>(std::max(from.pos, 1) - 1), false);
    const size_t b = boundary(end, static_cast<size_t>(std::max(to.pos, 1) - 1), true);
    // Built before any row is erased, since end refers to a row that may go. The reference first
    // stays valid, because erasing starts behind it.
    std::string joined = first.substr(0, a) + (from.row == to.row ? first.substr(std::max(a, b)) : end.substr(b));
    // The rows after the first go in one step, not one by one (each step moved every row after it):
    // the first row and the one that comes after the deleted rows are measured anew, as deleting
    // them one by one leaves them.
    if (to.row > from.row) {
        const auto begin = static_cast<std::ptrdiff_t>(from.row) + 1, stop = static_cast<std::ptrdiff_t>(to.row) + 1;
        Rows.erase(Rows.begin() + begin, Rows.begin() + stop);
        RowLayouts.erase(RowLayouts.begin() + begin, RowLayouts.begin() + stop);
        RowLayouts[static_cast<size_t>(from.row)].layoutValid = 0;
        if (static_cast<size_t>(begin) < RowLayouts.size()) RowLayouts[static_cast<size_t>(begin)].layoutValid = 0;
    }
    bool state = false;
    // Checks whether an item that sets state is among the deleted ones in this row, as the rows
    // below then need measuring again. A deletion across rows asks for that anyway.
    for (size_t p = a; p < first.size() && (from.row != to.row || p < b); p += static_cast<size_t>(ItemLength(first, p)))
        if (IsStateItem(At(first, p))) state = true;
    SetRow(from.row, joined, state || from.row != to.row);
    RestoreCursorItem(from);
    Modified = true;
    LayoutRows();
    UpdateSelection(false);
    RepaintRequest |= 1;
    return true;
}

// ---- caret movements --------------------------------------------------------------------------

void TEditorDocument::SetCaretPosition(int pos) {
    // pos counts in the row without its cursor, and removing the cursor leaves CaretRow naming
    // that row. The position is clamped but not moved off the inside of an item as
    // RestoreCursorItem does, so callers pass item boundaries. Layout and selection are left to
    // Finish.
    RemoveCursorItem();
    const std::string& text = Rows[static_cast<size_t>(CaretRow)];
    pos = std::clamp(pos, 1, static_cast<int>(text.size()) + 1);
    std::string changed = text;
    changed.insert(static_cast<size_t>(pos - 1), kCursor);
    SetRow(CaretRow, changed, false);
    CaretPos = pos;
}

void TEditorDocument::Finish(bool extend) {
    LayoutRows();
    UpdateSelection(extend);
    RepaintRequest |= 1;
    // The caret does not rest before a numerator: it moves just behind, and layout and selection
    // are done again because both depend on its place.
    if (CaretBeforeNumerator()) {
        SetCaretPosition(1 + kNumeratorLength);
        LayoutRows();
        UpdateSelection(extend);
    }
}

bool TEditorDocument::CaretLeft(bool extend) {
    if (!CaretValid() || CaretPos < 2) return false;
    const std::string& row = Rows[static_cast<size_t>(CaretRow)];
    // Indices before the cursor are the same with and without it, so the item's start serves
    // directly as the new place. The undo step comes after this check, so a move that cannot
    // happen records nothing.
    const size_t start = ItemEndingAt(row, static_cast<size_t>(CaretPos - 1));
    if (start == std::string::npos) return false;
    RecordUndoStep(ukMoveCursor);
    SetCaretPosition(static_cast<int>(start) + 1);
    Finish(extend);
    return true;
}

bool TEditorDocument::CaretRight(bool extend) {
    if (!CaretValid()) return false;
    const std::string& row = Rows[static_cast<size_t>(CaretRow)];
    const size_t c = static_cast<size_t>(CaretPos - 1);
    if (c + 1 >= row.size()) return false;
    RecordUndoStep(ukMoveCursor);
    const int length = ItemLength(row, c + 1);
    // With the cursor at index 2 and a 3-byte item after it, that item covers 2 to 4 once the
    // cursor is out, so the new position is 2 + 3 + 1 = 6.
    SetCaretPosition(static_cast<int>(c) + length + 1);
    Finish(extend);
    return true;
}

void TEditorDocument::CaretLeftWrap(bool extend) {
    // Right after a numerator the row's start is reached: the caret never rests before it.
    if (CaretValid() && CaretPos == 1 + kNumeratorLength && HasNumerator(Rows[static_cast<size_t>(CaretRow)])) {
        if (CaretRow > 0) CaretUp(extend, true, true);
        return;
    }
    const bool moved = CaretLeft(extend);
    if ((!moved && CaretRow > 0) || (moved && CaretBeforeNumerator())) CaretUp(extend, true, true);
}

void TEditorDocument::CaretRightWrap(bool extend) {
    if (!CaretRight(extend) && CaretRow >= 0 && CaretRow + 1 < static_cast<int>(Rows.size()))
        CaretDown(extend, true, true);
}

bool TEditorDocument::CaretUp(bool extend, bool toRowEnd, bool replace) {
    if (!CaretValid() || CaretRow <= 0) return false;
    if (replace) ReplaceKeywordsInCaretRow();
    RecordUndoStep(ukMoveCursor);
    const int target = CaretRow - 1;
    // The target row holds no cursor, so the position found here stays valid after the cursor is
    // taken out of the caret's row. A hit of 0 becomes length + 1 below, the end of the row.
    const int hit = toRowEnd ? 0 : Metrics().HitTest(*this, target, CaretX);
    RemoveCursorItem();
    const int length = static_cast<int>(Rows[static_cast<size_t>(target)].size());
    CaretRow = target;
    RestoreCursorItem({hit >= 1 && hit <= length ? hit : length + 1, target});
    Finish(extend);
    return true;
}

bool TEditorDocument::CaretDown(bool extend, bool toRowStart, bool replace) {
    if (!CaretValid() || CaretRow + 1 >= static_cast<int>(Rows.size())) return false;
    if (replace) ReplaceKeywordsInCaretRow();
    RecordUndoStep(ukMoveCursor);
    const int target = CaretRow + 1;
    const int hit = toRowStart ? 1 : Metrics().HitTest(*this, target, CaretX);
    RemoveCursorItem();
    const int length = static_cast<int>(Rows[static_cast<size_t>(target)].size());
    CaretRow = target;
    RestoreCursorItem({hit >= 1 && hit <= length ? hit : length + 1, target});
    Finish(extend);
    return true;
}

bool TEditorDocument::CaretPageUp(bool extend) {
    if (!CaretValid() || CaretRow <= 0) return false;
    ReplaceKeywordsInCaretRow();
    const int view = std::abs(Metrics().ViewHeight(*this));
    // Adds up row heights from the caret's row until they fill the view. With a view of 40 and
    // rows of 16 the sums are 16, 32 and 48, so the caret goes up two rows. The heights are those
    // of the last layout pass.
    int row = CaretRow, sum = 0;
    while (row > 0) {
        sum += RowLayouts[static_cast<size_t>(row)].rowHeight;
        if (sum >= view) break;
        --row;
    }
    RecordUndoStep(ukMoveCursor);
    const int hit = Metrics().HitTest(*this, row, CaretX);
    RemoveCursorItem();
    const int length = static_cast<int>(Rows[static_cast<size_t>(row)].size());
    RestoreCursorItem({hit >= 1 && hit <= length ? hit : length + 1, row});
    Finish(extend);
    return true;
}

bool TEditorDocument::CaretPageDown(bool extend) {
    const int last = static_cast<int>(Rows.size()) - 1;
    if (!CaretValid() || CaretRow >= last) return false;
    ReplaceKeywordsInCaretRow();
    const int view = std::abs(Metrics().ViewHeight(*this));
    int row = CaretRow, sum = 0;
    // The same sum taken downwards, stopping at the last row when the view is not filled before
    // it.
    while (row < last) {
        sum += RowLayouts[static_cast<size_t>(row)].rowHeight;
        if (sum >= view) break;
        ++row;
    }
    RecordUndoStep(ukMoveCursor);
    const int hit = Metrics().HitTest(*this, row, CaretX);
    RemoveCursorItem();
    const int length = static_cast<int>(Rows[static_cast<size_t>(row)].size());
    RestoreCursorItem({hit >= 1 && hit <= length ? hit : length + 1, row});
    Finish(extend);
    return true;
}

bool TEditorDocument::CaretHome(bool extend) {
    if (!CaretValid() || CaretPos < 2) return false;
    RecordUndoStep(ukMoveCursor);
    // In a numbered row this is in front of the numerator, and Finish then moves the caret behind
    // it.
    SetCaretPosition(1);
    Finish(extend);
    return true;
}

bool TEditorDocument::CaretEnd(bool extend) {
    if (!CaretValid() || CaretPos >= static_cast<int>(Rows[static_cast<size_t>(CaretRow)].size())) return false;
    RecordUndoStep(ukMoveCursor);
    // The size counts the cursor, so it names the place after the last item: five letters and the
    // cursor give position 6.
    SetCaretPosition(static_cast<int>(Rows[static_cast<size_t>(CaretRow)].size()));
    Finish(extend);
    return true;
}

bool TEditorDocument::CaretToDocumentStart(bool extend) {
    if (!CaretValid() || (CaretRow == 0 && CaretPos == 1)) return false;
    ReplaceKeywordsInCaretRow();
    RecordUndoStep(ukMoveCursor);
    RemoveCursorItem();
    RestoreCursorItem({1, 0});
    Finish(extend);
    return true;
}

void TEditorDocument::CaretToDocumentEnd(bool extend) {
    if (!CaretValid()) return;
    ReplaceKeywordsInCaretRow();
    RecordUndoStep(ukMoveCursor);
    RemoveCursorItem();
    RestoreCursorItem({0, static_cast<int>(Rows.size())});
    Finish(extend);
}

// ---- editing ----------------------------------------------------------------------------------

void TEditorDocument::InsertAtCursor(const std::string& given, int undoKind) {
    // Only whole items, and no second cursor: a cut item would take the cursor into its payload.
    if (!IsWholeItems(given)) return;
    std::string items;
    for (size_t p = 0; p < given.size(); p += static_cast<size_t>(ItemLength(given, p)))
        if (At(given, p) != item::Cursor) items.append(given, p, static_cast<size_t>(ItemLength(given, p)));
    // Tested after the cursor items are dropped and before the selection goes, so text with
    // nothing to insert leaves the selected items in place.
    if (items.empty() || !CaretValid()) return;
    if (HasSelection()) DeleteSelection();
    RecordUndoStep(undoKind);
    // Copied after the selection is deleted, as that can change both the row and the caret.
    std::string row = Rows[static_cast<size_t>(CaretRow)];
    row.insert(static_cast<size_t>(CaretPos - 1), items);
    SetRow(CaretRow, row, IsStateItem(At(items, 0)));
    // The items went in at the cursor's index and pushed it along, so CaretPos must follow before
    // the keyword replacement works on this row. A lone letter skips that replacement, since the
    // word may still be growing.
    CaretPos += static_cast<int>(items.size());
    if (ReplaceTokens && !(items.size() == 1 && IsLetter(At(items, 0)))) ReplaceKeywordsInCaretRow(true);
    Finish(false);
    Modified = true;
}

void TEditorDocument::SplitRow(bool extend) {
    if (!CaretValid()) return;
    ReplaceKeywordsInCaretRow();
    RecordUndoStep(ukInsertText);
    // Taken after the keyword replacement, which can change the row and the caret position. The
    // copy is needed because the row is overwritten below.
    const std::string row = Rows[static_cast<size_t>(CaretRow)];
    const bool numbered = HasNumerator(row);
    const size_t c = static_cast<size_t>(CaretPos - 1);
    SetRow(CaretRow, row.substr(0, c), false);
    // The second part begins with the cursor itself, so the caret is at position 1 of the new row.
    InsertRow(CaretRow + 1, row.substr(c), false);
    ++CaretRow;
    CaretPos = 1;
    Finish(extend);
    // Acts on the caret's row, which by now is the new one, and records an undo step of its own.
    if (numbered) SetAutonumberIncrementMode(true);
    Modified = true;
}

void TEditorDocument::DeleteForward() {
    if (!CaretValid()) return;
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    RecordUndoStep(ukDeleteText);
    std::string row = Rows[static_cast<size_t>(CaretRow)];
    const size_t c = static_cast<size_t>(CaretPos - 1);
    if (c + 1 < row.size()) {
        const uint8_t code = At(row, c + 1);
        row.erase(c + 1, static_cast<size_t>(ItemLength(row, c + 1)));
        SetRow(CaretRow, row, IsStateItem(code));
        Modified = true;
    } else if (CaretRow + 1 < static_cast<int>(Rows.size())) {
        // At the row's end the next row is appended behind the cursor, which stays at the join.
        // Its text has to be read before the row is deleted.
        SetRow(CaretRow, row + Rows[static_cast<size_t>(CaretRow + 1)], false);
        DeleteRow(CaretRow + 1, false);
        Modified = true;
    }
    Finish(false);
}

void TEditorDocument::DeleteBackward() {
    if (!CaretValid()) return;
    if (HasSelection()) {
        DeleteSelection();
        return;
    }
    RecordUndoStep(ukDeleteText);
    std::string row = Rows[static_cast<size_t>(CaretRow)];
    const size_t c = static_cast<size_t>(CaretPos - 1);
    if (c == 0) {
        if (CaretRow > 0) {
            // The current row starts with the cursor, so joining it to the row above leaves the
            // caret exactly at the join.
            SetRow(CaretRow - 1, Rows[static_cast<size_t>(CaretRow - 1)] + row, false);
            DeleteRow(CaretRow, false);
            Modified = true;
        }
    } else {
        const size_t start = ItemEndingAt(row, c);
        if (start != std::string::npos) {
            const uint8_t code = At(row, start);
            row.erase(start, c - start);
            SetRow(CaretRow, row, IsStateItem(code));
            Modified = true;
        }
    }
    LayoutRows();
    UpdateSelection(false);
    RepaintRequest |= 1;
}

// ---- undo -------------------------------------------------------------------------------------

// A snapshot is taken when the kind changes and then holds the result of the run before it, so it
// carries that run's kind; a run of edits of one kind is one step.
void TEditorDocument::RecordUndoStep(int kind) {
    // Call this before changing the rows. Typing two letters and then deleting gives a snapshot at
    // the first letter, none at the second, and one at the deletion that holds the typed text and
    // the insertion's kind.
    if (UndoSuspended || kind == ukIgnore) return;
    if (kind == ukRestart) {
        Undo.Clear();
    } else if (kind == ukUndoing) {
        // The first undo of a run stores the present state, so that redo can come back to it;
        // further undos in the run add nothing.
        if (lastUndoKind_ != ukUndoing)
            Undo.Add(Rows, static_cast<uint8_t>(lastUndoKind_), SelectionEnd, SelectionStart);
    } else if (kind != lastUndoKind_) {
        // After a run of undos the previous kind names no edit, so the snapshot takes the new
        // kind.
        const int label = lastUndoKind_ == ukUndoing ? kind : lastUndoKind_;
        Undo.Add(Rows, static_cast<uint8_t>(label), SelectionEnd, SelectionStart);
    }
    lastUndoKind_ = kind;
}

int TEditorDocument::UndoHintKind() const {
    const int index = Undo.CurrentIndex();
    // At the newest snapshot the latest run of edits has not been stored yet, and that run is what
    // an undo would take back. Elsewhere the current snapshot's kind applies, because it names the
    // run that led to it.
    if (index >= Undo.Count() - 1 && Undo.Count() > 0 && lastUndoKind_ != ukUndoing) return lastUndoKind_;
    if (index <= 0) return ukIgnore;
    return Undo.KindAt(index);
}

int TEditorDocument::RedoHintKind() const {
    const int index = Undo.CurrentIndex();
    if (index >= Undo.Count() - 1) return ukIgnore;
    return Undo.KindAt(index + 1);
}

void TEditorDocument::ApplyUndoState(int index) {
    TStringList rows;
    TEditorPosition end = SelectionEnd, start = SelectionStart;
    uint8_t kind = 0;
    Undo.GetState(index, rows, end, start, kind);
    SetRows(rows);
    // Set after SetRows, which collapses the selection onto the caret. The caret itself comes back
    // with the cursor item in the stored rows.
    SelectionEnd = end;
    SelectionStart = start;
    RepaintRequest |= 1;
}

void TEditorDocument::UndoStep() {
    // Comes before the index is read, since it may add the state being left as a new snapshot.
    RecordUndoStep(ukUndoing);
    if (Undo.CurrentIndex() <= 0) return;
    Undo.SetCurrentIndex(Undo.CurrentIndex() - 1);
    ApplyUndoState(Undo.CurrentIndex());
}

void TEditorDocument::RedoStep() {
    // Checked before recording, so a redo with nothing ahead does not break off the current run of
    // edits.
    if (Undo.CurrentIndex() >= Undo.Count() - 1) return;
    RecordUndoStep(ukUndoing);
    Undo.SetCurrentIndex(Undo.CurrentIndex() + 1);
    ApplyUndoState(Undo.CurrentIndex());
}

}  // namespace vc::quill
