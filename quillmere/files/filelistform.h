// The file window on screen: a tool window over the working part (filewindow.h) with the block
// list, the thumbnail page and the actions that create, move, copy, paste and delete blocks. It
// stays above the main window (a tool window of it, not above other programs or the program's modal
// dialogs), opens beside it, and closing it only hides it.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <QColor>
#include <QWidget>

#include "model/blockformats.h"
#include "model/iconscaling.h"
#include "quillmere/files/filewindow.h"

class QAction;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QTabBar;
class QTimer;
class QToolBar;

namespace vc {
class TBarProgress;
class TBlockIconList;
class TBlocksListView;
class TDialogResizing;
class THeaderChangerForm;
class TVisualBlocksView;
}  // namespace vc

namespace vc::quill {

inline constexpr const char* FileWindowCaption = "File window ...";
// The colour of the edited row's mark in the first column.
inline constexpr QRgb EditedMarkColour = qRgb(0, 96, 0);
inline constexpr const char* ModuleMissingMessage = "This function needs %s version 2.0 or higher on your system.";

class Tfilelistform : public QWidget {
    Q_OBJECT
public:
    explicit Tfilelistform(QWidget* owner = nullptr);
    ~Tfilelistform() override;

    TFileWindow& Window() { return window_; }
    TSpectrumFile& Document() { return window_.Document(); }
    TBlocksListView* List() const { return list_; }
    TVisualBlocksView* VisualBlocks() const { return visual_; }
    QTabBar* Tabs() const { return tabs_; }
    // Shown while a file loads or saves.
    QProgressBar* ProgressBar() const { return progress_; }
    // The header changer, once it was opened (nullptr before).
    THeaderChangerForm* HeaderChanger() const { return headerChanger_; }
    // The action of that name (the names of the toolbar's actions), or nullptr.
    QAction* Action(const std::string& name) const;

    // Called when the window closes (it is only hidden).
    std::function<void()> OnClose;

    void SetEditableBlockTypes(const Tblockarray& types);
    void SetVisualBlockTypes(const Tblockarray& types);
    void SetShowVisualBlocks(bool show);
    // The "Single-click to change current block" panel under the thumbnails.
    void SetVisualInfoVisible(bool visible);
    bool ShowVisualBlocks() const { return showVisualBlocks_; }
    // The window, its columns and its icons follow the size; the window keeps its place.
    void SetIconScaling(Ticonscaling scaling);
    // Where a window of that size (without its frame) goes beside its owner: right of it, else left,
    // below or above; when none has the room, on the wider side and narrower, and without that room
    // over the owner's lower part, never over its menu bar and first rows.
    QRect PlaceBesideOwner(QSize size) const;

    // The first show places the window beside its owner unless the host has placed it already.
    void setVisible(bool visible) override;

    // Refreshes the action states now (normally on idle after a change).
    void RefreshActions();
    void NeedsRefresh() { needsRefresh_ = true; }

    // The list commands (also the actions' handlers).
    void Copy();
    void Cut();
    void Paste();
    void Delete();
    void ModifyWithModule(int module);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    QAction* AddAction(const char* name, const QString& caption, const char* hint, const QIcon& icon,
                       std::function<void()> handler);
    void DocumentChanged();
    // After a change of scaling from was: the size before grows or shrinks by the ratio of the sizes
    // (within the screen); the window goes beside its owner, or keeps its place.
    void FollowScaling(const QRect& before, Ticonscaling was, bool besideOwner);

    TFileWindow window_;
    std::unique_ptr<TBlockIconList> icons_;
    TBlockIconList* blockIcons_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    TBlocksListView* list_ = nullptr;
    TVisualBlocksView* visual_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QLabel* listInfo_ = nullptr;
    QLabel* visualInfo_ = nullptr;
    QProgressBar* progress_ = nullptr;
    std::unique_ptr<TBarProgress> barProgress_;
    QTimer* idle_ = nullptr;
    TDialogResizing* resizer_ = nullptr;
    THeaderChangerForm* headerChanger_ = nullptr;
    std::map<std::string, QAction*> actions_;
    Ticonscaling scaling_ = ics_small;
    std::string composerDisplayMode_;
    bool showVisualBlocks_ = false;
    bool needsRefresh_ = true;
    bool shownBefore_ = false;
};

}  // namespace vc::quill
