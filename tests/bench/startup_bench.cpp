// Start-up to a shown window: each program is started with no shell and timed from the spawn to the
// X server's MapNotify of its first top-level window (an event, not polling), then killed. Tarnwick
// and Quillmere beside a bare Qt window of the same kinds of widgets. Needs an X display (Xvfb).
#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// A private home, so settings written by one start do not change the next.
const std::string& PrivateHome() {
    static const std::string home = [] {
        std::string dir = (std::filesystem::temp_directory_path() / "vc-startup-XXXXXX").string();
        if (!mkdtemp(dir.data())) return std::string("/tmp");
        return dir;
    }();
    return home;
}

void TimeStart(benchmark::State& state, const char* program) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X display (run under xvfb-run)");
        return;
    }
    // One connection for the whole run: when the last client leaves, Xvfb resets and refuses the
    // next connection for a moment.
    static xcb_connection_t* const x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        state.SkipWithError("cannot connect to the X display");
        return;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    std::vector<std::string> env{"QT_QPA_PLATFORM=xcb", "HOME=" + PrivateHome(),
                                 "XDG_CONFIG_HOME=" + PrivateHome() + "/config",
                                 "XDG_RUNTIME_DIR=" + PrivateHome(),
                                 std::string("DISPLAY=") + std::getenv("DISPLAY")};
    if (const char* auth = std::getenv("XAUTHORITY")) env.push_back(std::string("XAUTHORITY=") + auth);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};

    for (auto _ : state) {
        // Events of the previous start (its later windows) must not end this one: a round trip,
        // then drop what has arrived.
        free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
        while (xcb_generic_event_t* stale = xcb_poll_for_event(x)) free(stale);
        const auto begin = std::chrono::steady_clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, program, nullptr, nullptr, argv, envp.data()) != 0) {
            state.SkipWithError("cannot start the program");
            break;
        }
        bool mapped = false;
        while (!mapped) {
            xcb_generic_event_t* event = xcb_wait_for_event(x);
            if (!event) break;
            mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY &&
                     reinterpret_cast<xcb_map_notify_event_t*>(event)->event == screen->root;
            free(event);
        }
        const auto end = std::chrono::steady_clock::now();
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        if (!mapped) {
            state.SkipWithError("the X connection closed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    }
}

void BM_StartBareQtWindow(benchmark::State& state) { TimeStart(state, VC_BAREWINDOW_PROGRAM); }
void BM_StartTarnwick(benchmark::State& state) { TimeStart(state, VC_TARNWICK_PROGRAM); }
void BM_StartQuillmere(benchmark::State& state) { TimeStart(state, VC_QUILLMERE_PROGRAM); }

BENCHMARK(BM_StartBareQtWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);
BENCHMARK(BM_StartTarnwick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);
BENCHMARK(BM_StartQuillmere)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);

}  // namespace
