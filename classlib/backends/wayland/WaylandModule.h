#pragma once
// What the program and its Wayland module (libshingo-wayland.so) agree on.
// The module holds the Wayland backend and the libraries only it needs
// (libwayland-client and its cursors, xkbcommon, libdecor), so that a
// program on X11 never maps them; the program loads it only when
// WAYLAND_DISPLAY names a compositor. Both come from the same build; the
// version catches a module left over from another.

#include <cstdint>
#include <string>
#include <string_view>

#include "classlib/platform/Backend.h"

namespace classlib::wayland {

inline constexpr std::uint32_t kModuleInterfaceVersion = 1;
inline constexpr const char* kModuleFile = "libshingo-wayland.so";
inline constexpr const char* kOpenSymbol = "shingo_wayland_open";

// The module's one entry: openBackend (WaylandBackend.h) across the
// boundary. A backend the caller deletes, or null with `why` set; what
// openBackend throws comes through as it is.
using OpenModuleFunction = platform::Backend* (*)(std::uint32_t interfaceVersion, std::string_view programName,
                                                  std::string& why);

}  // namespace classlib::wayland
