#pragma once
// A periodic timer in the page: a worker of its own posts each tick (see
// js/runtime.js); the loop runs it as the program's own work.

#include <cstdint>
#include <functional>
#include <memory>

#include "classlib/backends/web/WebLoop.h"
#include "classlib/platform/Backend.h"

namespace classlib::web {

// Null when the page will not start a worker.
[[nodiscard]] std::unique_ptr<platform::SystemTimer> startWebTimer(WebLoop& loop, std::uint32_t intervalMs,
                                                                   std::function<void()> tick);

}  // namespace classlib::web
