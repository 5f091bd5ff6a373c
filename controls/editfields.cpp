#include "controls/editfields.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

namespace vc {

namespace {

void SetEditField(QWidget* companion, QWidget* edit, bool enabled) {
    if (companion) companion->setEnabled(enabled);
    if (!edit) return;
    edit->setEnabled(enabled);
    // The colours come from the application's palette, so enabling again restores the window colour
    // whatever was set before.
    QPalette palette = edit->palette();
    const QColor colour =
        QApplication::palette(edit).color(QPalette::Active, enabled ? QPalette::Base : QPalette::Button);
    palette.setColor(QPalette::Disabled, QPalette::Base, colour);
    palette.setColor(QPalette::Active, QPalette::Base, colour);
    palette.setColor(QPalette::Inactive, QPalette::Base, colour);
    edit->setPalette(palette);
}

}  // namespace

void DisableEditField(QWidget* companion, QWidget* edit) { SetEditField(companion, edit, false); }

void EnableEditField(QWidget* companion, QWidget* edit) { SetEditField(companion, edit, true); }

}  // namespace vc
