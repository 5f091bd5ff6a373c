// A scripted desktop and panel for the application monitor: the test says which windows and
// processes exist before each tick.
#pragma once

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "suite/appmonitor.h"

namespace vc::test {

// Stands in for the desktop and the docking panel with plain containers and counters that a test
// reads and changes directly. The monitor's queries are answered from these containers, and
// starting or terminating a process changes them in turn, so a started program is listed at once
// but has no window until the test adds one. Closing a window and ending a process are separate
// steps, because the monitor treats them differently. The panel stores what it was last told and
// counts embeddings and releases.
class TFakeDesktop : public TDesktop {
public:
    std::vector<TDesktopWindow> windows;
    std::map<int64_t, std::string> processes;
    std::set<std::string> files;
    std::map<std::string, TVersionNumber> versions;
    std::vector<std::vector<std::string>> startArguments;
    std::vector<int64_t> terminated;
    int64_t nextPid = 4000;
    bool startFails = false;
    TWindowHandle foreground = 0;

    // A shown main window of a process.
    TDesktopWindow& AddWindow(TWindowHandle handle, int64_t pid, const std::string& caption,
                              const std::string& cls = "quillmere", int width = 300, int height = 200) {
        TDesktopWindow w;
        w.window = handle;
        w.processId = pid;
        w.caption = caption;
        w.className = cls;
        w.width = width;
        w.height = height;
        windows.push_back(w);
        // The reference is good until windows is next changed; a later AddWindow may move the
        // entries.
        return windows.back();
    }
    void RemoveWindow(TWindowHandle handle) {
        std::erase_if(windows, [handle](const TDesktopWindow& w) { return w.window == handle; });
    }
    void EndProcess(int64_t pid) {
        processes.erase(pid);
        std::erase_if(windows, [pid](const TDesktopWindow& w) { return w.processId == pid; });
    }

    std::vector<TDesktopWindow> EnumerateWindows(TWindowHandle) override { return windows; }
    std::vector<TProcessItem> Processes() override {
        std::vector<TProcessItem> list;
        for (const auto& [pid, file] : processes) list.push_back({pid, file});
        return list;
    }
    std::string ProgramFileOf(int64_t pid) override {
        auto it = processes.find(pid);
        return it == processes.end() ? std::string() : it->second;
    }
    bool StartProcess(const std::string& program, const std::vector<std::string>& arguments, const std::string&,
                      int64_t& pid) override {
        if (startFails) return false;
        // Raised after use, so a test finds the last process at nextPid - 1. Setting nextPid
        // beforehand chooses the number, as the hosting dialog's tests do with their own pid.
        pid = nextPid++;
        processes[pid] = program;
        startArguments.push_back(arguments);
        return true;
    }
    bool FileExists(const std::string& path) override { return files.count(path) > 0; }
    int64_t FileSize(const std::string&) override { return 1000; }
    bool FileVersion(const std::string& path, TVersionNumber& v) override {
        auto it = versions.find(path);
        if (it == versions.end()) return false;
        v = it->second;
        return true;
    }
    // A handle that has left the list is not usable, nor is a window with a width or height of 0,
    // which is how tests play one that is still being built.
    bool WindowUsable(TWindowHandle handle) override {
        return std::any_of(windows.begin(), windows.end(), [handle](const TDesktopWindow& w) {
            return w.window == handle && w.visible && w.width > 0 && w.height > 0;
        });
    }
    TWindowHandle ForegroundWindow() override { return foreground; }
    void BringToFront(TWindowHandle handle) override { foreground = handle; }
    void TerminateProcess(int64_t pid) override {
        terminated.push_back(pid);
        EndProcess(pid);
    }
};

// Embed counts successes only, so a refusal through embedFails leaves the counters and the
// embedded handle as they were. releasedAlive counts those releases in which the caller says that
// the window still exists.
class TFakePanel : public TDockPanel {
public:
    bool canEmbed = true;
    bool embedFails = false;
    TWindowHandle embedded = 0;
    int embeds = 0, releases = 0, releasedAlive = 0;
    TWindowRect client{0, 0, 400, 300};
    TWindowRect window;
    int fontHeight = 11;
    std::string text;
    TPanelLook look = TPanelLook::plain;

    bool CanEmbed() const override { return canEmbed; }
    bool Embed(TWindowHandle w, bool) override {
        if (embedFails) return false;
        embedded = w;
        ++embeds;
        // Differs on purpose from the place below the caption, so a test can tell that the monitor
        // moved the window after embedding it.
        window = {5, 5, 300, 200};
        return true;
    }
    void Release(TWindowHandle, const TWindowRect&, bool exists) override {
        ++releases;
        if (exists) ++releasedAlive;
        embedded = 0;
    }
    TWindowRect ClientRect() const override { return client; }
    TWindowRect WindowRect() const override { return window; }
    void MoveWindow(const TWindowRect& r) override { window = r; }
    int FontPixelHeight() const override { return fontHeight; }
    void ShowText(const std::string& t, TPanelLook l) override {
        text = t;
        look = l;
    }
};

}  // namespace vc::test
