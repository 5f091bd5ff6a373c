// The file window's working part, without a screen: the block file the editor works in and the one
// block of it whose content the host editor holds (the edited block). Before another block is
// opened, the file saved or the content sent elsewhere, the editor's content goes back into that
// block. The window knows nothing of how the host edits: it asks and tells it through callbacks,
// each of which may be unset (an unset callback answers false, 0 or nothing).
//
// The edited block is followed by its identity, not by its row: whatever is inserted, deleted or
// pasted before it, a store writes into the block that was opened and into no other.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "model/blockformats.h"
#include "model/filetypes.h"
#include "model/spectrumfile.h"

namespace vc::quill {

// What the window tells its host about a block, filled anew for each call (all zero for a bad
// index).
struct TBlockInfo {
    int32_t Reserved = 0;
    // The load address, from the nearest earlier block of the group when the block has none; -1 when
    // none.
    int32_t Address = 0;
    // Character maps: cells across. Picture blocks: the low byte the picture kind of its extension.
    int32_t Width = 0;
    // Character maps: cells down.
    int32_t Height = 0;
};
static_assert(sizeof(TBlockInfo) == 16);

inline constexpr const char* EditedBlockNotDeletableMessage = "Edited block cannot be deleted!";
inline constexpr const char* UnsupportedSaveFormatMessage = "Could not save unsupported file format!";
inline constexpr const char* DiskWriteFailedMessage = "Could not write file to disk!";
inline constexpr const char* NoCompatibleBlocksQuestion =
    "The file does not contain compatible blocks for editing.\r\nDo you want to add an empty compatible datablock?";

// Which parts an Add...HeaderAndBlock call adds.
enum TAddWhat { awHeader = 0, awBlock = 1, awBoth = 2 };

// The enabled (and, for the two sibling actions, shown) states of the window's actions.
struct TFileWindowActions {
    bool copy = false, cut = false, paste = false, del = false;
    bool moveUp = false, moveDown = false;
    bool modify = false, explode = false, transform = false, addTurboData = false;
    bool headerChanger = false, compose = true;
    bool modifyWithBasicEditor = false, modifyWithPictureEditor = false;
};

class TFileWindow {
public:
    TFileWindow();
    ~TFileWindow();
    TFileWindow(const TFileWindow&) = delete;
    TFileWindow& operator=(const TFileWindow&) = delete;

    TSpectrumFile& Document() { return doc_; }
    const TSpectrumFile& Document() const { return doc_; }

    // ---- host callbacks
    std::function<bool(blocktypes type, const TBlockInfo& info)> OnCanStore;
    std::function<bool(blocktypes type, const RawBytes* data, const TBlockInfo& info, int length)> OnIsEditableBlock;
    // Writes the editor content as the block's new bytes into the empty stream.
    std::function<bool(blocktypes type, RawBytes& stream, const TBlockInfo& info)> OnStoreEditorContent;
    // Reads the block bytes into the editor.
    std::function<bool(blocktypes type, const RawBytes& stream, const TBlockInfo& info)> OnLoadBlockIntoEditor;
    // After every change the window makes to the document (always with true).
    std::function<void(bool modified)> OnModified;
    std::function<void(int index, blocktypes type, const TBlockInfo& info, int length, const RawBytes* data)>
        OnBlockSelected;
    std::function<filetypes()> OnGetFileType;
    std::function<void(int& width, int& height)> OnGetCharMapSize;
    std::function<bool()> OnConfirmLeave;
    // The composer for new blocks: offers the types under the caption and puts what the user made
    // into the document; index and added tell where and how many. False when nothing went in. The
    // window's screen sets it to the block composer dialog; tests to a script.
    std::function<bool(const std::string& caption, const Tblockarray& types, int& index, int& added)>
        OnComposeBlocks;
    // While OnComposeBlocks runs: the file the blocks are made for, invalidfile when any.
    filetypes ComposingFor() const { return composingFor_; }

    // The module hosting the window (its own sibling action is never shown).
    int OwnModule = 4;
    // The progress of loading and saving files (none: not shown).
    TProgress* Progress = nullptr;

    void SetEditableBlockTypes(const Tblockarray& types) { editableTypes_ = types; }
    const Tblockarray& EditableBlockTypes() const { return editableTypes_; }

    // ---- the edited block
    // Its row, -1 when none.
    int EditedIndex() const;
    // Stores the editor content into the edited block (the host calls it before it sends the content
    // elsewhere).
    bool StoreEditorContent();
    // Stores into the edited block, then loads that block into the editor; a failed store keeps the
    // old block (unless index is negative, which only detaches the editor).
    void OpenBlock(int index);
    void SelectAndOpenBlock(int index);
    int FindEditableBlock(bool fromEnd) const;
    TBlockInfo BlockInfo(int index) const;
    bool IsEditable(int index) const;

    // ---- files
    bool LoadFile(const std::string& fileName, bool askToAdd, bool implodeTzxGroups);
    void Clear();
    // Writes the whole document in the format of the name's extension, through a temporary file
    // beside it, so a failure leaves the old file as it was.
    bool SaveToFile(const std::string& fileName);

    // ---- new blocks (all end by opening the new block)
    void AddProgramHeaderAndBlock(bool clearFirst, int what, bool notify, filetypes fileType);
    void AddVariablesHeaderAndBlock(bool clearFirst, int what, bool notify, filetypes fileType);
    void AddScreenHeaderAndBlock(bool clearFirst, int what, bool notify, int screenKind, filetypes fileType,
                                 bool currentPalette);
    void AddCharMapHeaderAndBlock(bool clearFirst, int what, bool notify, bool transparent, int width, int height,
                                  const std::string& name);
    void AddCtileBlocks(bool clearFirst, bool notify, int count, uint8_t attribute);
    void AddBtileBlocks(bool clearFirst, bool notify, int count, uint8_t attribute);
    bool NewFileWithLoader(int loaderKind);

    // ---- list commands on the selection of the bound list
    void DeleteSelection();
    void MoveSelectionDown();
    void MoveSelectionUp();
    // Copies of the selected blocks (with their additions) into target (cleared first).
    void CopySelection(TSpectrumFile& target) const;
    // Inserts copies of source's blocks before the group of the first selected row, or at the end.
    void PasteBlocks(const TSpectrumFile& source);
    void ComposeNewBlocks();
    void ExplodeSelectedBlock();
    // Coloured character map to transparent and back.
    void TransformSelectedBlock();
    TFileWindowActions ActionStates(bool clipboardHasBlocks) const;
    // Whether the edited block lies between the first and last selected rows.
    bool EditedBlockInSelection() const;
    // Marks the document changed and tells the host.
    void Notify();

private:
    bool StoreBlock();
    bool LoadBlockIntoEditor(int index);
    void SetEdited(int index);
    // Finds the edited block again after an edit of the list; fallback is its row when the edit
    // replaced it by a copy (a move cuts and pastes), -1 when it cannot say.
    void FollowEdited(int fallback) const;
    void ReportStoreFailure(int index) const;
    void AddHeaderAndData(bool clearFirst, int what, bool notify, filetypes fileType, blocktypes dataType);
    void AddNewBlockOpenLast(int index);
    filetypes AskFileType() const;
    // fileType: the file the blocks are made for (its format's tab opens), invalidfile for any.
    bool ComposeBlocks(const std::string& caption, const Tblockarray& types, filetypes fileType = invalidfile);

    TSpectrumFile doc_;
    filetypes composingFor_ = invalidfile;
    Tblockarray editableTypes_;
    mutable int editedIndex_ = -1;
    mutable uint64_t editedIdentity_ = 0;
};

// Header types the composer offers for a new program (or variables) block of a file type.
Tblockarray ProgramHeaderTypesFor(filetypes fileType);
Tblockarray ScreenHeaderTypesFor(filetypes fileType);
// The disk-based files, whose new program, variables and SCREEN$ blocks get no pause.
bool IsDiskFileType(filetypes fileType);
// The file types the file window writes.
bool FileWindowCanSave(filetypes fileType);

}  // namespace vc::quill
