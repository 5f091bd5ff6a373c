// The data block composer window: category tabs, the block type list, the value list with an
// editor per value kind and its "..." sub-editors, and the memory editor. It runs over a
// TComposerCore; InstallComposerWindow makes the entry operations of composerentries.h show it.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QDialog>

#include "dialogs/composer/composerentries.h"
#include "model/iconscaling.h"

class QAction;
class QComboBox;
class QLabel;
class QSpinBox;
class QSplitter;
class QTabBar;
class QToolButton;
class QToolBar;
class QWidget;

namespace vc {

class TByteEditor;
class TDatabaseGrid;
class TDatabaseLookupCombo;
class TDatabaseTable;
class TDialogResizing;

class Tdatablockcomposerform : public QDialog {
public:
    // basicEditor: the BASIC editor's composer, with its memory editor always in decimal and
    // without the start address and the byte search.
    Tdatablockcomposerform(QWidget* owner, TComposerCore& core, TComposerRequest& request, bool basicEditor = false);
    ~Tdatablockcomposerform() override;

    // The editor of a value of 64 ULAplus palette bytes (in and out); true for OK. Empty: the block
    // editor's palette editor. The BASIC editor puts its own in its place.
    using TPaletteEditor = std::function<bool(QWidget* owner, uint8_t palette[64])>;
    static TPaletteEditor PaletteEditor;
    // Shows the help topic of a block type (the help file and the context); false when it cannot.
    // Empty: the desktop's viewer for the file.
    using THelpViewer = std::function<bool(const QString& file, int context)>;
    static THelpViewer HelpViewer;

    // Shows the form modally; true for a successful build, closing action set.
    bool Run(TComposerClosingAction& action);
    // Run's steps before the modal loop (tests show the form themselves), and the result after.
    void Prepare();
    bool Built() const { return built_; }
    TComposerClosingAction Closing() const { return closing_; }

    void SetDisplayModeText(const std::string& text);
    std::string GetDisplayModeText() const;
    void ShowMemoryEditor();
    void HideMemoryEditor();

    // Parts the tests drive.
    QTabBar* Tabs() const { return tabs_; }
    QComboBox* TypeCombo() const { return typeCombo_; }
    TDatabaseGrid* ValueList() const { return valueList_; }
    TDatabaseLookupCombo* LookupCombo() const { return refList_; }
    QToolButton* SearchButton() const { return searchFileButton_; }
    TByteEditor* MemoryEditor() const { return byteEditor_; }
    QAction* ClosingAction(TComposerClosingAction a) const;
    TComposerCore& Core() { return core_; }
    // The "..." of the current value cell.
    void SearchFileButtonClick();
    void SelectType(blocktypes type);
    void FindBytes(const RawBytes& bytes);
    void FindNext();
    void ShowHelp();
    QAction* HelpAction() const { return help_; }
    QAction* FindNextAction() const { return findNext_; }
    QAction* FindBytesAction() const { return findBytes_; }
    QSpinBox* StartAddressEdit() const { return startAddress_; }

protected:
    void closeEvent(class QCloseEvent* event) override;
    void keyPressEvent(class QKeyEvent* event) override;
    void showEvent(class QShowEvent* event) override;
    bool eventFilter(QObject* watched, class QEvent* event) override;

private:
    void FillTabs();
    void PageChange();
    void FillBlockTypeCombo(const Tblockarray& types);
    void ComboChange();
    void SelectBlockType();
    void SetUpValueList();
    TDatabaseTable& PickListTable(int row);
    void CellPositionChanged(int col, int row);
    void FocusValueCell(int row);
    void ShowRows();
    // A value changed: the rows shown again, the memory editor following the block's bytes.
    void RowEdited();
    void MemoryChanged();
    void SelectionChanged();
    void UpdateFileActions();
    void UpdateFindNext();
    // The parameter column as wide as its labels; the memory editor wide enough for a whole row.
    void FitToContent();
    void FitLabelColumn();
    void Close(TComposerClosingAction action);
    void EnableClosingActions(bool enabled);
    void StoreValue(int row, const std::string& text);
    int CurrentRow() const;  // value row from 1, 0 for none

    TComposerCore& core_;
    TComposerRequest& request_;
    TComposerClosingAction closing_ = ca_cancel;
    bool built_ = false;
    bool readingCsw_ = false;
    bool filling_ = false;
    RawBytes lastSearch_;
    blocktypes preselected_ = noblock;

    QTabBar* tabs_ = nullptr;
    std::vector<int> tabPages_;  // page of each shown tab
    QComboBox* typeCombo_ = nullptr;
    QLabel* valueLabel_ = nullptr;
    TDatabaseGrid* valueList_ = nullptr;
    TDatabaseLookupCombo* refList_ = nullptr;
    QToolButton* searchFileButton_ = nullptr;
    // The pick lists of the kinds, made when first shown (HARDWAREID per hardware type).
    std::map<int, std::unique_ptr<TDatabaseTable>> pickLists_;
    QSplitter* splitter_ = nullptr;
    QWidget* memoryPanel_ = nullptr;
    TByteEditor* byteEditor_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QAction* showEditor_ = nullptr;
    QAction* ok_ = nullptr;
    QAction* insert_ = nullptr;
    QAction* add_ = nullptr;
    QAction* connect_ = nullptr;
    QAction* addFirst_ = nullptr;
    QAction* cancel_ = nullptr;
    QAction* decimal_ = nullptr;
    QAction* hexadecimal_ = nullptr;
    QAction* ascii_ = nullptr;
    QAction* openFile_ = nullptr;
    QAction* insertFile_ = nullptr;
    QAction* addFile_ = nullptr;
    QAction* insertBuffer_ = nullptr;
    QAction* addBuffer_ = nullptr;
    QAction* deleteSelection_ = nullptr;
    QAction* saveSelection_ = nullptr;
    QAction* findBytes_ = nullptr;
    QAction* findNext_ = nullptr;
    QAction* help_ = nullptr;
    QSpinBox* startAddress_ = nullptr;
    QAction* startAddressAction_ = nullptr;
    bool basicEditor_ = false;
    int labelWidth_ = 0, valueWidth_ = 0;
    TDialogResizing* resizer_ = nullptr;
};

// The category tab images, drawn in code.
QPixmap CategoryTabImage(int tab, int size);

// Makes ComposerRunner show the composer window with this owner (the BASIC editor's form of it
// when basicEditor is set).
void InstallComposerWindow(QWidget* owner, bool basicEditor = false);

}  // namespace vc
