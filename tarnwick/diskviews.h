// The disk image content view (the directory entries, a map of the blocks coloured by use and all
// image bytes read-only, linked to each other), the view of one block's bytes, and the main
// window's two disk commands.
#pragma once

#include <functional>
#include <vector>

#include <QDialog>
#include <QString>

#include "formats/disk/diskimage.h"
#include "model/iconscaling.h"
#include "tarnwick/diskblockgrid.h"

class QStatusBar;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vc {

class TByteEditor;
class TDialogResizing;
class TSpectrumFile;

// A byte editor that shows bytes and refuses every change, with a drop-down of the display modes.
class TBlockContentForm : public QDialog {
public:
    explicit TBlockContentForm(QWidget* parent = nullptr);
    // Caption "Block no. n ..." or "Blocks no. first to last ...", the bytes read-only in decimal.
    void Fill(const RawBytes& bytes, int first, int last);
    void Execute(const RawBytes& bytes, int first, int last);
    TByteEditor* ByteEditor() const { return editor_; }
    QToolButton* DisplayModeButton() const { return modeButton_; }
    TDialogResizing* DialogResizer() const { return resizer_; }

private:
    TByteEditor* editor_;
    QToolButton* modeButton_;
    TDialogResizing* resizer_;
};

class Tdiskimagecontentform : public QDialog {
public:
    explicit Tdiskimagecontentform(QWidget* parent = nullptr);
    ~Tdiskimagecontentform() override;

    // Fills the view from the image (Open), shows it modally, and lets go of the image (Close).
    void Execute(const Tcommondiskimage& image);
    void Open(const Tcommondiskimage& image);
    void Close();

    // Marks (selected) or unmarks the blocks and bytes of a row's file.
    void ShowFileBlocks(int row, bool selected);
    // 1-based position of block among the numbers of blocks not below firstDataBlock; 0 when absent.
    static int BlockFileNumber(int block, const Tblocknumbers& blocks, int firstDataBlock);

    // The block grid's events.
    void GetBlockType(int block, TDiskBlockType& type, QString& display, bool& selected) const;
    void BlockClick(int block);
    void BlockDblClick(int block);

    // Double-clicked blocks go here in place of the block view (tests).
    std::function<void(const RawBytes& bytes, int first, int last)> ShowBlockHook;

    QTreeWidget* FileList() const { return filelist_; }
    TDiskBlockGrid* BlockGrid() const { return grid_; }
    TByteEditor* ByteEditor1() const { return editor_; }
    QStatusBar* StatusBar1() const { return status1_; }
    QStatusBar* StatusBar2() const { return status2_; }
    QTabWidget* Pages() const { return pages_; }
    QToolButton* SaveSelectionButton() const { return saveButton_; }
    QToolButton* DisplayModeButton() const { return modeButton_; }
    TDialogResizing* DialogResizer() const { return resizer_; }
    int FixedAreaCount() const { return fixedAreaCount_; }
    bool ReservedMarked() const { return reservedMark_ == 0; }
    int SelectedRow() const;

private:
    void SelectionChanged();
    QString RowCaption(int row) const;

    QTreeWidget* filelist_;
    QTabWidget* pages_;
    TDiskBlockGrid* grid_;
    QStatusBar* status2_;
    TByteEditor* editor_;
    QStatusBar* status1_;
    QToolButton* modeButton_;
    QToolButton* saveButton_;
    TDialogResizing* resizer_;
    Ticonscaling oldScaling_ = ics_small;

    const Tcommondiskimage* image_ = nullptr;
    int32_t firstDataBlock_ = 0;
    int32_t lastBlock_ = -1;
    int blockSize_ = 0;
    int entrySize_ = 0;
    Tdisksections directorySections_;
    Tdisksections systemSections_;
    bool filled_ = false;  // the used map and the file blocks exist
    std::vector<bool> usedMap_;
    std::vector<Tblocknumbers> fileBlocks_;
    int fixedAreaCount_ = 0;
    int reservedMark_ = -1;
    bool busy_ = false;
    int lastSelectedRow_ = -1;
};

// The main window's disk commands over the image the document holds; the error box "File must
// be a disk format!" when there is none (or, for the content view, when it has no bytes).
void ShowDiskImageOf(const TSpectrumFile& doc, QWidget* parent);
void ShowDiskPropertiesOf(const TSpectrumFile& doc, QWidget* parent);

}  // namespace vc
