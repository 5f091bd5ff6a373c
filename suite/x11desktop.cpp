/*
 * Answers questions about desktop windows and processes and acts on them, over a private X11
 * connection when there is one and otherwise from the records of the announced modules. The
 * connection is opened once, when the desktop object is made; after that a non-null x_ decides the
 * branch in each window method. Enumeration and the usability check build on Describe, which
 * gathers a window's facts over several round trips and gives up when the window vanishes in
 * between. Processes are read from /proc, and a program's version comes from its file.
 */
#include "suite/x11desktop.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include <QGuiApplication>
#include <QProcess>
#include <QStringList>

#include "suite/suitetransport.h"

#ifdef VC_HAVE_XCB
#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#endif

namespace vc {

namespace {

namespace fs = std::filesystem;

// Program paths and arguments are bytes in the system's encoding, while QProcess takes UTF-16
// strings.
QString Q(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }

// A process that has ended but not been waited for counts as gone.
bool Zombie(const std::string& procFolder) {
    // The state letter follows the program name, which stands in parentheses and may itself hold
    // spaces or parentheses, so the last ')' is the one to count from. In "812 (a) b) Z 1" it is
    // the one after b, and two places on stands Z. A process whose file cannot be read is not
    // reported as a zombie.
    std::ifstream stat(procFolder + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// Gives an empty string when the link cannot be read, as for a process that has just ended or
// whose link this user may not see.
std::string ReadLink(const std::string& path) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) return {};
    std::string text = target.string();
    // A program file replaced while it runs.
    const std::string deleted = " (deleted)";
    // The kernel appends this suffix to the link's text, so "/opt/app/prog (deleted)" becomes
    // "/opt/app/prog" and still compares equal to the program's path.
    if (text.size() > deleted.size() && text.compare(text.size() - deleted.size(), deleted.size(), deleted) == 0)
        text.erase(text.size() - deleted.size());
    return text;
}

}  // namespace

// Searches the file's raw bytes for FileVersionMarker followed by a version text and a zero byte,
// and returns true at the first one that parses. The file is read in pieces of 1 MiB into a
// sliding window, so memory use stays small whatever the file's size. False means the file cannot
// be opened or no mark was found in the first 512 MiB.
bool ReadFileVersionMark(const std::string& path, TVersionNumber& version) {
    constexpr size_t MaxScanned = size_t(512) << 20;
    constexpr size_t Chunk = size_t(1) << 20;
    constexpr size_t MaxVersionText = 24;
    const size_t markerLength = std::strlen(FileVersionMarker);
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string window;
    std::string chunk(Chunk, '\0');
    size_t scanned = 0;
    while (in && scanned < MaxScanned) {
        in.read(chunk.data(), static_cast<std::streamsize>(Chunk));
        // The last read usually comes up short and sets the stream's end state, yet its bytes
        // still count; gcount tells how many of the buffer are new.
        const size_t got = static_cast<size_t>(in.gcount());
        if (got == 0) break;
        scanned += got;
        window.append(chunk.data(), got);
        size_t at = window.find(FileVersionMarker);
        while (at != std::string::npos) {
            const size_t start = at + markerLength;
            const size_t end = window.find('\0', start);
            if (end == std::string::npos) break;  // the rest comes with the next chunk
            // A text longer than 24 bytes or one that does not parse is no version mark, for the
            // marker's bytes can occur elsewhere in a program. The search then goes on one byte
            // further.
            if (end - start <= MaxVersionText && ParseVersionText(window.substr(start, end - start), version))
                return true;
            at = window.find(FileVersionMarker, at + 1);
        }
        // Keep what a mark cut by the chunk's end needs.
        const size_t keep = markerLength + MaxVersionText + 1;
        // A whole mark takes at most the marker, 24 bytes of text and the closing zero. One that
        // is cut off lacks at least a byte of that, so this tail holds all of it that has arrived.
        // Keeping less would lose marks that straddle two chunks.
        if (window.size() > keep) window.erase(0, window.size() - keep);
    }
    return false;
}

#ifdef VC_HAVE_XCB

// Owns the X connection and wraps the requests. A null connection after construction means it
// could not be set up, and the other methods must not be called then. Replies come from malloc and
// are freed by the method that asked for them, the EWMH ones through their wipe functions.
struct TLinuxDesktop::TX11 {
    xcb_connection_t* connection = nullptr;
    xcb_ewmh_connection_t ewmh{};
    bool ewmhReady = false;
    xcb_window_t root = 0;
    bool resExtension = false;
    xcb_atom_t wmName = XCB_ATOM_WM_NAME;

    TX11() {
        int screenNumber = 0;
        connection = xcb_connect(nullptr, &screenNumber);
        if (!connection || xcb_connection_has_error(connection)) {
            if (connection) xcb_disconnect(connection);
            connection = nullptr;
            return;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
        // xcb_connect gives the screen number named by DISPLAY, and the iterator starts at screen
        // 0: for ":0.1" it steps once. Running out of screens counts as a failed connection.
        for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
        if (!it.rem) {
            xcb_disconnect(connection);
            connection = nullptr;
            return;
        }
        root = it.data->root;
        xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(connection, &ewmh);
        // The replies call also frees the cookies. When it fails, ewmh must not be used, which is
        // why every EWMH request here is guarded by ewmhReady.
        ewmhReady = cookies && xcb_ewmh_init_atoms_replies(&ewmh, cookies, nullptr);
        // This reply belongs to the connection's cache and must not be freed.
        const xcb_query_extension_reply_t* res = xcb_get_extension_data(connection, &xcb_res_id);
        resExtension = res && res->present;
    }

    // Errors of requests whose replies did not come (a window gone meanwhile) land in the event
    // queue, which nothing else reads on this connection.
    void Drain() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) free(event);
    }

    ~TX11() {
        // The wipe releases what the atom setup allocated, so it is due only when that setup
        // succeeded.
        if (ewmhReady) xcb_ewmh_connection_wipe(&ewmh);
        if (connection) xcb_disconnect(connection);
    }

    // Prefers the window manager's client list, which names the programs' own windows even where
    // the manager has put them inside frames. An empty list is treated like a missing one.
    std::vector<xcb_window_t> TopLevel() {
        std::vector<xcb_window_t> windows;
        if (ewmhReady) {
            xcb_ewmh_get_windows_reply_t list;
            if (xcb_ewmh_get_client_list_reply(&ewmh, xcb_ewmh_get_client_list(&ewmh, 0), &list, nullptr)) {
                windows.assign(list.windows, list.windows + list.windows_len);
                xcb_ewmh_get_windows_reply_wipe(&list);
                if (!windows.empty()) return windows;
            }
        }
        // No window manager keeps a list: the root window's children.
        return Children(root);
    }

    // Direct children only; empty when the window has none or is gone.
    std::vector<xcb_window_t> Children(xcb_window_t window) {
        std::vector<xcb_window_t> windows;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        if (!tree) return windows;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        windows.assign(children, children + xcb_query_tree_children_length(tree));
        free(tree);
        return windows;
    }

    // Appends each window before those below it. Starting from depth 0 it reaches 17 levels down,
    // and the limit bounds both the recursion and the round trips, one for each window visited.
    void Descendants(xcb_window_t window, std::vector<xcb_window_t>& out, int depth) {
        if (depth > 16) return;
        for (xcb_window_t child : Children(window)) {
            out.push_back(child);
            Descendants(child, out, depth + 1);
        }
    }

    // The _NET_WM_PID property is asked first, but a program sets it itself and may leave it out.
    // The X-Resource extension then tells the process id the server knows for the local client
    // that made the window. 0 means neither could tell.
    int64_t ProcessOf(xcb_window_t window) {
        if (ewmhReady) {
            uint32_t pid = 0;
            if (xcb_ewmh_get_wm_pid_reply(&ewmh, xcb_ewmh_get_wm_pid(&ewmh, window), &pid, nullptr) && pid > 0)
                return pid;
        }
        if (!resExtension) return 0;
        xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        xcb_res_query_client_ids_reply_t* reply =
            xcb_res_query_client_ids_reply(connection, xcb_res_query_client_ids(connection, 1, &spec), nullptr);
        if (!reply) return 0;
        int64_t pid = 0;
        for (xcb_res_client_id_value_iterator_t it = xcb_res_query_client_ids_ids_iterator(reply); it.rem;
             xcb_res_client_id_value_next(&it)) {
            if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
                xcb_res_client_id_value_value_length(it.data) >= 1) {
                pid = *xcb_res_client_id_value_value(it.data);
                break;
            }
        }
        free(reply);
        return pid;
    }

    // _NET_WM_NAME is UTF-8 and comes first; the older WM_NAME serves windows without it. Either
    // is cut to 255 bytes.
    std::string Caption(xcb_window_t window) {
        if (ewmhReady) {
            xcb_ewmh_get_utf8_strings_reply_t name;
            if (xcb_ewmh_get_wm_name_reply(&ewmh, xcb_ewmh_get_wm_name(&ewmh, window), &name, nullptr)) {
                std::string text(name.strings, name.strings_len);
                xcb_ewmh_get_utf8_strings_reply_wipe(&name);
                return text.substr(0, 255);
            }
        }
        return StringProperty(window, XCB_ATOM_WM_NAME).substr(0, 255);
    }

    // The length of 256 counts units of four bytes, so at most 1024 bytes are fetched. A property
    // that is not set gives an empty string, the same as a failed request.
    std::string StringProperty(xcb_window_t window, xcb_atom_t atom) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        if (!reply) return {};
        std::string text(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<size_t>(xcb_get_property_value_length(reply)));
        free(reply);
        return text;
    }

    // WM_CLASS holds the instance and the class, each ending in a zero byte: the class.
    std::string ClassName(xcb_window_t window) {
        const std::string text = StringProperty(window, XCB_ATOM_WM_CLASS);
        const size_t zero = text.find('\0');
        if (zero == std::string::npos) return text.substr(0, 255);
        // From "app\0App\0" this leaves "App\0", and the next line takes off the closing zero.
        std::string cls = text.substr(zero + 1);
        if (!cls.empty() && cls.back() == '\0') cls.pop_back();
        return cls.substr(0, 255);
    }

    // Tells whether the window names another one it belongs to, as dialogs do. The value length is
    // in bytes, so 4 is one window id; an id of 0 counts as no owner.
    bool Transient(xcb_window_t window) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr);
        if (!reply) return false;
        const bool transient = xcb_get_property_value_length(reply) >= 4 &&
                               *static_cast<const xcb_window_t*>(xcb_get_property_value(reply)) != 0;
        free(reply);
        return transient;
    }

    // A window may list several types in order of preference; a toolbar or utility type at any
    // place in the list is enough.
    bool ToolWindow(xcb_window_t window) {
        if (!ewmhReady) return false;
        xcb_ewmh_get_atoms_reply_t types;
        if (!xcb_ewmh_get_wm_window_type_reply(&ewmh, xcb_ewmh_get_wm_window_type(&ewmh, window), &types, nullptr))
            return false;
        bool tool = false;
        for (uint32_t i = 0; i < types.atoms_len; ++i)
            if (types.atoms[i] == ewmh._NET_WM_WINDOW_TYPE_TOOLBAR || types.atoms[i] == ewmh._NET_WM_WINDOW_TYPE_UTILITY)
                tool = true;
        xcb_ewmh_get_atoms_reply_wipe(&types);
        return tool;
    }

    // Fills d and returns true only for a window that can draw and whose process is known. On
    // false, d may be partly filled and must not be used. The parented flag is the caller's word
    // for how the window was reached; it is not checked here.
    bool Describe(xcb_window_t window, bool parented, TDesktopWindow& d) {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
        if (!attributes) return false;
        const bool viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        const bool inputOnly = attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
        const bool overrideRedirect = attributes->override_redirect;
        free(attributes);
        if (inputOnly) return false;
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
        if (!geometry) return false;
        d.width = geometry->width;
        d.height = geometry->height;
        free(geometry);
        d.window = window;
        d.visible = viewable;
        d.hasParent = parented;
        d.processId = ProcessOf(window);
        if (d.processId == 0) return false;  // no program to tell
        d.caption = Caption(window);
        d.className = ClassName(window);
        d.owned = Transient(window);
        // Menus and tooltips are never main windows.
        d.toolWindow = overrideRedirect || ToolWindow(window);
        return true;
    }
};

TLinuxDesktop::TLinuxDesktop() {
    // In a Wayland session DISPLAY names the X server for older programs, where the modules (which
    // start with our environment and so use Wayland as well) have no windows.
    const bool onX = !QGuiApplication::instance() || QGuiApplication::platformName() == QLatin1String("xcb");
    if (onX && std::getenv("DISPLAY")) {
        // Dropping the object when the connection failed lets every other method test x_ alone.
        // Without a QGuiApplication the platform is not known, and only DISPLAY decides.
        x_ = std::make_unique<TX11>();
        if (!x_->connection) x_.reset();
    }
}

#else

// Keeps the type complete for the destructor in a build without XCB, where x_ stays null and the
// record-based branches run.
struct TLinuxDesktop::TX11 {};

TLinuxDesktop::TLinuxDesktop() {}

#endif

// Defined here because destroying x_ needs the complete TX11, which only this file has.
TLinuxDesktop::~TLinuxDesktop() = default;

// Also false when DISPLAY is set but the server could not be reached, or when Qt runs on another
// platform than xcb.
bool TLinuxDesktop::HasX11() const { return x_ != nullptr; }

// Lists the top-level windows and, when parent is not 0, all windows found below it, marked as
// having a parent.
std::vector<TDesktopWindow> TLinuxDesktop::EnumerateWindows(TWindowHandle parent) {
    std::vector<TDesktopWindow> result;
#ifdef VC_HAVE_XCB
    if (x_) {
        std::set<xcb_window_t> seen;
        for (xcb_window_t w : x_->TopLevel()) {
            TDesktopWindow d;
            // The id goes into seen before the window is described, so one already met at the top
            // level is not listed again below parent, and one that failed there is not asked about
            // twice.
            if (seen.insert(w).second && x_->Describe(w, false, d)) result.push_back(d);
        }
        if (parent) {
            std::vector<xcb_window_t> below;
            x_->Descendants(static_cast<xcb_window_t>(parent), below, 0);
            for (xcb_window_t w : below) {
                TDesktopWindow d;
                if (seen.insert(w).second && x_->Describe(w, true, d)) result.push_back(d);
            }
        }
        x_->Drain();
        return result;
    }
#endif
    (void)parent;
    // No X server: each announced module stands for its main window.
    for (const TModuleRecord& r : SuiteTransport().RunningModules()) {
        // Unlike the X11 branch, this one leaves out the program's own windows.
        if (r.processId == getpid()) continue;
        TDesktopWindow d;
        // A module without a window id gets a handle made from its process id with bit 63 set:
        // process 4321 becomes 0x80000000000010E1. X window ids have 32 bits at most, so the two
        // kinds cannot collide. WindowUsable builds the handle the same way, and the two
        // expressions must stay alike.
        d.window = r.windowId ? r.windowId : (uint64_t(1) << 63) | static_cast<uint64_t>(r.processId);
        d.processId = r.processId;
        d.caption = GetModuleWindowTitle(r.module);
        d.className = "Tmainform";
        d.width = d.height = 1;
        result.push_back(d);
    }
    return result;
}

// Lists the processes found in /proc, leaving out zombies. One whose program link cannot be read
// stays in the list with an empty path.
std::vector<TProcessItem> TLinuxDesktop::Processes() {
    std::vector<TProcessItem> list;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        // Process folders have names of digits only; the others hold system data. At most ten
        // digits pass, so std::stoll below cannot overflow.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name.size() > 10) continue;
        const std::string folder = entry.path().string();
        if (Zombie(folder)) continue;
        list.push_back({std::stoll(name), ReadLink(folder + "/exe")});
    }
    return list;
}

std::string TLinuxDesktop::ProgramFileOf(int64_t processId) {
    if (processId <= 0) return {};
    return ReadLink("/proc/" + std::to_string(processId) + "/exe");
}

// The program runs detached, so it outlives this one. Arguments are passed one by one without a
// shell and need no quoting. processId is written only on success.
bool TLinuxDesktop::StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::string& folder, int64_t& processId) {
    QStringList args;
    for (const std::string& a : arguments) args << Q(a);
    qint64 pid = 0;
    if (!QProcess::startDetached(Q(program), args, Q(folder), &pid)) return false;
    processId = pid;
    return true;
}

bool TLinuxDesktop::FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// -1 stands for a file that is not there or cannot be measured, which keeps it apart from an empty
// file's 0.
int64_t TLinuxDesktop::FileSize(const std::string& path) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

// The scan of the whole file is the costly way, so it runs only when GetFileVersion finds nothing.
bool TLinuxDesktop::FileVersion(const std::string& path, TVersionNumber& version) {
    if (GetFileVersion(Q(path), version)) return true;
    return ReadFileVersionMark(path, version);
}

// With X11, usable means viewable, so the window and all its ancestors are mapped, with an area
// that is not empty and a process that can be told.
bool TLinuxDesktop::WindowUsable(TWindowHandle window) {
#ifdef VC_HAVE_XCB
    if (x_) {
        TDesktopWindow d;
        const bool described = x_->Describe(static_cast<xcb_window_t>(window), false, d);
        x_->Drain();
        return described && d.visible && d.width > 0 && d.height > 0;
    }
#endif
    // Without X a module's window is its announced record.
    for (const TModuleRecord& r : SuiteTransport().RunningModules())
        if ((r.windowId ? r.windowId : (uint64_t(1) << 63) | static_cast<uint64_t>(r.processId)) == window)
            return true;
    return false;
}

// Takes the window with the keyboard focus, which can be a child inside a program's main window. 0
// when there is no X connection or no reply.
TWindowHandle TLinuxDesktop::ForegroundWindow() {
#ifdef VC_HAVE_XCB
    if (x_) {
        xcb_get_input_focus_reply_t* focus =
            xcb_get_input_focus_reply(x_->connection, xcb_get_input_focus(x_->connection), nullptr);
        x_->Drain();
        if (!focus) return 0;
        const TWindowHandle w = focus->focus;
        free(focus);
        return w;
    }
#endif
    return 0;
}

void TLinuxDesktop::BringToFront(TWindowHandle window) {
#ifdef VC_HAVE_XCB
    if (x_ && window) {
        const auto w = static_cast<xcb_window_t>(window);
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        // Raises the window among its siblings, which is all that a docked window gets; a
        // top-level one is also activated below.
        xcb_configure_window(x_->connection, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        // Only a window of its own is the window manager's to activate: asked for one docked into
        // another program's window, it takes the window away (unmaps it).
        const std::vector<xcb_window_t> topLevel = x_->TopLevel();
        if (x_->ewmhReady && std::find(topLevel.begin(), topLevel.end(), w) != topLevel.end())
            xcb_ewmh_request_change_active_window(&x_->ewmh, 0, static_cast<xcb_window_t>(window),
                                                  XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL, XCB_CURRENT_TIME, 0);
        // None of these requests has a reply to wait for, so without the flush they could stay in
        // the output buffer.
        xcb_flush(x_->connection);
    }
#else
    (void)window;
#endif
}

// Weaker than WindowUsable under X11: a mapped window inside an unmapped parent still counts, and
// neither size nor process matters. An unmapped window counts as not there. Without X11 both give
// the same answer.
bool TLinuxDesktop::WindowExists(TWindowHandle window) {
#ifdef VC_HAVE_XCB
    if (x_) {
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            x_->connection, xcb_get_window_attributes(x_->connection, static_cast<xcb_window_t>(window)), nullptr);
        x_->Drain();
        const bool exists = attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
        free(attributes);
        return exists;
    }
#endif
    return WindowUsable(window);
}

void TLinuxDesktop::ShowWindow(TWindowHandle window) {
#ifdef VC_HAVE_XCB
    if (x_ && window) {
        // A window manager takes a window of its own that is mapped again under its care.
        xcb_map_window(x_->connection, static_cast<xcb_window_t>(window));
        xcb_flush(x_->connection);
    }
#else
    (void)window;
#endif
}

// The window's place on the screen, or a default rectangle when there is no X connection, the
// handle is 0 or either request fails.
TWindowRect TLinuxDesktop::ScreenRect(TWindowHandle window) {
    TWindowRect rect;
#ifdef VC_HAVE_XCB
    if (x_ && window) {
        xcb_connection_t* c = x_->connection;
        const auto w = static_cast<xcb_window_t>(window);
        // Both requests go out before the first reply is awaited, which saves a round trip.
        // Geometry gives a position relative to the parent, so only its size is used, and the
        // window's own corner 0,0 is translated to the root. A borderless window at 10,40 inside a
        // parent whose corner is at 200,100 comes out at 210,140.
        const xcb_get_geometry_cookie_t geometry = xcb_get_geometry(c, w);
        const xcb_translate_coordinates_cookie_t place = xcb_translate_coordinates(c, w, x_->root, 0, 0);
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, geometry, nullptr);
        xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(c, place, nullptr);
        if (g && t) rect = {t->dst_x, t->dst_y, g->width, g->height};
        free(g);
        free(t);
        x_->Drain();
    }
#else
    (void)window;
#endif
    return rect;
}

void TLinuxDesktop::TerminateProcess(int64_t processId) {
    // kill takes 0 and negative numbers as process groups, so only positive ids may reach it.
    // SIGTERM asks the program to end and can be handled or ignored; nothing here waits for the
    // outcome.
    if (processId > 0 && processId != getpid()) ::kill(static_cast<pid_t>(processId), SIGTERM);
}

// The single desktop object is made on the first call, and the choice between X11 and records is
// made then for good. A first call before the QGuiApplication exists skips the platform check.
TLinuxDesktop& LinuxDesktop() {
    static TLinuxDesktop desktop;
    return desktop;
}

}  // namespace vc
