// The columns of a report list hidden and shown through a popup menu and kept as one setting text
// ("|"-separated widths in display order, 0 = hidden), and a window's placement kept in settings.
#pragma once

#include <functional>
#include <string>

#include <QMargins>
#include <QString>

#include "model/iconscaling.h"

class QAction;
class QMenu;
class QTableView;
class QWidget;

namespace vc {

class TSafeRegistry;

// Rebuilds the popup (one checkable item "AC_<index>" per column, caption without one trailing
// ":", checked while the column is shown) and shows it at the mouse position unless popup is false.
void ShowColumnChooser(QMenu* menu, QTableView* view, const std::function<void(QAction*)>& onClick,
                       bool popup = true);
// A checked item hides its column (width 0), an unchecked one shows it with width 100 (at the
// Small size; scaled like the stored widths below).
void ToggleColumnOfItem(QAction* item, QTableView* view, Ticonscaling scaling = ics_small);

// Widths in display order; once the user has moved a column, every field names its column as well
// ("2:90|0:60|1:0"). Both forms are read: a plain field sets the column shown at its place, a
// "column:width" field first brings that column to its place. The text holds the widths at the
// Small size: they are written divided by the factor of the scaling the list is shown at and read
// multiplied by it, so that the columns grow with the font.
std::string GetColumnWidthsText(QTableView* view, Ticonscaling scaling = ics_small);
void SetColumnWidthsText(QTableView* view, const std::string& text, Ticonscaling scaling = ics_small);

// prefix + "State" (0 normal, 1 minimised, 2 maximised), "LeftPos", "TopPos", "Width", "Height",
// and prefix + "Geometry", the placement as the window system gives it. Loading prefers the
// geometry and reads the five numbers of settings written without it. The window is fitted to the
// screen it opens on, its whole frame (title bar included) on the free area; a window manager
// frames a window only once it is shown, so a window placed before is fitted again then. False
// when nothing was stored, so the caller places the window itself.
void SaveWindowPosition(TSafeRegistry& registry, QWidget* form, const std::string& prefix);
bool LoadWindowPosition(TSafeRegistry& registry, QWidget* form, const std::string& prefix);
// A first start: the window in the middle of the free area of its screen.
void CentreWindowOnScreen(QWidget* form);
// The window's frame moved (and the window shrunk where larger) onto the free area of its screen.
void KeepWindowOnScreen(QWidget* form);

// Where the window placing above learns a window's frame; by default from the window system
// (none while it has not framed the window). Tests stand in for a window manager with it.
using TFrameMarginsSource = std::function<QMargins(const QWidget& form)>;
void SetFrameMarginsSource(TFrameMarginsSource source);

}  // namespace vc
