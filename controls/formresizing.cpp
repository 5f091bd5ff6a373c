/*
 * Applies a change of icon scaling to the widgets of a window. SetIconScaling of a dialog's or
 * main window's resizer runs RescaleForm, which sets the form's font and sends image lists and
 * child widgets through ScaleComponent, then FireScalingEvents, which records the new scaling; the
 * order matters, because the old scaling in current_ is the base of the size ratios. A dialog is
 * afterwards fitted to its layout and centred. Resizers enter themselves in function-level lists
 * for as long as they live. An application-wide event filter uses one of these lists to give menus
 * the scaling of their window.
 */
#include "controls/formresizing.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QWidget>

#include "controls/staticimagelist.h"

namespace vc {

namespace {

// Both tables are read through Index and so must follow the order of the Ticonscaling values.
// Raising IconScalingCount without adding entries still compiles and leaves zeros at the end.
constexpr int FontHeights[IconScalingCount] = {13, 19, 24};
constexpr int ThumbLengths[IconScalingCount] = {20, 30, 40};

// A value outside the enumeration, such as one cast from a bad number, falls back to entry 0
// instead of reading past the tables.
int Index(Ticonscaling scaling) {
    int i = static_cast<int>(scaling);
    return i >= 0 && i < IconScalingCount ? i : 0;
}

long double Ratio(Ticonscaling from, Ticonscaling to) {
    return ScaleFactorOf(to) / ScaleFactorOf(from);
}

// Rounds to the nearest integer, halves to even, whatever rounding mode is in force.
int RoundHalfEven(long double value) {
    // floor rather than truncation keeps diff between 0 and 1 for negative heights too. -19.5
    // gives lower -20 and diff 0.5, and -20 is even, so it stays -20; 20.5 gives 20 and 21.5 gives
    // 22.
    long double lower = std::floor(value);
    long double diff = value - lower;
    long double result = lower;
    if (diff > 0.5L) result = lower + 1;
    else if (diff == 0.5L) result = std::fmod(lower, 2.0L) == 0 ? lower : lower + 1;
    return static_cast<int>(result);
}

// Widgets without this attribute inherit the form's font, which RescaleForm has already set.
// Scaling them as well would enlarge them twice and cut them off from later changes of the form's
// font.
bool HasOwnFont(const QWidget* w) { return w->testAttribute(Qt::WA_SetFont); }

// The new size is computed from the present one, so from must be the scaling the widget really has
// now.
void ScaleFont(QWidget* w, Ticonscaling from, Ticonscaling to) {
    if (!HasOwnFont(w)) return;
    QFont font = w->font();
    if (font.pixelSize() > 0) {
        // Pixel sizes go through the negative height convention and come back positive. The floor
        // of 1 is needed because Qt refuses a pixel size of 0.
        font.setPixelSize(std::max(1, std::abs(ScaleFontHeightBetween(-font.pixelSize(), from, to))));
    } else {
        // A font specified in points reports a pixel size of -1; its point size may be fractional,
        // so nothing is rounded.
        font.setPointSizeF(font.pointSizeF() * static_cast<double>(Ratio(from, to)));
    }
    w->setFont(font);
}

void ScaleColumns(QHeaderView* header, Ticonscaling from, Ticonscaling to) {
    if (!header) return;
    for (int i = 0; i < header->count(); ++i) {
        // A hidden section reports size 0, and resizing it to that would overwrite the width Qt
        // keeps for showing it again.
        if (header->isSectionHidden(i)) continue;
        header->resizeSection(i, RoundHalfEven(header->sectionSize(i) * Ratio(from, to)));
    }
}

std::vector<TDialogResizing*>& ResizerList() {
    // The list does not own its entries: the constructor of TDialogResizing adds one and the
    // destructor takes it out. Being a local static, it exists from its first use.
    static std::vector<TDialogResizing*> list;
    return list;
}

// Every live resizer, dialogs and main windows, for the menus that pop up from their windows.
std::vector<TCustomDialogResizing*>& AllResizers() {
    static std::vector<TCustomDialogResizing*> list;
    return list;
}

// The window a widget belongs to; for a menu the window of the widget it pops up from, for a
// submenu its menu's.
const QWidget* MenuOwnerWindow(const QWidget* widget) {
    while (widget && qobject_cast<const QMenu*>(widget)) widget = widget->parentWidget();
    return widget ? widget->window() : nullptr;
}

// The application's style with the menu icon size of one scaling.
class TMenuStyle : public QProxyStyle {
public:
    TMenuStyle(QStyle* base, int iconSize) : QProxyStyle(base), iconSize_(iconSize) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_SmallIconSize) return iconSize_;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    int iconSize_;
};

QStyle* MenuStyle(Ticonscaling scaling) {
    // One style per scaling is shared by its menus, since setStyle does not take ownership. The
    // QPointer turns null when the application deletes the style, so a later call makes a new one.
    static QPointer<QStyle> styles[IconScalingCount];
    QPointer<QStyle>& style = styles[Index(scaling)];
    if (!style) {
        // A fresh instance is made because QProxyStyle takes ownership of its base; given the
        // application's own style, it would take that over.
        QStyle* base = QStyleFactory::create(QApplication::style()->name());
        style = new TMenuStyle(base, IconSizeOf(scaling));
        style->setParent(qApp);  // goes with the application, after the last menu
    }
    return style;
}

// Menus created after a rescaling (the main window's toolbar menu, the context menus of edits) take
// the scaling of their window when they are first polished, before they measure themselves.
class TMenuPolisher : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish) {
            if (auto* menu = qobject_cast<QMenu*>(watched)) {
                // Menus that pop up from a window without a resizer keep the style and font they
                // have.
                if (TCustomDialogResizing* resizer = TCustomDialogResizing::OfWindow(menu))
                    ScaleMenu(menu, resizer->IconScaling());
            }
        }
        // The filter only looks on: the menu must still receive its Polish event.
        return false;
    }
};

// Called by each resizer's constructor; only the first call with an application present installs
// the filter.
void InstallMenuPolisher() {
    static QPointer<TMenuPolisher> polisher;
    if (polisher || !qApp) return;
    polisher = new TMenuPolisher;
    polisher->setParent(qApp);
    qApp->installEventFilter(polisher);
}

}  // namespace

int ScaledFontHeight(Ticonscaling scaling) { return FontHeights[Index(scaling)]; }

int TrackBarThumbLength(Ticonscaling scaling) { return ThumbLengths[Index(scaling)]; }

std::string IconScalingToText(Ticonscaling scaling) {
    switch (scaling) {
        case ics_medium: return "Medium";
        case ics_large: return "Large";
        default: return "Small";
    }
}

Ticonscaling TextToIconScaling(std::string_view text) {
    auto same = [&](std::string_view word) {
        // The lengths are compared first because std::equal reads as many characters of word as
        // text has. So "medium" matches, while "Medium " with a trailing space reads as Small.
        return text.size() == word.size() &&
               std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) {
                   // The casts are needed because std::tolower is undefined for negative char
                   // values.
                   return std::tolower(static_cast<unsigned char>(a)) ==
                          std::tolower(static_cast<unsigned char>(b));
               });
    };
    if (same("Medium")) return ics_medium;
    if (same("Large")) return ics_large;
    return ics_small;
}

int ScaleFontHeightBetween(int height, Ticonscaling from, Ticonscaling to) {
    return RoundHalfEven(height * Ratio(from, to));
}

int EditControlHeight(QWidget* widget) {
    if (!widget) return 0;
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
        qobject_cast<QComboBox*>(widget)) {
        // Spin boxes and combo boxes are measured by a line edit as well, so that all three get
        // the same height at the same font.
        QLineEdit probe;
        probe.setFont(widget->font());
        return probe.sizeHint().height();
    }
    if (qobject_cast<QTableView*>(widget)) {
        QLineEdit probe;
        probe.setFont(widget->font());
        // Gives a grid's row height: an edit hint of 28 with a text height of 17 gives max(24, 21)
        // = 24.
        return std::max(probe.sizeHint().height() - 4, QFontMetrics(widget->font()).height() + 4);
    }
    return widget->height();
}

// The first matching class decides and ends the work; a widget of no listed class stays as it is.
// Icon sizes and bar measures are set outright from the new scaling, whereas fonts and column
// widths are multiplied by the ratio.
void ScaleComponent(QWidget* w, Ticonscaling from, Ticonscaling to) {
    if (!w) return;
    const int icon = IconSizeOf(to);
    if (auto* menu = qobject_cast<QMenu*>(w)) {
        ScaleMenu(menu, to);
        return;
    }
    if (qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) ||
        qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w) ||
        qobject_cast<QGroupBox*>(w)) {
        ScaleFont(w, from, to);
        return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        ScaleFont(w, from, to);
        if (!button->icon().isNull()) button->setIconSize(QSize(icon, icon));
        return;
    }
    if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
        // The scroll position is given up: after a rescaling the view shows its top again.
        view->scrollToTop();
        ScaleFont(w, from, to);
        view->setIconSize(QSize(icon, icon));
        // A header with the desktop's font for headers keeps that font when its view's font
        // changes on a page not shown; resolved again it takes the new one.
        if (auto* header = qobject_cast<QHeaderView*>(w); header && !HasOwnFont(header)) header->setFont(QFont());
        if (auto* table = qobject_cast<QTableView*>(w)) {
            ScaleColumns(table->horizontalHeader(), from, to);
            // Measured after the font change above, so the new font counts. With an edit height of
            // 24 and icons of 32 pixels the row becomes 34.
            int row = std::max(EditControlHeight(w), icon + 2);
            table->verticalHeader()->setDefaultSectionSize(row);
            table->verticalHeader()->setMinimumSectionSize(std::min(row, 10));
        } else if (auto* tree = qobject_cast<QTreeView*>(w)) {
            ScaleColumns(tree->header(), from, to);
        }
        return;
    }
    if (auto* bar = qobject_cast<QScrollBar*>(w)) {
        // A view puts its scroll bars into container widgets of its own, so the view is the bar's
        // grandparent.
        if (bar->parentWidget() && qobject_cast<QAbstractItemView*>(bar->parentWidget()->parentWidget()))
            return;  // the scroll bars of a view follow the view
        if (bar->orientation() == Qt::Horizontal) bar->setFixedHeight(icon);
        else bar->setFixedWidth(icon);
        return;
    }
    if (auto* slider = qobject_cast<QSlider*>(w)) {
        if (slider->orientation() == Qt::Horizontal) slider->setFixedHeight(2 * icon);
        else slider->setFixedWidth(2 * icon);
        return;
    }
    if (auto* status = qobject_cast<QStatusBar*>(w)) {
        ScaleFont(w, from, to);
        // The font's pixel height plus 8: 21, 27 or 32.
        status->setMinimumHeight(ScaledFontHeight(to) + 8);
        return;
    }
    if (auto* toolbar = qobject_cast<QToolBar*>(w)) {
        toolbar->setIconSize(QSize(icon, icon));
        return;
    }
}

void ScaleFormComponents(QWidget* form, const std::vector<TStaticImageList*>& imageLists,
                         Ticonscaling from, Ticonscaling to, const TCanScaleEvent& canScale) {
    for (TStaticImageList* list : imageLists) {
        if (!list) continue;
        bool allow = true;
        if (canScale) canScale(nullptr, to, allow);
        if (allow) RescaleSquareImageList(*list, from, to);
    }
    if (!form) return;
    // Holds descendants at every depth, so refusing a container does not exclude its children;
    // canScale is asked about each. The pointers are collected beforehand, so the handler must not
    // delete widgets of the form.
    const auto children = form->findChildren<QWidget*>();
    for (QWidget* w : children) {
        bool allow = true;
        if (canScale) canScale(w, to, allow);
        if (allow) ScaleComponent(w, from, to);
    }
}

void ScaleMenu(QMenu* menu, Ticonscaling scaling) {
    if (!menu) return;
    QStyle* style = MenuStyle(scaling);
    // A menu can come here from ScaleFormComponents and again from TMenuPolisher; style and font
    // are set only when they differ.
    if (menu->style() != style) menu->setStyle(style);
    // The font of the window it pops up from, which the resizer has already set.
    const QWidget* owner = MenuOwnerWindow(menu);
    QFont font = owner ? owner->font() : menu->font();
    if (!owner) font.setPixelSize(ScaledFontHeight(scaling));
    if (menu->font() != font) menu->setFont(font);
}

void FitDialogToLayout(QWidget* dialog) {
    if (!dialog) return;
    QLayout* layout = dialog->layout();
    if (!layout) {
        dialog->adjustSize();
        return;
    }
    // Widgets whose fonts have just changed give their new size hints only once the layout is
    // recomputed; measured before that, word-wrapped labels keep their old heights.
    layout->invalidate();
    layout->activate();
    // Read after activate, which may itself raise the dialog's minimum size.
    const QSize minimum = dialog->minimumSize();
    const QSize maximum = dialog->maximumSize();
    const bool fixedWidth = minimum.width() == maximum.width();
    const bool fixedHeight = minimum.height() == maximum.height();
    // A fixed dialog never becomes smaller than it was made.
    QVariant design = dialog->property("vcDesignSize");
    // Remembered at the first fit, because setFixedHeight below overwrites the minimum and
    // maximum. With a design height of 300, content needing 420 gives 420, and content later
    // needing 280 gives 300 again.
    if (!design.isValid()) {
        design = dialog->size();
        dialog->setProperty("vcDesignSize", design);
    }
    const QSize designSize = design.toSize();
    const QSize hint = layout->totalSizeHint().expandedTo(layout->totalMinimumSize());
    int width = fixedWidth ? minimum.width() : std::clamp(hint.width(), minimum.width(), maximum.width());
    int height = hint.height();
    // Wrapped labels need more height the narrower they are, so the height is asked for at the
    // final width.
    if (layout->hasHeightForWidth())
        height = std::max(layout->totalHeightForWidth(width), layout->totalMinimumSize().height());
    if (fixedHeight) {
        height = std::max(height, designSize.height());
        // Must come before resize, which is bounded by the old fixed height otherwise.
        dialog->setFixedHeight(height);
    } else {
        height = std::clamp(height, minimum.height(), maximum.height());
    }
    dialog->resize(width, height);
}

// The form is the QObject parent and so deletes its resizer; form_ turns null by itself once the
// form goes.
TCustomDialogResizing::TCustomDialogResizing(QWidget* form) : QObject(form), form_(form) {
    AllResizers().push_back(this);
    InstallMenuPolisher();
}

TCustomDialogResizing::~TCustomDialogResizing() {
    auto& list = AllResizers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

TCustomDialogResizing* TCustomDialogResizing::OfWindow(const QWidget* widget) {
    const QWidget* window = MenuOwnerWindow(widget);
    // Without this check a resizer whose form_ has become null would match.
    if (!window) return nullptr;
    for (TCustomDialogResizing* resizer : AllResizers())
        if (resizer->form_ == window) return resizer;
    return nullptr;
}

void TCustomDialogResizing::RescaleForm(QWidget* form, Ticonscaling value) {
    if (!form) return;
    QFont font = form->font();
    font.setPixelSize(ScaledFontHeight(value));
    form->setFont(font);
    // current_ still holds the old scaling here. The form's font is set first because inheriting
    // widgets, row heights and menus are measured or filled from it.
    ScaleFormComponents(form, imageLists_, current_, value, OnCanScale);
    ScheduleToolbarRefresh();
}

void TCustomDialogResizing::FireScalingEvents(Ticonscaling value) {
    if (value == current_) return;
    // Both SetIconScaling methods call RescaleForm beforehand, so this handler finds the widgets
    // at their new sizes while IconScaling() still gives the old value.
    if (OnBeforeScaling) OnBeforeScaling(current_, value);
    current_ = value;
    if (OnAfterScaling) OnAfterScaling(value);
}

void TCustomDialogResizing::ScheduleToolbarRefresh() {
    // Several requests before the event loop runs again share one refresh.
    if (toolbarsRefresh_) return;
    toolbarsRefresh_ = true;
    // At idle time every toolbar measures itself anew.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, so that a request made during the refresh schedules another.
        toolbarsRefresh_ = false;
        if (auto* form = qobject_cast<QWidget*>(parent())) {
            for (QToolBar* bar : form->findChildren<QToolBar*>()) {
                bar->updateGeometry();
                bar->adjustSize();
            }
        }
    });
}

TDialogResizing::TDialogResizing(QWidget* dialog) : TCustomDialogResizing(dialog) {
    if (dialog) dialog->installEventFilter(this);
    ResizerList().push_back(this);
}

TDialogResizing::~TDialogResizing() {
    auto& list = ResizerList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TDialogResizing::SetIconScaling(Ticonscaling value) {
    // Set even when the value is only remembered or unchanged, so the next ApplyOnActivate
    // refreshes the wrapped labels.
    labelsRefresh_ = true;
    if (!activated_ || !form_) {
        pending_ = value;
        return;
    }
    if (value == current_) return;
    RescaleForm(form_, value);
    FireScalingEvents(value);
    // The dialog takes the size its content needs at the new fonts and is centred on its screen.
    FitDialogToLayout(form_);
    QSize size = form_->frameGeometry().size();
    QScreen* screen = form_->screen() ? form_->screen() : QGuiApplication::primaryScreen();
    if (screen && (size.width() > 0 || size.height() > 0)) {
        QRect area = screen->geometry();
        // A frame 800 wide on a screen 1920 wide starts at 560; one wider than the screen starts
        // at its left edge.
        int left = size.width() > area.width() ? 0 : (area.width() - size.width()) / 2;
        int top = size.height() > area.height() ? 0 : (area.height() - size.height()) / 2;
        form_->move(area.left() + left, area.top() + top);
    }
}

void TDialogResizing::ApplyOnActivate() {
    if (!activated_) {
        // Set before the call, which would otherwise only store the value in pending_ again. If
        // pending_ equals current_, as with Small at first, the dialog is neither fitted nor
        // moved.
        activated_ = true;
        SetIconScaling(pending_);
    }
    if (labelsRefresh_ && form_) {
        for (QLabel* label : form_->findChildren<QLabel*>())
            if (label->wordWrap()) label->updateGeometry();
        labelsRefresh_ = false;
    }
}

bool TDialogResizing::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees Show before the dialog does, so the scaling is in place when the dialog
    // handles it.
    if (watched == form_ && event->type() == QEvent::Show) ApplyOnActivate();
    return false;
}

TMainformResizing::TMainformResizing(QWidget* form) : TCustomDialogResizing(form) {}

void TMainformResizing::SetIconScaling(Ticonscaling value) {
    if (value == current_) return;
    // Without a form the scaling is still recorded and the events still fire.
    if (form_) RescaleForm(form_, value);
    FireScalingEvents(value);
}

// Refers to the live list, which changes whenever a dialog resizer is created or destroyed; copy
// it before doing either in a loop.
const std::vector<TDialogResizing*>& DialogResizers() { return ResizerList(); }

void SetIconScalingOfAllDialogs(Ticonscaling scaling) {
    // Dialogs created by a scaling handler during the loop do not disturb it and are not part of
    // this round.
    auto list = ResizerList();  // a copy: the count is taken once
    for (TDialogResizing* r : list) r->SetIconScaling(scaling);
}

}  // namespace vc
