// The Linux program's window system, chosen when it starts: the Wayland
// compositor when WAYLAND_DISPLAY names one that answers and has what the
// program needs, the X server otherwise (a session with XWayland, a plain
// X session, a remote display). One program, whichever the desktop runs.
// The Wayland backend is a module of its own, loaded only then, so that a
// program on X11 maps none of Wayland's libraries.

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "classlib/backends/linux/ProgramModule.h"
#include "classlib/backends/wayland/WaylandModule.h"
#include "classlib/backends/xlib/XlibBackend.h"
#include "classlib/platform/OpenBackend.h"

namespace classlib::platform {
namespace {

// The Wayland backend, or null with `why` set.
std::unique_ptr<Backend> openWayland(std::string_view programName, std::string& why) {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (display == nullptr || *display == '\0') {
        why = "WAYLAND_DISPLAY is not set";
        return nullptr;
    }
    auto open = reinterpret_cast<wayland::OpenModuleFunction>(
        linuxdesktop::LoadProgramModule(wayland::kModuleFile, wayland::kOpenSymbol, &why));
    if (open == nullptr) {
        why = "cannot load the Wayland backend: " + why;
        return nullptr;
    }
    return std::unique_ptr<Backend>(open(wayland::kModuleInterfaceVersion, programName, why));
}

}  // namespace

std::unique_ptr<Backend> openBackend(std::string_view programName) {
    std::string whyNotWayland;
    if (std::unique_ptr<Backend> wayland = openWayland(programName, whyNotWayland)) return wayland;
    try {
        return xlib::openBackend(programName);
    } catch (const std::runtime_error& error) {
        // Where Wayland was meant to be there, both reasons count.
        if (whyNotWayland == "WAYLAND_DISPLAY is not set") throw;
        throw std::runtime_error(whyNotWayland + "; and " + error.what());
    }
}

}  // namespace classlib::platform
