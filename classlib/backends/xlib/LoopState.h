#pragma once
// What the backend's event loop and every callback into the library share:
// the loop itself, the quit request, how many timers run, and
// (GuardedLoop) an exception that escaped from a callback.

#include <cstddef>
#include <functional>

#include "classlib/backends/common/GuardedLoop.h"
#include "classlib/backends/linux/BridgeLoop.h"
#include "classlib/backends/linux/EventLoop.h"

namespace classlib::xlib {

struct LoopState final : backends::GuardedLoop {
    linuxdesktop::EventLoop events;
    bool quitRequested = false;
    std::size_t liveTimers = 0;
    // Runs once, after the first paint of any window: work that can wait
    // until the user sees the window (the accessibility bridge) goes here.
    std::function<void()> afterFirstPaint;
    // Set while an assistive technology listens to keys: every key that
    // reaches a window is offered here first; true means it was consumed
    // and the program does not act on it.
    std::function<bool(const linuxdesktop::RawKey&)> offerKey;

private:
    void stopLoop() noexcept override { quitRequested = true; }
};

}  // namespace classlib::xlib
