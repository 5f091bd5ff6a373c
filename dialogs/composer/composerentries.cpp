/*
 * Runs the composer on a scratch TSpectrumFile and brings the result into the document. Each entry
 * point fills a TComposerRequest and calls ExecuteComposer, which either builds a forced type
 * directly or hands over to the runner set in ComposerRunner. Only when that succeeds is the
 * document touched: the BeforeComposerChange hook runs first, then blocks are deleted, pasted or
 * replaced, and group numbers are repaired so that headers stay with their data. The runner, the
 * hook, the recent types and the deferred messages are single objects shared by all callers.
 */
#include "dialogs/composer/composerentries.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "model/blockgroups.h"
#include "model/headerediting.h"
#include "model/headerrecords.h"
#include "model/loaddispatch.h"
#include "model/selection.h"
#include "model/userinterface.h"

namespace vc {

namespace {

bool ValidRow(const TSpectrumFile& doc, int row) { return row >= 0 && row < doc.BlockCount(); }

// Relies on the order of the blocktypes values: a type placed between these two counts as data.
bool IsDataBlock(blocktypes t) { return t >= romblock && t <= standardblock; }

bool InList(blocktypes t, std::initializer_list<blocktypes> list) {
    return std::find(list.begin(), list.end(), t) != list.end();
}

const std::initializer_list<blocktypes> DiskFormatTypes = {
    commondisktypeinfo,     commondisksidesinfo, commondisktracksinfo, commondisksectorinfo,
    commondiskblocksinfo, commondiskreservedinfo, commondiskfatinfo};

// Returns -1 both when the document has no selection object and when nothing is selected.
int FirstSelectedRow(const TSpectrumFile& doc) {
    const TBlockSelection* sel = BlockSelection(doc);
    if (!sel) return -1;
    for (int r = 0; r < doc.BlockCount(); ++r)
        if (sel->IsSelected(r)) return r;
    return -1;
}

// Ends the progress and lets the held messages run, also when an exception passes.
struct TProgressGuard {
    TComposerProgress* progress;
    ~TProgressGuard() {
        // The progress ends before the held messages run, so none of them runs while it is still
        // active.
        if (progress) progress->Finish();
        DeferredMessages().Release();
    }
};

}  // namespace

// Holds the function that shows the composer. While it is empty, ExecuteComposer can only build
// forced types.
TComposerRunner& ComposerRunner() {
    static TComposerRunner runner;
    return runner;
}

// Called just before a composer result alters the document, and not when the user cancels or a
// build fails. It may stay empty.
std::function<void()>& BeforeComposerChange() {
    static std::function<void()> hook;
    return hook;
}

static void AboutToChange() {
    if (BeforeComposerChange()) BeforeComposerChange()();
}

Tblockarray& RecentBlockTypes() {
    static Tblockarray recent;
    return recent;
}

void AddRecentBlockType(blocktypes type) {
    // Types without a descriptor are not remembered.
    if (!FindBlockDescriptor(type)) return;
    Tblockarray& r = RecentBlockTypes();
    // Removing the type first keeps the list free of duplicates: using a type again moves it to
    // the front. Beyond 16 the oldest drops out.
    r.erase(std::remove(r.begin(), r.end(), type), r.end());
    r.insert(r.begin(), type);
    if (r.size() > 16) r.resize(16);
}

void TDeferredMessages::Release() {
    // Holds are counted, so with nested holds only the last release runs the queue. A release
    // without a hold does not take the count below zero.
    if (holds_ > 0) --holds_;
    // A message run here may post again; it runs in turn unless it holds the queue itself.
    while (holds_ == 0 && !queue_.empty()) {
        // Taken off the queue before it runs: a message that holds and releases the queue itself
        // would otherwise find itself still at the front and run again.
        std::function<void()> m = std::move(queue_.front());
        queue_.pop_front();
        m();
    }
}

// Without a hold the message runs before Post returns; otherwise it waits its turn in the queue.
void TDeferredMessages::Post(std::function<void()> message) {
    if (holds_ > 0)
        queue_.push_back(std::move(message));
    else
        message();
}

TDeferredMessages& DeferredMessages() {
    static TDeferredMessages messages;
    return messages;
}

// The core works on workingFile itself, so that file is both source and result. Callers must test
// the return value before action, since action is already ca_ok when a forced build fails.
bool ExecuteComposer(TSpectrumFile& workingFile, TComposerRequest& request,
                     TComposerClosingAction& action) {
    action = ca_cancel;
    TComposerCore core(workingFile);
    core.EditMode = request.EditMode;
    core.SourceBlockType = request.SourceBlockType;
    // A forced type needs no window and therefore no runner.
    if (request.ForcedBlockType != noblock) {
        if (!core.SelectBlockType(request.ForcedBlockType)) return false;
        action = ca_ok;
        return core.BuildBlock();
    }
    if (!ComposerRunner()) return false;
    return ComposerRunner()(core, request, action);
}

// Reports where the blocks went and how many there are. When false is returned, index is -1, added
// is 0 and the document is unchanged. Closing actions not listed here, ca_closeconnect among them,
// end in the default case.
bool PlaceComposedBlocks(TSpectrumFile& doc, const TSpectrumFile& working,
                         TComposerClosingAction action, int& index, int& added) {
    index = -1;
    added = 0;
    switch (action) {
        case ca_closeinsert:
        case ca_closeadd:
        case ca_ok: {
            AboutToChange();
            index = doc.BlockCount();
            if (action == ca_closeinsert) {
                // Inserting goes before the first selected row; with nothing selected the blocks
                // go to the end, as for adding.
                int row = FirstSelectedRow(doc);
                if (row >= 0) index = row;
            }
            PasteBlocks(doc, working, index, false, true, true);
            UpdateHeaderLengths(doc, index, 0);
            added = working.BlockCount();
            return true;
        }
        case ca_closeaddfirst: {
            // A disk format goes to the top of the document, or takes the place of the format
            // blocks already there.
            bool hasFormat = false;
            for (int i = 0; i < doc.BlockCount() && !hasFormat; ++i)
                hasFormat = InList(doc.GetBlockType(i), DiskFormatTypes);
            int position = 0;
            if (!hasFormat) AboutToChange();
            if (hasFormat) {
                const char* question =
                    doc.DiskImage()
                        ? "There already exists a disk format block/group\r\nand there is already an "
                          "image loaded. Proceeding will erase the loaded\r\nimage structure and "
                          "replace the existing format block/group.\r\nDo you want to continue anyway?"
                        : "There already exists a disk format block/group. Proceeding will "
                          "replace\r\nthe existing format block/group. Do you want to continue "
                          "anyway?";
                if (UserInterface().Ask(question, true) != TAnswer::Yes) return false;
                // The hook waits for the Yes, so a refusal leaves no trace.
                AboutToChange();
                for (int i = 0; i < doc.BlockCount(); ++i)
                    if (doc.GetBlockType(i) == commonfiletypeinfo) {
                        // Deleted before position is looked up, as removing a row would shift the
                        // rows after it.
                        doc.DeleteBlock(i);
                        break;
                    }
                for (int i = 0; i < doc.BlockCount(); ++i)
                    if (InList(doc.GetBlockType(i), DiskFormatTypes)) {
                        // The first format row stays a valid position after the deletion below,
                        // because every other row deleted there lies behind it.
                        position = i;
                        break;
                    }
                doc.DeleteBlocksOfTypes(std::vector<blocktypes>(DiskFormatTypes));
                doc.FreeDiskImage();
            }
            index = position;
            PasteBlocks(doc, working, index, false, true, true);
            added = working.BlockCount();
            return true;
        }
        default: return false;
    }
}

bool ComposeNewDatablock(std::string& displayMode, int iconScaling, TSpectrumFile& doc,
                         uint8_t memoryEditorMode, const Tblockarray& types, int& index, int& added,
                         bool editMode, const std::string& caption, int openTab) {
    index = -1;
    added = 0;
    TSpectrumFile working;
    TComposerRequest request;
    request.IconScaling = iconScaling;
    request.ShowRecentlyUsed = true;
    request.DocumentFile = &doc;
    request.Caption = caption;
    request.ComposableTypes = types;
    request.EditMode = editMode;
    request.MemoryEditorMode = memoryEditorMode;
    request.DisplayMode = displayMode;
    request.OpenTab = openTab;
    TComposerClosingAction action = ca_cancel;
    bool ok = ExecuteComposer(working, request, action);
    // Handed back even after a cancel, so a display mode changed in the composer is kept.
    displayMode = request.DisplayMode;
    if (!ok) return false;
    return PlaceComposedBlocks(doc, working, action, index, added);
}

// A type found in a family can be changed to any member of it, and preselect tells the caller to
// start on the current one. Any other type is offered alone.
Tblockarray OfferedEditTypes(blocktypes t, bool& preselect) {
    static const Tblockarray families[] = {
        {tapeprogramheader, tapeprogramlineheader, dskprogramheader, dskprogramlineheader,
         trdprogramheader, trdprogramlineheader, mgtprogramheader, mgtprogramlineheader},
        {tapenumheader, dsknumheader, trdnumheader, mgtnumheader},
        {tapealphaheader, dskalphaheader, trdalphaheader, mgtalphaheader},
        {tapescreensheader, tapebyteheader, dskscreensheader, dskbyteheader, trdscreensheader,
         trdbyteheader, mgtscreensheader, mgtscreensautostartheader, mgtbyteheader,
         mgtbyteautostartheader},
        {tapecustomheader, tapebrokenheader},
        {dskcustomheader, dskbrokenheader},
    };
    for (const Tblockarray& f : families)
        if (BlockTypeInArray(t, f)) {
            preselect = true;
            return f;
        }
    preselect = false;
    return {t};
}

bool EditSelectedDatablock(std::string& displayMode, int iconScaling, TSpectrumFile& doc) {
    TBlockSelection* sel = BlockSelection(doc);
    if (!sel) return false;
    // Read before the selection is widened below: the group repair at the end needs the row the
    // user had selected.
    const int remembered = FirstSelectedRow(doc);
    int first = -1, last = -1;
    if (!GetSelectionRange(doc, false, first, last)) return false;
    bool headerWithAddition = false, rememberedData = false;
    const blocktypes firstType = doc.GetBlockType(first);
    if (firstType == mgt48ksnapshotheader || firstType == mgt128ksnapshotheader) {
        const bool big = firstType == mgt128ksnapshotheader;
        // A snapshot header is edited together with the rows that follow it: first the register
        // rows, then the data blocks, and for the 128K kind the rampage blocks. The three loops
        // share r, so they take the rows in just this order.
        int r = first + 1;
        auto companion = [&](blocktypes t) {
            return (t >= reg1info && t <= iff2info) || (big && t == out7ffdinfo);
        };
        while (r < doc.BlockCount() && companion(doc.GetBlockType(r))) ++r;
        while (r < doc.BlockCount() && IsDataBlock(doc.GetBlockType(r))) ++r;
        if (big)
            while (r < doc.BlockCount() && doc.GetBlockType(r) >= rampage0block &&
                   doc.GetBlockType(r) <= rampage7block)
                ++r;
        // The range is only ever widened: a selection reaching further down is kept.
        last = std::max(last, r - 1);
        SelectBlockRange(doc, first, last);
    } else {
        int gf = 0, gl = 0;
        if (doc.GetGroupRange(first, gf, gl) && gl > gf) {
            // A copy is passed so that first stays as it is, whatever the call does with its
            // argument.
            int probe = first;
            headerWithAddition = IsHeaderWithAddition(doc, probe);
            rememberedData = remembered >= 0 && IsDataBlock(doc.GetBlockType(remembered));
            if (InList(firstType,
                       {tzxpulsesequence, tzxcallblock, tzxselectionblock, tzxarchiveblock,
                        tzxhardwareblock, tzxemulationblock, tzxpokeblock, tzxgenericpulses,
                        tzxpilotsyncsymbols, tzxdatasymbols, tzxpoketrainerlist, tzxtrainerblock,
                        tzxgeneralizedsync, tzxpilotsyncdatastream, tzxgeneralizeddata,
                        tzxdatastream}) ||
                (firstType >= reg1info && firstType <= iff2info)) {
                // These types are edited as a whole group, even when only one of its rows was
                // selected.
                first = gf;
                last = gl;
                SelectBlockRange(doc, first, last);
            }
        }
    }
    TSpectrumFile working;
    CopySelectedBlocksTo(doc, working, false, false);
    if (working.BlockCount() == 0) return false;
    blocktypes t = working.GetBlockType(0);
    // Both types are edited under the one generalized type, which also decides the types offered
    // and the memory editor mode.
    if (t == tzxgeneralizedsync || t == tzxgeneralizeddata) t = tzxgeneralizeddatablock;
    bool preselect = false;
    TComposerRequest request;
    request.IconScaling = iconScaling;
    request.SourceBlockType = t;
    request.DocumentFile = &doc;
    request.Caption = "Edit datablock";
    request.ComposableTypes = OfferedEditTypes(t, preselect);
    request.EditMode = true;
    request.MemoryEditorMode = GetMemoryEditorMode(t);
    request.PreselectedBlockType = preselect ? t : noblock;
    request.DisplayMode = displayMode;
    TComposerClosingAction action = ca_cancel;
    bool ok = ExecuteComposer(working, request, action);
    displayMode = request.DisplayMode;
    if (!ok) return false;
    // Looked up again after the composer has closed; without a selected row there is nothing to
    // replace.
    int index = FirstSelectedRow(doc);
    if (index < 0) return false;
    AboutToChange();
    doc.BeginUpdate();
    try {
        // Read before the deletion, when the old row still exists; UpdateHeaderLengths needs it at
        // the end.
        const int oldLength = doc.GetLength(index);
        DeleteSelectedBlocks(doc, false, false);
        int at = index;
        PasteBlocks(doc, working, at, false, false, true);
        // Rows pasted as a group of their own are joined to the group before them; a row already
        // in that group stays.
        auto isAddition = [&](int row) { return ValidRow(doc, row) && IsDataAdditionType(doc.GetBlockType(row)); };
        // Does nothing when the row is already in the group before it, or does not exist, so
        // callers need not test for either.
        auto join = [&](int row) {
            if (row > 0 && ValidRow(doc, row) && doc.GetGroup(row) != doc.GetGroup(row - 1))
                doc.ShiftGroupNumbers(row, -1);
        };
        // The addition may now be the first pasted row or the one after the header, so both places
        // are tried.
        if (headerWithAddition) {
            if (isAddition(index))
                join(index);
            else if (isAddition(index + 1))
                join(index + 1);
        } else if (rememberedData && ValidRow(doc, remembered) && IsDataBlock(doc.GetBlockType(remembered))) {
            // If the edited data block was first in the range, the row after it is joined to it;
            // if it was last, it is joined to the row before.
            if (remembered == first)
                join(first + 1);
            else if (remembered == last)
                join(remembered);
        }
        UpdateHeaderLengths(doc, index, oldLength);
    } catch (...) {
        // BeginUpdate must be matched on the way out by exception too, or the document would stay
        // in its update state.
        doc.EndUpdate();
        throw;
    }
    doc.EndUpdate();
    doc.SetModified(true);
    return true;
}

namespace {

// The block at index built again as newType, by the composer without its window, into working.
bool RebuildInto(int iconScaling, TSpectrumFile& doc, int index, blocktypes newType, TSpectrumFile& working) {
    doc.AppendBlockTo(working, index, false, false);
    TComposerRequest request;
    request.IconScaling = iconScaling;
    request.SourceBlockType = working.GetBlockType(0);
    request.DocumentFile = &doc;
    request.ComposableTypes = {newType};
    request.EditMode = true;
    request.MemoryEditorMode = 0;
    request.ForcedBlockType = newType;
    TComposerClosingAction action = ca_cancel;
    return ExecuteComposer(working, request, action);
}

}  // namespace

bool RebuildBlockAsType(int iconScaling, TSpectrumFile& doc, int index, blocktypes newType) {
    if (!ValidRow(doc, index)) return false;
    TSpectrumFile working;
    // Built before the document is touched, so a failed rebuild leaves it as it was.
    if (!RebuildInto(iconScaling, doc, index, newType, working)) return false;
    // The rebuilt block keeps its place in its group: a header stays with its data.
    const bool withPrevious = index > 0 && doc.GetGroup(index - 1) == doc.GetGroup(index);
    // Both memberships are noted now, because the row that carries the group number is deleted
    // next.
    const bool withNext = index + 1 < doc.BlockCount() && doc.GetGroup(index + 1) == doc.GetGroup(index);
    AboutToChange();
    doc.BeginUpdate();
    try {
        doc.DeleteBlock(index);
        int at = index;
        PasteBlocks(doc, working, at, false, false, true);
        // One block may become several: if row 4 turns into two blocks, last is 5 and the old
        // neighbour is row 6.
        const int last = index + working.BlockCount() - 1;
        if (withPrevious && index > 0 && doc.GetGroup(index) != doc.GetGroup(index - 1))
            doc.ShiftGroupNumbers(index, -1);
        if (withNext && last + 1 < doc.BlockCount() && doc.GetGroup(last + 1) != doc.GetGroup(last))
            doc.ShiftGroupNumbers(last + 1, -1);
    } catch (...) {
        doc.EndUpdate();
        throw;
    }
    doc.EndUpdate();
    doc.SetModified(true);
    return true;
}

bool AppendTurboDatablock(int iconScaling, TSpectrumFile& doc) {
    TSpectrumFile working;
    TComposerRequest request;
    request.IconScaling = iconScaling;
    request.SourceBlockType = tzxturbodata;
    request.DocumentFile = &doc;
    request.Caption = "Append turbo datablock...";
    request.ComposableTypes = DataAdditionTypeArray();
    request.MemoryEditorMode = 0;
    request.PreselectedBlockType = tzxturbodata;
    TComposerClosingAction action = ca_cancel;
    // Only closing with connect appends the block. Any other action is dropped, even if the
    // composer returned true.
    if (!ExecuteComposer(working, request, action) || action != ca_closeconnect) return false;
    int row = FirstSelectedRow(doc);
    if (row < 0) return false;
    AboutToChange();
    doc.BeginUpdate();
    try {
        int index = row + 1;
        PasteBlocks(doc, working, index, false, true, true);
        // The addition belongs to the group of the block it follows; the paste may have given it
        // that group already.
        const int at = FirstSelectedRow(doc);
        if (at > 0 && doc.GetGroup(at) != doc.GetGroup(at - 1)) doc.ShiftGroupNumbers(at, -1);
    } catch (...) {
        doc.EndUpdate();
        throw;
    }
    doc.EndUpdate();
    doc.SetModified(true);
    return true;
}

bool ChangeBlockHeaders(int iconScaling, TSpectrumFile& doc, filetypes fileType,
                        const THeaderGroupChooser& chooser, TComposerProgress* progress) {
    int group = MediumOfFileType(fileType);
    // The number is checked after the chooser has run and must be from 1 to 4.
    if (!chooser || !chooser(group) || group < 1 || group > 4) return false;
    int first = -1, last = -1;
    if (!GetSelectionRange(doc, true, first, last)) return false;
    bool result = false;
    // Held only after the early returns, which therefore have nothing to release. The guard is
    // created right after it and undoes the hold on every later way out, once put has changed the
    // document.
    DeferredMessages().Hold();
    TProgressGuard guard{progress};
    if (progress) progress->Start(doc.BlockCount(), "Changing headers...", true);
    // The rebuilt headers go in at the end in one pass, each in its block's place and group: one
    // by one every header would move all the blocks after it.
    std::vector<int> at, counts;
    TSpectrumFile parts;
    auto put = [&] {
        if (at.empty()) return;
        AboutToChange();
        doc.ReplaceBlocks(at, counts, parts);
        at.clear();
    };
    try {
        for (int row = first; row <= last && row < doc.BlockCount(); ++row) {
            const blocktypes type = doc.GetBlockType(row);
            const blocktypes n = ConvertHeaderType(type, static_cast<uint8_t>(group), 0x3F);
            TSpectrumFile working;
            // Rows with no counterpart, rows already of the wanted type and rows that fail to
            // build are passed over and stay as they are.
            if (n != noblock && n != type && RebuildInto(iconScaling, doc, row, n, working)) {
                for (int i = 0; i < working.BlockCount(); ++i) {
                    working.AppendBlockTo(parts, i, false, false);
                    // The group is copied from the old row, so the new blocks stay with its data
                    // without a later repair.
                    parts.SetGroup(parts.BlockCount() - 1, doc.GetGroup(row));
                }
                at.push_back(row);
                counts.push_back(working.BlockCount());
                result = true;
            }
            if (progress) {
                progress->SetPosition(row);
                // Stopping keeps the headers converted so far: put still runs after the loop.
                if (progress->StopRequested()) break;
            }
        }
    } catch (...) {
        // Headers finished before the exception are still put in place, then the caller gets the
        // exception.
        put();
        throw;
    }
    put();
    return result;
}

}  // namespace vc
