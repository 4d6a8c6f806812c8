#pragma once
// The X11 implementation of the backend interface, straight on Xlib: the
// windows' pictures drawn in memory by the pixel canvas and presented with
// MIT-SHM, text through fontconfig and FreeType, and one poll() loop
// (linux/EventLoop) over the X connection, timerfd timers and the signal
// pipe. Nothing of Xlib shows through this header.

#include <memory>
#include <string_view>

#include "classlib/platform/Backend.h"

namespace classlib::xlib {

// Opens the display named by $DISPLAY; `programName` starts the lines the
// backend prints on standard error. Throws std::runtime_error with a clear
// message when it cannot. Windows it created must be destroyed before it;
// timers may outlive it.
std::unique_ptr<platform::Backend> openBackend(std::string_view programName);

}  // namespace classlib::xlib
