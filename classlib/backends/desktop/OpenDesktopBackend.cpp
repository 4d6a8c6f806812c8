// The Linux program's window system, chosen when it starts: the Wayland
// compositor when WAYLAND_DISPLAY names one that answers and has what the
// program needs, the X server otherwise (a session with XWayland, a plain
// X session, a remote display). One program, whichever the desktop runs.

#include <stdexcept>
#include <string>

#include "classlib/backends/wayland/WaylandBackend.h"
#include "classlib/backends/xlib/XlibBackend.h"
#include "classlib/platform/OpenBackend.h"

namespace classlib::platform {

std::unique_ptr<Backend> openBackend(std::string_view programName) {
    std::string whyNotWayland;
    if (std::unique_ptr<Backend> wayland = wayland::openBackend(programName, whyNotWayland)) return wayland;
    try {
        return xlib::openBackend(programName);
    } catch (const std::runtime_error& error) {
        // Where Wayland was meant to be there, both reasons count.
        if (whyNotWayland == "WAYLAND_DISPLAY is not set") throw;
        throw std::runtime_error(whyNotWayland + "; and " + error.what());
    }
}

}  // namespace classlib::platform
