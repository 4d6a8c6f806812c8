#pragma once
// The backend a program runs on, chosen when the program is linked: the X11,
// Win32 and headless backends each define openBackend(), and the build links
// exactly one of them into a program. No program code names a backend, so
// the same entry code runs on every platform.

#include <memory>
#include <string_view>

#include "classlib/platform/Backend.h"

namespace classlib::platform {

// Opens the window system. `programName` starts every line the platform
// writes on its own (on standard error, where the platform has one), so a
// user can tell which program spoke. Throws std::runtime_error with a clear
// message when there is no window system to open (no display, say).
[[nodiscard]] std::unique_ptr<Backend> openBackend(std::string_view programName);

}  // namespace classlib::platform
