#pragma once
// The X11 implementation of the backend interface. It draws through FLTK 1.3
// (Xft for text, fontconfig to pick faces) and runs its timers on timerfd.
// Nothing of FLTK or Xlib shows through this header, so code that includes it
// needs neither toolkit's headers nor its compile flags.

#include <memory>
#include <string_view>

#include "classlib/platform/Backend.h"

namespace classlib::x11 {

// Opens the display named by $DISPLAY; `programName` starts the lines the
// backend prints on standard error. Throws std::runtime_error with a clear
// message when it cannot. FLTK keeps one display per process, so there is one
// backend alive at a time; a second call while one exists throws
// std::logic_error. Windows it created must be destroyed before it; timers
// may outlive it.
std::unique_ptr<platform::Backend> openBackend(std::string_view programName);

}  // namespace classlib::x11
