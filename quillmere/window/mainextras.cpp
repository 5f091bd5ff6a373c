#include "quillmere/window/mainextras.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolButton>

#include "controls/apphelpers.h"
#include "controls/formresizing.h"
#include "quillmere/window/quillmainform.h"

namespace vc::quill {

TMainExtras::TMainExtras(Tmainform& form) : QObject(&form), form_(form) {
    QMenu* help = nullptr;
    for (QAction* a : form_.menuBar()->actions())
        if (a->menu() && a->text() == QStringLiteral("&Help")) help = a->menu();
    if (!help) help = form_.menuBar()->addMenu(QStringLiteral("&Help"));
    contextHelpAction_ = help->addAction(QStringLiteral("&Context help"));
    contextHelpAction_->setObjectName(QStringLiteral("HelpContextAction"));
    contextHelpAction_->setCheckable(true);
    connect(contextHelpAction_, &QAction::triggered, this, [this](bool on) { SetContextHelpMode(on); });

    reactivatePopup_ = new QMenu(&form_);
    reactivatePopup_->setObjectName(QStringLiteral("ReactivateMainMenuPopUp"));
    form_.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&form_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { ShowWindowPopup(pos); });
}

TMainExtras::~TMainExtras() {
    if (!contextHelpMode_) return;
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
}

void TMainExtras::SetContextHelpMode(bool on) {
    if (contextHelpAction_) contextHelpAction_->setChecked(on);
    if (on == contextHelpMode_) return;
    contextHelpMode_ = on;
    // The presses go to the whole program, so the filter and the cursor are the application's.
    if (on) {
        qApp->installEventFilter(this);
        QApplication::setOverrideCursor(Qt::WhatsThisCursor);
    } else {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
    }
}

bool TMainExtras::eventFilter(QObject* watched, QEvent* event) {
    if (!contextHelpMode_ || event->type() != QEvent::MouseButtonPress) return false;
    auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() != Qt::LeftButton && press->button() != Qt::RightButton) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    SetContextHelpMode(false);
    const QPoint global = press->globalPosition().toPoint();
    lastHelpContext_ = HelpContextAtPoint(widget->window(), global);
    if (lastHelpContext_ != 0) {
        bool callHelp = false;
        DispatchHelp(0, lastHelpContext_, callHelp);
    }
    return true;
}

bool TMainExtras::FillReactivatePopup() {
    QMenuBar* bar = form_.menuBar();
    FillMenuBarPopup(reactivatePopup_, bar, [bar](QAction*) { bar->setVisible(true); });
    return !reactivatePopup_->isEmpty();
}

void TMainExtras::ShowWindowPopup(const QPoint& pos) {
    const QPoint global = form_.mapToGlobal(pos);
    if (FillReactivatePopup()) {
        reactivatePopup_->popup(global);
        return;
    }
    // With the menu bar in place the window keeps its own popup, the list of its toolbars.
    if (QMenu* own = form_.createPopupMenu()) {
        own->setAttribute(Qt::WA_DeleteOnClose);
        own->popup(global);
    }
}

void TMainExtras::AfterScaling(Ticonscaling scaling) {
    const int height = ScaledFontHeight(scaling);
    QFont font = form_.menuBar()->font();
    font.setPixelSize(height);
    form_.menuBar()->setFont(font);
    if (QToolButton* button = form_.SyntaxHelpButton()) {
        QFont f = button->font();
        f.setPixelSize(height);
        button->setFont(f);
    }
    // The file window first: it keeps its place, where the dialogs' pass would centre it on the
    // screen like every dialog (that pass then finds it at the new size already).
    if (OnIconScaling) OnIconScaling(scaling);
    SetIconScalingOfAllDialogs(scaling);
    // Every row is measured again.
    TEditorDocument& doc = form_.Document();
    doc.InvalidateRowsFrom(0);
    form_.Relayout();
    form_.RequestRepaint(1);
}

}  // namespace vc::quill
