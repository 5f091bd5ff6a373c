// Start-up to a shown window: each program is started with no shell and timed from the spawn to the
// X server's MapNotify of its first top-level window (an event, not polling), then killed. Tarnwick
// and Quillmere beside a bare Qt window of the same kinds of widgets. Needs an X display (Xvfb).
#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// The X connection and the environment of the started programs, made once.
struct TLauncher {
    xcb_connection_t* x = nullptr;
    xcb_screen_t* screen = nullptr;
    std::vector<std::string> env;
    std::vector<char*> envp;
    std::string error;

    TLauncher() {
        if (!std::getenv("DISPLAY")) {
            error = "no X display (run under xvfb-run)";
            return;
        }
        // One connection for the whole run: when the last client leaves, Xvfb resets and refuses
        // the next connection for a moment.
        x = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(x)) {
            error = "cannot connect to the X display";
            return;
        }
        screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(x);
        env = {"QT_QPA_PLATFORM=xcb", "HOME=" + PrivateHome(), "XDG_CONFIG_HOME=" + PrivateHome() + "/config",
               "XDG_RUNTIME_DIR=" + PrivateHome(), std::string("DISPLAY=") + std::getenv("DISPLAY")};
        if (const char* auth = std::getenv("XAUTHORITY")) env.push_back(std::string("XAUTHORITY=") + auth);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
    }

    // Seconds from the spawn to the first map of a top-level window, or a negative value.
    double TimeOne(const char* program) {
        // Events of the previous start (its later windows) must not end this one: a round trip,
        // then drop what has arrived.
        free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
        while (xcb_generic_event_t* stale = xcb_poll_for_event(x)) free(stale);
        std::string path = program;
        char* argv[] = {path.data(), nullptr};
        const auto begin = std::chrono::steady_clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, program, nullptr, nullptr, argv, envp.data()) != 0) {
            error = "cannot start the program";
            return -1;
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
            error = "the X connection closed";
            return -1;
        }
        return std::chrono::duration<double>(end - begin).count();
    }
};

TLauncher& Launcher() {
    static TLauncher launcher;
    return launcher;
}

void TimeStart(benchmark::State& state, const char* program) {
    TLauncher& l = Launcher();
    if (!l.error.empty()) {
        state.SkipWithError(l.error.c_str());
        return;
    }
    for (auto _ : state) {
        const double seconds = l.TimeOne(program);
        if (seconds < 0) {
            state.SkipWithError(l.error.c_str());
            break;
        }
        state.SetIterationTime(seconds);
    }
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The three programs started in turn, so a change of the machine's load falls on all of them
// alike: the medians of each and the two ratios against the bare window.
void BM_StartRatios(benchmark::State& state) {
    TLauncher& l = Launcher();
    if (!l.error.empty()) {
        state.SkipWithError(l.error.c_str());
        return;
    }
    std::vector<double> bare, tarnwick, quillmere;
    for (auto _ : state) {
        const double a = l.TimeOne(VC_BAREWINDOW_PROGRAM), b = l.TimeOne(VC_TARNWICK_PROGRAM),
                     c = l.TimeOne(VC_QUILLMERE_PROGRAM);
        if (a < 0 || b < 0 || c < 0) {
            state.SkipWithError(l.error.c_str());
            return;
        }
        bare.push_back(a);
        tarnwick.push_back(b);
        quillmere.push_back(c);
        state.SetIterationTime(a + b + c);
    }
    const double mb = Median(bare), mt = Median(tarnwick), mq = Median(quillmere);
    state.counters["bare_ms"] = mb * 1000;
    state.counters["tarnwick_ms"] = mt * 1000;
    state.counters["quillmere_ms"] = mq * 1000;
    state.counters["tarnwick_ratio"] = mb > 0 ? mt / mb : 0;
    state.counters["quillmere_ratio"] = mb > 0 ? mq / mb : 0;
}

void BM_StartBareQtWindow(benchmark::State& state) { TimeStart(state, VC_BAREWINDOW_PROGRAM); }
void BM_StartTarnwick(benchmark::State& state) { TimeStart(state, VC_TARNWICK_PROGRAM); }
void BM_StartQuillmere(benchmark::State& state) { TimeStart(state, VC_QUILLMERE_PROGRAM); }

BENCHMARK(BM_StartBareQtWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);
BENCHMARK(BM_StartTarnwick)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);
BENCHMARK(BM_StartQuillmere)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);
BENCHMARK(BM_StartRatios)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(25);

}  // namespace
