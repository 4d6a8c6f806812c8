// The Wayland module's entry (WaylandModule.h): the one symbol the program
// looks up after loading libshingo-wayland.so.

#include <type_traits>

#include "classlib/backends/wayland/WaylandBackend.h"
#include "classlib/backends/wayland/WaylandModule.h"

extern "C" __attribute__((visibility("default"))) classlib::platform::Backend* shingo_wayland_open(
    std::uint32_t interfaceVersion, std::string_view programName, std::string& why) {
    if (interfaceVersion != classlib::wayland::kModuleInterfaceVersion) {
        why = "libshingo-wayland.so is from another build";
        return nullptr;
    }
    return classlib::wayland::openBackend(programName, why).release();
}

// The program finds the entry by name; this keeps its type in step with
// what the program calls.
static_assert(std::is_same_v<decltype(&shingo_wayland_open), classlib::wayland::OpenModuleFunction>);
