/*
 * Keeps snapshots of the row list as a chain in which each one holds its changed middle rows and
 * reads the others through a pointer to the one before. Add compares new rows with the newest
 * snapshot from both ends, GetState puts a full row list together again, and EnforceRange drops
 * snapshots from the old end. The chain makes the order binding: the oldest can go only after the
 * next one holds all its rows itself.
 */
#include "quillmere/editor/undohistory.h"

#include <array>
#include <string_view>

namespace vc::quill {

// The texts stand in the order of TUndoKind, whose value is the index, so a new kind needs its
// text at the same place.
std::string UndoKindText(int kind) {
    static constexpr std::array<std::string_view, 22> texts = {
        "Restart", "Inserting text", "Deleting text", "Deleting selection", "Pasting from clipboard",
        "Cutting to clipboard", "Changing colour", "Changing font", "Changing token type",
        "Changing character set", "Inserting object", "Changing text style", "Replacing text",
        "Replacing all texts", "Setting numerator", "Deleting numerator", "Inserting graphic block", "Undoing",
        "Ignore", "Moving cursor", "Receive Basic program", "Receive variables listing"};
    if (kind < 0 || kind >= static_cast<int>(texts.size())) return {};
    return std::string(texts[static_cast<size_t>(kind)]);
}

// Leading rows have the same index in the snapshot before; trailing rows are matched by their
// distance from the end. With leading 2, one own row, trailing 3 and 7 rows before, row 4 of 6 is
// read there as 7 - (6 - 4) = 5.
std::string Tundoitem::GetRow(int index) const {
    const int own = static_cast<int>(ownRows.size());
    if (index < 0 || index >= RowCount()) return {};
    if (index < leading) return previous ? previous->GetRow(index) : std::string();
    if (index < leading + own) return ownRows[static_cast<size_t>(index - leading)];
    if (!previous) return {};
    return previous->GetRow(previous->RowCount() - (RowCount() - index));
}

// 0 means no limit; 1 and negative values are ignored and leave the old range in force.
void Tundolist::SetRange(int range) {
    if (range == range_ || range == 1 || range < 0) return;
    range_ = range;
    EnforceRange();
}

void Tundolist::Add(const TStringList& rows, uint8_t kind, TEditorPosition selectionEnd,
                    TEditorPosition selectionStart) {
    if (current_ >= 0 && current_ < Count() - 1) TruncateFrom(current_);
    auto item = std::make_unique<Tundoitem>();
    item->kind = kind;
    item->selectionStart = selectionStart;
    item->selectionEnd = selectionEnd;
    const int count = static_cast<int>(rows.size());
    if (items_.empty()) {
        item->ownRows = rows;
        items_.push_back(std::move(item));
    } else {
        const Tundoitem* prev = items_.back().get();
        item->previous = prev;
        const int prevCount = prev->RowCount();
        int lead = 0;
        while (lead < count && lead < prevCount && rows[static_cast<size_t>(lead)] == prev->GetRow(lead)) ++lead;
        int trail = 0;
        // Limited to what lead left over in both lists, so that no row counts twice: going from
        // two equal rows to three gives lead 2, trail 0 and one own row.
        while (trail < count - lead && trail < prevCount - lead &&
               rows[static_cast<size_t>(count - 1 - trail)] == prev->GetRow(prevCount - 1 - trail))
            ++trail;
        item->leading = lead;
        item->trailing = trail;
        item->ownRows.assign(rows.begin() + lead, rows.begin() + (count - trail));
        if (item->ownRows.empty() && trail == 0 && prevCount == lead) {
            // Nothing changed: no snapshot.
            current_ = Count() - 1;
            return;
        }
        items_.push_back(std::move(item));
    }
    // The range holds for every snapshot kept, also one that takes all its rows from the one before
    // (a deleted row leaves no own rows).
    EnforceRange();
    current_ = Count() - 1;
}

// For an index out of range rows comes back empty and the other outputs keep the caller's values.
void Tundolist::GetState(int index, TStringList& rows, TEditorPosition& selectionEnd,
                         TEditorPosition& selectionStart, uint8_t& kind) const {
    rows.clear();
    const Tundoitem* item = Item(index);
    if (!item) return;
    const int count = item->RowCount();
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) rows.push_back(item->GetRow(i));
    selectionEnd = item->selectionEnd;
    selectionStart = item->selectionStart;
    kind = item->kind;
}

uint8_t Tundolist::KindAt(int index) const {
    const Tundoitem* item = Item(index);
    return item ? item->kind : static_cast<uint8_t>(ukIgnore);
}

// current_ becomes 0 whatever was cut, so a caller that goes on has to set it, as Add does.
void Tundolist::TruncateFrom(int index) {
    if (index < 0) index = 0;
    if (index < Count()) items_.erase(items_.begin() + index, items_.end());
    current_ = 0;
}

void Tundolist::EnforceRange() {
    if (range_ == 0) return;
    while (Count() > range_ && Count() >= 2) DropOldest();
}

// Needs two snapshots at least. The rows are collected before second changes, since GetRow still
// uses its counts and the oldest snapshot. The third one's pointer stays valid, because erase
// moves the unique_ptr and not the object.
void Tundolist::DropOldest() {
    Tundoitem& second = *items_[1];
    TStringList all;
    const int count = second.RowCount();
    all.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) all.push_back(second.GetRow(i));
    second.ownRows = std::move(all);
    second.leading = second.trailing = 0;
    second.previous = nullptr;
    items_.erase(items_.begin());
    if (current_ > 0) --current_;
}

}  // namespace vc::quill
