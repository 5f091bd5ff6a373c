#include "controls/listcolumns.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include <QAction>
#include <QByteArray>
#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "model/saferegistry.h"
#include "model/textfields.h"

namespace vc {

void ShowColumnChooser(QMenu* menu, QTableView* view, const std::function<void(QAction*)>& onClick,
                       bool popup) {
    if (!menu || !view || !view->model()) return;
    menu->clear();
    QHeaderView* header = view->horizontalHeader();
    for (int i = 0; i < header->count(); ++i) {
        QString caption = view->model()->headerData(i, Qt::Horizontal).toString();
        if (caption.endsWith(u':')) caption.chop(1);
        QAction* item = menu->addAction(caption);
        item->setObjectName(QStringLiteral("AC_%1").arg(i));
        item->setData(i);
        item->setCheckable(true);
        item->setChecked(!header->isSectionHidden(i) && header->sectionSize(i) > 0);
        // Checked states are read before Qt toggles them: the item tells what the column was.
        QObject::connect(item, &QAction::triggered, menu, [onClick, item](bool checked) {
            item->setChecked(!checked);
            if (onClick) onClick(item);
        });
    }
    if (popup) menu->popup(QCursor::pos());
}

void ToggleColumnOfItem(QAction* item, QTableView* view, Ticonscaling scaling) {
    if (!item || !view) return;
    bool ok = false;
    int column = item->data().toInt(&ok);
    QHeaderView* header = view->horizontalHeader();
    if (!ok || column < 0 || column >= header->count()) return;
    if (item->isChecked()) {
        header->hideSection(column);
    } else {
        header->showSection(column);
        header->resizeSection(column, static_cast<int>(std::lround(100 * ScaleFactorOf(scaling))));
    }
}

namespace {

// A width between the size shown and the Small size the text keeps, rounded to the nearest.
int ScaledWidth(int width, long double factor) { return static_cast<int>(std::lround(width * factor)); }

}  // namespace

std::string GetColumnWidthsText(QTableView* view, Ticonscaling scaling) {
    if (!view) return {};
    QHeaderView* header = view->horizontalHeader();
    bool moved = false;
    for (int visual = 0; visual < header->count(); ++visual)
        if (header->logicalIndex(visual) != visual) moved = true;
    // Widths alone only fit the columns in their first order; after a move each width is
    // written with its column ("2:90"), so that it comes back on that column and at that place.
    TStringList widths;
    for (int visual = 0; visual < header->count(); ++visual) {
        int logical = header->logicalIndex(visual);
        const int shown = header->isSectionHidden(logical) ? 0 : header->sectionSize(logical);
        std::string width = std::to_string(shown > 0 ? std::max(1, ScaledWidth(shown, 1 / ScaleFactorOf(scaling))) : 0);
        widths.push_back(moved ? std::to_string(logical) + ":" + width : width);
    }
    return JoinStrings(widths, "|");
}

void SetColumnWidthsText(QTableView* view, const std::string& text, Ticonscaling scaling) {
    if (!view) return;
    QHeaderView* header = view->horizontalHeader();
    int fields = FieldCount(text, '|');
    for (int visual = 0; visual < header->count() && visual < fields; ++visual) {
        const std::string field = GetField(text, visual + 1, '|');
        const size_t colon = field.find(':');
        const int width = StrToIntDefault(colon == std::string::npos ? field : field.substr(colon + 1), -1);
        if (width < 0) continue;
        int logical = header->logicalIndex(visual);
        if (colon != std::string::npos) {
            // "column:width": that column moves to this place.
            const int column = StrToIntDefault(field.substr(0, colon), -1);
            if (column < 0 || column >= header->count()) continue;
            header->moveSection(header->visualIndex(column), visual);
            logical = column;
        }
        if (width == 0) {
            header->hideSection(logical);
        } else {
            header->showSection(logical);
            header->resizeSection(logical, ScaledWidth(width, ScaleFactorOf(scaling)));
        }
    }
}

namespace {

constexpr int MissingValue = INT32_MIN;

TFrameMarginsSource& FrameMarginsSource() {
    static TFrameMarginsSource source;
    return source;
}

// The frame the window system has put round a window; none while it has not framed it yet (on
// X11 the window manager does so only after the window is first shown).
QMargins FrameMarginsOf(const QWidget* form) {
    if (const TFrameMarginsSource& source = FrameMarginsSource()) return source(*form);
    const QWindow* window = form->windowHandle();
    return window ? window->frameMargins() : QMargins();
}

QRect FrameOf(const QWidget* form) { return form->geometry().marginsAdded(FrameMarginsOf(form)); }

// Places a window's frame at a point. The window system is given the client area, which it
// places exactly; a frame position can only be converted once the frame is known, and Linux
// window managers learn it late, so each restart would move the window by its title bar.
void MoveFrameTo(QWidget* form, const QPoint& framePos) {
    const QMargins frame = FrameMarginsOf(form);
    form->setGeometry(QRect(framePos + QPoint(frame.left(), frame.top()), form->size()));
}

QScreen* ScreenOf(const QWidget* form) {
    QScreen* screen = QGuiApplication::screenAt(FrameOf(form).center());
    if (!screen) screen = form->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

// A normal window keeps its frame on the free area of its screen, shrunk when larger; the title
// bar at the top of the frame is so always within reach.
void KeepOnScreen(QWidget* form) {
    if (form->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
    QScreen* screen = ScreenOf(form);
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QMargins margins = FrameMarginsOf(form);
    const QSize frameExtra(margins.left() + margins.right(), margins.top() + margins.bottom());
    const QSize fitting = form->size().boundedTo(area.size() - frameExtra).expandedTo(form->minimumSize());
    if (fitting != form->size() && fitting.isValid()) form->resize(fitting);
    const QRect frame = FrameOf(form);
    const int left = std::max(area.left(), std::min(frame.left(), area.left() + area.width() - frame.width()));
    const int top = std::max(area.top(), std::min(frame.top(), area.top() + area.height() - frame.height()));
    if (left != frame.left() || top != frame.top()) MoveFrameTo(form, QPoint(left, top));
}

using TPlacement = std::function<void(QWidget* form)>;

// A window placed before its frame is known is placed again once it is framed: the frame then
// goes where it was meant to be, and is kept on the screen.
class TScreenFitter : public QObject {
public:
    explicit TScreenFitter(QWidget* form) : QObject(form), form_(form) {
        setObjectName(QStringLiteral("vcScreenFitter"));
        form->installEventFilter(this);
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, [this] { Check(); });
        if (form->isVisible()) timer_.start();
    }
    // Puts the frame where it is meant to be; none keeps the place the window has.
    void SetPlacement(TPlacement placement) { placement_ = std::move(placement); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == form_ && event->type() == QEvent::Show) {
            ticks_ = 0;
            timer_.start();
        }
        return false;
    }

private:
    // The window manager frames a window soon after it is mapped; a window that stays unframed
    // (no window manager) is looked at again when it is next shown. While it maps a window, a
    // window manager may still move it back to where it first put it: the place is checked for a
    // few ticks and given again.
    static constexpr int MaxTicks = 100;
    static constexpr int SettleTicks = 10;
    static constexpr int MaxPlacings = 3;
    void Check() {
        if (!form_->isVisible() || ++ticks_ > MaxTicks) {
            timer_.stop();
            return;
        }
        if (placings_ == 0) {
            const QWindow* window = form_->windowHandle();
            if (FrameMarginsOf(form_).isNull() || !window || !window->isExposed()) return;
            Place();
            return;
        }
        if (form_->geometry() != placed_ && placings_ < MaxPlacings) {
            Place();
            return;
        }
        if (++settled_ >= SettleTicks) {
            timer_.stop();
            deleteLater();
        }
    }
    void Place() {
        if (placement_) placement_(form_);
        KeepOnScreen(form_);
        placed_ = form_->geometry();
        ++placings_;
        settled_ = 0;
    }
    QWidget* form_;
    QTimer timer_;
    int ticks_ = 0;
    int placings_ = 0;
    int settled_ = 0;
    QRect placed_;
    TPlacement placement_;
};

// Fits the window now and, while its frame is not known yet, places and fits it once more when it
// is.
void FitToScreen(QWidget* form, TPlacement placement = nullptr) {
    KeepOnScreen(form);
    if (form->windowFlags() & Qt::FramelessWindowHint) return;
    auto* fitter = form->findChild<TScreenFitter*>(QStringLiteral("vcScreenFitter"), Qt::FindDirectChildrenOnly);
    if (!FrameMarginsOf(form).isNull()) {
        delete fitter;
        return;
    }
    if (!fitter) fitter = new TScreenFitter(form);
    fitter->SetPlacement(std::move(placement));
}

Qt::WindowState StateOf(int state) {
    return state == 1 ? Qt::WindowMinimized : state == 2 ? Qt::WindowMaximized : Qt::WindowNoState;
}

}  // namespace

void SetFrameMarginsSource(TFrameMarginsSource source) { FrameMarginsSource() = std::move(source); }

void KeepWindowOnScreen(QWidget* form) {
    if (form) KeepOnScreen(form);
}

void CentreWindowOnScreen(QWidget* form) {
    if (!form) return;
    auto centre = [](QWidget* w) {
        QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
        if (!screen) return;
        const QRect area = screen->availableGeometry();
        const QSize frame = FrameOf(w).size();
        MoveFrameTo(w, QPoint(area.left() + std::max(0, (area.width() - frame.width()) / 2),
                              area.top() + std::max(0, (area.height() - frame.height()) / 2)));
    };
    centre(form);
    FitToScreen(form, centre);
}

void SaveWindowPosition(TSafeRegistry& registry, QWidget* form, const std::string& prefix) {
    if (!form) return;
    try {
        Qt::WindowStates s = form->windowState();
        int state = s.testFlag(Qt::WindowMinimized) ? 1 : s.testFlag(Qt::WindowMaximized) ? 2 : 0;
        // The frame's place (what move() takes) and the client size of the normal window.
        QRect r = form->normalGeometry().isValid() && state != 0 ? form->normalGeometry()
                                                                 : form->geometry();
        registry.WriteInteger(prefix + "State", state);
        registry.WriteInteger(prefix + "LeftPos", state != 0 ? r.left() : form->x());
        registry.WriteInteger(prefix + "TopPos", state != 0 ? r.top() : form->y());
        registry.WriteInteger(prefix + "Width", r.width());
        registry.WriteInteger(prefix + "Height", r.height());
        // The placement as the window system gives it (normal and frame geometry, maximised state,
        // screen): restored, it puts the window back exactly where it was.
        const QByteArray geometry = form->saveGeometry();
        registry.WriteBinaryData(prefix + "Geometry",
                                 std::string_view(geometry.constData(), static_cast<size_t>(geometry.size())));
    } catch (...) {
        // What was written so far stays.
    }
}

bool LoadWindowPosition(TSafeRegistry& registry, QWidget* form, const std::string& prefix) {
    if (!form) return false;
    try {
        const int state = registry.ReadIntegerDefault(prefix + "State", MissingValue);
        std::string geometry;
        if (registry.ValueExists(prefix + "Geometry") &&
            registry.GetDataType(prefix + "Geometry") == TRegDataType::rdBinary)
            geometry = registry.ReadBinaryData(prefix + "Geometry");
        if (!geometry.empty() &&
            form->restoreGeometry(QByteArray(geometry.data(), static_cast<qsizetype>(geometry.size())))) {
            if (state == 1) form->setWindowState(form->windowState() | Qt::WindowMinimized);
            FitToScreen(form);
            return true;
        }
        // Settings written without the geometry: the state and the five numbers.
        if (state == MissingValue) return false;
        const bool knownState = state >= 0 && state <= 2;
        // The place and size are those of the normal window, so they go in before the state.
        bool placed = false;
        QPoint frame = FrameOf(form).topLeft();
        auto finish = [&] {
            if (knownState) form->setWindowState(StateOf(state));
            if (placed) FitToScreen(form, [frame](QWidget* w) { MoveFrameTo(w, frame); });
            return placed || (knownState && state != 0);
        };
        const int left = registry.ReadIntegerDefault(prefix + "LeftPos", MissingValue);
        if (left == MissingValue) return finish();
        frame.setX(left);
        MoveFrameTo(form, frame);
        placed = true;
        const int top = registry.ReadIntegerDefault(prefix + "TopPos", MissingValue);
        if (top == MissingValue) return finish();
        frame.setY(top);
        MoveFrameTo(form, frame);
        const int width = registry.ReadIntegerDefault(prefix + "Width", MissingValue);
        if (width == MissingValue) return finish();
        if (width > 0) form->resize(width, form->height());
        const int height = registry.ReadIntegerDefault(prefix + "Height", MissingValue);
        if (height == MissingValue) return finish();
        if (height > 0) form->resize(form->width(), height);
        return finish();
    } catch (...) {
        return false;
    }
}

}  // namespace vc
