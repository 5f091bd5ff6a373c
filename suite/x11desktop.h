// The desktop of a Linux session for the application monitor: processes from /proc, programs
// started with QProcess, windows from the X server (the window manager's client list, or the root
// window's children where no window manager keeps one, with each window's process from
// _NET_WM_PID or the X resource extension), when this program itself runs on X11. Elsewhere
// (Wayland, also with an X server for older programs beside it; the offscreen platform)
// the suite's module records stand in for windows: a module that has announced itself counts as a
// window of its process, which cannot be embedded but is driven by messages all the same.
#pragma once

#include <memory>

#include "suite/appmonitor.h"

namespace vc {

class TLinuxDesktop : public TDesktop {
public:
    TLinuxDesktop();
    ~TLinuxDesktop() override;

    // True when windows come from an X server.
    bool HasX11() const;

    std::vector<TDesktopWindow> EnumerateWindows(TWindowHandle parent) override;
    std::vector<TProcessItem> Processes() override;
    std::string ProgramFileOf(int64_t processId) override;
    bool StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder, int64_t& processId) override;
    bool FileExists(const std::string& path) override;
    int64_t FileSize(const std::string& path) override;
    bool FileVersion(const std::string& path, TVersionNumber& version) override;
    bool WindowUsable(TWindowHandle window) override;
    TWindowHandle ForegroundWindow() override;
    void BringToFront(TWindowHandle window) override;
    void TerminateProcess(int64_t processId) override;
    bool WindowExists(TWindowHandle window) override;
    void ShowWindow(TWindowHandle window) override;
    TWindowRect ScreenRect(TWindowHandle window) override;

private:
    struct TX11;
    std::unique_ptr<TX11> x_;
};

// The desktop of this session, made at first use.
TLinuxDesktop& LinuxDesktop();

// The version mark a program carries in its file, read by FileVersion: the marker text followed
// by the version ("2.1" or "2.1.0.0") and a zero byte. Linux programs have no version resource.
inline constexpr const char FileVersionMarker[] = "VellumcragFileVersion:";
// The version in the file's mark; false when the file has none.
bool ReadFileVersionMark(const std::string& path, TVersionNumber& version);

}  // namespace vc

// Puts the version mark into the program that uses it once (in its main file).
#define VC_FILE_VERSION_MARK(text)                                                   \
    extern "C" __attribute__((used, visibility("default"))) const char vcFileVersionMark[] = \
        "VellumcragFileVersion:" text
