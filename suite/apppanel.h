// The panel that takes another program's main window: a raised frame with an inner panel in which
// the window is embedded (QWindow::fromWinId in a window container) on X11. Elsewhere nothing can
// be embedded: the panel only shows its text, and the program runs in a window of its own.
#pragma once

#include <functional>

#include <QFrame>
#include <QSize>

#include "suite/appmonitor.h"

class QLabel;
class QWindow;

namespace vc {

class TAppPanel : public QFrame, public TDockPanel {
public:
    explicit TAppPanel(QWidget* parent = nullptr);
    ~TAppPanel() override;

    QWidget* InnerPanel() const { return inner_; }
    // The container of the embedded window, or null.
    QWidget* Container() const { return container_; }
    QString Text() const;

    bool CanEmbed() const override;
    bool Embed(TWindowHandle window, bool hideCaption) override;
    void Release(TWindowHandle window, const TWindowRect& rect, bool exists) override;
    TWindowRect ClientRect() const override;
    TWindowRect WindowRect() const override;
    void MoveWindow(const TWindowRect& rect) override;
    int FontPixelHeight() const override;
    void ShowText(const std::string& text, TPanelLook look) override;

    // The size the panel asks of its dialog's layout (none by default): a hosted window's own
    // size is not known before it docks.
    void SetDesignedSize(const QSize& size) {
        designed_ = size;
        updateGeometry();
    }
    QSize sizeHint() const override { return designed_.isValid() ? designed_ : QFrame::sizeHint(); }

    // The inner panel was resized or clicked.
    std::function<void()> OnPanelResize;
    std::function<void()> OnPanelClick;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* inner_;
    QLabel* label_;
    QWindow* foreign_ = nullptr;
    QWidget* container_ = nullptr;
    QSize designed_;
};

}  // namespace vc
