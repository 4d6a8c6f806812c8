#pragma once
// Finds and loads the accessibility module: beside the program (the build
// tree) or in the program's private library folder (the install tree,
// ${libdir}/shingo). Loaded once and never unloaded: ATK's and GLib's types,
// once registered, cannot go.

#include "classlib/backends/x11/BridgeModule.h"

namespace classlib::x11 {

// The module's entry, or null when it is not there or cannot be loaded.
[[nodiscard]] OpenBridgeFunction LoadBridgeModule();

}  // namespace classlib::x11
