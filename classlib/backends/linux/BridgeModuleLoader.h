#pragma once
// Finds and loads the accessibility module from beside the program, which
// lives with it in a private folder (${libdir}/shingo installed, lib/shingo
// in the build tree; bin/shingo is only the launcher that starts it). The
// program's file is the one the kernel ran, so no path the parent gave (argv,
// the environment) can choose the code loaded into it. Loaded once and never unloaded: ATK's and GLib's types,
// once registered, cannot go.

#include "classlib/backends/linux/BridgeModule.h"

namespace classlib::linuxdesktop {

// The module's entry, or null when it is not there or cannot be loaded.
[[nodiscard]] OpenBridgeFunction LoadBridgeModule();

}  // namespace classlib::linuxdesktop
