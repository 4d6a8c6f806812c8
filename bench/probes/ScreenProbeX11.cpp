#include "bench/probes/ScreenProbe.h"

#include <ctime>

// Xlib's headers define macros (None, Always, ...), so nothing of the
// library is included after them.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

namespace bench {

// CLOCK_MONOTONIC, as bench/floors/timerfd_loop reads it.
std::int64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// FLTK's first window, mapped and viewable on the server (FLTK does not
// draw an unmapped window).
bool windowOnScreen() {
    Fl_Window* window = Fl::first_window();
    if (window == nullptr || !window->shown()) return false;
    XWindowAttributes attributes{};
    return XGetWindowAttributes(fl_display, fl_xid(window), &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

}  // namespace bench
