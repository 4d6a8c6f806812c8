#pragma once
// Loads the accessibility module from beside the program (ProgramModule).
// Loaded once and never unloaded: ATK's and GLib's types, once registered,
// cannot go.

#include "classlib/backends/linux/BridgeModule.h"

namespace classlib::linuxdesktop {

// The module's entry, or null when it is not there or cannot be loaded.
[[nodiscard]] OpenBridgeFunction LoadBridgeModule();

}  // namespace classlib::linuxdesktop
