#include "controls/listcolumns.h"

#include <QAction>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>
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
    TStringList widths;
    for (int visual = 0; visual < header->count(); ++visual) {
        int logical = header->logicalIndex(visual);
        widths.push_back(std::to_string(header->isSectionHidden(logical) ? 0 : header->sectionSize(logical)));
    }
    return JoinStrings(widths, "|");
}

void SetColumnWidthsText(QTableView* view, const std::string& text) {
    if (!view) return;
    QHeaderView* header = view->horizontalHeader();
    int fields = FieldCount(text, '|');
    for (int visual = 0; visual < header->count() && visual < fields; ++visual) {
        int width = StrToIntDefault(GetField(text, visual + 1, '|'), -1);
        if (width < 0) continue;
        int logical = header->logicalIndex(visual);
        if (width == 0) {
            header->hideSection(logical);
        } else {
            header->showSection(logical);
            header->resizeSection(logical, width);
        }
    }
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
    } catch (...) {
        // What was written so far stays.
    }
}

void LoadWindowPosition(TSafeRegistry& registry, QWidget* form, const std::string& prefix) {
    if (!form) return;
    try {
        constexpr int missing = INT32_MIN;
        int state = registry.ReadIntegerDefault(prefix + "State", missing);
        if (state == missing) return;
        if (state == 0) form->setWindowState(Qt::WindowNoState);
        else if (state == 1) form->setWindowState(Qt::WindowMinimized);
        else if (state == 2) form->setWindowState(Qt::WindowMaximized);
        int left = registry.ReadIntegerDefault(prefix + "LeftPos", missing);
        if (left == missing) return;
        form->move(left, form->y());
        int top = registry.ReadIntegerDefault(prefix + "TopPos", missing);
        if (top == missing) return;
        form->move(form->x(), top);
        int width = registry.ReadIntegerDefault(prefix + "Width", missing);
        if (width == missing) return;
        if (width > 0) form->resize(width, form->height());
        int height = registry.ReadIntegerDefault(prefix + "Height", missing);
        if (height == missing) return;
        if (height > 0) form->resize(form->width(), height);
    } catch (...) {
    }
}

}  // namespace vc
