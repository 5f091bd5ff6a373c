/*
 * Holds one foreign window at a time inside a framed widget: Embed wraps it in a container laid
 * over the inner widget, moving and measuring act on that container, and Release takes the pair
 * apart again. The wrapper and its container are set and cleared together, so a null container
 * means that nothing is docked. A text label lies beneath the container and shows wherever no
 * window covers it. Resizes and mouse releases on the inner widget reach the owner through an
 * event filter and two optional callbacks.
 */
#include "suite/apppanel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>
#include <QWindow>

namespace vc {

TAppPanel::TAppPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    setFont(f);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    inner_ = new QWidget(this);
    inner_->setAutoFillBackground(true);
    layout->addWidget(inner_);
    label_ = new QLabel(inner_);
    label_->setAlignment(Qt::AlignCenter);
    label_->setAutoFillBackground(true);
    inner_->installEventFilter(this);
}

TAppPanel::~TAppPanel() {
    // Never take another program's window down with ours.
    if (foreign_) Release(0, {}, true);
}

QString TAppPanel::Text() const { return label_->text(); }

bool TAppPanel::CanEmbed() const { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// A second window is refused until Release has cleared the first, so no wrapper is overwritten and
// lost.
bool TAppPanel::Embed(TWindowHandle window, bool /*hideCaption*/) {
    // Embedded, the window has no frame and no caption bar of the window manager in any case.
    if (!window || container_ || !CanEmbed()) return false;
    QWindow* foreign = QWindow::fromWinId(static_cast<WId>(window));
    if (!foreign) return false;
    foreign_ = foreign;
    container_ = QWidget::createWindowContainer(foreign, inner_);
    container_->setGeometry(inner_->rect());
    container_->show();
    container_->raise();
    return true;
}

// Without a docked window this does nothing, so repeated calls are harmless. With exists false the
// window is neither reparented nor moved, but both Qt objects are still deleted.
void TAppPanel::Release(TWindowHandle /*window*/, const TWindowRect& rect, bool exists) {
    if (!container_) return;
    if (foreign_ && exists) {
        // Back to the desktop before our own window goes, which would destroy its children.
        foreign_->setParent(nullptr);
        if (!rect.Empty()) foreign_->setGeometry(rect.left, rect.top, rect.width, rect.height);
    }
    // Deleting a foreign window's wrapper leaves the window itself alone.
    delete foreign_;
    foreign_ = nullptr;
    delete container_;
    container_ = nullptr;
}

TWindowRect TAppPanel::ClientRect() const {
    const QRect r = inner_->rect();
    return {r.left(), r.top(), r.width(), r.height()};
}

// Relative to the inner widget, the same coordinates that MoveWindow takes; empty when nothing is
// docked.
TWindowRect TAppPanel::WindowRect() const {
    if (!container_) return {};
    const QRect r = container_->geometry();
    return {r.left(), r.top(), r.width(), r.height()};
}

void TAppPanel::MoveWindow(const TWindowRect& rect) {
    if (container_) container_->setGeometry(rect.left, rect.top, rect.width, rect.height);
}

int TAppPanel::FontPixelHeight() const { return QFontMetrics(font()).height(); }

void TAppPanel::ShowText(const std::string& text, TPanelLook look) {
    label_->setText(QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
    QPalette p = palette();
    QFont f = font();
    switch (look) {
        case TPanelLook::activeCaption:
            // Setting a colour without a group changes it for every group, so the caption look
            // stays as chosen whichever window has the focus.
            p.setColor(QPalette::Window, p.color(QPalette::Active, QPalette::Highlight));
            p.setColor(QPalette::WindowText, p.color(QPalette::Active, QPalette::HighlightedText));
            f.setBold(true);
            break;
        case TPanelLook::inactiveCaption:
            p.setColor(QPalette::Window, p.color(QPalette::Inactive, QPalette::Mid));
            p.setColor(QPalette::WindowText, p.color(QPalette::Inactive, QPalette::WindowText));
            break;
        default:
            break;
    }
    label_->setPalette(p);
    label_->setFont(f);
    const bool top = look == TPanelLook::activeCaption || look == TPanelLook::inactiveCaption;
    label_->setAlignment(top ? (Qt::AlignTop | Qt::AlignHCenter) : Qt::AlignCenter);
    // A caption strip is the font height plus 4, but at least 16 pixels: height 14 gives 18,
    // height 10 gives 16. Other looks fill the inner widget.
    label_->setGeometry(top ? QRect(0, 0, inner_->width(), std::max(16, FontPixelHeight() + 4)) : inner_->rect());
    // Keeps the text below an embedded window's container.
    label_->lower();
}

bool TAppPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == inner_) {
        if (event->type() == QEvent::Resize) {
            // Only centred text has the AlignVCenter bit, so this refits the filling label and
            // leaves a caption strip's height alone.
            if (label_->alignment() & Qt::AlignVCenter) label_->setGeometry(inner_->rect());
            if (OnPanelResize) OnPanelResize();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            if (OnPanelClick) OnPanelClick();
        }
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace vc
