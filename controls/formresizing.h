// Form layout and icon scaling on Qt: three sizes (Small, Medium, Large) fix the icon size, the form
// font, a scale factor and a few control measures. Qt layouts place the controls; the resizers here
// set fonts, icon sizes and column widths, keep a dialog's scaling pending until its first
// activation, size and centre dialogs, and hand a new scaling to every live dialog at once.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>

#include "model/iconscaling.h"

class QEvent;
class QMenu;
class QWidget;

namespace vc {

class TStaticImageList;

// Form font height in pixels (the absolute value of the stored -13, -19, -24).
int ScaledFontHeight(Ticonscaling scaling);
// Thumb length of a track bar: 20, 30, 40.
int TrackBarThumbLength(Ticonscaling scaling);

// The texts stored in settings: "Small", "Medium", "Large"; any other text reads as Small.
std::string IconScalingToText(Ticonscaling scaling);
Ticonscaling TextToIconScaling(std::string_view text);

// A font height scaled between two sizes, rounded to the nearest integer with halves to even
// (-13 from Small to Medium gives -20).
int ScaleFontHeightBetween(int height, Ticonscaling from, Ticonscaling to);

// The height an edit box of automatic height gets for the widget's font; other widgets keep theirs.
int EditControlHeight(QWidget* widget);

// May exclude one widget (or image list, as nullptr widget) from automatic rescaling.
using TCanScaleEvent = std::function<void(QObject* component, Ticonscaling newScaling, bool& allow)>;
using TBeforeScalingEvent = std::function<void(Ticonscaling oldScaling, Ticonscaling newScaling)>;
using TAfterScalingEvent = std::function<void(Ticonscaling scaling)>;

// Rescales one widget by its class: fonts of widgets with a font of their own, icon sizes, column
// widths and row heights of grids and lists, status bar and track bar measures. Popup menus are
// windows of their own and inherit no font from their form: they get the form's font and icons of
// the new size.
void ScaleComponent(QWidget* widget, Ticonscaling oldScaling, Ticonscaling newScaling);
// The image lists first (so the widgets that show them see the new size), then every widget of the
// form, each unless canScale refuses it.
void ScaleFormComponents(QWidget* form, const std::vector<TStaticImageList*>& imageLists,
                         Ticonscaling oldScaling, Ticonscaling newScaling,
                         const TCanScaleEvent& canScale);

class TCustomDialogResizing : public QObject {
public:
    explicit TCustomDialogResizing(QWidget* form);
    ~TCustomDialogResizing() override;
    Ticonscaling IconScaling() const { return current_; }

    TCanScaleEvent OnCanScale;
    TBeforeScalingEvent OnBeforeScaling;
    TAfterScalingEvent OnAfterScaling;

    // Image lists of the form that follow its scaling.
    void AddImageList(TStaticImageList* list) { imageLists_.push_back(list); }

    // The resizer of a window (for a popup menu: of the window it pops up from), or nullptr.
    static TCustomDialogResizing* OfWindow(const QWidget* widget);

protected:
    void RescaleForm(QWidget* form, Ticonscaling value);
    void FireScalingEvents(Ticonscaling value);
    void ScheduleToolbarRefresh();

    QPointer<QWidget> form_;
    Ticonscaling current_ = ics_small;
    std::vector<TStaticImageList*> imageLists_;
    bool toolbarsRefresh_ = false;
};

// A popup menu at a scaling: the font of the window it pops up from and icons of the scaling's
// size.
void ScaleMenu(QMenu* menu, Ticonscaling scaling);

// Sizes a dialog to what its layout needs at its present fonts (word-wrapped labels included). A
// dialog of fixed width keeps it and takes the height its content needs at that width; a dialog of
// fixed height gets the new height as its fixed height.
void FitDialogToLayout(QWidget* dialog);

// A dialog's resizer: a scaling given before the first activation is only remembered and applied
// when the dialog is first shown. The dialog is then sized to its layout and centred on the screen.
class TDialogResizing : public TCustomDialogResizing {
public:
    explicit TDialogResizing(QWidget* dialog);
    ~TDialogResizing() override;

    QWidget* DestinationForm() const { return form_; }
    void SetIconScaling(Ticonscaling value);
    // Runs on every activation (the resizer watches the dialog's show events itself).
    void ApplyOnActivate();
    bool Activated() const { return activated_; }
    Ticonscaling PendingScaling() const { return pending_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool activated_ = false;
    Ticonscaling pending_ = ics_small;
    bool labelsRefresh_ = false;
};

// The main window's resizer: a new scaling applies at once; the window keeps its size and place.
class TMainformResizing : public TCustomDialogResizing {
public:
    explicit TMainformResizing(QWidget* form);
    QWidget* AssociatedForm() const { return form_; }
    void SetIconScaling(Ticonscaling value);
};

// Every live dialog resizer, in creation order.
const std::vector<TDialogResizing*>& DialogResizers();
void SetIconScalingOfAllDialogs(Ticonscaling scaling);

}  // namespace vc
