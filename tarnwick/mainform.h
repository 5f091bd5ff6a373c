// Tarnwick's main window: the block list over the document, menus and toolbars with every action,
// the status bar and caption, the settings, opening (dialog, recent files, dropped files, command
// line) and saving (dispatch by the target's file type, backups, overwrite questions, safe writes).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QList>
#include <QStringList>
#include <QUrl>

#include "controls/apphelpers.h"
#include "model/filetypetable.h"
#include "model/selection.h"
#include "model/spectrumfile.h"
#include "model/undohistory.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QToolBar;

namespace vc {

class TBlockIconList;
class TBlocksListView;
class TMainformResizing;
class TPathText;
class TSafeRegistry;
class TStaticImageList;

// The main window's settings (stored under the settings key, read at the first activation and
// written back when the window closes).
struct TTarnwickSettings {
    bool AutoExplodeFiles = true;
    bool PZXCompatibilityMode = true;
    bool ImplodeTZXGroups = true;
    bool ExplodeMetablocksEnter = true;
    bool ExplodeMetablocksDblClick = true;
    bool See6912BytesBlocksAsScreen = true;
    bool AutoSelectFirstScreen = true;
    bool AutoExpand = true;
    std::string AutoExpandValues = "49152; 6911; 6913";
    int MovingCursor = 0;
    int PressingENTER = 0;
    int MouseClick = 1;
    int MouseDoubleClick = 1;
    uint8_t ConfirmOverwritingFiles = 2;
    uint8_t ConfirmOverwritingBackupFiles = 1;
    bool CreateBackupFiles = true;
    int UndoRange = 20;
    Ticonscaling IconScaling = ics_small;
    std::string DatablockComposerNumberFormat = "Dec";
};

// The registry key of the block editor for a start variant (0 alone, 1 hosted as a dialog, 2
// inside the launcher), optionally with "\Settings" or "\Settings\Bars".
std::string TarnwickModuleKey(int startVariant, int subKey);
inline constexpr const char* TarnwickWindowTitle = "Tarnwick    ";

// The writable file kinds: the save dialog offers exactly these.
const filetypeset& WritableFileTypes();
// A Windows filter "desc|*.a;*.b|..." in Qt's form "desc (*.a *.b);;...".
QString QtFileFilter(const std::string& windowsFilter, QStringList* entries = nullptr);

class Tmainform : public QMainWindow {
public:
    explicit Tmainform(QWidget* parent = nullptr);
    ~Tmainform() override;

    // Runs once, at the first activation of the application: command line, settings, toolbar
    // layout and the file named on the command line.
    void ApplicationActivate();
    bool FirstActivationDone() const { return !firstActivation_; }

    // Opening (the load road).
    void OpenFile(bool restartUndo, const std::string& fileName, bool allowArchiveDialog);
    bool LoadFromFile(bool restartUndo, bool inArchive, bool showErrors, uint32_t& crc,
                      uint32_t size, const std::string& fileName);
    bool loadspectrumfiledata(bool restartUndo, bool inArchive, bool showErrors, uint32_t crc,
                              uint32_t size, const std::string& fileName, std::string_view data);
    bool ConfirmSaveChanges(int reason);
    void autoselectscreen();
    // False, and with showErrors a message, when the load dispatch has no reader for the file.
    bool HasReaderFor(std::string_view data, const std::string& fileName, int64_t size,
                      bool showErrors = true);
    // Archives (tarnwick/archiveopen.cpp): the member dialog, then the member opened in place.
    bool OpenArchiveViaDialog(bool restartUndo, const std::string& fileName);
    void OpenArchiveMember(bool restartUndo, const std::string& archiveName, const std::string& memberName);

    // Saving (the save road).
    filetypes SaveToStream(const std::string& fileName, RawBytes& stream);
    bool SaveToFile(const std::string& fileName);
    bool SaveUnderCurrentName();
    bool Save();
    bool SaveAs();
    bool SaveViaDialog();
    bool ExecuteSaveDialog();
    void exportcurrentblock(filetypes fileType);
    void UpdateExportActions(int row);

    void FileNew();
    // A drop: only the first file counts.
    void OpenDroppedFiles(const QList<QUrl>& urls);
    void clear();
    void setbuttonstates();
    // The action states are recomputed at the next idle time.
    void MarkActionStatesDirty();
    void SetContextHelpMode(bool on);
    void ApplyIconScaling(Ticonscaling scaling);

    // Records the undo step of a change before it is made (consecutive changes of one reason form
    // one step); reason 0 empties the history.
    void RecordUndo(int reason);
    // The snapshot of the document as an undo step stored with reason; false when it cannot be
    // written.
    bool TakeUndoSnapshot(uint8_t storedReason, std::string& text, TUndoState& state);
    // The reason a change of this reason opens a new undo step with (the reason of the step before
    // it), or -1 when it joins the current step or records none of its own.
    int NewUndoStepReason(int reason) const;
    // The one road of every change of the document: the change runs as one update with the undo
    // step taken before it, and the list and action states follow. A change that leaves the
    // document unmarked (a refused operation) keeps neither the step nor a modified flag.
    void EditDocument(int reason, const std::function<void()>& change);
    void Undo();
    void Redo();
    Tundolist& UndoList() { return undoList_; }
    uint8_t LastUndoReason() const { return lastUndoReason_; }
    // The states computed by the last setbuttonstates.
    const TActionStates& ActionStates() const { return actionStates_; }

    // The block list's input: click, double click and key down (true when the key was used).
    void BlocksListViewClick();
    void BlocksListViewDblClick();
    bool BlocksListViewKeyDown(int key);

    // The file dialogs; tests replace them. The result is the chosen name, empty for none.
    using TFileDialogHook = std::function<std::string(const TFileDialogSetup& setup, bool save)>;
    TFileDialogHook FileDialogHook;

    TSpectrumFile& SpectrumFile() { return spectrumFile_; }
    TSpectrumFileName& DocumentName() { return *documentName_; }
    TTarnwickSettings& Settings() { return settings_; }
    TMRUList& LastUsedFiles() { return lastUsedFiles_; }
    TBlocksListView* BlocksListView() const { return blocksListView_; }
    QAction* Action(const QString& name) const;
    const std::map<QString, QAction*>& Actions() const { return actions_; }
    QToolBar* Toolbar(const QString& title) const;
    QMenuBar* MainMenu() const { return menuBar_; }
    TMainformResizing* MainformResizer() const { return resizer_; }
    int StartVariant() const { return startVariant_; }
    bool WriteProtection() const { return writeProtection_; }
    // Snapshots held by the undo history.
    int UndoSteps() const { return undoList_.Count(); }

    QLabel* LinesInfoLabel() const { return linesInfoLabel_; }
    QLabel* ModifiedInfoLabel() const { return modifiedInfoLabel_; }
    QLabel* FileTypeInfoLabel() const { return fileTypeInfoLabel_; }
    QLabel* DiskInfoLabel() const { return diskInfoLabel_; }
    TPathText* PathLabel() const { return pathLabel_; }
    QProgressBar* ProgressBar() const { return progressBar_; }
    TProgress* Progress() const { return progress_.get(); }

    // Settings: read from the settings key (when it opens) and written back at the end.
    void ReadSettings();
    void WriteSettings();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolbars();
    void CreateStatusBar();
    QAction* AddAction(const char* name, const QString& caption, const QKeySequence& shortcut,
                       int image, bool live);
    void FileNameChanged();
    void SpectrumFileModified();
    void OpenViaDialog();
    void FillLastUsedFilesMenu();
    void LastUsedFileClick(QAction* item);
    void CopyToClipboard();
    void PasteFromClipboard();
    void DeleteSelected();
    void CutToClipboard(bool extendToAdditions, int reason);
    void CopySelected(bool extendToAdditions);
    void MoveSelection(bool down);
    void LoadUndoSnapshot();
    void UpdateUndoHints();
    // The action states now, when they are flagged.
    void SettleActionStates();
    void ExplodeOrModify(bool explodeMetaBlocks, int setting);
    void UpdatePasteAction();
    void ShowHelp();
    void About();
    void ShowColumnChooser();
    std::string RunFileDialog(const TFileDialogSetup& setup, bool save);
    void WriteSettingsOnce();

    TSpectrumFile spectrumFile_;
    std::unique_ptr<TSpectrumFile> transferList_;
    std::unique_ptr<TSpectrumFileName> documentName_;
    TTarnwickSettings settings_;
    std::string blockColumnWidths_;
    TMRUList lastUsedFiles_{10};
    std::unique_ptr<TStaticImageList> toolbarImages_;
    TBlockIconList* blockIcons_ = nullptr;  // owned by the document's icon list

    TBlocksListView* blocksListView_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QMenu* lastUsedMenu_ = nullptr;
    QMenu* toolbarsMenu_ = nullptr;
    QMenu* exportMenu_ = nullptr;
    QMenu* blocksPopupMenu_ = nullptr;
    QMenu* popupExportMenu_ = nullptr;
    QMenu* adjustColumnsPopupMenu_ = nullptr;
    QMenu* reactivateMainMenuPopup_ = nullptr;
    QMenu* diskImagePopupMenu_ = nullptr;
    std::vector<QToolBar*> toolbars_;
    std::map<QString, QAction*> actions_;
    std::vector<QAction*> liveActions_;
    QLabel* linesInfoLabel_ = nullptr;
    QLabel* modifiedInfoLabel_ = nullptr;
    QLabel* fileTypeInfoLabel_ = nullptr;
    QLabel* diskInfoLabel_ = nullptr;
    TPathText* pathLabel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    TMainformResizing* resizer_ = nullptr;
    std::unique_ptr<TProgress> progress_;

    bool actionStatesDirty_ = true;
    bool idleQueued_ = false;
    bool firstActivation_ = true;
    bool contextHelpMode_ = false;
    bool writeProtection_ = false;
    bool settingsWritten_ = false;
    int startVariant_ = 0;
    Tundolist undoList_{20};
    uint8_t lastUndoReason_ = 0;
    TActionStates actionStates_;
    QString lastOpenFolder_;
    std::string lastSaveName_;  // the name the save dialog gave last
};

// The program's forms, created once at start-up in their fixed order.
Tmainform* Mainform();

}  // namespace vc
