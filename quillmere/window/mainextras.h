// Pieces of Quillmere's editor window that stand beside its editing: context help mode, the popup
// that brings back a hidden menu bar, and what a change of icon scaling does to the window.
#pragma once

#include <functional>

#include <QObject>
#include <QPoint>
#include <QPointer>

#include "model/iconscaling.h"

class QAction;
class QMenu;

namespace vc::quill {

class Tmainform;

class TMainExtras : public QObject {
public:
    explicit TMainExtras(Tmainform& form);
    ~TMainExtras() override;

    // "&Context help" of the Help menu: while the mode is on, the next left or right mouse press
    // anywhere in the program shows the help of what lies under the mouse instead of acting.
    QAction* ContextHelpAction() const { return contextHelpAction_; }
    bool ContextHelpMode() const { return contextHelpMode_; }
    void SetContextHelpMode(bool on);
    // The help context that the last press in context help mode found (0: none; for tests).
    int LastHelpContext() const { return lastHelpContext_; }

    // The window's popup: while the menu bar is hidden it offers "&Reactivate main menu bar";
    // otherwise the window's own list of toolbars shows. False when nothing was offered.
    QMenu* ReactivateMainMenuPopUp() const { return reactivatePopup_; }
    bool FillReactivatePopup();

    // The fonts of the menu bar and the syntax-help button follow the scaling, OnIconScaling (the
    // file window) and then every dialog gets it, the rows are measured again.
    void AfterScaling(Ticonscaling scaling);
    std::function<void(Ticonscaling)> OnIconScaling;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowWindowPopup(const QPoint& pos);

    Tmainform& form_;
    QPointer<QAction> contextHelpAction_;  // the menu bar may go before this object
    QMenu* reactivatePopup_ = nullptr;
    bool contextHelpMode_ = false;
    int lastHelpContext_ = 0;
};

}  // namespace vc::quill
