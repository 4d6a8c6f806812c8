#pragma once
// The seat's pointer and keyboard, delivered to the window that has them:
// pointer motion and buttons in the surface's coordinates, and keys read
// through the compositor's keymap with xkbcommon (no input method: the
// program takes no text), repeated as the compositor says while held.

#include <cstdint>
#include <memory>

#include <wayland-client.h>

#include "classlib/backends/linux/EventLoop.h"
#include "classlib/backends/wayland/WaylandWindow.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct wl_cursor_theme;

namespace classlib::wayland {

class Seat {
public:
    Seat(WindowRegistry& windows, linuxdesktop::EventLoop& loop);
    ~Seat();
    Seat(const Seat&) = delete;
    Seat& operator=(const Seat&) = delete;

    // A window goes: nothing is delivered to it any more.
    void forget(const WaylandWindow& window);
    // A window's first frame is on its way: the keyboard is wanted now.
    // Until then the seat has none, so that the compositor's keymap (which
    // it sends the moment a keyboard is asked for, and which takes
    // xkbcommon some milliseconds to compile) is not read before the
    // first frame; keys cannot reach a window that is not on screen.
    void windowShown();

private:
    void capabilities(std::uint32_t caps);
    static const wl_pointer_listener pointerListener;
    static const wl_keyboard_listener keyboardListener;

    void keymap(std::uint32_t format, int fd, std::uint32_t size);
    void key(std::uint32_t time, std::uint32_t key, bool pressed);
    void startRepeat(std::uint32_t keycode, std::uint32_t time);
    void stopRepeat();
    void repeat();
    [[nodiscard]] KeyInput read(std::uint32_t keycode, bool pressed, std::uint32_t time) const;
    void setCursor(std::uint32_t serial);

    WindowRegistry& windows_;
    linuxdesktop::EventLoop& loop_;
    wl_pointer* pointer_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    bool keyboardWanted_ = false;
    WaylandWindow* pointerFocus_ = nullptr;
    WaylandWindow* keyboardFocus_ = nullptr;

    xkb_context* xkb_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;

    // Key repeat, as the compositor's repeat_info says (rate 0: none).
    int repeatRate_ = 25;
    int repeatDelay_ = 600;
    int repeatFd_ = -1;
    std::unique_ptr<linuxdesktop::FdWatch> repeatWatch_;
    std::uint32_t repeatKey_ = 0;
    std::uint32_t repeatTime_ = 0;

    wl_cursor_theme* cursorTheme_ = nullptr;
    int cursorScale_ = 0;
    wl_surface* cursorSurface_ = nullptr;
};

}  // namespace classlib::wayland
