// Quillmere's toolbars and the states of the window's actions: the fourteen bars over the actions of
// the menus (the colour pickers and the zoom box among them) with their pictures, the Toolbars
// submenu, the about box, the numerator and file-window toggles, the edit shortcuts (taken away
// while Ctrl is the Spectrum's SYMBOL SHIFT) and the enabled, checked and visible states that follow
// the mode, the hosting, the selection and the caret.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include "model/iconscaling.h"

class QAction;
class QComboBox;
class QMenu;
class QToolBar;

namespace vc {
class Taboutform;
class TStaticImageList;
}  // namespace vc

namespace vc::quill {

class Tmainform;

// Quillmere's about picture (512 x 128), drawn in code.
QPixmap QuillmereAboutPicture();

class TMainBars : public QObject {
public:
    // Made once the window's menus hold their actions.
    explicit TMainBars(Tmainform& form);
    ~TMainBars() override;

    // The bars in the order they are made (the top dock's, then the left dock's).
    const std::vector<QToolBar*>& Toolbars() const { return bars_; }
    QToolBar* Toolbar(const QString& title) const;
    QComboBox* ZoomComboBox() const { return zoomBox_; }
    QMenu* ToolbarsMenu() const { return toolbarsMenu_; }
    TStaticImageList& Images() { return *images_; }
    // The window's action of that name, nullptr when there is none.
    QAction* Action(const QString& name) const;

    // An action made after the bars (the file window's side makes "New file"): into the bar before
    // the action before (at its end without one), with its picture.
    void AddToBar(const QString& title, QAction* action, QAction* before = nullptr);

    // Ctrl+N, O, S, C, X, V, A, F, I, Z, Y and 0 to 7 on their actions, or taken away again; the
    // clipboard's Shift+Delete, Ctrl+Insert and Shift+Insert stay either way.
    void SetEditShortcuts(bool on);
    bool EditShortcuts() const { return editShortcuts_; }

    // Enabled, checked and visible states from the document, the caret and the start mode (the
    // window's status update runs it).
    void UpdateActions();
    void AfterScaling(Ticonscaling scaling);
    // Made when first shown: a start need not draw its picture.
    Taboutform& AboutForm();

private:
    void CreateActions();
    void CreateBars();
    void CreateToolbarsMenu();
    void SetPicture(QAction* action);
    void RefreshPictures();

    Tmainform& form_;
    std::unique_ptr<TStaticImageList> images_;
    std::map<QString, int> pictureIndex_;
    std::vector<QToolBar*> bars_;
    QComboBox* zoomBox_ = nullptr;
    QMenu* toolbarsMenu_ = nullptr;
    QMenu* objectMenu_ = nullptr;
    // Found once: the status update runs after every repaint.
    QPointer<QMenu> recentMenu_;
    std::vector<QPointer<QMenu>> screenBlockMenus_;
    QPointer<QObject> characterTools_;
    mutable std::map<QString, QPointer<QAction>> actions_;
    Taboutform* about_ = nullptr;
    bool editShortcuts_ = false;
    bool shortcutsKnown_ = false;
};

}  // namespace vc::quill
