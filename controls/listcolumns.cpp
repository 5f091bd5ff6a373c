#include "controls/listcolumns.h"

#include <algorithm>
#include <climits>

#include <QAction>
#include <QByteArray>
#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QTableView>
#include <QWidget>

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

void ToggleColumnOfItem(QAction* item, QTableView* view) {
    if (!item || !view) return;
    bool ok = false;
    int column = item->data().toInt(&ok);
    QHeaderView* header = view->horizontalHeader();
    if (!ok || column < 0 || column >= header->count()) return;
    if (item->isChecked()) {
        header->hideSection(column);
    } else {
        header->showSection(column);
        header->resizeSection(column, 100);
    }
}

std::string GetColumnWidthsText(QTableView* view) {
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
        std::string width = std::to_string(header->isSectionHidden(logical) ? 0 : header->sectionSize(logical));
        widths.push_back(moved ? std::to_string(logical) + ":" + width : width);
    }
    return JoinStrings(widths, "|");
}

void SetColumnWidthsText(QTableView* view, const std::string& text) {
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
            header->resizeSection(logical, width);
        }
    }
}

namespace {

constexpr int MissingValue = INT32_MIN;

// Places a window's frame at a point. The window system is given the client area, which it
// places exactly; a frame position can only be converted once the frame is known, and Linux
// window managers learn it late, so each restart would move the window by its title bar.
void MoveFrameTo(QWidget* form, const QPoint& framePos) {
    const QPoint offset = form->geometry().topLeft() - form->frameGeometry().topLeft();
    form->setGeometry(QRect(framePos + offset, form->size()));
}

QScreen* ScreenOf(const QWidget* form) {
    QScreen* screen = QGuiApplication::screenAt(form->frameGeometry().center());
    if (!screen) screen = form->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

// A normal window keeps its frame on the free area of its screen, shrunk when larger.
void KeepOnScreen(QWidget* form) {
    if (form->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
    QScreen* screen = ScreenOf(form);
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QSize frameExtra = form->frameGeometry().size() - form->size();
    const QSize fitting = form->size().boundedTo(area.size() - frameExtra).expandedTo(form->minimumSize());
    if (fitting != form->size() && fitting.isValid()) form->resize(fitting);
    const QRect frame = form->frameGeometry();
    const int left = std::max(area.left(), std::min(frame.left(), area.left() + area.width() - frame.width()));
    const int top = std::max(area.top(), std::min(frame.top(), area.top() + area.height() - frame.height()));
    if (left != frame.left() || top != frame.top()) MoveFrameTo(form, QPoint(left, top));
}

Qt::WindowState StateOf(int state) {
    return state == 1 ? Qt::WindowMinimized : state == 2 ? Qt::WindowMaximized : Qt::WindowNoState;
}

}  // namespace

void CentreWindowOnScreen(QWidget* form) {
    if (!form) return;
    QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QSize frame = form->frameGeometry().size();
    MoveFrameTo(form, QPoint(area.left() + std::max(0, (area.width() - frame.width()) / 2),
                             area.top() + std::max(0, (area.height() - frame.height()) / 2)));
    KeepOnScreen(form);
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
            KeepOnScreen(form);
            return true;
        }
        // Settings written without the geometry: the state and the five numbers.
        if (state == MissingValue) return false;
        const bool knownState = state >= 0 && state <= 2;
        // The place and size are those of the normal window, so they go in before the state.
        bool placed = false;
        auto finish = [&] {
            if (knownState) form->setWindowState(StateOf(state));
            if (placed) KeepOnScreen(form);
            return placed || (knownState && state != 0);
        };
        const int left = registry.ReadIntegerDefault(prefix + "LeftPos", MissingValue);
        if (left == MissingValue) return finish();
        form->move(left, form->y());
        placed = true;
        const int top = registry.ReadIntegerDefault(prefix + "TopPos", MissingValue);
        if (top == MissingValue) return finish();
        form->move(form->x(), top);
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
