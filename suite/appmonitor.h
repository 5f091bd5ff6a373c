// Watching the programs this program starts and docking their main windows into panels: the list of
// the desktop's windows with their processes, the known applications (which program files may be
// started and docked, in which version), the windows that are never taken as a main window, and the
// monitor that binds each started process to its window on a 1 s tick.
//
// The monitor itself touches no toolkit and no display: the desktop (windows, processes, files) and
// the panels are interfaces, so the state machine runs on scripted ticks in tests. The X11 desktop
// and the Qt panel are suite/x11desktop.h and suite/apppanel.h.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/apphelpers.h"

namespace vc {

// A window of the desktop; 0 is none.
using TWindowHandle = uint64_t;

struct TWindowRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool Empty() const { return width <= 0 || height <= 0; }
    bool operator==(const TWindowRect&) const = default;
};

// One window as the desktop lists it.
struct TDesktopWindow {
    TWindowHandle window = 0;
    int64_t processId = 0;
    std::string caption;
    std::string className;
    int width = 0, height = 0;
    bool visible = true;
    bool toolWindow = false;
    bool hasParent = false;  // below another window (docked ones are)
    bool owned = false;      // transient for another window
};

struct TProcessItem {
    int64_t processId = 0;
    std::string programFile;
};

// What the monitor needs of the system.
class TDesktop {
public:
    virtual ~TDesktop() = default;
    // The visible top-level windows, then, when parent is not 0, every window below parent.
    virtual std::vector<TDesktopWindow> EnumerateWindows(TWindowHandle parent) = 0;
    virtual std::vector<TProcessItem> Processes() = 0;
    // The program file of a running process; empty when it cannot be read.
    virtual std::string ProgramFileOf(int64_t processId) = 0;
    // Runs program with its arguments (no shell) in folder.
    virtual bool StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                              const std::string& folder, int64_t& processId) = 0;
    virtual bool FileExists(const std::string& path) = 0;
    virtual int64_t FileSize(const std::string& path) = 0;
    // False for a file that carries no version.
    virtual bool FileVersion(const std::string& path, TVersionNumber& version) = 0;
    // The window exists, is shown and has a size.
    virtual bool WindowUsable(TWindowHandle window) = 0;
    virtual TWindowHandle ForegroundWindow() = 0;
    virtual void BringToFront(TWindowHandle window) = 0;
    // Asks a process to end (a hosted program that never showed up).
    virtual void TerminateProcess(int64_t processId) = 0;
    // The window is still there, shown or not (a docked window hides with its host).
    virtual bool WindowExists(TWindowHandle window) { return WindowUsable(window); }
    // Shows a window on the screen again (one given back to the desktop).
    virtual void ShowWindow(TWindowHandle window) { (void)window; }
    // Where the window stands on the screen; empty when that cannot be told.
    virtual TWindowRect ScreenRect(TWindowHandle window) {
        (void)window;
        return {};
    }
};

// The look of a panel's text (button face and centred, or caption colours at the top).
enum class TPanelLook { plain, activeCaption, inactiveCaption, waiting };

class TApplicationItem;

// A panel that takes a docked window.
class TDockPanel {
public:
    virtual ~TDockPanel() = default;
    // False where windows of other programs cannot be embedded: the program then runs in its own
    // window and is driven by messages alone.
    virtual bool CanEmbed() const = 0;
    // Makes window a child of the panel (without its frame, and without its caption bar when
    // hideCaption is set); false when that fails.
    virtual bool Embed(TWindowHandle window, bool hideCaption) = 0;
    // Gives the window back to the desktop at rect (empty: where it is); a window that has gone
    // (exists false) is only let go of.
    virtual void Release(TWindowHandle window, const TWindowRect& rect, bool exists) = 0;
    // The client rectangle the window is placed in, and the window's place inside it.
    virtual TWindowRect ClientRect() const = 0;
    virtual TWindowRect WindowRect() const = 0;
    virtual void MoveWindow(const TWindowRect& rect) = 0;
    // The panel's font height in pixels.
    virtual int FontPixelHeight() const = 0;
    virtual void ShowText(const std::string& text, TPanelLook look) = 0;
    // Called before a window is docked into the panel.
    std::function<void(TApplicationItem*)> OnResize;
};

// A known application: which program files may be started and how.
struct Tknownapp {
    std::string name;
    // 2 characters ("< ", "= ", "> ", "<=", ">=", "? "), two #0 for no rule.
    std::string versionOperator = std::string(2, '\0');
    TVersionNumber version;
    uint8_t kind = 2;  // 1 not supported, 2 may be docked, 3 only as an external program
    bool captionInPanel = false;
    int minWidth = 0, minHeight = 0;  // -1 and -1: the window's own size before docking
    // ";"-separated: the program file name's mask (at most one "*"), then files that must lie beside it.
    std::string files;
    int64_t size = 0;
    std::string reason;
    std::string captionPattern, classPattern;
};
bool operator==(const Tknownapp& a, const Tknownapp& b);

// The #0 text: any value.
inline const std::string AnyValue(1, '\0');

// A window never taken as a program's main window; each field the #0 text for any.
struct Tappwindow {
    std::string programFile = AnyValue;
    std::string caption = AnyValue;
    std::string className = AnyValue;

    bool operator==(const Tappwindow&) const = default;
};

// The program-wide lists.
std::vector<Tknownapp>& KnownApplications();
std::vector<Tappwindow>& ForbiddenWindows();
// Appends an entry unless an equal one is there already, so repeated set-ups add nothing.
void AddKnownApplication(const Tknownapp& app);
void AddForbiddenWindow(const Tappwindow& window);

// The name part of fileName against a mask: without "*" the whole name, with one "*" the text
// before it begins and the text after it ends the name; without regard to case.
bool MatchesFileMask(const std::string& fileName, const std::string& mask);
bool IsForbiddenWindow(const std::string& programFile, const std::string& caption, const std::string& className);

// Results of IdentifyKnownApplication.
enum : int { kaUnknown = 0, kaNotSupported = 1, kaDockable = 2, kaExternal = 3, kaFileMissing = 4, kaBadVersion = 5 };

int IdentifyKnownApplication(TDesktop& desktop, const std::string& name, const std::string& programFile,
                             int& knownIndex, TVersionNumber& version, TVersionNumber& minimum);
// The message for an identification result; empty when there is nothing to tell.
std::string IdentificationMessage(int result, const std::string& programFile, int knownIndex,
                                  const TVersionNumber& minimum, bool docking);

// One window of the list. States: 0 unchanged, 1 changed, 2 new, 3 not seen in the last
// enumeration, 4 to be re-examined, 5 gone while its process still has other windows.
struct TWindowItem {
    std::string caption;
    std::string programFile;
    TWindowHandle window = 0;
    int64_t processId = 0;
    std::string className;
    uint8_t state = 2;
    int width = 0, height = 0;
};

// The desktop's windows, kept between enumerations so that each window's change shows.
class TAppInfo {
public:
    explicit TAppInfo(TDesktop& desktop) : desktop_(desktop) {}

    // Enumerates (parent 0 or a window whose children count too) and marks each window's state;
    // OnAfterUpdateList sees the states, then windows in states 3 and 5 are dropped.
    void Refresh(TWindowHandle parent, bool includeToolWindows, bool includeParented, bool includeOwned);
    std::vector<TWindowItem>& Windows() { return windows_; }
    std::vector<TProcessItem>& ProcessList() { return processes_; }
    void RefreshProcessList() { processes_ = desktop_.Processes(); }

    std::function<void(bool& cancel)> OnBeforeUpdateList;
    std::function<void()> OnAfterUpdateList;

private:
    TDesktop& desktop_;
    std::vector<TWindowItem> windows_;
    std::vector<TProcessItem> processes_;
};

// One program started by the monitor. State 0 started and waiting for its window, 1 running.
class TApplicationItem {
public:
    std::string programFile;
    std::string caption, className;
    uint8_t state = 0;
    int64_t processId = 0;
    TDockPanel* panel = nullptr;
    TWindowHandle window = 0;
    TWindowRect savedRect;
    int knownIndex = -1;
    int secondsWaited = 0;
    bool docked = false;
    bool firstPlacement = false;
    // Runs in its own window because the panel cannot embed.
    bool ownWindow = false;
    int width = 0, height = 0;  // the window's size when it was bound
    int ticksGone = 0;          // ticks that found the process gone
};

class TApplicationMonitor {
public:
    // owner: the window whose children are enumerated too (docked windows sit below it), or 0.
    TApplicationMonitor(TDesktop& desktop, TWindowHandle owner);
    ~TApplicationMonitor();

    // Identifies the program file as a known application and starts it; true when an item was
    // registered. With showMessages the identification message goes to the user interface.
    bool StartApplication(const std::string& name, const std::string& programFile,
                          const std::vector<std::string>& parameters, TDockPanel* panel, bool showMessages,
                          bool external);
    // One tick of the 1 s timer.
    void Tick();
    bool TimerEnabled() const { return timerEnabled_; }
    void SetOwnerWindow(TWindowHandle owner) { owner_ = owner; }

    void RepositionAll(bool force, bool initial);
    TApplicationItem* FindByPanel(TDockPanel* panel);
    int Count() const { return static_cast<int>(items_.size()); }
    TApplicationItem& Item(int index) { return *items_[static_cast<size_t>(index)]; }
    // Fires the removed event, then undocks the window.
    void DeleteItem(TApplicationItem* item);
    // The panel is going away: its item is deleted.
    void PanelDestroyed(TDockPanel* panel);

    void Place(TApplicationItem& item, bool force, bool initial);
    void UpdateDisplay(TApplicationItem& item);

    std::function<void(TApplicationItem&)> OnDocked;
    std::function<void(TApplicationItem&)> OnItemRemoved;

private:
    bool Dock(TApplicationItem& item);
    void Undock(TApplicationItem& item);
    void AfterUpdateList();
    TApplicationItem* ItemOfProcess(int64_t pid, const std::string& programFile, uint8_t state);
    bool DockedItemOfProcess(int64_t pid) const;
    void Purge();

    TDesktop& desktop_;
    TAppInfo info_;
    TWindowHandle owner_ = 0;
    std::vector<std::unique_ptr<TApplicationItem>> items_;
    bool timerEnabled_ = false;
};

}  // namespace vc
