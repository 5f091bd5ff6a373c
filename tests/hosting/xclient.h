// What a user and a window manager do to other programs' windows, for the tests on the test's own
// X server: keys typed into a window, the close of a window's frame, where a window stands.
#pragma once

#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vc::test {

class TXClient {
public:
    TXClient() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) return;
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        root_ = xcb_setup_roots_iterator(setup).data->root;
        minKeycode_ = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, minKeycode_, static_cast<uint8_t>(count)), nullptr);
        if (map) {
            perKeycode_ = map->keysyms_per_keycode;
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
            keysyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(map));
            free(map);
        }
    }
    ~TXClient() { xcb_disconnect(connection_); }
    TXClient(const TXClient&) = delete;
    TXClient& operator=(const TXClient&) = delete;

    bool Ok() const { return !xcb_connection_has_error(connection_) && perKeycode_ > 0; }

    // A key pressed and let go in the window (an event sent to it, as a test tool does); shift
    // holds the Shift key meanwhile. Letters are given in lower case ('h'), other keys by keysym.
    void TypeKey(uint32_t window, uint32_t keysym, bool shift = false) {
        const xcb_keycode_t code = Keycode(keysym);
        if (!code) return;
        for (const uint8_t type : {uint8_t{XCB_KEY_PRESS}, uint8_t{XCB_KEY_RELEASE}}) {
            xcb_key_press_event_t e;
            std::memset(&e, 0, sizeof e);
            e.response_type = type;
            e.detail = code;
            e.root = root_;
            e.event = window;
            e.child = XCB_NONE;
            e.same_screen = 1;
            e.state = shift ? XCB_MOD_MASK_SHIFT : 0;
            e.event_x = e.event_y = 10;
            xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE,
                           reinterpret_cast<const char*>(&e));
        }
        xcb_flush(connection_);
    }
    void TypeText(uint32_t window, const std::string& text) {
        for (char c : text) {
            const bool upper = c >= 'A' && c <= 'Z';
            TypeKey(window, static_cast<uint8_t>(upper ? c - 'A' + 'a' : c), upper);
        }
    }

    // What the window shows on the screen, as bytes; empty when it cannot be read. Only the part
    // on the screen is read: the server refuses to read a window that reaches past its edges.
    std::string Image(uint32_t window) {
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        if (!g) return std::string();
        int width = g->width, height = g->height;
        free(g);
        xcb_get_geometry_reply_t* r = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, root_), nullptr);
        xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr);
        int left = 0, top = 0;
        if (r && at) {
            left = std::max(0, -int{at->dst_x});
            top = std::max(0, -int{at->dst_y});
            width = std::min(width, int{r->width} - at->dst_x) - left;
            height = std::min(height, int{r->height} - at->dst_y) - top;
        }
        free(r);
        free(at);
        if (width <= 0 || height <= 0) return std::string();
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            connection_,
            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<int16_t>(left),
                          static_cast<int16_t>(top), static_cast<uint16_t>(width), static_cast<uint16_t>(height), ~0u),
            nullptr);
        if (!image) return std::string();
        std::string bytes(reinterpret_cast<const char*>(xcb_get_image_data(image)),
                          static_cast<size_t>(xcb_get_image_data_length(image)));
        free(image);
        return bytes;
    }
    // Waits until the window shows something other than before and then stays as it is for a
    // while: its program has taken what it was sent and painted it.
    bool WaitForRepaint(uint32_t window, const std::string& before, int milliseconds) {
        std::string last = before;
        int steady = -1;
        for (int waited = 0; waited < milliseconds; waited += 50) {
            usleep(50000);
            const std::string now = Image(window);
            if (now != last) {
                last = now;
                steady = now == before ? -1 : 0;
            } else if (steady >= 0 && ++steady >= 4) {
                return true;
            }
        }
        return false;
    }

    // The close button of the window's frame: the window manager asks the program to close it.
    void CloseWindow(uint32_t window) {
        xcb_client_message_event_t e;
        std::memset(&e, 0, sizeof e);
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = window;
        e.type = Atom("WM_PROTOCOLS");
        e.data.data32[0] = Atom("WM_DELETE_WINDOW");
        e.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
        xcb_flush(connection_);
    }

    // The window above its siblings, as a click on it makes it.
    void Raise(uint32_t window) {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_flush(connection_);
    }

    // The window's parent (0 when it cannot be told) and its place on the screen.
    uint32_t Parent(uint32_t window) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
        if (!tree) return 0;
        const uint32_t parent = tree->parent;
        free(tree);
        return parent;
    }
    uint32_t Root() const { return root_; }
    // Shown on the screen (mapped, and every window above it too).
    bool Viewable(uint32_t window) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        free(a);
        return viewable;
    }
    bool ScreenRect(uint32_t window, int& x, int& y, int& width, int& height) {
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
        if (!g) return false;
        width = g->width;
        height = g->height;
        free(g);
        xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr);
        if (!t) return false;
        x = t->dst_x;
        y = t->dst_y;
        free(t);
        return true;
    }
    // The window's place in the stacking order of the root's children, the topmost last; -1 when
    // it is not one of them.
    int StackIndex(uint32_t window) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
        if (!tree) return -1;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        int index = -1;
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            if (children[i] == window) index = i;
        free(tree);
        return index;
    }

private:
    xcb_keycode_t Keycode(uint32_t keysym) const {
        for (size_t i = 0; perKeycode_ > 0 && i < keysyms_.size(); ++i)
            if (keysyms_[i] == keysym) return static_cast<xcb_keycode_t>(minKeycode_ + i / perKeycode_);
        return 0;
    }
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        if (!r) return XCB_NONE;
        const xcb_atom_t atom = r->atom;
        free(r);
        return atom;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_keycode_t minKeycode_ = 0;
    int perKeycode_ = 0;
    std::vector<xcb_keysym_t> keysyms_;
};

// Keysyms of the keys the tests press.
inline constexpr uint32_t XkEnd = 0xff57, XkLeft = 0xff51, XkBackSpace = 0xff08;

}  // namespace vc::test
