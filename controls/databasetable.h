// The record table behind the database grid: named columns configured by "|"-separated lists
// (headers, types, lookup, button, denied and owner-drawn columns), a primary key, marked records,
// record operations and lookups into other tables. Row 0 is the header row, rows 1 and up are the
// records. No Qt here: the grid widget paints it and floats its editors over the current cell.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vc {

class TDatabaseTable {
public:
    TDatabaseTable();
    TDatabaseTable(const TDatabaseTable&) = delete;
    TDatabaseTable& operator=(const TDatabaseTable&) = delete;

    // Events.
    std::function<void()> OnModified, OnHasChanged, OnMarksChanged, OnLinesChanged;
    std::function<void(int col, int row, const std::string& column, const std::string& value)>
        OnCellValueChanged;
    // Names the table and the column of it that resolve a lookup cell.
    std::function<void(const std::string& column, int col, int row, TDatabaseTable*& grid,
                       std::string& resultColumn)>
        OnLookUpColumnChange;
    std::function<void(int col, int row, const std::string& column, const std::string& value,
                       bool& possible)>
        OnOwnerLookUpPossible;
    // The widget's hooks: the shape (columns, rows, headers) changed; cells repaint; the floating
    // editors are to be placed again.
    std::function<void()> OnStructureChanged, OnRepaint, OnPlaceCellEditors;

    // Configuration.
    const std::string& DatabaseColumns() const { return databaseColumns_; }
    void SetDatabaseColumns(const std::string& value);
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    std::string ColumnName(int col) const;
    const std::string& ColumnHeaders() const { return headers_; }
    // Kept positional: one field per column, an empty heading stays in its place.
    void SetColumnHeaders(const std::string& value);
    std::string HeaderText(int col) const;
    const std::string& ColumnTypes() const { return types_; }
    void SetColumnTypes(const std::string& value);
    std::string ColumnType(int col) const;
    const std::string& LookupColumns() const { return lookup_; }
    const std::string& ButtonColumns() const { return button_; }
    const std::string& DeniedColumns() const { return denied_; }
    const std::string& OwnerDrawColumns() const { return ownerDraw_; }
    const std::string& SortColumns() const { return sort_; }
    void SetLookupColumns(const std::string& value);
    void SetButtonColumns(const std::string& value);
    void SetDeniedColumns(const std::string& value);
    void SetOwnerDrawColumns(const std::string& value);
    void SetSortColumns(const std::string& value);
    const std::string& PrimaryKeyColumn() const { return primaryKey_; }
    void SetPrimaryKeyColumn(const std::string& value);
    int KeyColumn() const { return IndexOfColumn(primaryKey_); }

    bool WrapText = false;
    bool AlwaysPerformLookUp = false;
    bool ShortenFileNames = false;
    bool SortingModifies = false;
    bool AllowCellDeletion = false;
    bool ChangedOnEdited = false;
    // Set by the widget while it has a lookup combo box.
    bool HasLookupCombo = false;

    bool AutoInitPrimaryKey() const { return autoInit_; }
    void SetAutoInitPrimaryKey(bool value);
    bool ReadOnlyDatabase() const { return readOnly_; }
    void SetReadOnlyDatabase(bool value);
    bool Modified() const { return modified_; }
    void SetModified(bool value);
    bool HasChanged() const { return hasChanged_; }
    void SetHasChanged(bool value);
    const std::string& MarkedIds() const { return markedIds_; }
    void SetMarkedIds(const std::string& value);

    // The changes made between these reach the widget's hooks once, at the last EndUpdate: a table
    // filled cell by cell repaints once, not once for each cell.
    void BeginUpdate() { ++updating_; }
    void EndUpdate();

    // Records and cells (rows from 1; col from 0).
    int RecordCount() const { return static_cast<int>(cells_.size()); }
    void SetRecordCount(int value);
    std::string Cell(int col, int row) const;
    void SetCell(int col, int row, const std::string& value);
    bool IsRecordEmpty(int row, bool ignoreKey) const;
    bool IsMarked(int row) const;
    void ClearRecord(int row);
    int NewRecord(int position);
    void InsertRecord(const std::string& values, int position);
    void AddRecord(const std::string& values) { InsertRecord(values, -1); }
    void InsertRecordByColumns(const std::string& names, const std::string& values, int position);
    void AddRecordByColumns(const std::string& names, const std::string& values) {
        InsertRecordByColumns(names, values, -1);
    }
    void DeleteRecord(int index);
    // A record moved by the user from one row to another.
    void MoveRecord(int from, int to);
    // A column moved by the user: the names, types, headers and cells move together.
    void MoveColumn(int from, int to);

    // The current cell, kept by the widget.
    int CurrentCol = 0;
    int CurrentRow = 1;

    // Column lists.
    int IndexOfColumn(std::string_view name) const;
    static bool ColumnInList(std::string_view name, std::string_view list);
    void AddColumnToList(std::string_view name, std::string_view list, std::string& out,
                         bool& exists) const;
    static std::string RemoveColumnFromList(std::string_view name, std::string_view list);
    std::string NormalizeColumnList(std::string_view list) const;

    // Lookups.
    bool LookupAllowed(int col, int row) const;
    bool ResolveLookup(int col, int row, TDatabaseTable*& grid, std::string& resultColumn) const;
    void LookUpValue(const std::string& key, const std::string& resultColumn, std::string& value,
                     bool follow) const;
    // LookUpValue of each key, in one pass over the table instead of one for each key.
    std::vector<std::string> LookUpValues(const std::vector<std::string>& keys, const std::string& resultColumn,
                                          bool follow) const;
    // What a cell shows: the looked-up text for a lookup cell that resolves, else its value.
    std::string DisplayText(int col, int row) const;
    // The keys a lookup combo offers for a cell (the other table's key column), and the text each
    // shows; empty when the cell does not resolve.
    std::vector<std::string> LookupKeys(int col, int row) const;
    std::string LookupItemText(int col, int row, const std::string& key) const;
    // LookupItemText of each key at once.
    std::vector<std::string> LookupItemTexts(int col, int row, const std::vector<std::string>& keys) const;
    // The first key whose looked-up text starts with the typed text (upper case); -1 when none.
    // The search stops at the first key that does not resolve.
    int FindLookupItem(int col, int row, const std::string& typed) const;

    // Editing: starting an edit may be refused (read-only, denied or lookup column); ending it
    // stores the text and reports the change, or puts the old value back after a refusal.
    bool BeginEdit(int col, int row);
    void EndEdit(int col, int row, const std::string& value);
    // A lookup item chosen for the current cell.
    void ChooseLookupValue(const std::string& value);
    // The Delete key on the current cell; true when it was taken.
    bool DeleteCurrentCell();

private:
    bool ValidCol(int col) const { return col >= 0 && col < ColumnCount(); }
    bool ValidRow(int row) const { return row >= 1 && row <= RecordCount(); }
    // Each hook is told at once, or noted to be told at the end of an update.
    static void Tell(const std::function<void()>& hook, int updating, bool& pending) {
        if (updating > 0) pending = true;
        else if (hook) hook();
    }
    void Structure() { Tell(OnStructureChanged, updating_, structurePending_); }
    void Repaint() { Tell(OnRepaint, updating_, repaintPending_); }
    void PlaceEditors() { Tell(OnPlaceCellEditors, updating_, placePending_); }
    void LinesChanged() { Tell(OnLinesChanged, updating_, linesPending_); }
    void ApplyAutoInit();
    void RemoveMark(const std::string& key);

    std::string databaseColumns_;
    std::vector<std::string> columns_;
    std::string headers_;
    std::string types_;
    std::string lookup_, button_, denied_, ownerDraw_, sort_;
    std::string primaryKey_;
    bool autoInit_ = false;
    bool readOnly_ = false;
    bool modified_ = false;
    bool hasChanged_ = false;
    std::string markedIds_;
    std::vector<std::vector<std::string>> cells_;  // record r at r - 1
    std::string editStartValue_;
    bool editRefused_ = false;
    int updating_ = 0;
    bool structurePending_ = false, repaintPending_ = false, placePending_ = false, linesPending_ = false;
};

// Column widths as one text: the widths in order joined by "|"; reading sets width i from field
// i + 1 when it is a number of 0 or more and the column exists.
std::string ColumnWidthsToText(const std::vector<int>& widths);
void ApplyColumnWidthsText(const std::string& text, std::vector<int>& widths);

}  // namespace vc
