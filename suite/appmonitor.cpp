/*
 * Starts outside programs, finds their windows on the desktop and docks them into panels of this
 * program. StartApplication checks a program against the known list and registers an item for its
 * process; each Tick then refreshes the window list, whose callback AfterUpdateList binds new
 * windows to waiting items and docks them. The window states set during a refresh carry the work
 * from one step to the next and are valid only in that order. Items end in DeleteItem, which gives
 * the window back, when their window closes, their process dies or their panel goes.
 */
#include "suite/appmonitor.h"

#include <algorithm>
#include <filesystem>

#include "model/textfields.h"
#include "model/userinterface.h"

namespace vc {

namespace {

namespace fs = std::filesystem;

bool Same(const std::string& a, const std::string& b) { return SameTextIgnoringCase(a, b); }

std::string NamePart(const std::string& path) { return fs::path(path).filename().string(); }

// Always returns at least one field, so callers may read the first unchecked. Empty fields are
// kept: "a.exe;b.dll;" gives three, the last one empty.
std::vector<std::string> SplitFiles(const std::string& files) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t semicolon = files.find(';', start);
        fields.push_back(files.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start));
        if (semicolon == std::string::npos) break;
        start = semicolon + 1;
    }
    return fields;
}

// Joins both halves so that one comparison orders versions: ms 2 with ls 0 lies just above ms 1
// with ls 4294967295. The widening must come before the shift, which would otherwise push a 32-bit
// value out of range.
uint64_t Key(const TVersionNumber& v) { return (static_cast<uint64_t>(v.ms) << 32) | v.ls; }

// A file version against a rule; an operator the table does not know accepts every version.
bool VersionPasses(const std::string& op, const TVersionNumber& file, const TVersionNumber& rule) {
    const uint64_t f = Key(file), r = Key(rule);
    // Operators are two characters long, the single signs padded with a space.
    if (op == "< ") return f < r;
    if (op == "= ") return f == r;
    if (op == "> ") return f > r;
    if (op == "<=") return f <= r;
    if (op == ">=") return f >= r;
    return true;
}

bool MatchesPattern(const std::string& pattern, const std::string& value, bool fileMask) {
    // The wildcard is tested first and matches any value, so it is never compared as text.
    if (pattern == AnyValue) return true;
    return fileMask ? MatchesFileMask(value, pattern) : Same(pattern, value);
}

// The same program file: paths compare as the file system resolves them, as a process's program
// file is read with its links resolved.
std::string Canonical(const std::string& path) {
    std::error_code ec;
    // The weak form also accepts a path whose last parts do not exist. If resolving fails, the
    // path is returned as given, so two equal spellings still match.
    const fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? path : p.string();
}

}  // namespace

std::vector<Tknownapp>& KnownApplications() {
    // Built on first use, so entries can be added from any static initialiser. Running items store
    // an index into this list: removing or reordering entries while items exist would point them
    // at another program.
    static std::vector<Tknownapp> list;
    return list;
}

std::vector<Tappwindow>& ForbiddenWindows() {
    static std::vector<Tappwindow> list;
    return list;
}

bool operator==(const Tknownapp& a, const Tknownapp& b) {
    return a.name == b.name && a.versionOperator == b.versionOperator && a.version.ms == b.version.ms &&
           a.version.ls == b.version.ls && a.kind == b.kind && a.captionInPanel == b.captionInPanel &&
           a.minWidth == b.minWidth && a.minHeight == b.minHeight && a.files == b.files && a.size == b.size &&
           a.reason == b.reason && a.captionPattern == b.captionPattern && a.classPattern == b.classPattern;
}

void AddKnownApplication(const Tknownapp& app) {
    auto& list = KnownApplications();
    // Only exact duplicates are dropped. Rules for one program that differ in version or size live
    // side by side, and their order counts, since identification takes the first that fits.
    if (std::find(list.begin(), list.end(), app) == list.end()) list.push_back(app);
}

void AddForbiddenWindow(const Tappwindow& window) {
    auto& list = ForbiddenWindows();
    if (std::find(list.begin(), list.end(), window) == list.end()) list.push_back(window);
}

bool MatchesFileMask(const std::string& fileName, const std::string& mask) {
    const std::string name = NamePart(fileName);
    const size_t star = mask.find('*');
    if (star == std::string::npos) return Same(name, mask);
    // Only the first star is a wildcard; a later one is compared as a plain character.
    const std::string before = mask.substr(0, star), after = mask.substr(star + 1);
    // Keeps the two parts from overlapping: "aba" must not match "ab*ba", which needs at least
    // four characters.
    if (name.size() < before.size() + after.size()) return false;
    return Same(name.substr(0, before.size()), before) && Same(name.substr(name.size() - after.size()), after);
}

bool IsForbiddenWindow(const std::string& programFile, const std::string& caption, const std::string& className) {
    // One entry must match in all three parts. The program is compared by file name with an
    // optional star, caption and class as whole texts without regard to case.
    for (const Tappwindow& w : ForbiddenWindows())
        if (MatchesPattern(w.programFile, programFile, true) && MatchesPattern(w.caption, caption, false) &&
            MatchesPattern(w.className, className, false))
            return true;
    return false;
}

int IdentifyKnownApplication(TDesktop& desktop, const std::string& name, const std::string& programFile,
                             int& knownIndex, TVersionNumber& version, TVersionNumber& minimum) {
    // The results are cleared first, so they are defined on every return.
    knownIndex = -1;
    version = {};
    minimum = {};
    if (!desktop.FileExists(programFile)) return kaFileMissing;
    const bool hasVersion = desktop.FileVersion(programFile, version);
    const fs::path folder = fs::path(programFile).parent_path();
    int result = kaUnknown;
    const auto& list = KnownApplications();
    for (size_t i = 0; i < list.size(); ++i) {
        const Tknownapp& app = list[i];
        const std::vector<std::string> files = SplitFiles(app.files);
        // The first field of the file list is the mask of the program itself; the others are
        // companion files that must lie in the same folder.
        if (!MatchesFileMask(programFile, files[0])) continue;
        if (!name.empty() && !Same(name, app.name)) continue;
        bool present = true;
        for (size_t f = 1; f < files.size() && present; ++f)
            if (!files[f].empty() && !desktop.FileExists((folder / files[f]).string())) present = false;
        if (!present) continue;
        if (app.size > 0 && desktop.FileSize(programFile) != app.size) continue;
        const bool noRule = app.versionOperator == std::string(2, '\0');
        bool versionOk = noRule;
        // A file without version information passes only under "? ". If it does have a version,
        // that same operator is unknown to VersionPasses and accepts it.
        if (!noRule) versionOk = hasVersion ? VersionPasses(app.versionOperator, version, app.version)
                                            : app.versionOperator == "? ";
        // A failed version does not end the search, as a later entry may cover this version. If
        // none does, the last entry that failed supplies the index and the minimum for the
        // message.
        if (!versionOk) {
            result = kaBadVersion;
            knownIndex = static_cast<int>(i);
            minimum = app.version;
            continue;
        }
        knownIndex = static_cast<int>(i);
        return app.kind;
    }
    if (result != kaBadVersion) knownIndex = -1;
    return result;
}

std::string IdentificationMessage(int result, const std::string& programFile, int knownIndex,
                                  const TVersionNumber& minimum, bool docking) {
    const auto& list = KnownApplications();
    // The index is -1 for an unknown program; the file name then stands in for the application's
    // name.
    const bool known = knownIndex >= 0 && knownIndex < static_cast<int>(list.size());
    const std::string appName = known ? list[static_cast<size_t>(knownIndex)].name : NamePart(programFile);
    const std::string quotedFile = "\"" + NamePart(programFile) + "\"";
    switch (result) {
        case kaUnknown:
            return quotedFile + " is not a known application\r\nor not all necessary files are present!";
        case kaNotSupported: {
            std::string text = "\"" + appName + "\" is not supported by Vellumcrag!";
            if (known && !list[static_cast<size_t>(knownIndex)].reason.empty())
                text += "\r\nReason: " + list[static_cast<size_t>(knownIndex)].reason;
            return text;
        }
        case kaExternal:
            // A message here does not mean failure: StartApplication still starts the program,
            // only without a panel.
            if (!docking) return {};
            return "\"" + appName + "\" cannot be executed in a panel!\r\nBut you may start it as an external application.";
        case kaFileMissing:
            return "EXE file not found!";
        case kaBadVersion:
            return "Illegal version of " + quotedFile + ".\r\nPlease try to download a newer version (minimum " +
                   VersionToText(minimum) + ")!";
        default:
            return {};
    }
}

// ---------------------------------------------------------------------------------------------

void TAppInfo::Refresh(TWindowHandle parent, bool includeToolWindows, bool includeParented, bool includeOwned) {
    bool cancel = false;
    if (OnBeforeUpdateList) OnBeforeUpdateList(cancel);
    if (cancel) return;
    // Mark and sweep: everything counts as gone (3) until the enumeration finds it again. State 4,
    // a window waiting for another docking try, is left alone so that it can be told apart below.
    for (TWindowItem& w : windows_)
        if (w.state != 4) w.state = 3;
    for (const TDesktopWindow& d : desktop_.EnumerateWindows(parent)) {
        // Visibility matters only for windows without a parent, so hiding a parented window does
        // not by itself make it look closed.
        if (!d.hasParent && !d.visible) continue;
        if (d.owned && !includeOwned) continue;
        if (d.hasParent && !includeParented) continue;
        if (d.toolWindow && !includeToolWindows) continue;
        auto it = std::find_if(windows_.begin(), windows_.end(), [&](const TWindowItem& w) {
            // The handle alone is not enough, since the system can give a closed window's handle
            // to a new one.
            return w.processId == d.processId && w.window == d.window && Same(w.className, d.className);
        });
        if (it == windows_.end()) {
            // Adding may move the vector's storage, so the iterator is taken anew.
            windows_.push_back(TWindowItem{});
            it = windows_.end() - 1;
            it->state = 2;
        } else if (Same(it->caption, d.caption) && it->state != 4) {
            // 0 is unchanged, 1 changed or to be tried again, 2 new. AfterUpdateList works on 1
            // and 2, so a window in state 4 must become 1 even when its caption is the same.
            it->state = 0;
        } else {
            it->state = 1;
        }
        it->caption = d.caption;
        it->window = d.window;
        it->className = d.className;
        it->processId = d.processId;
        it->width = d.width;
        it->height = d.height;
        // Kept once known, so a window can still be matched to its item after its process has
        // ended.
        if (it->programFile.empty()) it->programFile = desktop_.ProgramFileOf(d.processId);
    }
    for (TWindowItem& w : windows_)
        if (w.state == 4) w.state = 1;
    // The callback runs before the erase because it has to see the windows that went, states 3 and
    // 5.
    if (OnAfterUpdateList) OnAfterUpdateList();
    std::erase_if(windows_, [](const TWindowItem& w) { return w.state == 3 || w.state == 5; });
}

// ---------------------------------------------------------------------------------------------

TApplicationMonitor::TApplicationMonitor(TDesktop& desktop, TWindowHandle owner)
    : desktop_(desktop), info_(desktop), owner_(owner) {
    // The callback holds this object's address, so the monitor must stay where it was built.
    info_.OnAfterUpdateList = [this] { AfterUpdateList(); };
}

TApplicationMonitor::~TApplicationMonitor() {
    while (!items_.empty()) DeleteItem(items_.back().get());
}

bool TApplicationMonitor::StartApplication(const std::string& name, const std::string& programFile,
                                           const std::vector<std::string>& parameters, TDockPanel* panel,
                                           bool showMessages, bool external) {
    std::error_code ec;
    // Made absolute because the companion files and the working folder are both taken from this
    // path.
    const std::string full = fs::absolute(fs::path(programFile), ec).lexically_normal().string();
    int knownIndex = -1;
    TVersionNumber version, minimum;
    const int result = IdentifyKnownApplication(desktop_, name, full, knownIndex, version, minimum);
    const bool docking = !external && panel;
    if (showMessages) {
        const std::string message = IdentificationMessage(result, full, knownIndex, minimum, docking);
        if (!message.empty()) UserInterface().ShowMessage(message);
    }
    if (result != kaDockable && result != kaExternal) return false;

    int64_t pid = 0;
    const std::string folder = fs::path(full).parent_path().string();
    if (!desktop_.StartProcess(full, parameters, folder, pid)) return false;
    info_.RefreshProcessList();
    const auto& processes = info_.ProcessList();
    // A process that is already missing from the list has nothing to dock, so no item is made for
    // it.
    if (std::none_of(processes.begin(), processes.end(),
                     [pid](const TProcessItem& p) { return p.processId == pid; }))
        return false;

    auto item = std::make_unique<TApplicationItem>();
    const Tknownapp& app = KnownApplications()[static_cast<size_t>(knownIndex)];
    // Stored in resolved form, since later comparisons resolve the window's program path in the
    // same way.
    item->programFile = Canonical(full);
    item->processId = pid;
    item->knownIndex = knownIndex;
    item->caption = app.captionPattern;
    item->className = app.classPattern;
    // Item state 0 waits for a window, 1 is settled. An external start begins at 1, so
    // AfterUpdateList never tries to bind a window to it.
    item->state = external ? 1 : 0;
    // A program that may only run externally gets no panel even when one was asked for.
    item->panel = (external || result == kaExternal) ? nullptr : panel;
    // Starting at 1 makes the waiting text appear at once, as UpdateDisplay shows it only above 0.
    item->secondsWaited = 1;
    TApplicationItem* registered = item.get();
    items_.push_back(std::move(item));
    timerEnabled_ = true;
    UpdateDisplay(*registered);
    return true;
}

TApplicationItem* TApplicationMonitor::ItemOfProcess(int64_t pid, const std::string& programFile, uint8_t state) {
    for (auto& item : items_)
        if (item->state == state && item->processId == pid && item->programFile == Canonical(programFile))
            return item.get();
    return nullptr;
}

bool TApplicationMonitor::DockedItemOfProcess(int64_t pid) const {
    return std::any_of(items_.begin(), items_.end(),
                       [pid](const auto& item) { return item->docked && item->processId == pid; });
}

void TApplicationMonitor::Tick() {
    // Tool windows are left out: floating toolbars of a hosted program are tool windows here, and
    // their class is the program's own, so the forbidden list cannot tell them apart.
    info_.Refresh(owner_, false, true, true);

    // Seconds waited, shown while a started program has not docked yet.
    for (auto& item : items_) {
        if (item->panel && !item->docked && item->state == 0 && item->knownIndex >= 0)
            ++item->secondsWaited;
        else
            item->secondsWaited = 0;
        UpdateDisplay(*item);
    }
    Purge();
    if (items_.empty()) timerEnabled_ = false;
}

void TApplicationMonitor::AfterUpdateList() {
    auto& windows = info_.Windows();
    // Windows that went: a process that keeps another window lives on (a splash window replaced by
    // the main window); otherwise its program has closed its window.
    for (TWindowItem& w : windows) {
        if (w.state != 3) continue;
        // A window already set to 5 also counts as another one. That is sound because the first 5
        // of a process needs a window that is really still there.
        const bool other = std::any_of(windows.begin(), windows.end(), [&](const TWindowItem& o) {
            return &o != &w && o.processId == w.processId && o.state != 3;
        });
        if (other) {
            w.state = 5;
            continue;
        }
        // The settled item is preferred; one still waiting is taken only if there is none.
        TApplicationItem* item = ItemOfProcess(w.processId, w.programFile, 1);
        if (!item) item = ItemOfProcess(w.processId, w.programFile, 0);
        // While the process has a docked item nothing is deleted here; Purge removes that item
        // once the process itself has gone.
        if (item && !DockedItemOfProcess(w.processId) && !IsForbiddenWindow(w.programFile, w.caption, w.className))
            DeleteItem(item);
    }

    for (size_t i = 0; i < windows.size(); ++i) {
        TWindowItem& w = windows[i];
        if (w.state != 2 && w.state != 1) continue;
        const bool forbidden = IsForbiddenWindow(w.programFile, w.caption, w.className);
        bool bound = false;
        // The first pass looks for an item that already holds this window, the second for one
        // without a window. A window whose docking failed thus returns to its own item before a
        // fresh item can claim it.
        for (int attempt = 0; attempt < 2 && !bound; ++attempt) {
            if (forbidden || DockedItemOfProcess(w.processId)) break;
            for (auto& entry : items_) {
                TApplicationItem& item = *entry;
                if (item.state != 0 || item.processId != w.processId) continue;
                if (attempt == 0 ? item.window != w.window : item.window != 0) continue;
                if (item.programFile != Canonical(w.programFile)) continue;
                // Filled only on first binding. The size kept here is the window's own, which
                // Place uses as a minimum for programs with minimum -1.
                if (item.window == 0) {
                    item.window = w.window;
                    item.processId = w.processId;
                    item.className = w.className;
                    item.caption = w.caption;
                    item.width = w.width;
                    item.height = w.height;
                }
                bound = true;
                const auto& list = KnownApplications();
                if (item.knownIndex >= 0 && item.knownIndex < static_cast<int>(list.size()) &&
                    list[static_cast<size_t>(item.knownIndex)].kind == kaDockable) {
                    if (Dock(item)) {
                        item.state = 1;
                        if (OnDocked) OnDocked(item);
                    } else {
                        // The item keeps its window and state 0, and the next refresh turns 4 into
                        // 1, so docking is tried again.
                        w.state = 4;
                        timerEnabled_ = true;
                    }
                }
                break;
            }
        }
        // Only a window seen for the first time can replace an old one.
        if (bound || w.state != 2 || forbidden) continue;
        // A new window of a running program whose old window has gone (a splash window, or a main
        // window made anew) takes the old one's place.
        for (auto& entry : items_) {
            TApplicationItem& item = *entry;
            if (item.state != 1 || item.processId != w.processId || item.window == w.window) continue;
            auto old = std::find_if(windows.begin(), windows.end(),
                                    [&](const TWindowItem& o) { return o.window == item.window; });
            // The old window must have gone in this same refresh: its state 5 was set by the loop
            // above, and the entry is erased when this function returns. The same class is
            // required, so a dialog does not take the main window's place.
            if (old == windows.end() || old->state != 5 || !Same(old->className, w.className) ||
                Canonical(old->programFile) != Canonical(w.programFile))
                continue;
            // The old window no longer exists, so no place to return to is given and the last
            // argument is false, as Undock passes it for a vanished window. Dock refuses an item
            // still marked docked, so the flags are cleared first.
            if (item.docked && item.panel) item.panel->Release(item.window, {}, false);
            item.docked = false;
            item.ownWindow = false;
            item.window = w.window;
            item.caption = w.caption;
            item.width = w.width;
            item.height = w.height;
            if (!Dock(item)) w.state = 4;
            break;
        }
    }
}

void TApplicationMonitor::Purge() {
    info_.RefreshProcessList();
    const auto& processes = info_.ProcessList();
    for (size_t i = 0; i < items_.size();) {
        TApplicationItem* item = items_[i].get();
        const bool alive = std::any_of(processes.begin(), processes.end(),
                                       [&](const TProcessItem& p) { return p.processId == item->processId; });
        if (alive || item->state > 1) {
            // The count starts over whenever the process is seen, so only two misses in a row
            // delete the item.
            item->ticksGone = 0;
            ++i;
            continue;
        }
        // The first tick that misses the process only counts, the second deletes its item.
        if (++item->ticksGone < 2) {
            ++i;
            continue;
        }
        // The index stays, because the next item moves into this place.
        DeleteItem(item);
    }
}

bool TApplicationMonitor::Dock(TApplicationItem& item) {
    // A docked item is refused, so a second call cannot overwrite savedRect with the position
    // inside the panel.
    if (!item.window || item.docked || !item.panel || item.knownIndex < 0) return false;
    if (!desktop_.WindowUsable(item.window)) return false;
    if (!item.panel->CanEmbed()) {
        // Runs in its own window, driven by the same messages.
        item.ownWindow = true;
        UpdateDisplay(item);
        return true;
    }
    // Lets the panel's owner settle its size before the window is embedded and placed.
    if (item.panel->OnResize) item.panel->OnResize(&item);
    const auto& app = KnownApplications()[static_cast<size_t>(item.knownIndex)];
    // Given back, the window returns to where it stood.
    item.savedRect = desktop_.ScreenRect(item.window);
    if (!item.panel->Embed(item.window, app.captionInPanel)) return false;
    item.docked = true;
    Place(item, true, true);
    // Set after the forced placement, so the next call of Place moves the window once more even
    // without force.
    item.firstPlacement = true;
    return true;
}

void TApplicationMonitor::Undock(TApplicationItem& item) {
    // A window that is still there goes back, also when its host has already hidden (the host's
    // end would take it down with it). Letting go of it hides it: it is shown again, as it was
    // when it was docked.
    if (item.docked && item.panel) {
        // Asked before the release, because the answer decides both how the panel lets go and
        // whether the window is shown again.
        const bool exists = desktop_.WindowExists(item.window);
        item.panel->Release(item.window, item.savedRect, exists);
        if (exists) desktop_.ShowWindow(item.window);
    }
    // Without an index UpdateDisplay clears the panel's text, so this must come before that call,
    // and the panel pointer may be dropped only after it.
    item.knownIndex = -1;
    item.docked = false;
    if (item.panel) UpdateDisplay(item);
    item.panel = nullptr;
}

void TApplicationMonitor::DeleteItem(TApplicationItem* item) {
    // A pointer that is not in the list is ignored, so deleting twice does nothing, provided the
    // caller does not read the item itself.
    auto it = std::find_if(items_.begin(), items_.end(), [item](const auto& e) { return e.get() == item; });
    if (it == items_.end()) return;
    // Out of the collection first, so that the removed event sees the monitor without it; the
    // window goes back before that event, whose owner may hide the panel and the window with it.
    std::unique_ptr<TApplicationItem> owned = std::move(*it);
    items_.erase(it);
    // Undock wipes the panel, index and docked flag, so the event gets a copy taken before and can
    // still tell which panel the program was in.
    TApplicationItem released = *owned;
    Undock(*owned);
    if (OnItemRemoved) OnItemRemoved(released);
    if (items_.empty()) timerEnabled_ = false;
}

void TApplicationMonitor::PanelDestroyed(TDockPanel* panel) {
    for (size_t i = 0; i < items_.size();) {
        // Deleting an item calls the panel to release the window and clear its text, so this must
        // run while the panel can still be used.
        if (items_[i]->panel == panel)
            DeleteItem(items_[i].get());
        else
            ++i;
    }
}

void TApplicationMonitor::RepositionAll(bool force, bool initial) {
    for (auto& item : items_) {
        Place(*item, force, initial);
        UpdateDisplay(*item);
    }
}

TApplicationItem* TApplicationMonitor::FindByPanel(TDockPanel* panel) {
    // Programs still loading or running in their own window are not found, though they have a
    // panel.
    for (auto& item : items_)
        if (item->panel == panel && item->docked) return item.get();
    return nullptr;
}

void TApplicationMonitor::Place(TApplicationItem& item, bool force, bool /*initial*/) {
    if (!item.docked || !item.panel || item.knownIndex < 0) return;
    const Tknownapp& app = KnownApplications()[static_cast<size_t>(item.knownIndex)];
    TDockPanel& panel = *item.panel;
    TWindowRect target = panel.ClientRect();
    if (app.captionInPanel) {
        // Leaves room for the caption above the window: a font of 11 pixels gives 16, one of 14
        // gives 18.
        const int offset = std::max(16, panel.FontPixelHeight() + 4);
        target.top += offset;
        target.height -= offset;
    }
    int minWidth = app.minWidth, minHeight = app.minHeight;
    // -1 for both means the program's own size when it was bound. Zero or less sets no minimum; a
    // minimum above the panel's size lets the window reach beyond it.
    if (minWidth == -1 && minHeight == -1) {
        minWidth = item.width;
        minHeight = item.height;
    }
    if (minWidth > 0) target.width = std::max(target.width, minWidth);
    if (minHeight > 0) target.height = std::max(target.height, minHeight);

    const TWindowRect before = panel.WindowRect();
    const bool atCorner = before.left == target.left && before.top == target.top;
    if (!atCorner || force || item.firstPlacement) {
        // The flag falls only once the window is found at its corner, so until then every call
        // moves it again.
        if (atCorner) item.firstPlacement = false;
        panel.MoveWindow(target);
        const TWindowRect after = panel.WindowRect();
        // If the window did not land at the corner, it is moved again with a size measured from
        // the old right and bottom edges. With the old left at 10, width 300 and the new left at
        // 14, the width becomes 296.
        if (after.left != target.left || after.top != target.top)
            panel.MoveWindow({target.left, target.top, before.left + before.width - after.left,
                              before.top + before.height - after.top});
    }
    // Picks up a caption the program has changed since; the application's name replaces an empty
    // one or a leftover wildcard pattern.
    for (const TWindowItem& w : info_.Windows())
        if (w.window == item.window) item.caption = w.caption;
    if (item.caption.empty() || item.caption == AnyValue) item.caption = app.name;
    UpdateDisplay(item);
}

void TApplicationMonitor::UpdateDisplay(TApplicationItem& item) {
    if (!item.panel) return;
    const auto& list = KnownApplications();
    if (item.knownIndex < 0 || item.knownIndex >= static_cast<int>(list.size())) {
        item.panel->ShowText("", TPanelLook::plain);
        return;
    }
    const Tknownapp& app = list[static_cast<size_t>(item.knownIndex)];
    if (item.docked) {
        // Compared anew on each call, and Tick calls this for every item, so the caption's look
        // follows the foreground window.
        const bool active = desktop_.ForegroundWindow() == item.window;
        item.panel->ShowText(app.captionInPanel ? item.caption : std::string(),
                             active ? TPanelLook::activeCaption : TPanelLook::inactiveCaption);
    } else if (item.ownWindow) {
        item.panel->ShowText(item.caption, TPanelLook::plain);
    } else if (item.secondsWaited > 0) {
        item.panel->ShowText("Loading " + app.name + " (" + std::to_string(item.secondsWaited) + " sec.) ...",
                             TPanelLook::waiting);
    } else {
        item.panel->ShowText("", TPanelLook::waiting);
    }
}

}  // namespace vc
