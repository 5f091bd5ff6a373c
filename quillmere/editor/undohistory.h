// The editor's undo history: a bounded list of snapshots of the whole row list, each stored as the
// rows that differ from the snapshot before it (the unchanged rows at the start and at the end are
// taken from there). The cursor item is part of the rows, so a snapshot restores the caret too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/textfields.h"

namespace vc::quill {

// Insertion point (1-based position in the row without its cursor item) and row.
struct TEditorPosition {
    int pos = 0;
    int row = 0;
    bool operator==(const TEditorPosition&) const = default;
};

enum TUndoKind : uint8_t {
    ukRestart = 0, ukInsertText, ukDeleteText, ukDeleteSelection, ukPaste, ukCut, ukColour, ukFont,
    ukTokenType, ukCharacterSet, ukInsertObject, ukTextStyle, ukReplaceText, ukReplaceAll, ukSetNumerator,
    ukDeleteNumerator, ukInsertGraphicBlock, ukUndoing, ukIgnore, ukMoveCursor, ukReceiveProgram,
    ukReceiveVariables
};
// The text of a kind for the undo and redo hints; empty beyond the table.
std::string UndoKindText(int kind);

class Tundoitem {
public:
    TStringList ownRows;
    int leading = 0;
    int trailing = 0;
    const Tundoitem* previous = nullptr;
    TEditorPosition selectionStart, selectionEnd;
    uint8_t kind = ukIgnore;

    int RowCount() const { return leading + static_cast<int>(ownRows.size()) + trailing; }
    std::string GetRow(int index) const;
};

class Tundolist {
public:
    explicit Tundolist(int range = 20) : range_(range < 0 ? 0 : range) {}

    int Range() const { return range_; }
    void SetRange(int range);
    int Count() const { return static_cast<int>(items_.size()); }
    int CurrentIndex() const { return current_; }
    void SetCurrentIndex(int index) { current_ = index; }
    void Add(const TStringList& rows, uint8_t kind, TEditorPosition selectionEnd, TEditorPosition selectionStart);
    void GetState(int index, TStringList& rows, TEditorPosition& selectionEnd, TEditorPosition& selectionStart,
                  uint8_t& kind) const;
    void GetCurrentState(TStringList& rows, uint8_t& kind, TEditorPosition& selectionEnd,
                         TEditorPosition& selectionStart) const {
        GetState(current_, rows, selectionEnd, selectionStart, kind);
    }
    uint8_t KindAt(int index) const;
    uint8_t CurrentKind() const { return KindAt(current_); }
    void TruncateFrom(int index);
    void Clear() { TruncateFrom(0); }
    const Tundoitem* Item(int index) const {
        return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)].get() : nullptr;
    }

private:
    void EnforceRange();
    void DropOldest();

    int range_;
    int current_ = 0;
    std::vector<std::unique_ptr<Tundoitem>> items_;
};

}  // namespace vc::quill
