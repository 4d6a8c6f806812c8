#pragma once
// Finds and loads a module of the program's own from beside it: the
// program lives in a private folder (${libdir}/shingo installed, lib/shingo
// in the build tree; bin/shingo is only the launcher that starts it), and
// so do the modules it loads only when they are wanted (the accessibility
// bridge, the Wayland backend). The program's file is the one the kernel
// ran, so no path the parent gave (argv, the environment) can choose the
// code loaded into it. A module is loaded once and never unloaded.

#include <string>

namespace classlib::linuxdesktop {

// The address of `symbol` in the module `file` beside the program; null
// (and `why` says why) when it is not there or cannot be loaded.
[[nodiscard]] void* LoadProgramModule(const char* file, const char* symbol, std::string* why = nullptr);

}  // namespace classlib::linuxdesktop
