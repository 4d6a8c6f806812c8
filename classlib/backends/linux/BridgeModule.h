#pragma once
// What the program and its accessibility module (libshingo-atspi.so) agree
// on. The module holds everything that speaks AT-SPI (ATK, atk-bridge,
// GLib, libdbus); the program loads it only when an assistive technology
// wants it (OnDemandBridge), and hands it the windows that exist by then.
// Both are built from the same sources at the same time; the version
// catches a module left over from another build.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "classlib/backends/linux/BridgeLoop.h"
#include "classlib/platform/Accessibility.h"
#include "classlib/platform/Backend.h"

namespace classlib::linuxdesktop {

inline constexpr std::uint32_t kBridgeInterfaceVersion = 3;
inline constexpr const char* kBridgeModuleFile = "libshingo-atspi.so";
inline constexpr const char* kOpenBridgeSymbol = "shingo_atspi_open";

struct BridgeModuleStart {
    std::uint32_t interfaceVersion = kBridgeInterfaceVersion;  // first, so any build can read it
    std::string programName;
    // The program's loop, which outlives the bridge.
    BridgeLoop* loop = nullptr;
    // The windows shown so far, in the order they came.
    std::vector<std::pair<platform::AccessibleNode*, platform::NativeWindow*>> windows;
};

// The module's one entry: a started publisher that owns the bridge (the
// caller deletes it), or null when the bridge cannot start or the version
// differs.
using OpenBridgeFunction = platform::AccessibilityPublisher* (*)(const BridgeModuleStart& start);

}  // namespace classlib::linuxdesktop
