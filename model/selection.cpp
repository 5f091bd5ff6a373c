/*
 * Ties a document's blocks to the rows selected in its list view and builds the editing commands
 * on that: delete, copy, cut, paste and moving a selection past its neighbour. A row number and a
 * block index are the same number. The commands take the selection as a vector of flags from
 * ScanSelection, which can also pull in the other half of a block and addition pair. A move is a
 * cut into a temporary document and a paste from it. Blocks change between BeginUpdate and
 * EndUpdate, and the row count must catch up before new rows are selected.
 */
#include "model/selection.h"

#include <algorithm>

#include "model/blockgroups.h"
#include "model/headerrecords.h"
#include "model/programvariant.h"
#include "model/textfields.h"

namespace vc {

// Null when no list view is bound or the bound one is not a TBlockSelection. The commands below
// take null as nothing to work on and return without changing the document.
TBlockSelection* BlockSelection(const TSpectrumFile& doc) {
    return dynamic_cast<TBlockSelection*>(doc.ListView());
}

std::vector<bool> TBlockSelection::SelectedFlags(int count) const {
    // A negative count is raised to 0 and gives an empty vector, since the loop does not run
    // either.
    std::vector<bool> flags(static_cast<size_t>(std::max(count, 0)), false);
    for (int row = 0; row < count; ++row) flags[static_cast<size_t>(row)] = IsSelected(row);
    return flags;
}

void TBlockSelection::SetSelectedFlags(const std::vector<bool>& flags, int count) {
    for (int row = 0; row < count; ++row) {
        // Rows beyond the end of flags count as not selected, so an empty vector clears the whole
        // selection. DeleteSelectedBlocks relies on this.
        const bool want = static_cast<size_t>(row) < flags.size() && flags[static_cast<size_t>(row)];
        // Only rows whose state differs are written, which spares the list a call for each row
        // that stays as it is.
        if (IsSelected(row) != want) SetSelected(row, want);
    }
}

std::vector<int> TPlainBlockList::SelectedRows() const {
    std::vector<int> rows;
    for (int i = 0; i < static_cast<int>(selected.size()); ++i)
        if (selected[i]) rows.push_back(i);
    return rows;
}

// IsModifiableBlockType searches this from the front, so the order does not affect its answer. The
// size is written out and must follow the list: one name too many does not compile, and one too
// few leaves a zero entry at the end that would match the type with value 0. The BASIC editor's
// five exclusions leave 118 of the 123.
const std::array<blocktypes, 123> ModifiableBlockTypes{
    tapeprogramheader, tapeprogramlineheader, tapenumheader, tapealphaheader, tapebyteheader,
    tapescreensheader, tapecustomheader, romblock, screensblock, sysvarblock, channelblock,
    programblock, varsblock, stacksblock, mcodeblock, udgblock, standardblock, customblock,
    brokenblock, brokencustomblock, fragmentblock, tzxpuredata, tzxpauseblock, tzxstopblock,
    tzxpuretone, tzxpulsesequence, tzxdirectrecording, tzxc64block, tzxc64turboblock,
    tzxgroupstartblock, tzxgroupendblock, tzxjumpblock, tzxloopstartblock, tzxloopendblock,
    tzxcallblock, tzxreturnblock, tzxselectionblock, tzxstoptape48kblock, tzxtextblock,
    tzxmessageblock, tzxarchiveblock, tzxhardwareblock, tzxemulationblock, tzxcustominfoblock,
    tzxsnapshotblock, tzxpoketrainerlist, tzxtrainerblock, tzxpokeblock, tzxasciiblock,
    tzxquilpadblock, tzxpictureblock, tzxseparatescreensblock, tzxturbodata, dskprogramheader,
    dskprogramlineheader, dsknumheader, dskalphaheader, dskbyteheader, dskscreensheader,
    dskcustomheader, dskbrokenheader, dskheaderless, trdprogramheader, trdprogramlineheader,
    trdnumheader, trdalphaheader, trdbyteheader, trdscreensheader, trdcustomheader, trdprintheader,
    extendeddatablock, imageformatdescription, colouredcharmap, transparentcharmap,
    cswrecordingblock, cswsetsignallevel, commondescription, tzxgenericpulses, pzxpauseblock,
    pzxdatablock, browsepoint, tzxgeneralizedsync, tzxpilotsyncsymbols, tzxpilotsyncdatastream,
    tzxgeneralizeddata, tzxdatasymbols, tzxdatastream, mgtprogramheader, mgtprogramlineheader,
    mgtnumheader, mgtalphaheader, mgtbyteheader, mgtbyteautostartheader, mgtscreensheader,
    mgtcustomheader, mgt48ksnapshotheader, mgt128ksnapshotheader, mgtscreensautostartheader,
    mgtopentypeheader, mgtexecuteheader, mgtcreateheader, mgtunidossubdir, reg1info, reg2info,
    reg3info, pcinfo, iminfo, iff1info, iff2info, out7ffdinfo, ulapluspalette,
    timexhicolorscreensblock, ctileblock, mltscreensblock, btileblock, wtileblock,
    pixelsscreenblock, filecontent, metablock, tzxmsxheader, tzxmsxdata, tzxkcsdata,
    tzxexceptionruleblock,
};

bool IsModifiableBlockType(blocktypes type) {
    // The BASIC editor's file window modifies neither the MSX and KCS kinds, nor exception rules,
    // nor wide tiles.
    if (IsBasicEditorVariant() && (type == wtileblock || type == tzxmsxheader || type == tzxmsxdata ||
                                   type == tzxkcsdata || type == tzxexceptionruleblock))
        return false;
    return std::find(ModifiableBlockTypes.begin(), ModifiableBlockTypes.end(), type) !=
           ModifiableBlockTypes.end();
}

namespace {

// The bound list's row count follows the block count after every update step.
void SyncRows(TSpectrumFile& doc) {
    // The pair encloses no change; it is there for what the end of an update step does to the row
    // count. Callers run it inside their own update, after blocks were added or removed.
    doc.BeginUpdate();
    doc.EndUpdate();
}

// Gives -1 when nothing is selected, which the callers test before they use the row.
int FirstSelectedRow(const TSpectrumFile& doc, const TBlockSelection& sel) {
    const std::vector<bool> flags = sel.SelectedFlags(doc.BlockCount());
    auto it = std::find(flags.begin(), flags.end(), true);
    return it == flags.end() ? -1 : static_cast<int>(it - flags.begin());
}

// Extends and measures the selection: the first and last selected rows and whether every row
// between them is selected. The list is asked and told once, whatever the number of rows.
bool ScanSelection(const TSpectrumFile& doc, TBlockSelection& sel, bool extendToAdditions,
                   int& first, int& last, bool& contiguous, std::vector<bool>* selected = nullptr,
                   bool tellList = true) {
    const int count = doc.BlockCount();
    std::vector<bool> flags = sel.SelectedFlags(count);
    // A list may hand back a vector of another length; the indexing below needs exactly count
    // entries.
    flags.resize(static_cast<size_t>(count), false);
    if (extendToAdditions) {
        // The pairs, found group by group in one walk.
        bool changed = false;
        // A group is a run of neighbouring blocks with the same number; a negative number makes a
        // block stand alone. With groups 1, 2, 2, 3 the walk stops at a = 0, 1 and 3, and at a = 1
        // it finds b = 2.
        for (int a = 0; a < count;) {
            const int group = doc.GetGroup(a);
            int b = a;
            if (group >= 0)
                while (b + 1 < count && doc.GetGroup(b + 1) == group) ++b;
            // Only a group of exactly two blocks with an addition as its second is a pair.
            // Differing flags mean that one half is selected, and it pulls in the other, whichever
            // half it was.
            if (b == a + 1 && IsDataAdditionType(doc.GetBlockType(b)) && flags[a] != flags[b]) {
                flags[a] = flags[b] = true;
                changed = true;
            }
            a = b + 1;
        }
        // Writing back only after a real change keeps a plain query from touching the list. A
        // caller about to clear the selection passes tellList false.
        if (changed && tellList) sel.SetSelectedFlags(flags, count);
    }
    first = last = -1;
    int selectedCount = 0;
    for (int i = 0; i < count; ++i) {
        if (!flags[static_cast<size_t>(i)]) continue;
        if (first < 0) first = i;
        last = i;
        ++selectedCount;
    }
    // The selection has no gap when it holds as many rows as its span. Rows 2, 3 and 5 are three
    // rows over a span of four, so they fail; an empty selection fails as well.
    contiguous = first >= 0 && selectedCount == last - first + 1;
    if (selected) *selected = std::move(flags);
    return first >= 0;
}

}  // namespace

// The extension is written to the list view even when the result is false. Without
// requireContiguous the result is true for any bound list, also when no row is selected.
bool ExtendSelection(const TSpectrumFile& doc, bool extendToAdditions, bool requireContiguous) {
    TBlockSelection* sel = BlockSelection(doc);
    if (!sel) return false;
    int first = 0;
    int last = 0;
    bool contiguous = false;
    ScanSelection(doc, *sel, extendToAdditions, first, last, contiguous);
    return !requireContiguous || contiguous;
}

void SelectBlock(const TSpectrumFile& doc, int index) {
    TBlockSelection* sel = BlockSelection(doc);
    const int count = doc.BlockCount();
    if (!sel || index < 0 || count == 0) return;
    // An index past the end falls back to the last block, so a caller may pass the position of a
    // deleted tail. A negative index or an empty document leaves the selection untouched.
    index = std::min(index, count - 1);
    std::vector<bool> flags(static_cast<size_t>(count), false);
    flags[static_cast<size_t>(index)] = true;
    sel->SetSelectedFlags(flags, count);
    sel->SetFocused(index, true);
    sel->MakeVisible(index);
}

void SelectBlockRange(const TSpectrumFile& doc, int first, int last) {
    TBlockSelection* sel = BlockSelection(doc);
    const int count = doc.BlockCount();
    if (!sel || first < 0 || last < 0 || count == 0) return;
    // Both ends are held to the last row. If first is still greater than last after that, the
    // flags stay false: the selection is cleared and the focus stays where it was.
    first = std::min(first, count - 1);
    last = std::min(last, count - 1);
    std::vector<bool> flags(static_cast<size_t>(count), false);
    for (int row = first; row <= last; ++row) flags[static_cast<size_t>(row)] = true;
    sel->SetSelectedFlags(flags, count);
    // Focusing and showing each row of the range in turn ends on its last row.
    if (first <= last) {
        sel->SetFocused(last, true);
        sel->MakeVisible(first);
        sel->MakeVisible(last);
    }
}

bool GetSelectionRange(const TSpectrumFile& doc, bool extendToAdditions, int& first, int& last) {
    TBlockSelection* sel = BlockSelection(doc);
    first = last = -1;
    if (!sel) return false;
    bool contiguous = false;
    ScanSelection(doc, *sel, extendToAdditions, first, last, contiguous);
    // With a gap in the selection the two ends would mislead, so the caller gets -1 for both. An
    // extension made by the scan stays in the list all the same.
    if (!contiguous) first = last = -1;
    return contiguous;
}

int DeleteSelectedBlocks(TSpectrumFile& doc, bool selectFollowing, bool extendToAdditions) {
    TBlockSelection* sel = BlockSelection(doc);
    if (!sel) return 0;
    doc.BeginUpdate();
    std::vector<bool> flags;
    int firstDeleted = -1;
    int last = -1;
    bool contiguous = false;
    // The flags are taken, additions included, before the list is cleared, because DeleteBlocks
    // needs them afterwards. The list is not told of the extension since the next call clears it
    // anyway.
    ScanSelection(doc, *sel, extendToAdditions, firstDeleted, last, contiguous, &flags, false);
    // Every selected row goes with its block, so no row stays selected.
    sel->SetSelectedFlags({}, doc.BlockCount());
    const int deleted = doc.DeleteBlocks(flags);
    SyncRows(doc);
    doc.EndUpdate();
    // The index of the first deleted row now names the block that followed it. Deleting rows 2 and
    // 3 of four blocks leaves rows 0 and 1, and SelectBlock turns index 2 into 1.
    if (selectFollowing && firstDeleted >= 0) SelectBlock(doc, firstDeleted);
    doc.SetModified(true);
    return deleted;
}

void CopySelectedBlocksTo(const TSpectrumFile& doc, TSpectrumFile& target, bool clearTarget,
                          bool extendToAdditions) {
    TBlockSelection* sel = BlockSelection(doc);
    if (!sel) return;
    std::vector<bool> flags;
    int firstRow = -1;
    int lastRow = -1;
    bool contiguous = false;
    // The selection in the list is extended here too, so a delete that follows a copy finds the
    // same rows.
    ScanSelection(doc, *sel, extendToAdditions, firstRow, lastRow, contiguous, &flags);
    bool first = true;
    int previousGroup = 0;
    for (int i = 0; i < doc.BlockCount(); ++i) {
        if (!flags[static_cast<size_t>(i)]) continue;
        const int group = doc.GetGroup(i);
        // Only the first copied block asks for the target to be cleared, so an empty selection
        // leaves the target alone. The last argument tells whether the block shares its group with
        // the one copied before it: groups 4, 4, 5 give false, true, false. The test of first
        // keeps the starting 0 in previousGroup from matching a real number.
        doc.AppendBlockTo(target, i, clearTarget && first, !first && group == previousGroup);
        previousGroup = group;
        first = false;
    }
}

void CutSelectedBlocksTo(TSpectrumFile& doc, TSpectrumFile& target, bool clearTarget,
                         bool extendToAdditions, bool selectFollowing) {
    if (!BlockSelection(doc)) return;
    doc.BeginUpdate();
    // The copy must come before the delete, which removes the blocks and clears their selection.
    // The outer update makes one step of both.
    CopySelectedBlocksTo(doc, target, clearTarget, extendToAdditions);
    DeleteSelectedBlocks(doc, selectFollowing, extendToAdditions);
    doc.EndUpdate();
    doc.SetModified(true);
}

namespace {

// The group numbers of blocks pasted at index of doc, a row: the first is at its start or inside
// a group. Inside a group (not at its first block) every pasted block joins it, so the numbers stay
// in list order. At the start of a group (or of the list) each source group opens a group of its
// own, numbered from that row's number, and the later groups move up by as many (later). A lone
// addition to attach joins the group before; at row 0 there is none, and it opens group 1 there
// as any block would.
std::vector<int> PastedGroups(const TSpectrumFile& doc, const TSpectrumFile& source, int index,
                              bool loneAddition, int& later) {
    const int count = source.BlockCount();
    const int group = doc.GetGroup(index);
    const int before = index > 0 ? doc.GetGroup(index - 1) : -1;
    std::vector<int> groups(static_cast<size_t>(count), group);
    later = 0;
    // The same number on both sides of the insertion point means the middle of a group. All
    // entries already hold that number, and later stays 0 because no group is opened.
    if (group >= 0 && before == group) return groups;
    // The source holds a single block here, so one entry is enough. Joining the group before opens
    // no new one, and later stays 0.
    if (loneAddition && index > 0) {
        groups[0] = before;
        return groups;
    }
    // A row without a number takes the one after its predecessor's.
    const int base = group >= 0 ? group : std::max(before, 0) + 1;
    int previousSource = 0;
    // Source groups 1, 1, 2 pasted where the row has number 5: the first block opens 5, the second
    // joins it, the third opens 6. With later at 2, the old group 5 moves up to 7.
    for (int k = 0; k < count; ++k) {
        const int sourceGroup = source.GetGroup(k);
        // The first block is compared with 0, so it joins the group before only when its own
        // number is 0; there is nothing to join at row 0.
        const bool join = sourceGroup == previousSource && (k > 0 || index > 0);
        previousSource = sourceGroup;
        if (join)
            groups[static_cast<size_t>(k)] = k > 0 ? groups[static_cast<size_t>(k) - 1] : base - 1;
        else
            groups[static_cast<size_t>(k)] = base + later++;
    }
    return groups;
}

}  // namespace

void PasteBlocks(TSpectrumFile& doc, const TSpectrumFile& source, int& index, bool selectPasted,
                 bool beforeGroup, bool attachLoneAddition) {
    doc.BeginUpdate();
    const int given = index;
    const int sourceCount = source.BlockCount();
    const bool loneAddition = attachLoneAddition && sourceCount == 1 &&
                              IsDataAdditionType(source.GetBlockType(0));
    // All blocks go in at once: one pass over the document whatever their number.
    if (index >= 0 && index < doc.BlockCount()) {
        int first = 0;
        int last = 0;
        // Moving index to the group's first row puts the paste in front of the whole group instead
        // of inside it. The caller sees the moved index, as it is a reference.
        if (beforeGroup && doc.GetGroupRange(index, first, last)) index = first;
        int later = 0;
        const std::vector<int> groups = PastedGroups(doc, source, index, loneAddition, later);
        doc.InsertCopiesFrom(index, source, groups, later);
    } else {
        if (loneAddition) {
            // Appended, it joins the last group; in an empty document it opens group 1.
            const int group = doc.BlockCount() > 0 ? doc.MaxGroupNumber() : 1;
            doc.InsertCopiesFrom(doc.BlockCount(), source, {group}, 0);
        } else {
            doc.AppendBlocksFrom(source, 0, -1);
        }
        index = given;
    }
    // The list needs its new rows before any of them can be selected below.
    SyncRows(doc);
    // After an append, index selects the pasted rows only if it was the old block count: with five
    // blocks and two pasted, index 5 selects rows 5 and 6. A negative index leaves the selection
    // as it was.
    if (selectPasted)
        SelectBlockRange(doc, index, index + sourceCount - 1);
    else
        SelectBlock(doc, index);
    doc.EndUpdate();
    doc.SetModified(true);
}

// Moves the selection below the next block, or below that block's whole group, and returns how
// many rows it passed. The result is 0, with both positions at -1 and count 0, when there is no
// list, the selection is empty or has a gap, or it already ends at the last row.
int MoveSelectionDown(TSpectrumFile& doc, int& oldFirst, int& newIndex, int& count) {
    oldFirst = newIndex = -1;
    count = 0;
    TBlockSelection* sel = BlockSelection(doc);
    int first = 0;
    int last = 0;
    if (!sel || !GetSelectionRange(doc, true, first, last) || last >= doc.BlockCount() - 1) return 0;
    doc.BeginUpdate();
    oldFirst = first;
    TSpectrumFile moved;
    // The cut selects the block that followed the selection, and FirstSelectedRow below reads that
    // row back as the neighbour to pass. Without selectFollowing there would be no row to find.
    CutSelectedBlocksTo(doc, moved, true, true, true);
    count = moved.BlockCount();
    newIndex = FirstSelectedRow(doc, *sel);
    int result = 1;
    int groupFirst = 0;
    int groupLast = 0;
    if (newIndex < 0) {
        newIndex = -1;
    } else if (doc.GetGroupRange(newIndex, groupFirst, groupLast)) {
        // Row 0 is moved past a group at rows 1 to 3: after the cut the group is at rows 0 to 2,
        // so the paste goes to row 3 and the result is 3. When that equals the block count,
        // PasteBlocks appends.
        newIndex = groupLast + 1;
        result = groupLast - groupFirst + 1;
    } else {
        newIndex += 1;
    }
    // The final false keeps a moved lone addition from joining the group it has just passed.
    PasteBlocks(doc, moved, newIndex, true, true, false);
    doc.EndUpdate();
    doc.SetModified(true);
    return result;
}

// The counterpart of MoveSelectionDown: it returns the number of rows passed, or 0 when the
// selection cannot move or starts at row 0.
int MoveSelectionUp(TSpectrumFile& doc, int& oldFirst, int& newIndex, int& count) {
    oldFirst = newIndex = -1;
    count = 0;
    TBlockSelection* sel = BlockSelection(doc);
    int first = 0;
    int last = 0;
    if (!sel || !GetSelectionRange(doc, true, first, last) || first <= 0) return 0;
    doc.BeginUpdate();
    oldFirst = first;
    // The target can be worked out before the cut because rows above the selection keep their
    // numbers. With a group at rows 1 and 2 and row 3 selected, newIndex goes from 2 to 1 and the
    // result is 2.
    newIndex = first - 1;
    int result = 1;
    int groupFirst = 0;
    int groupLast = 0;
    if (doc.GetGroupRange(newIndex, groupFirst, groupLast)) {
        result = groupLast - groupFirst + 1;
        newIndex = groupFirst;
    }
    TSpectrumFile moved;
    CutSelectedBlocksTo(doc, moved, true, true, true);
    count = moved.BlockCount();
    PasteBlocks(doc, moved, newIndex, true, true, false);
    doc.EndUpdate();
    doc.SetModified(true);
    return result;
}

namespace {

bool InPokeTrainerFamily(blocktypes t) {
    return t == tzxpoketrainerlist || t == tzxtrainerblock || t == tzxpokeblock;
}

bool InGeneralizedDataFamily(blocktypes t) {
    return t == tzxgeneralizedsync || t == tzxpilotsyncsymbols || t == tzxpilotsyncdatastream ||
           t == tzxgeneralizeddata || t == tzxdatasymbols || t == tzxdatastream;
}

// The data block composer edits one block, or one group of blocks that it builds together.
bool SelectionIsModifiable(const TSpectrumFile& doc, int first, int last) {
    // GetSelectionRange gives -1 for an empty or broken selection, which is turned away here
    // before any block is read.
    if (first < 0 || last < first) return false;
    const int group = doc.GetGroup(first);
    const blocktypes firstType = doc.GetBlockType(first);
    bool sameType = true;
    for (int i = first; i <= last; ++i) {
        blocktypes t = doc.GetBlockType(i);
        // One block from another group, or of a type that cannot be modified, rules out the whole
        // range.
        if (doc.GetGroup(i) != group || !IsModifiableBlockType(t)) return false;
        if (t != firstType) sameType = false;
    }
    const int count = last - first + 1;
    if (count == 1) return true;
    // Generic pulses blocks are accepted singly only; without this line several of them would pass
    // as blocks of one type.
    if (sameType && firstType == tzxgenericpulses) return false;
    for (int i = first; i <= last; ++i) {
        const int position = i - first;
        blocktypes t = doc.GetBlockType(i);
        // In this family the position decides: list, trainer, poke, poke passes, while list, poke
        // fails at position 1. In the generalized data family only the first block is checked for
        // its place. Blocks outside both families must all have one type.
        if (InPokeTrainerFamily(t)) {
            if (position == 0 && t != tzxpoketrainerlist) return false;
            if (position == 1 && t != tzxtrainerblock) return false;
            if (position >= 2 && t != tzxtrainerblock && t != tzxpokeblock) return false;
        } else if (InGeneralizedDataFamily(t)) {
            if (position == 0 && t != tzxgeneralizedsync && t != tzxgeneralizeddata) return false;
        } else if (!sameType) {
            return false;
        }
    }
    return true;
}

// These are the sizes of the standard screen and of the Timex hi-colour and MLT screens in
// ScreenKindTable, without a palette.
bool ScreenLength(int length) { return length == 6912 || length == 12288; }

}  // namespace

TActionStates GetActionStates(const TSpectrumFile& doc, int mode, const TSpectrumFile* clipboard) {
    TActionStates s;
    // Set before the early returns, because pasting needs no selection.
    s.clipboardHasBlocks = clipboard && clipboard->BlockCount() > 0;
    TBlockSelection* sel = BlockSelection(doc);
    if (!sel) return s;
    const int selected = FirstSelectedRow(doc, *sel);
    if (selected < 0) return s;

    int pairIndex = selected;
    const bool pair = IsHeaderWithAddition(doc, pairIndex);
    // t is the type at pairIndex as it stands after the call above, ownType that of the selected
    // row itself. The states below use one or the other on purpose, so the two are not
    // interchangeable.
    const blocktypes t = doc.GetBlockType(pairIndex);
    const blocktypes ownType = doc.GetBlockType(selected);
    const bool hasData = doc.GetBlockData(selected) != nullptr;
    const int length = doc.GetLength(selected);

    int first = -1;
    int last = -1;
    // Passing false keeps this query from changing what the user has selected.
    const bool contiguous = GetSelectionRange(doc, false, first, last);
    const bool m = contiguous && SelectionIsModifiable(doc, first, last);

    const bool inFragments = HasFragments(doc, selected);
    int groupStart = 0;
    int groupEnd = 0;
    std::string groupName;
    const bool inTzxGroup = GetTzxGroupRange(doc, selected, groupStart, groupEnd, groupName);

    // Mode 1 goes by fragments alone, mode 2 by metablocks and TZX groups alone; any other mode
    // allows what either of them would, except that a fragment must be a metablock to be exploded.
    switch (mode) {
        case 1:
            s.canExplode = hasData && !inFragments;
            s.canImplode = hasData && inFragments;
            break;
        case 2:
            s.canExplode = hasData && ownType == metablock;
            s.canImplode = inTzxGroup;
            break;
        default:
            s.canExplode = hasData && (!inFragments || ownType == metablock);
            s.canImplode = (hasData && inFragments) || inTzxGroup;
            break;
    }
    // One selected row is enough for these, whereas moving and header changes also need a
    // selection without gaps.
    s.canCopy = s.canCut = s.canDelete = s.canSendToAnother = true;
    s.additionSelected = !hasData && pair && IsDataAdditionType(ownType);
    s.hasData = s.canExport = hasData;
    s.modifiable = s.canSendToPreview = m;
    s.canMoveUp = contiguous && first > 0;
    s.canMoveDown = contiguous && last < doc.BlockCount() - 1;
    s.canAddAddition = hasData && !pair && AcceptsDataAddition(t);
    s.screenSized = m && hasData && ScreenLength(length);
    s.programBlock = hasData && t == programblock;
    s.variablesBlock = hasData && t == varsblock;
    s.contiguous = s.canChangeHeader = contiguous;
    s.basicSelection = m && (t == programblock || t == varsblock);
    bool picture = t == ctileblock || t == btileblock || t == wtileblock;
    if (!picture && t == tzxpictureblock) {
        std::string values;
        doc.GetBlockValues(pairIndex, values);
        // A picture block counts as a tile picture only when field 2 of its values, split at the
        // byte 1, reads dwp in either case.
        picture = SameTextIgnoringCase(GetField(values, 2, '\x01'), "dwp");
    }
    s.pictureSelection = m && (picture || (hasData && ScreenLength(length)));
    s.characterMap = t == colouredcharmap || t == transparentcharmap;
    s.canJoin = CanJoinWithPrevious(doc, selected);
    s.canSplit = CanSplitAt(doc, selected, pair);
    // A range test on the enum's order: a type inserted between romblock and fragmentblock would
    // count as a memory block too.
    s.memoryBlock = m && t >= romblock && t <= fragmentblock;
    return s;
}

}  // namespace vc
