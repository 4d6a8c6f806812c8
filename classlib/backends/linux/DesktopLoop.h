#pragma once
// What a Linux desktop backend's event loop and every callback into the
// library share, on X11 and Wayland alike: the loop itself, the quit
// request, how many timers run, and (GuardedLoop) an exception that
// escaped from a callback.

#include <cstddef>
#include <functional>
#include <utility>

#include "classlib/backends/common/GuardedLoop.h"
#include "classlib/backends/linux/BridgeLoop.h"
#include "classlib/backends/linux/EventLoop.h"

namespace classlib::linuxdesktop {

struct DesktopLoop final : backends::GuardedLoop {
    EventLoop events;
    bool quitRequested = false;
    std::size_t liveTimers = 0;
    // Runs once, after the first paint of any window: work that can wait
    // until the user sees the window (the accessibility bridge) goes here.
    std::function<void()> afterFirstPaint;
    // Set while an assistive technology listens to keys: every key that
    // reaches a window is offered here first; true means it was consumed
    // and the program does not act on it.
    std::function<bool(const RawKey&)> offerKey;

    // After a paint has reached the screen: the first one runs
    // afterFirstPaint.
    void painted() {
        if (afterFirstPaint) guarded(std::exchange(afterFirstPaint, nullptr));
    }

private:
    void stopLoop() noexcept override { quitRequested = true; }
};

}  // namespace classlib::linuxdesktop
