// Row selection of the list bound to a document, block transfer between documents, moving a
// selection past whole groups, and the enabled states of the block actions.
//
// The selection is the selected state of the bound list's rows (row N shows block N); the document
// stores none. The list reaches these operations through TBlockSelection, which the bound list view
// implements beside TBlockListView; without such a view every operation here does nothing.
// A pair is a group of exactly two blocks whose second is a data addition: selection operations
// keep pairs together.
#pragma once

#include <array>
#include <vector>

#include "model/blockformats.h"
#include "model/spectrumfile.h"

namespace vc {

class TBlockSelection {
public:
    virtual ~TBlockSelection() = default;
    virtual bool IsSelected(int row) const = 0;
    virtual void SetSelected(int row, bool selected) = 0;
    virtual void SetFocused(int row, bool focused) = 0;
    virtual void MakeVisible(int row) = 0;
    // The selected state of rows 0..count-1 at once, and the selection of rows 0..count-1 replaced
    // at once (rows beyond the flags unselected), focus left alone. The defaults go row by row; a
    // list whose rows are not cheap to ask one by one does both in one step.
    virtual std::vector<bool> SelectedFlags(int count) const;
    virtual void SetSelectedFlags(const std::vector<bool>& flags, int count);
};

// The selection of the document's bound list view, or nullptr.
TBlockSelection* BlockSelection(const TSpectrumFile& doc);

// A list view without a screen: rows, selection and focus as plain flags. Tests and scratch
// documents bind it; the Qt list implements both interfaces itself.
class TPlainBlockList : public TBlockListView, public TBlockSelection {
public:
    std::vector<bool> selected;
    int focused = -1;
    int visible = -1;

    void BeginItemsUpdate() override {}
    void EndItemsUpdate() override {}
    void SetItemCount(int count) override { selected.resize(count > 0 ? count : 0, false); }
    void Refresh() override {}

    bool IsSelected(int row) const override {
        return row >= 0 && row < static_cast<int>(selected.size()) && selected[row];
    }
    void SetSelected(int row, bool value) override {
        if (row >= 0 && row < static_cast<int>(selected.size())) selected[row] = value;
    }
    void SetFocused(int row, bool value) override {
        if (value)
            focused = row;
        else if (focused == row)
            focused = -1;
    }
    void MakeVisible(int row) override { visible = row; }
    std::vector<int> SelectedRows() const;
};

// Block types the data block composer can edit.
extern const std::array<blocktypes, 123> ModifiableBlockTypes;
bool IsModifiableBlockType(blocktypes type);

// With extendToAdditions both rows of a pair are selected when either is. With requireContiguous
// the result is true only when a run of rows without gaps is selected.
bool ExtendSelection(const TSpectrumFile& doc, bool extendToAdditions, bool requireContiguous);
// That row alone (clamped to the last row) becomes selected, focused and visible.
void SelectBlock(const TSpectrumFile& doc, int index);
// Rows first..last (clamped) become selected, all others unselected.
void SelectBlockRange(const TSpectrumFile& doc, int first, int last);
bool GetSelectionRange(const TSpectrumFile& doc, bool extendToAdditions, int& first, int& last);

// Deletes the selected blocks; with selectFollowing the row where the first one stood is selected
// afterwards. Returns the number deleted.
int DeleteSelectedBlocks(TSpectrumFile& doc, bool selectFollowing, bool extendToAdditions);
// Appends copies of the selected blocks to target, rows of one source group in one target group.
void CopySelectedBlocksTo(const TSpectrumFile& doc, TSpectrumFile& target, bool clearTarget,
                          bool extendToAdditions);
void CutSelectedBlocksTo(TSpectrumFile& doc, TSpectrumFile& target, bool clearTarget,
                         bool extendToAdditions, bool selectFollowing);
// Inserts copies of source's blocks at index (appends when index is no row). With beforeGroup the
// blocks go before the group holding index; with attachLoneAddition a source of one data addition
// joins the group before index. index ends at the first pasted row (or as it came, when appended).
void PasteBlocks(TSpectrumFile& doc, const TSpectrumFile& source, int& index, bool selectPasted,
                 bool beforeGroup, bool attachLoneAddition);

// Move a contiguous selection past the whole group after (before) it. The result is the number of
// rows the selection moved, 0 when it could not move.
int MoveSelectionDown(TSpectrumFile& doc, int& oldFirst, int& newIndex, int& count);
int MoveSelectionUp(TSpectrumFile& doc, int& oldFirst, int& newIndex, int& count);

// The enabled and visible states of the block actions, in one pass over the selection.
struct TActionStates {
    bool canExplode = false;          // 1
    bool canImplode = false;          // 2
    bool canCopy = false;             // 3
    bool canCut = false;              // 4
    bool clipboardHasBlocks = false;  // 5
    bool additionSelected = false;    // 6
    bool canDelete = false;           // 7
    bool hasData = false;             // 8
    bool modifiable = false;          // 9
    bool canMoveUp = false;           // 10
    bool canMoveDown = false;         // 11
    bool canAddAddition = false;      // 12
    bool screenSized = false;         // 13
    bool programBlock = false;        // 14
    bool variablesBlock = false;      // 15
    bool canSendToAnother = false;    // 16
    bool canSendToPreview = false;    // 17
    bool contiguous = false;          // 18
    bool canExport = false;           // 19
    bool canChangeHeader = false;     // 20
    bool basicSelection = false;      // 21
    bool pictureSelection = false;    // 22
    bool characterMap = false;        // 23
    bool canJoin = false;             // 24
    bool canSplit = false;            // 25
    bool memoryBlock = false;         // 26
};

// Mode 1 judges explode and implode by fragments, mode 2 by meta blocks and TZX groups, any other
// mode by either.
TActionStates GetActionStates(const TSpectrumFile& doc, int mode, const TSpectrumFile* clipboard);

}  // namespace vc
