#pragma once
// The web backend: the program in a browser page, compiled to WebAssembly
// with Emscripten. Windows are <canvas> elements drawn through their 2D
// context, input comes from html5.h callbacks, timers are workers, the
// message box is a <dialog> and the accessible trees are mirrored into the
// page's DOM. The public face names no browser type.

#include <memory>
#include <string_view>

#include "classlib/platform/Backend.h"

namespace classlib::web {

// `refuseTimers`: a test build's switch, which makes every timer fail as a
// system without timers would.
[[nodiscard]] std::unique_ptr<platform::Backend> makeWebBackend(bool refuseTimers);

}  // namespace classlib::web
