#include "bench/probes/ScreenProbe.h"

#include <unistd.h>

#include <ctime>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace bench {

std::int64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

namespace {

// A connection of the probe's own: the backend keeps its display to
// itself. The process's windows are found by their _NET_WM_PID, as a
// window manager finds them.
bool ownedViewable(Display* display, Window window, Atom pidAtom) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool ours = false;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && count == 1 && format == 32)
        ours = *reinterpret_cast<long*>(data) == static_cast<long>(::getpid());
    if (data != nullptr) XFree(data);
    if (!ours) return false;
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

bool search(Display* display, Window parent, Atom pidAtom, int depth) {
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i)
        found = ownedViewable(display, children[i], pidAtom) ||
                (depth > 0 && search(display, children[i], pidAtom, depth - 1));
    if (children != nullptr) XFree(children);
    return found;
}

}  // namespace

bool windowOnScreen() {
    static Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    // A window manager reparents the window into its frame: two levels.
    return search(display, DefaultRootWindow(display), pidAtom, 2);
}

}  // namespace bench
