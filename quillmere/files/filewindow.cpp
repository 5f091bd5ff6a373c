/*
 * Keeps one document of blocks and at most one block of it open in an outside editor, which is
 * reached through callbacks. Opening a block first writes the editor's content back into the block
 * edited so far, then loads the new one; saving a file stores the editor in the same way before it
 * builds the output. The edited block is remembered by index and by identity, so code that
 * inserts, deletes or moves blocks has to call FollowEdited afterwards. Loading, creating blocks
 * and the list commands all work on this shared document and edited block.
 */
#include "quillmere/files/filewindow.h"

#include <fstream>
#include <iterator>

#include "dialogs/composer/composertables.h"
#include "formats/basicloaders.h"
#include "formats/savedispatch.h"
#include "formats/screen/chxformat.h"
#include "formats/screen/spectrumcolors.h"
#include "model/filetypetable.h"
#include "model/headerediting.h"
#include "model/metafile.h"
#include "model/newblocks.h"
#include "model/screenkinds.h"
#include "model/selection.h"
#include "model/textfields.h"
#include "model/userinterface.h"
#include "platform/filehelpers.h"
#include "quillmere/tools/docadditions.h"

namespace vc::quill {

namespace {

// Separates the fields of a block's value string. Fields are counted from 1 here: a character map
// holds its name in 1, its width in 2 and its height in 3, while an image format descriptor has
// width in 1 and height in 2.
constexpr char ValueSeparator = '\x01';

// The types that may own the palette block after them. A pixelsscreenblock is left out on purpose,
// so StoreBlock treats it separately and counts no palette for it.
bool IsScreenType(blocktypes t) {
    return t == screensblock || t == timexhicolorscreensblock || t == mltscreensblock;
}

bool IsCharMap(blocktypes t) { return t == colouredcharmap || t == transparentcharmap; }

// Gives fallback for a missing field, for text that is no number, for a number too large for int
// (stoi throws) and for trailing characters: "32" gives 32, "32x" gives the fallback. A negative
// number is passed on as it is, so callers check the range themselves.
int ValueAsNumber(const std::string& values, int field, int fallback) {
    const std::string v = GetField(values, field, ValueSeparator);
    if (v.empty()) return fallback;
    try {
        size_t used = 0;
        const int n = std::stoi(v, &used);
        return used == v.size() ? n : fallback;
    } catch (...) {
        return fallback;
    }
}

// The 64 bytes of the palette block after a screen block at index, when there is one.
bool FollowingPalette(const TSpectrumFile& doc, int index, RawBytes& palette) {
    palette.clear();
    if (index + 1 >= doc.BlockCount() || doc.GetBlockType(index + 1) != ulapluspalette) return false;
    // A palette block of a length other than 64 gives false but leaves its bytes in palette.
    // Callers must go by the result, not by whether the string is empty.
    palette = doc.GetBlockDataString(index + 1);
    return palette.size() == 64;
}

RawBytes PaletteBytes(bool current) {
    uint8_t bytes[64];
    if (current) {
        SpectrumPalette().GetBytes(bytes);
    } else {
        // The standard colours come from a local palette, so asking for them does not reset the
        // shared one the program is showing.
        TULAColorPalette standard;
        standard.Reset();
        standard.GetBytes(bytes);
    }
    return RawBytes(reinterpret_cast<const char*>(bytes), 64);
}

}  // namespace

// The header types offered when a program is added to a file of that type. Types without a case of
// their own, invalidfile among them, get the tape headers.
Tblockarray ProgramHeaderTypesFor(filetypes fileType) {
    switch (fileType) {
    case dskfile:
        return {dskprogramheader, dskprogramlineheader};
    case trdfile:
    case sclfile:
    case hobetabasicfile:
        return {trdprogramheader, trdprogramlineheader};
    case mgtfile:
    case imgfile:
        return {mgtprogramheader, mgtprogramlineheader};
    default:
        return {tapeprogramheader, tapeprogramlineheader};
    }
}

// Differs from the program list in the hobeta types: here hobetacodefile joins the trd and scl
// files, there hobetabasicfile does.
Tblockarray ScreenHeaderTypesFor(filetypes fileType) {
    switch (fileType) {
    case dskfile:
        return {dskscreensheader};
    case trdfile:
    case sclfile:
    case hobetacodefile:
        return {trdscreensheader};
    case mgtfile:
    case imgfile:
        return {mgtscreensheader, mgtscreensautostartheader};
    default:
        return {tapescreensheader};
    }
}

// A range test, so it depends on the order of the enumerators: a new disk type counts only when it
// is placed between dskfile and hobetabasicfile.
bool IsDiskFileType(filetypes fileType) { return fileType >= dskfile && fileType <= hobetabasicfile; }

// SaveToFile refuses a type missing here before it builds any output, so a new writer also needs
// its type in this list.
bool FileWindowCanSave(filetypes t) {
    switch (t) {
    case wendletapefile: case tzxfile: case pzxfile: case snafile: case screenfile: case mltfile:
    case sevfile: case basfile: case chxfile: case dskfile: case trdfile: case sclfile: case mgtfile:
    case imgfile: case hobetabasicfile: case hobetacodefile: case hobetadatafile: case vmffile:
    case dwpfile: case dwmfile: case ctilefile:
        return true;
    default:
        return false;
    }
}

TFileWindow::TFileWindow() = default;
TFileWindow::~TFileWindow() = default;

// ---- the edited block ---------------------------------------------------------------------------

void TFileWindow::FollowEdited(int fallback) const {
    // Identity 0 means that nothing is edited, whatever the index says.
    if (editedIdentity_ == 0) {
        editedIndex_ = -1;
        return;
    }
    // The quick way out while nothing has moved. Otherwise the block is searched by identity: if
    // block 4 is edited and one is inserted before it, the index becomes 5.
    if (doc_.GetBlockIdentity(editedIndex_) == editedIdentity_) return;
    int found = doc_.FindBlockByIdentity(editedIdentity_);
    // The fallback serves operations that replace the edited block with one of another identity.
    // The block at that index is then taken as the edited one and its identity is adopted; without
    // a usable fallback a lost block ends the editing.
    if (found < 0 && fallback >= 0 && fallback < doc_.BlockCount()) {
        found = fallback;
        editedIdentity_ = doc_.GetBlockIdentity(found);
    }
    editedIndex_ = found;
    if (found < 0) editedIdentity_ = 0;
}

int TFileWindow::EditedIndex() const {
    // The index is brought up to date at each call, so a number got before a change of the
    // document must not be kept over it.
    FollowEdited(-1);
    return editedIndex_;
}

void TFileWindow::SetEdited(int index) {
    // An index outside the document is turned into -1, nothing edited. This sets the marks alone:
    // the editor is neither stored nor loaded, which is the work of OpenBlock.
    editedIndex_ = index >= 0 && index < doc_.BlockCount() ? index : -1;
    editedIdentity_ = doc_.GetBlockIdentity(editedIndex_);
}

// Collects what the callbacks need besides type and data. An index outside the document gives the
// default info.
TBlockInfo TFileWindow::BlockInfo(int index) const {
    TBlockInfo info;
    if (index < 0 || index >= doc_.BlockCount()) return info;
    info.Address = doc_.GetAddress(index, true);
    blocktypes type = noblock;
    std::string values;
    doc_.GetBlockTypeAndValues(index, type, values);
    if (IsCharMap(type)) {
        // A character map whose width or height cannot be read counts as 1 in that direction.
        info.Width = ValueAsNumber(values, 2, 1);
        info.Height = ValueAsNumber(values, 3, 1);
    } else if (type == tzxpictureblock) {
        // For a picture block Width carries no width but the low byte of the picture kind, found
        // from the extension in field 2. The receiver must look at the block type before it uses
        // Width.
        info.Width = PictureKindFromExtension(GetField(values, 2, ValueSeparator)) & 0xFF;
    }
    return info;
}

// The host decides through its callback; without one no block is editable, and LoadFile would then
// find nothing to open.
bool TFileWindow::IsEditable(int index) const {
    if (!OnIsEditableBlock || index < 0 || index >= doc_.BlockCount()) return false;
    return OnIsEditableBlock(doc_.GetBlockType(index), doc_.GetBlockData(index), BlockInfo(index),
                             doc_.GetLength(index));
}

int TFileWindow::FindEditableBlock(bool fromEnd) const {
    const int count = doc_.BlockCount();
    for (int k = 0; k < count; ++k) {
        // Counts from either end with one loop: with 5 blocks and fromEnd the order is 4, 3, 2, 1,
        // 0.
        const int i = fromEnd ? count - 1 - k : k;
        if (IsEditable(i)) return i;
    }
    return -1;
}

bool TFileWindow::StoreEditorContent() { return StoreBlock(); }

void TFileWindow::ReportStoreFailure(int index) const {
    std::string text = "The current editor content or size does not match to the data block \r\"[" +
                       doc_.GetGroupText(index) + "] " + doc_.GetNameText(index) + "\"";
    const int length = doc_.GetLength(index);
    // A negative length is left out of the message.
    if (length >= 0) text += " (data size=" + std::to_string(length) + ")";
    text += ".\rData block or file could not be saved!";
    UserInterface().ShowMessage(text);
}

// Writes the editor's content into the edited block, together with what depends on it: block type,
// description, the palette block behind it and the lengths in its header. False means that the
// user was told and the document was left unchanged.
bool TFileWindow::StoreBlock() {
    FollowEdited(-1);
    const int index = editedIndex_;
    // Counts as success, so that OpenBlock and SaveToFile go on when there is nothing to store.
    if (index < 0) return true;  // nothing is edited (or the edited block is gone)
    const blocktypes type = doc_.GetBlockType(index);
    const int oldLength = doc_.GetLength(index);
    const TBlockInfo info = BlockInfo(index);
    const bool canStore = OnCanStore && OnCanStore(type, info);
    const bool editable = OnIsEditableBlock && OnIsEditableBlock(type, doc_.GetBlockData(index), info, oldLength);
    const filetypes fileType = AskFileType();
    if (!canStore || !editable) {
        ReportStoreFailure(index);
        return false;
    }
    // The screen kind before: a screen block counts the palette block after it.
    RawBytes oldPalette;
    const bool hadPalette = IsScreenType(type) && FollowingPalette(doc_, index, oldPalette);
    // Stays 0 for a type that is no screen, which later switches off the type change and the
    // handling of the palette block.
    uint8_t oldKind = 0;
    if (IsScreenType(type))
        ScreenKindFromSize(oldLength + (hadPalette ? 64 : 0), type == mltscreensblock, oldKind);
    else if (type == pixelsscreenblock)
        ScreenKindFromSize(oldLength, false, oldKind);
    // -1 marks a block that is no character map, or one without readable sizes; its description is
    // then left alone.
    int oldWidth = -1, oldHeight = -1;
    std::string values;
    if (IsCharMap(type) && doc_.GetBlockValues(index, values)) {
        oldWidth = ValueAsNumber(values, 2, -1);
        oldHeight = ValueAsNumber(values, 3, -1);
    }

    RawBytes stream;
    if (!OnStoreEditorContent || !OnStoreEditorContent(type, stream, info)) {
        ReportStoreFailure(index);
        return false;
    }
    // Content the editor did not change is not written back: leaving a block unedited leaves the
    // document (and its modified state) alone.
    if (stream == doc_.GetBlockDataString(index) + (hadPalette ? oldPalette : RawBytes())) return true;

    int size = static_cast<int>(stream.size());
    // 12288 bytes, or 12352 with the 64 of a palette, fit a Timex screen as well as an mlt screen.
    // The size cannot tell them apart, so the file type of the window decides.
    const bool mlt = (size == 12288 || size == 12352) && fileType == mltfile;
    uint8_t newKind = 0;
    RawBytes palette;
    bool paletteCut = false;
    doc_.BeginUpdate();
    if (oldKind != 0 && ScreenKindFromSize(size, mlt, newKind)) {
        blocktypes newType = type;
        // The editor may return another kind of screen than it was given, and the block type
        // follows: a screensblock that comes back as 6144 bytes without attributes is kind 9 and
        // becomes a pixelsscreenblock. Combinations not named here keep their type.
        if (type == screensblock && newKind == 9) newType = pixelsscreenblock;
        else if (type == pixelsscreenblock && newKind == 1) newType = screensblock;
        else if (type == screensblock && (newKind == 3 || newKind == 4)) newType = timexhicolorscreensblock;
        else if (type == screensblock && (newKind == 7 || newKind == 8)) newType = mltscreensblock;
        else if (type == timexhicolorscreensblock && (newKind == 1 || newKind == 2)) newType = screensblock;
        else if (type == timexhicolorscreensblock && (newKind == 7 || newKind == 8)) newType = mltscreensblock;
        else if (type == mltscreensblock && (newKind == 1 || newKind == 2)) newType = screensblock;
        else if (type == mltscreensblock && (newKind == 3 || newKind == 4)) newType = timexhicolorscreensblock;
        if (newType != type) {
            doc_.SetBlockType(index, newType);
            // The description was made for the old type, so it is made anew once the new type is
            // set.
            ResetBlockDescription(doc_, index);
        }
        // The editor hands over screen and palette as one string, the document keeps them as two
        // blocks. Of 6976 bytes the last 64 go to the palette and 6912 stay with the screen.
        if (ScreenKindTable[newKind].HasPalette) {
            palette = stream.substr(static_cast<size_t>(size - 64));
            size -= 64;
            stream.resize(static_cast<size_t>(size));
            paletteCut = true;
        }
    } else if (oldWidth >= 0 && oldHeight >= 0 && OnGetCharMapSize) {
        // The present size goes in and the editor's size comes out. The description is rewritten
        // only if one of them changed, and the name in field 1 is kept.
        int width = oldWidth, height = oldHeight;
        OnGetCharMapSize(width, height);
        if (width != oldWidth || height != oldHeight) {
            std::string name = GetField(values, 1, ValueSeparator);
            std::string nameText, infoText;
            if (FormatBlockDescription(type, {name, int64_t(width), int64_t(height)}, nameText, infoText)) {
                doc_.SetNameText(index, nameText);
                doc_.SetInfoText(index, infoText);
            }
        }
    }
    // The screen is written before the palette block is touched. Palette changes happen at index +
    // 1, behind the screen, so index stays valid for the steps that follow.
    SetBlockData(doc_, index, std::move(stream));
    if (paletteCut) {
        // An existing palette block is overwritten, a missing one is put in. Inserting without
        // this test would leave two palettes behind the screen.
        if (hadPalette)
            SetBlockData(doc_, index + 1, std::move(palette));
        else
            doc_.InsertBlock(index + 1, ulapluspalette, {}, -1, std::move(palette), 64, false);
    } else if (hadPalette && oldKind != 0) {
        // The screen had a palette and the new content brings none, so the palette block goes too.
        // Left in place, it would be joined to the screen again at the next load.
        doc_.DeleteBlock(index + 1);
    }
    // Needs the length from before the store, which is why oldLength was read at the top.
    UpdateHeaderLengths(doc_, index, oldLength, false);
    doc_.EndUpdate();
    // Should the edited block's identity be gone after the changes, the block at index takes its
    // place.
    FollowEdited(index);
    return true;
}

// Hands the block to the editor without marking it as edited; OpenBlock does that once this has
// succeeded.
bool TFileWindow::LoadBlockIntoEditor(int index) {
    if (index < 0 || index >= doc_.BlockCount()) return false;
    const blocktypes type = doc_.GetBlockType(index);
    const TBlockInfo info = BlockInfo(index);
    if (!OnIsEditableBlock || !OnIsEditableBlock(type, doc_.GetBlockData(index), info, doc_.GetLength(index)))
        return false;
    RawBytes stream = doc_.GetBlockDataString(index);
    RawBytes palette;
    // Must join the palette in the same way as StoreBlock does when it compares, or an untouched
    // screen would look changed.
    if ((IsScreenType(type)) && FollowingPalette(doc_, index, palette)) stream += palette;
    return OnLoadBlockIntoEditor && OnLoadBlockIntoEditor(type, stream, info);
}

void TFileWindow::OpenBlock(int index) {
    FollowEdited(-1);
    // Opening the block already in the editor does nothing, so its unsaved content is not
    // overwritten by a new load. The same goes for -1 when nothing is edited.
    if (index == editedIndex_) return;
    // The block to open is followed too: the store may put a palette block in or take one out.
    const uint64_t target = doc_.GetBlockIdentity(index);
    // A failed store keeps the user at the old block, as opening another would lose the content.
    // Closing with a negative index goes on all the same.
    if (!StoreBlock() && index >= 0) return;
    // With block 3 edited and 5 to be opened, a palette put in at 4 moves the target to 6. If the
    // store removed the target itself, the index is negative and nothing is edited afterwards.
    if (target != 0) index = doc_.FindBlockByIdentity(target);
    if (index < 0) {
        // When the load is refused instead, neither branch sets the mark and the earlier block
        // stays the edited one.
        SetEdited(-1);
    } else if (LoadBlockIntoEditor(index)) {
        SetEdited(index);
        if (OnBlockSelected)
            OnBlockSelected(index, doc_.GetBlockType(index), BlockInfo(index), doc_.GetLength(index),
                            doc_.GetBlockData(index));
    }
    if (doc_.ListView()) doc_.ListView()->Refresh();
}

void TFileWindow::SelectAndOpenBlock(int index) {
    // The selection moves first and stays there even if the block cannot be opened.
    SelectBlock(doc_, index);
    OpenBlock(index);
}

// ---- files --------------------------------------------------------------------------------------

void TFileWindow::Clear() {
    // Drops the edited mark without storing the editor. Callers that want to keep its content must
    // store it before.
    SetEdited(-1);
    doc_.Clear();
}

// Returns true only if the file was read and holds an editable block, or got one by the user's
// consent. A file without one is cleared away again.
bool TFileWindow::LoadFile(const std::string& fileName, bool askToAdd, bool implodeTzxGroups) {
    if (fileName.empty()) return false;
    uint64_t size = 0;
    try {
        if (!GetFileSize64(fileName, size, false)) return false;
    } catch (...) {
        return false;
    }
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    const RawBytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    // Reached once the whole file is in memory, so a file that cannot be read leaves the document
    // as it was. From here on the old blocks are given up, even if the new content proves invalid.
    OpenBlock(-1);
    doc_.BeginUpdate();
    Clear();
    const filetypes read = doc_.LoadFromStream(data, fileName, static_cast<int64_t>(data.size()), 0, Progress, true,
                                               true, implodeTzxGroups);
    bool ok = read != invalidfile;
    if (ok) {
        ExplodeAllBlocks(doc_, !implodeTzxGroups);
        // The question is asked only when nothing is editable and the caller allows it. The first
        // of program, screen, coloured and transparent map that the host can edit is added behind
        // the loaded blocks, without a modified notice.
        if (FindEditableBlock(false) < 0 && askToAdd &&
            UserInterface().Ask(NoCompatibleBlocksQuestion, false) == TAnswer::Yes) {
            const Tblockarray& e = editableTypes_;
            if (BlockTypeInArray(programblock, e))
                AddProgramHeaderAndBlock(false, awBoth, false, read);
            else if (BlockTypeInArray(screensblock, e))
                AddScreenHeaderAndBlock(false, awBoth, false, 1, read, false);
            else if (BlockTypeInArray(colouredcharmap, e))
                AddCharMapHeaderAndBlock(false, awBoth, false, false, -1, -1, std::string());
            else if (BlockTypeInArray(transparentcharmap, e))
                AddCharMapHeaderAndBlock(false, awBoth, false, true, -1, -1, std::string());
        }
        // Searched again, because the block just added may be the one to open.
        const int first = FindEditableBlock(false);
        if (first >= 0) {
            SelectAndOpenBlock(first);
        } else {
            Clear();
            ok = false;
        }
    } else {
        Clear();
    }
    doc_.EndUpdate();
    if (doc_.ListView()) doc_.ListView()->SetItemCount(doc_.BlockCount());
    return ok;
}

bool TFileWindow::SaveToFile(const std::string& fileName) {
    // The editor is stored first, so the file holds its latest content; if that fails, nothing is
    // written.
    if (!StoreEditorContent()) return false;
    const filetypes type = SaveFileTypeOf(fileName);
    if (!FileWindowCanSave(type)) {
        UserInterface().ShowMessage(UnsupportedSaveFormatMessage);
        return false;
    }
    RawBytes stream;
    if (type == vmffile) {
        // Version and file information blocks describe the file read, not the one written.
        const int result = WriteMetaFile(doc_, stream, false, Progress);
        if (result != 0) {
            UserInterface().ShowMessage(MetaFileMessage(result));
            return false;
        }
    } else if (type == ctilefile) {
        bool skipped = false;
        if (WriteCtileFile(doc_, stream, skipped, true) != 0) return false;
        if (skipped && UserInterface().AskYesCancel("One or more blocks cannot be converted. Saving anyway?") != TAnswer::Yes)
            return false;
    } else if (SaveDocumentToStream(doc_, fileName, stream, Progress, true) == invalidfile) {
        // The writer told its error, or the user did not want the blocks left out.
        return false;
    }
    // The output is complete in memory by now. A writer's error or a cancelled question has
    // returned earlier and left an existing file untouched.
    const TSafeWriteResult written = WriteFileSafely(fileName, stream, std::string());
    if (!written.ok()) {
        UserInterface().ShowMessage(written.cause.empty() ? std::string(DiskWriteFailedMessage)
                                                          : DiskWriteFailedMessage + std::string("\r\n") + written.cause);
        return false;
    }
    return true;
}

// ---- new blocks ---------------------------------------------------------------------------------

filetypes TFileWindow::AskFileType() const { return OnGetFileType ? OnGetFileType() : invalidfile; }

void TFileWindow::Notify() {
    doc_.SetModified(true);
    if (OnModified) OnModified(true);
}

bool TFileWindow::ComposeBlocks(const std::string& caption, const Tblockarray& types, filetypes fileType) {
    if (!OnComposeBlocks) return false;
    int index = -1, added = 0;
    // Holds the file type only while the callback runs and is put back right after it.
    composingFor_ = fileType;
    const bool ok = OnComposeBlocks(caption, types, index, added);
    composingFor_ = invalidfile;
    // The new blocks may have been inserted before the edited one. A callback that succeeds but
    // adds no block counts as nothing done.
    FollowEdited(-1);
    return ok && added > 0;
}

void TFileWindow::AddNewBlockOpenLast(int index) {
    // The list has to know the new number of blocks before OpenBlock refreshes it. The index need
    // not be the last: a screen is opened although its palette stands behind it.
    if (doc_.ListView()) doc_.ListView()->SetItemCount(doc_.BlockCount());
    OpenBlock(index);
}

void TFileWindow::AddHeaderAndData(bool clearFirst, int what, bool notify, filetypes fileType,
                                   blocktypes dataType) {
    if (clearFirst) Clear();
    // A known type is passed in by LoadFile, which has just read the file; otherwise the host is
    // asked.
    if (fileType == invalidfile) fileType = AskFileType();
    if (what == awHeader || what == awBoth) {
        if (ComposeBlocks("Add program header...", ProgramHeaderTypesFor(fileType), fileType) && notify) Notify();
    }
    if (what == awBlock || what == awBoth) {
        // Taken after the header was composed and before the data block is added, so last is the
        // block the new one will follow.
        const int count = doc_.BlockCount();
        const blocktypes last = count > 0 ? doc_.GetBlockType(count - 1) : noblock;
        if (NewDataBlock(doc_, dataType, 0, std::string_view(), IsDiskFileType(fileType) ? -1 : 0, false)) {
            const blocktypes joins = dataType == programblock ? varsblock : programblock;
            // A program right after variables, or variables right after a program, gets its group
            // number lowered by one, so that the two can belong together.
            if (last == joins) doc_.ShiftGroupNumbers(doc_.BlockCount() - 1, -1);
        }
        if (notify) Notify();
    }
    AddNewBlockOpenLast(doc_.BlockCount() - 1);
}

void TFileWindow::AddProgramHeaderAndBlock(bool clearFirst, int what, bool notify, filetypes fileType) {
    AddHeaderAndData(clearFirst, what, notify, fileType, programblock);
}

void TFileWindow::AddVariablesHeaderAndBlock(bool clearFirst, int what, bool notify, filetypes fileType) {
    AddHeaderAndData(clearFirst, what, notify, fileType, varsblock);
}

void TFileWindow::AddScreenHeaderAndBlock(bool clearFirst, int what, bool notify, int screenKind,
                                          filetypes fileType, bool currentPalette) {
    if (clearFirst) Clear();
    if (fileType == invalidfile) fileType = AskFileType();
    if (what == awHeader || what == awBoth) {
        if (ComposeBlocks("Add screen header...", ScreenHeaderTypesFor(fileType), fileType) && notify) Notify();
    }
    int open = doc_.BlockCount() - 1;
    // A kind outside 1 to 9 adds no screen, and the last block present is opened.
    if ((what == awBlock || what == awBoth) && screenKind >= 1 && screenKind <= 9) {
        blocktypes type = screensblock;
        // All kinds start with 6144 pixel bytes. Kinds 1 and 2 add 768 for 6912 in all, kind 9
        // adds none, and the others add 6144 for 12288.
        RawBytes bytes(6144, '\0');
        int pause = 0;
        switch (screenKind) {
        case 1: case 2:
            bytes += RawBytes(768, '\x38');
            // hobetacodefile is tested beside the disk types here, so a plain screen gets the
            // pause -1 in such a file too.
            if (IsDiskFileType(fileType) || fileType == hobetacodefile) pause = -1;
            break;
        case 7: case 8:
            type = mltscreensblock;
            bytes += RawBytes(6144, '\x38');
            break;
        case 9:
            type = pixelsscreenblock;
            break;
        default:
            type = timexhicolorscreensblock;
            bytes += RawBytes(6144, '\x38');
            break;
        }
        NewDataBlock(doc_, type, static_cast<int>(bytes.size()), bytes, pause, false);
        // Taken before the palette is appended. With 4 blocks and kind 2 the screen becomes 4 and
        // the palette 5, and 4 is the one to open.
        open = doc_.BlockCount() - 1;
        if (screenKind == 2 || screenKind == 4 || screenKind == 8)
            doc_.InsertBlock(-1, ulapluspalette, {}, -1, PaletteBytes(currentPalette), 64, false);
        if (notify) Notify();
    }
    AddNewBlockOpenLast(open);
}

void TFileWindow::AddCharMapHeaderAndBlock(bool clearFirst, int what, bool notify, bool transparent, int width,
                                           int height, const std::string& name) {
    if (clearFirst) Clear();
    if (what == awHeader || what == awBoth) {
        // With both sizes given, the descriptor is made without asking; otherwise the user fills
        // it in.
        if (width > 0 && height > 0) {
            doc_.AddInfoBlock(imageformatdescription, {int64_t(width), int64_t(height)}, false);
            if (notify) Notify();
        } else if (ComposeBlocks("Add image format descriptor...", {imageformatdescription}) && notify) {
            Notify();
        }
    }
    if (what == awBlock || what == awBoth) {
        std::string mapName = name;
        const int count = doc_.BlockCount();
        if (mapName.empty() && count > 0 && IsCharMap(doc_.GetBlockType(count - 1))) {
            std::string values;
            doc_.GetBlockValues(count - 1, values);
            // Without a given name the map continues the numbering of a map directly before it:
            // its character id plus one. A name that gives no id leaves the new one empty.
            const int id = ChxCharIdFromText(GetField(values, 1, ValueSeparator));
            if (id >= 0) mapName = ChxCharIdToText(id + 1);
        }
        int descriptor = -1;
        // The first descriptor from the top gives the size.
        for (int i = 0; i < count && descriptor < 0; ++i)
            if (doc_.GetBlockType(i) == imageformatdescription) descriptor = i;
        std::string values;
        const int w = descriptor >= 0 && doc_.GetBlockValues(descriptor, values) ? ValueAsNumber(values, 1, -1) : -1;
        // Reads the string that the line above filled, so the two lines must keep their order.
        // Without a descriptor both sizes are -1 and the user is asked for the map below.
        const int h = descriptor >= 0 ? ValueAsNumber(values, 2, -1) : -1;
        // A descriptor read from a file may name any size: beyond a screen's worth of 8 x 8 cells a
        // thousand times over the map is not made.
        constexpr int MaxPixels = 256 * 192 * 4;
        if (w >= 0 && h >= 0 && w <= MaxPixels && h <= MaxPixels &&
            int64_t{(w + 7) / 8} * ((h + 7) / 8) <= 768 * 1000) {
            // Pixels are rounded up to whole cells: 256 x 192 gives 32 x 24, and a width of 100
            // gives 13. A transparent cell takes 8 bytes and a coloured one 9, so 768 coloured
            // cells make 6912 bytes.
            const int across = (w + 7) / 8, down = (h + 7) / 8;
            const int cell = transparent ? 8 : 9;
            RawBytes bytes;
            for (int c = 0; c < across * down; ++c) {
                bytes += RawBytes(8, '\0');
                if (!transparent) bytes += '\x38';
            }
            TBlockData data;
            // A size of 0 gives no cells, and the data is then left unset.
            if (!bytes.empty()) data = bytes;
            doc_.AddBlock(transparent ? transparentcharmap : colouredcharmap,
                          {mapName, int64_t(across), int64_t(down)}, std::move(data), across * down * cell, -1, false);
        } else {
            ComposeBlocks("Add character map...", {transparent ? transparentcharmap : colouredcharmap});
        }
        if (notify) Notify();
    }
    AddNewBlockOpenLast(doc_.BlockCount() - 1);
}

// Each block has 64 bytes: 32 zeros and 32 times the attribute. The update bracket joins the
// additions into one change, and the last new block is opened.
void TFileWindow::AddCtileBlocks(bool clearFirst, bool notify, int count, uint8_t attribute) {
    if (clearFirst) Clear();
    doc_.BeginUpdate();
    for (int i = 0; i < count; ++i)
        doc_.AddDataBlock(ctileblock, RawBytes(32, '\0') + RawBytes(32, static_cast<char>(attribute)), 64, -1, false);
    doc_.EndUpdate();
    if (notify) Notify();
    AddNewBlockOpenLast(doc_.BlockCount() - 1);
}

// As for the ctile blocks, but with 16 attribute bytes after the 32 zeros, 48 bytes in all.
void TFileWindow::AddBtileBlocks(bool clearFirst, bool notify, int count, uint8_t attribute) {
    if (clearFirst) Clear();
    doc_.BeginUpdate();
    for (int i = 0; i < count; ++i)
        doc_.AddDataBlock(btileblock, RawBytes(32, '\0') + RawBytes(16, static_cast<char>(attribute)), 48, -1, false);
    doc_.EndUpdate();
    if (notify) Notify();
    AddNewBlockOpenLast(doc_.BlockCount() - 1);
}

// Adds the loader's blocks to the document without clearing it, then opens the editable block
// nearest the end. Kinds 5 to 9 share one function, which gets the kind passed on.
bool TFileWindow::NewFileWithLoader(int loaderKind) {
    bool added = false;
    switch (loaderKind) {
    case 1: added = AddStandardLoader(doc_, 0, "loader", "myprog"); break;
    case 2: added = AddScreenLoader(doc_, 0, "loader", "screen", "myprog"); break;
    case 3: added = AddTurboLoader(doc_, 0, "loader", "myprog"); break;
    case 4: added = AddTurboScreenLoader(doc_, 0, "loader", "screen", "myprog"); break;
    case 5: case 6: case 7: case 8: case 9: added = AddBetaBasicLoader(doc_, loaderKind, "myprog"); break;
    default: return false;
    }
    // Done before the result is tested, so the list shows the right count on failure as well.
    if (doc_.ListView()) doc_.ListView()->SetItemCount(doc_.BlockCount());
    if (!added) return false;
    const int last = FindEditableBlock(true);
    if (last < 0) return false;
    SelectAndOpenBlock(last);
    return true;
}

// ---- list commands ------------------------------------------------------------------------------

bool TFileWindow::EditedBlockInSelection() const {
    const int edited = EditedIndex();
    int first = 0, last = 0;
    if (edited < 0 || !GetSelectionRange(doc_, false, first, last)) return false;
    // Compares with the range from first to last, both included.
    return edited >= first && edited <= last;
}

void TFileWindow::DeleteSelection() {
    TBlockSelection* sel = BlockSelection(doc_);
    if (!sel) return;
    int first = 0, last = 0;
    if (!GetSelectionRange(doc_, false, first, last)) return;
    if (EditedBlockInSelection()) {
        UserInterface().ShowMessage(EditedBlockNotDeletableMessage);
        return;
    }
    // With its additions the selection may reach the edited block after all.
    ExtendSelection(doc_, true, false);
    // The second test is needed because the extension may have added the edited block after the
    // first one passed. It is taken out of the selection again and nothing is deleted.
    if (EditedIndex() >= 0 && sel->IsSelected(EditedIndex())) {
        sel->SetSelected(EditedIndex(), false);
        UserInterface().ShowMessage(EditedBlockNotDeletableMessage);
        return;
    }
    doc_.BeginUpdate();
    DeleteSelectedBlocks(doc_, true, true);
    doc_.EndUpdate();
    // Blocks deleted above the edited one have moved it up.
    FollowEdited(-1);
    Notify();
}

void TFileWindow::MoveSelectionDown() {
    const int edited = EditedIndex();
    int first = 0, last = 0;
    // Must be found out before the move, while first, last and edited still describe the same
    // order.
    const bool inMoved = GetSelectionRange(doc_, true, first, last) && edited >= first && edited <= last;
    int oldFirst = 0, newIndex = 0, count = 0;
    doc_.BeginUpdate();
    // The qualifier is needed: inside the class the plain name means this method, not the free
    // function.
    const int moved = vc::MoveSelectionDown(doc_, oldFirst, newIndex, count);
    doc_.EndUpdate();
    if (moved == 0) return;
    // A moved block is a copy: the edited one among them is found by its place in the moved run.
    int newFirst = 0, newLast = 0;
    // With 3 to 5 moved down by one and 4 edited, the new run starts at 4 and the edited block is
    // 4 + 4 - 3 = 5. An edited block outside the run keeps its identity and needs no fallback.
    FollowEdited(inMoved && GetSelectionRange(doc_, false, newFirst, newLast) ? newFirst + edited - first : -1);
    Notify();
}

void TFileWindow::MoveSelectionUp() {
    const int edited = EditedIndex();
    int first = 0, last = 0;
    const bool inMoved = GetSelectionRange(doc_, true, first, last) && edited >= first && edited <= last;
    int oldFirst = 0, newIndex = 0, count = 0;
    doc_.BeginUpdate();
    const int moved = vc::MoveSelectionUp(doc_, oldFirst, newIndex, count);
    doc_.EndUpdate();
    if (moved == 0) return;
    int newFirst = 0, newLast = 0;
    // The same reckoning upwards: with 3 to 5 moved to 2 to 4 and 4 edited, it gives 2 + 4 - 3 =
    // 3.
    FollowEdited(inMoved && GetSelectionRange(doc_, false, newFirst, newLast) ? newFirst + edited - first : -1);
    Notify();
}

void TFileWindow::CopySelection(TSpectrumFile& target) const {
    CopySelectedBlocksTo(doc_, target, true, true);
}

void TFileWindow::PasteBlocks(const TSpectrumFile& source) {
    if (source.BlockCount() == 0) return;
    TBlockSelection* sel = BlockSelection(doc_);
    int first = 0, last = 0;
    // The blocks go in before the first selected one, or at the end when nothing is selected.
    int index = sel && GetSelectionRange(doc_, false, first, last) ? first : doc_.BlockCount();
    doc_.BeginUpdate();
    vc::PasteBlocks(doc_, source, index, true, true, true);
    doc_.EndUpdate();
    FollowEdited(-1);
    Notify();
}

void TFileWindow::ComposeNewBlocks() {
    Tblockarray types;
    GetComposableBlockTypes(types);
    if (ComposeBlocks("Add/insert a new datablock...", types)) Notify();
}

void TFileWindow::ExplodeSelectedBlock() {
    int first = 0, last = 0;
    // Works on the first selected block. The edited block is refused, since the editor still holds
    // its content as a whole.
    if (!GetSelectionRange(doc_, false, first, last) || first == EditedIndex()) return;
    int count = 0;
    doc_.BeginUpdate();
    ExplodeBlock(doc_, first, count);
    doc_.EndUpdate();
    FollowEdited(-1);
}

void TFileWindow::TransformSelectedBlock() {
    int first = 0, last = 0;
    // The edited map is refused, as the editor still holds it in its present form and would store
    // that later.
    if (!GetSelectionRange(doc_, false, first, last) || first == EditedIndex()) return;
    ToggleCharMapKind(doc_, first);
}

TFileWindowActions TFileWindow::ActionStates(bool clipboardHasBlocks) const {
    const TActionStates s = GetActionStates(doc_, 2, nullptr);
    TFileWindowActions a;
    // The three start out alike; the edited block then takes away cut and delete below, while
    // copying and moving stay possible.
    a.copy = a.cut = a.del = s.canCopy || s.canDelete;
    a.paste = clipboardHasBlocks;
    a.moveUp = s.canMoveUp;
    a.moveDown = s.canMoveDown;
    a.modify = s.modifiable;
    a.explode = s.canExplode;
    a.transform = s.characterMap;
    a.addTurboData = s.canAddAddition;
    a.headerChanger = s.contiguous;
    // Must come before the two lines below, which build on modify: with the edited block selected,
    // both outside editors are switched off as well.
    if (EditedBlockInSelection()) a.del = a.modify = a.cut = a.transform = a.explode = false;
    // Another program must not edit the block this window's host holds.
    a.modifyWithBasicEditor = a.modify && (s.programBlock || s.variablesBlock) && OwnModule != 4;
    a.modifyWithPictureEditor = a.modify && s.pictureSelection && OwnModule != 3;
    return a;
}

}  // namespace vc::quill
