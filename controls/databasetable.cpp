/*
 * Keeps records as rows of text cells under named columns, and turns edits, record operations and
 * lookups into events and widget hooks. The primary key and the column lists are resolved against
 * the column names, so the names must be set before the settings that refer to them. Each record
 * holds one cell per column and at least one record remains, which lets the code index cells_
 * directly. Structure, repaint, editor and line notices wait for the last EndUpdate; the other
 * events fire at once. A lookup asks a handler for another table, searches its key column and may
 * follow one further table.
 */
#include "controls/databasetable.h"

#include <algorithm>
#include <unordered_map>

#include "model/textfields.h"

namespace vc {

namespace {

// Changes only a to z and leaves other bytes alone, whatever the locale. SameText and UpperText
// both build on it, so the pairwise and the hashed key searches agree on what is equal.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

std::string UpperText(std::string text) {
    for (char& c : text) c = Upper(c);
    return text;
}

std::vector<std::string> Fields(std::string_view text) {
    std::vector<std::string> fields;
    int n = FieldCount(text, '|');
    for (int i = 1; i <= n; ++i) fields.push_back(GetField(text, i, '|'));
    return fields;
}

std::string Join(const std::vector<std::string>& fields) { return JoinStringsWithChar(fields, '|'); }

// Limits what DisplayText returns; the stored cell keeps its full length.
constexpr size_t MaxCellText = 32767;

}  // namespace

// Starts with one unnamed column and one empty record, so row 1 and column 0 are valid before any
// configuration.
TDatabaseTable::TDatabaseTable() {
    columns_.assign(1, std::string());
    cells_.assign(1, std::vector<std::string>(1));
}

// ---- Configuration ----

void TDatabaseTable::SetDatabaseColumns(const std::string& value) {
    databaseColumns_ = value;
    columns_ = Fields(value);
    // A table without columns would break the one-cell minimum, so an unnamed column stands in.
    if (columns_.empty()) columns_.emplace_back();
    // Cells stay by position: added columns get empty cells at the end and surplus cells are
    // dropped. Renaming a column therefore keeps its data.
    for (auto& record : cells_) record.resize(columns_.size());
    // Each setter below reads the new columns_. Headings and types are matched by position, while
    // the key and the lists are matched by name and lose names that are gone. The copies keep a
    // setter from reading the very member it rewrites.
    SetColumnHeaders(std::string(headers_));
    SetColumnTypes(std::string(types_));
    SetLookupColumns(std::string(lookup_));
    SetButtonColumns(std::string(button_));
    SetDeniedColumns(std::string(denied_));
    SetOwnerDrawColumns(std::string(ownerDraw_));
    SetPrimaryKeyColumn(std::string(primaryKey_));
    SetSortColumns(std::string(sort_));
    Structure();
    SetHasChanged(true);
    LinesChanged();
}

std::string TDatabaseTable::ColumnName(int col) const {
    return ValidCol(col) ? columns_[static_cast<size_t>(col)] : std::string();
}

void TDatabaseTable::SetColumnHeaders(const std::string& value) {
    if (value.empty()) {
        headers_.clear();
    } else {
        // One field per column, in its place: an empty heading must not pull later ones forward.
        std::vector<std::string> fields;
        for (int i = 1; i <= ColumnCount(); ++i) fields.push_back(GetField(value, i, '|'));
        headers_ = Join(fields);
    }
    Structure();
}

std::string TDatabaseTable::HeaderText(int col) const {
    if (!ValidCol(col)) return {};
    // Column names serve as headings only while no headings are set at all; a single empty heading
    // among others stays empty.
    if (headers_.empty()) return columns_[static_cast<size_t>(col)];
    return GetField(headers_, col + 1, '|');
}

void TDatabaseTable::SetColumnTypes(const std::string& value) {
    std::vector<std::string> types;
    const int key = KeyColumn();
    for (int i = 0; i < ColumnCount(); ++i) {
        std::string field = GetField(value, i + 1, '|');
        // The key column is forced to Number whatever the text says, and an unknown or absent type
        // becomes Text. With no key, "number|x|FILE" is stored as "Number|Text|File".
        if (i == key || SameText(field, "Number")) types.emplace_back("Number");
        else if (SameText(field, "File")) types.emplace_back("File");
        else types.emplace_back("Text");
    }
    types_ = Join(types);
}

std::string TDatabaseTable::ColumnType(int col) const {
    return ValidCol(col) ? GetField(types_, col + 1, '|') : std::string();
}

void TDatabaseTable::SetLookupColumns(const std::string& value) {
    lookup_ = NormalizeColumnList(value);
    PlaceEditors();
}
void TDatabaseTable::SetButtonColumns(const std::string& value) {
    button_ = NormalizeColumnList(value);
    PlaceEditors();
}
void TDatabaseTable::SetDeniedColumns(const std::string& value) {
    denied_ = NormalizeColumnList(value);
    PlaceEditors();
}
void TDatabaseTable::SetOwnerDrawColumns(const std::string& value) {
    ownerDraw_ = NormalizeColumnList(value);
    Repaint();
}
// Unlike its neighbours it tells no hook: the sort list affects neither the painting nor the
// editors here.
void TDatabaseTable::SetSortColumns(const std::string& value) { sort_ = NormalizeColumnList(value); }

void TDatabaseTable::SetPrimaryKeyColumn(const std::string& value) {
    int col = IndexOfColumn(value);
    // Stores the column's own spelling; an unknown name leaves the table without a key, and
    // KeyColumn then gives -1.
    primaryKey_ = col >= 0 ? columns_[static_cast<size_t>(col)] : std::string();
    // The types depend on which column is the key, so they are worked out again.
    SetColumnTypes(std::string(types_));
}

void TDatabaseTable::SetAutoInitPrimaryKey(bool value) {
    autoInit_ = value;
    ApplyAutoInit();
}

// Gives the key the value 1 when the sole record is empty apart from its key. It runs again after
// clearing or deleting, so an emptied table gets its first key back. It sets no change flag
// itself; callers that count as edits do so.
void TDatabaseTable::ApplyAutoInit() {
    const int key = KeyColumn();
    if (autoInit_ && key >= 0 && RecordCount() == 1 && IsRecordEmpty(1, true)) {
        cells_[0][static_cast<size_t>(key)].assign(1, '1');
        Repaint();
    }
}

void TDatabaseTable::SetReadOnlyDatabase(bool value) {
    if (value == readOnly_) return;
    readOnly_ = value;
    PlaceEditors();
}

void TDatabaseTable::SetModified(bool value) {
    if (value == modified_) return;
    modified_ = value;
    if (OnModified) OnModified();
}

void TDatabaseTable::SetHasChanged(bool value) {
    // A change also marks the table modified, but clearing the change flag leaves Modified as it
    // was. OnHasChanged fires on every call, even when the flag keeps its value, whereas
    // OnModified fires only when its flag flips.
    if (value) SetModified(true);
    hasChanged_ = value;
    if (OnHasChanged) OnHasChanged();
}

void TDatabaseTable::SetMarkedIds(const std::string& value) {
    if (value == markedIds_) return;
    markedIds_ = value;
    PlaceEditors();
    Repaint();
    if (OnMarksChanged) OnMarksChanged();
}

void TDatabaseTable::EndUpdate() {
    // Only the outermost EndUpdate goes on: with two BeginUpdate calls the first EndUpdate lowers
    // the count to 1 and returns. An unmatched call leaves the count at 0.
    if (updating_ == 0 || --updating_ > 0) return;
    // The shape first: the widget repaints and places its editors for the records as they are now.
    auto tell = [this](bool& pending, void (TDatabaseTable::*hook)()) {
        if (!pending) return;
        // Cleared before the hook runs, so a notice left pending by an update inside the hook is
        // not wiped out afterwards.
        pending = false;
        (this->*hook)();
    };
    tell(structurePending_, &TDatabaseTable::Structure);
    tell(repaintPending_, &TDatabaseTable::Repaint);
    tell(placePending_, &TDatabaseTable::PlaceEditors);
    tell(linesPending_, &TDatabaseTable::LinesChanged);
}

// ---- Records ----

void TDatabaseTable::SetRecordCount(int value) {
    // Zero or less is ignored, since other methods rely on cells_[0]. Shrinking drops records from
    // the end; growing adds empty ones of full width.
    if (value <= 0) return;
    cells_.resize(static_cast<size_t>(value), std::vector<std::string>(columns_.size()));
    Structure();
}

std::string TDatabaseTable::Cell(int col, int row) const {
    if (!ValidCol(col) || !ValidRow(row)) return {};
    return cells_[static_cast<size_t>(row - 1)][static_cast<size_t>(col)];
}

void TDatabaseTable::SetCell(int col, int row, const std::string& value) {
    if (!ValidCol(col) || !ValidRow(row)) return;
    cells_[static_cast<size_t>(row - 1)][static_cast<size_t>(col)] = value;
    Repaint();
}

// With ignoreKey, a record holding nothing but its key counts as empty. A row out of range gives
// false, so it is never taken for a free record.
bool TDatabaseTable::IsRecordEmpty(int row, bool ignoreKey) const {
    if (!ValidRow(row)) return false;
    const int key = ignoreKey ? KeyColumn() : -1;
    const auto& record = cells_[static_cast<size_t>(row - 1)];
    for (int c = 0; c < ColumnCount(); ++c)
        if (c != key && !record[static_cast<size_t>(c)].empty()) return false;
    return true;
}

bool TDatabaseTable::IsMarked(int row) const {
    const int key = KeyColumn();
    if (markedIds_.empty() || key < 0 || !ValidRow(row)) return false;
    // Whole fields only: key 2 is not marked by 12.
    std::string marks(1, '|');
    // Both sides get bars around them: marks "12|7" become "|12|7|", in which "|7|" is found but
    // "|2|" is not. The comparison is case-sensitive, unlike column names and lookup keys.
    marks.append(markedIds_).push_back('|');
    std::string wanted(1, '|');
    wanted.append(Cell(key, row)).push_back('|');
    return marks.find(wanted) != std::string::npos;
}

void TDatabaseTable::RemoveMark(const std::string& key) {
    std::vector<std::string> marks = Fields(markedIds_);
    auto it = std::find(marks.begin(), marks.end(), key);
    if (it == marks.end()) return;
    marks.erase(it);
    SetMarkedIds(Join(marks));
}

void TDatabaseTable::ClearRecord(int row) {
    if (readOnly_ || !ValidRow(row)) return;
    // Read before the cells are wiped, because the event below is sent only if the current cell
    // had something to lose. The value it reports is read afterwards, so it can be the "1" that
    // ApplyAutoInit has just put back.
    const bool currentWasSet = !Cell(CurrentCol, row).empty();
    for (auto& cell : cells_[static_cast<size_t>(row - 1)]) cell.clear();
    ApplyAutoInit();
    SetHasChanged(true);
    if (currentWasSet && OnCellValueChanged)
        OnCellValueChanged(CurrentCol, row, ColumnName(CurrentCol), Cell(CurrentCol, row));
    PlaceEditors();
    Repaint();
}

// Finds or makes a record and returns its row. A negative position reuses the first record that is
// empty apart from its key, or else appends; a position from 1 to RecordCount inserts before that
// record; 0 or a larger one appends.
int TDatabaseTable::NewRecord(int position) {
    if (position < 0) {
        for (int r = 1; r <= RecordCount(); ++r)
            if (IsRecordEmpty(r, true)) return r;
        cells_.emplace_back(columns_.size());
        Structure();
        return RecordCount();
    }
    int row;
    if (position >= 1 && position <= RecordCount()) {
        cells_.insert(cells_.begin() + (position - 1), std::vector<std::string>(columns_.size()));
        row = position;
    } else {
        cells_.emplace_back(columns_.size());
        row = RecordCount();
    }
    Structure();
    // The new cells are already empty; this call is for the change flag and the placing of
    // editors. The negative branch returns before it and leaves the flag to its caller.
    ClearRecord(row);
    return row;
}

void TDatabaseTable::InsertRecord(const std::string& values, int position) {
    if (readOnly_) return;
    int row = NewRecord(position);
    // Surplus values are dropped, and columns without a value keep what the record has. With three
    // columns, "a|b" fills the first two, so a reused record keeps a key held in the third.
    int n = std::min(ColumnCount(), std::max(1, FieldCount(values, '|')));
    for (int c = 0; c < n; ++c)
        cells_[static_cast<size_t>(row - 1)][static_cast<size_t>(c)] = GetField(values, c + 1, '|');
    Repaint();
    SetHasChanged(true);
    LinesChanged();
}

void TDatabaseTable::InsertRecordByColumns(const std::string& names, const std::string& values,
                                           int position) {
    if (readOnly_) return;
    int row = NewRecord(position);
    int n = FieldCount(names, '|');
    for (int i = 1; i <= n; ++i) {
        // Names and values are paired by position in their lists; a name that is no column is
        // skipped together with its value.
        int c = IndexOfColumn(GetField(names, i, '|'));
        if (c >= 0)
            cells_[static_cast<size_t>(row - 1)][static_cast<size_t>(c)] = GetField(values, i, '|');
    }
    Repaint();
    LinesChanged();
}

void TDatabaseTable::DeleteRecord(int index) {
    if (readOnly_) return;
    if (RecordCount() > 1) {
        // An index out of range is pulled to the nearest record: 0 deletes the first, and anything
        // past the end deletes the last.
        index = std::max(1, std::min(index, RecordCount()));
        // The mark must go first, as the key is read from the record about to be erased.
        if (KeyColumn() >= 0) RemoveMark(Cell(KeyColumn(), index));
        cells_.erase(cells_.begin() + (index - 1));
        Structure();
    } else {
        // The last record is emptied instead of erased, keeping row 1 valid.
        for (auto& cell : cells_[0]) cell.clear();
        ApplyAutoInit();
        Repaint();
    }
    SetHasChanged(true);
    PlaceEditors();
    LinesChanged();
}

void TDatabaseTable::MoveRecord(int from, int to) {
    if (!ValidRow(from) || !ValidRow(to) || from == to) return;
    auto record = std::move(cells_[static_cast<size_t>(from - 1)]);
    cells_.erase(cells_.begin() + (from - 1));
    // The target counts in the list after removal, so the record ends at row "to" in both
    // directions: moving 1 to 3 turns A, B, C into B, C, A, and moving 3 to 1 gives C, A, B.
    cells_.insert(cells_.begin() + (to - 1), std::move(record));
    Repaint();
    if (SortingModifies) SetHasChanged(true);
    PlaceEditors();
}

void TDatabaseTable::MoveColumn(int from, int to) {
    if (!ValidCol(from) || !ValidCol(to) || from == to) return;
    auto move = [from, to](auto& list) {
        auto item = std::move(list[static_cast<size_t>(from)]);
        list.erase(list.begin() + from);
        list.insert(list.begin() + to, std::move(item));
    };
    auto moveFields = [&](const std::string& text) {
        std::vector<std::string> fields;
        // Filled up to one field per column, so that both from and to are valid indexes even if
        // the text has fewer fields.
        for (int i = 1; i <= ColumnCount(); ++i) fields.push_back(GetField(text, i, '|'));
        move(fields);
        return Join(fields);
    };
    // Headings, types and cells are moved by hand because SetDatabaseColumns matches them by
    // position. The key and the column lists go by name and need no move.
    if (!headers_.empty()) headers_ = moveFields(headers_);
    types_ = moveFields(types_);
    move(columns_);
    for (auto& record : cells_) move(record);
    SetDatabaseColumns(Join(columns_));
    SetHasChanged(true);
    PlaceEditors();
}

// ---- Column lists ----

int TDatabaseTable::IndexOfColumn(std::string_view name) const {
    if (name.empty()) return -1;
    for (int c = 0; c < ColumnCount(); ++c)
        if (SameText(columns_[static_cast<size_t>(c)], name)) return c;
    return -1;
}

bool TDatabaseTable::ColumnInList(std::string_view name, std::string_view list) {
    int n = FieldCount(list, '|');
    for (int i = 1; i <= n; ++i)
        if (SameText(GetField(list, i, '|'), name)) return true;
    return false;
}

// Copies the list to out and appends the column in its configured spelling unless already listed.
// An unknown name leaves the copy unchanged and sets exists to false.
void TDatabaseTable::AddColumnToList(std::string_view name, std::string_view list, std::string& out,
                                     bool& exists) const {
    out.assign(list);
    int col = IndexOfColumn(name);
    exists = col >= 0;
    if (exists && !ColumnInList(name, list)) {
        if (!out.empty()) out += '|';
        out += columns_[static_cast<size_t>(col)];
    }
}

std::string TDatabaseTable::RemoveColumnFromList(std::string_view name, std::string_view list) {
    std::vector<std::string> kept;
    for (auto& field : Fields(list))
        if (!SameText(field, name)) kept.push_back(field);
    return Join(kept);
}

// Keeps the list's order and any repeats, drops unknown names and takes the configured spelling:
// for columns "Id|Name", the list "name|x|ID" becomes "Name|Id".
std::string TDatabaseTable::NormalizeColumnList(std::string_view list) const {
    std::vector<std::string> kept;
    for (auto& field : Fields(list)) {
        int col = IndexOfColumn(field);
        if (col >= 0) kept.push_back(columns_[static_cast<size_t>(col)]);
    }
    return Join(kept);
}

// ---- Lookups ----

bool TDatabaseTable::LookupAllowed(int col, int row) const {
    if (!HasLookupCombo || !OnLookUpColumnChange || !ValidCol(col)) return false;
    bool possible = AlwaysPerformLookUp || ColumnInList(ColumnName(col), lookup_);
    // The owner is asked only about cells that already qualify, so it can refuse a lookup but not
    // add one.
    if (possible && OnOwnerLookUpPossible)
        OnOwnerLookUpPossible(col, row, ColumnName(col), Cell(col, row), possible);
    return possible;
}

bool TDatabaseTable::ResolveLookup(int col, int row, TDatabaseTable*& grid,
                                   std::string& resultColumn) const {
    // Reset first, so a handler that sets nothing counts as unresolved. So does a table whose only
    // record is empty apart from its key.
    grid = nullptr;
    resultColumn.clear();
    if (!OnLookUpColumnChange || !ValidCol(col)) return false;
    OnLookUpColumnChange(ColumnName(col), col, row, grid, resultColumn);
    return grid && !resultColumn.empty() &&
           !(grid->RecordCount() == 1 && grid->IsRecordEmpty(1, true));
}

// Finds the first record whose key matches, ignoring case, and gives its result cell; value stays
// empty when nothing matches.
void TDatabaseTable::LookUpValue(const std::string& key, const std::string& resultColumn,
                                 std::string& value, bool follow) const {
    value.clear();
    const int result = IndexOfColumn(resultColumn);
    const int keyCol = KeyColumn();
    if (result < 0 || keyCol < 0) return;
    for (int r = 1; r <= RecordCount(); ++r) {
        if (!SameText(Cell(keyCol, r), key)) continue;
        std::string found = Cell(result, r);
        TDatabaseTable* next = nullptr;
        std::string nextColumn;
        // If the result column is itself a lookup, its text is fetched from the next table. That
        // call passes follow as false, so tables that refer to each other cannot loop. The handler
        // is given this table's CurrentRow, not the row found.
        if (follow && LookupAllowed(result, CurrentRow) &&
            ResolveLookup(result, CurrentRow, next, nextColumn))
            next->LookUpValue(found, nextColumn, value, false);
        else
            value = found;
        return;
    }
}

std::vector<std::string> TDatabaseTable::LookUpValues(const std::vector<std::string>& keys,
                                                      const std::string& resultColumn, bool follow) const {
    std::vector<std::string> values(keys.size());
    const int result = IndexOfColumn(resultColumn);
    const int keyCol = KeyColumn();
    if (result < 0 || keyCol < 0) return values;
    // The first record of each key, as LookUpValue finds it.
    std::unordered_map<std::string, int> first;
    // emplace leaves an existing entry alone, so of duplicate keys the lowest row wins.
    for (int r = 1; r <= RecordCount(); ++r) first.emplace(UpperText(Cell(keyCol, r)), r);
    std::vector<size_t> found;
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto at = first.find(UpperText(keys[i]));
        if (at == first.end()) continue;
        values[i] = Cell(result, at->second);
        found.push_back(i);
    }
    TDatabaseTable* next = nullptr;
    std::string nextColumn;
    if (follow && !found.empty() && LookupAllowed(result, CurrentRow) &&
        ResolveLookup(result, CurrentRow, next, nextColumn)) {
        std::vector<std::string> inner;
        // Only keys that were found go on to the next table. The result has one entry per key
        // passed, so inner[k] belongs at found[k], and the others stay empty.
        for (size_t i : found) inner.push_back(values[i]);
        inner = next->LookUpValues(inner, nextColumn, false);
        for (size_t k = 0; k < found.size(); ++k) values[found[k]] = std::move(inner[k]);
    }
    return values;
}

std::string TDatabaseTable::DisplayText(int col, int row) const {
    std::string value = Cell(col, row);
    TDatabaseTable* grid = nullptr;
    std::string resultColumn;
    if (LookupAllowed(col, row) && ResolveLookup(col, row, grid, resultColumn)) {
        // A separate string is needed: LookUpValue clears its output first, which would wipe the
        // key if value served as both.
        std::string shown;
        grid->LookUpValue(value, resultColumn, shown, true);
        value = shown;
    }
    if (value.size() > MaxCellText) value.resize(MaxCellText);
    return value;
}

std::vector<std::string> TDatabaseTable::LookupKeys(int col, int row) const {
    std::vector<std::string> keys;
    TDatabaseTable* grid = nullptr;
    std::string resultColumn;
    // Asks the handler directly, without LookupAllowed or the empty-table test of ResolveLookup.
    // The keys come in record order, so index 0 is row 1 of the other table.
    if (!OnLookUpColumnChange || !ValidCol(col)) return keys;
    OnLookUpColumnChange(ColumnName(col), col, row, grid, resultColumn);
    if (!grid || grid->KeyColumn() < 0) return keys;
    for (int r = 1; r <= grid->RecordCount(); ++r) keys.push_back(grid->Cell(grid->KeyColumn(), r));
    return keys;
}

std::string TDatabaseTable::LookupItemText(int col, int row, const std::string& key) const {
    TDatabaseTable* grid = nullptr;
    std::string resultColumn;
    // The key itself is shown only when there is no usable lookup; a key missing from the other
    // table gives an empty text.
    if (!LookupAllowed(col, row) || !ResolveLookup(col, row, grid, resultColumn)) return key;
    std::string text;
    grid->LookUpValue(key, resultColumn, text, true);
    return text;
}

std::vector<std::string> TDatabaseTable::LookupItemTexts(int col, int row, const std::vector<std::string>& keys) const {
    TDatabaseTable* grid = nullptr;
    std::string resultColumn;
    if (!LookupAllowed(col, row) || !ResolveLookup(col, row, grid, resultColumn)) return keys;
    return grid->LookUpValues(keys, resultColumn, true);
}

int TDatabaseTable::FindLookupItem(int col, int row, const std::string& typed) const {
    TDatabaseTable* grid = nullptr;
    std::string resultColumn;
    if (!LookupAllowed(col, row) || !ResolveLookup(col, row, grid, resultColumn)) return -1;
    const std::string wanted = UpperText(typed);
    const std::vector<std::string> texts = grid->LookUpValues(LookupKeys(col, row), resultColumn, true);
    for (size_t i = 0; i < texts.size(); ++i) {
        // An item that does not resolve ends the search.
        if (texts[i].empty()) break;
        // A case-insensitive prefix test: typing "be" against "Alpha" and "Beta" gives 1, an index
        // into LookupKeys. Empty typed text matches the first item.
        if (UpperText(texts[i]).compare(0, wanted.size(), wanted) == 0) return static_cast<int>(i);
    }
    return -1;
}

// ---- Editing ----

bool TDatabaseTable::BeginEdit(int col, int row) {
    editStartValue_ = Cell(col, row);
    const std::string name = ColumnName(col);
    // Lookup columns refuse typing because their values are picked through ChooseLookupValue. The
    // refusal and the start value are kept for EndEdit, which must follow for the same cell.
    editRefused_ = readOnly_ || ColumnInList(name, denied_) || ColumnInList(name, lookup_);
    return !editRefused_;
}

void TDatabaseTable::EndEdit(int col, int row, const std::string& value) {
    if (editRefused_) {
        SetCell(col, row, editStartValue_);
        return;
    }
    SetCell(col, row, value);
    SetHasChanged(true);
    // The table counts as changed after any accepted edit, but the cell event needs a different
    // value or ChangedOnEdited.
    if ((ChangedOnEdited || value != editStartValue_) && OnCellValueChanged)
        OnCellValueChanged(col, row, ColumnName(col), value);
}

void TDatabaseTable::ChooseLookupValue(const std::string& value) {
    if (readOnly_) return;
    // Copied before the cell is overwritten, since no BeginEdit has saved the old value on this
    // path.
    const std::string old = Cell(CurrentCol, CurrentRow);
    SetCell(CurrentCol, CurrentRow, value);
    SetHasChanged(true);
    if ((ChangedOnEdited || value != old) && OnCellValueChanged)
        OnCellValueChanged(CurrentCol, CurrentRow, ColumnName(CurrentCol), value);
}

bool TDatabaseTable::DeleteCurrentCell() {
    if (!AllowCellDeletion || readOnly_) return false;
    // A denied column keeps its text, yet the method still returns true, so the key press counts
    // as handled.
    if (!ColumnInList(ColumnName(CurrentCol), denied_)) {
        SetCell(CurrentCol, CurrentRow, std::string());
        SetHasChanged(true);
        ApplyAutoInit();
    }
    PlaceEditors();
    return true;
}

// ---- Column widths ----

std::string ColumnWidthsToText(const std::vector<int>& widths) {
    std::vector<std::string> fields;
    for (int w : widths) fields.push_back(std::to_string(w));
    return Join(fields);
}

void ApplyColumnWidthsText(const std::string& text, std::vector<int>& widths) {
    int n = FieldCount(text, '|');
    for (int i = 1; i <= n; ++i) {
        // The default of -1 makes unreadable fields fail the same test as negative ones, and their
        // widths stay: "80|x|120" applied to 50, 60, 70 gives 80, 60, 120.
        int width = StrToIntDefault(GetField(text, i, '|'), -1);
        if (width >= 0 && i <= static_cast<int>(widths.size())) widths[static_cast<size_t>(i - 1)] = width;
    }
}

}  // namespace vc
