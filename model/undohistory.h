// Tarnwick's undo history: a bounded list of document snapshots (meta files of all blocks), each
// with the list's focused row and selection, the document's name, kind and archive state, and the
// reason code of the change that produced it.
//
// Only the newest snapshot keeps its whole text; every older one is a delta against the snapshot
// after it. Adding a step so costs one delta of the present document against the newest text,
// whatever the length of the history, and dropping the oldest step costs nothing. An older
// snapshot is rebuilt by walking back from the newest; the last text rebuilt is kept, so stepping
// back one snapshot at a time, or forward again, rebuilds one delta per step.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/filetypes.h"
#include "model/textdelta.h"

namespace vc {

class TBlockSelection;

// The reason codes of undo steps and their texts.
enum : uint8_t {
    urRestart = 0, urCompose = 1, urAppendTurbo = 2, urDelete = 3, urPaste = 4, urCut = 5,
    urUndo = 6, urIgnore = 7, urMoveUp = 8, urMoveDown = 9, urSeparate = 10, urAppend = 11,
    urModify = 12, urHeaderChanger = 13, urImportFile = 14, urExplode = 15, urImplode = 16,
    urSkipExpand = 17, urDeleteTurbo = 18, urCutTurbo = 19, urReceiveFile = 20,
};
inline constexpr int UndoReasonCount = 21;
extern const char* const UndoReasonTexts[UndoReasonCount];
// The text of a code; codes outside the table read as "Ignore".
const char* UndoReasonText(int reason);

// Selected rows: a single row as its index, a run of several as its first index followed by its
// last index with the top bit set.
struct TSelectionElements {
    static constexpr uint32_t RangeBit = 0x80000000u;
    std::vector<uint32_t> Items;

    // The selected rows of rows 0..count-1.
    void CaptureFrom(const TBlockSelection& list, int count);
    void CaptureFrom(const std::vector<bool>& flags);
    // The recorded rows as flags for rows 0..count-1; rows at count or beyond are skipped.
    std::vector<bool> Flags(int count) const;
};
// Selects the recorded rows of the list again (and only those).
void RestoreSelection(const TSelectionElements& selection, TBlockSelection& list, int count);

// What a snapshot keeps beside its text.
struct TUndoState {
    uint8_t Reason = urIgnore;
    int32_t FocusedIndex = -1;
    TSelectionElements Selection;
    std::string FileName;
    bool InArchive = false;
    filetypes FileType = invalidfile;
};

struct Tundoitem {
    TUndoState State;
    // The text against the next snapshot's text; unused for the newest snapshot.
    Ttextanalysiselements Delta{1024, 256};
};

class Tundolist {
public:
    explicit Tundolist(int limit = 20);

    int Limit() const { return limit_; }
    int Position() const { return position_; }
    void SetPosition(int position) { position_ = position; }
    int Count() const { return static_cast<int>(items_.size()); }

    // Ignored for n equal to the limit, 1 or negative; 0 removes the limit. The oldest snapshots
    // beyond the limit are dropped.
    void SetLimit(int n);
    // A new newest snapshot, which becomes current; undone steps are dropped first.
    void Add(std::string text, const TUndoState& state);
    bool GetCurrent(std::string& text, TUndoState& state);
    bool Get(int index, std::string& text, TUndoState& state);
    // The snapshot's reason, urIgnore outside the list.
    uint8_t ReasonAt(int index) const;
    // Drops the snapshots from index on; Position 0.
    void TruncateFrom(int index);
    bool CanUndo() const { return (Count() == 1 && position_ == 0) || position_ > 0; }
    bool CanRedo() const { return position_ < Count() - 1; }
    // Bytes held by the texts and deltas.
    size_t MemorySize() const;

private:
    // The full text of snapshot index (0 <= index < Count()).
    const std::string& TextAt(int index);
    void DropOldest();

    std::vector<std::unique_ptr<Tundoitem>> items_;
    std::string newest_;  // the newest snapshot's text
    // The last older text rebuilt and the one after it (index -1: none), so that undo and redo
    // one step from there rebuild one delta.
    struct TCachedText {
        int index = -1;
        std::string text;
    };
    std::array<TCachedText, 2> cache_;
    int limit_ = 0;
    int position_ = 0;
};

// Rewrites the group fields of a meta file (as WriteMetaFile makes it) so that they no longer count
// from the first block: every group gets a key made from its first block, different from the
// key of the group before it, and the reader, which only compares neighbours, builds the same
// groups. An edit that shifts the numbers of all later groups then changes only the bytes near it,
// and the snapshot's delta stays small. False, with the text unchanged, when it does not scan.
bool StabiliseSnapshotGroups(std::string& metaText);

// The hints of the undo and redo buttons.
std::string UndoHint(const Tundolist& list, uint8_t lastUndoReason);
std::string RedoHint(const Tundolist& list);

}  // namespace vc
