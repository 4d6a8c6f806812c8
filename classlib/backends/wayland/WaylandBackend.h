#pragma once
// The native Wayland implementation of the backend interface: xdg-shell
// windows whose pictures are drawn in memory by the pixel canvas and
// committed in wl_shm buffers once a frame, text through fontconfig and
// FreeType, and the Linux desktops' one poll() loop (linux/EventLoop) over
// the compositor's socket, timerfd timers and the signal pipe. Nothing of
// Wayland shows through this header.

#include <memory>
#include <string>
#include <string_view>

#include "classlib/platform/Backend.h"

namespace classlib::wayland {

// The compositor that WAYLAND_DISPLAY names, or nothing (and `why` says
// why: it is not set, nobody answers, a protocol the program needs is
// missing), for the caller to use X11 instead. Throws std::runtime_error
// for what X11 would not mend either (no font at all). Windows it created
// must be destroyed before it; timers may outlive it.
std::unique_ptr<platform::Backend> openBackend(std::string_view programName, std::string& why);

}  // namespace classlib::wayland
