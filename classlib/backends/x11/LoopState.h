#pragma once
// What the event loop and every callback into the library share: the quit
// request, how many timers are running, and (GuardedLoop) an exception that
// escaped from a callback, which asks the loop to stop.

#include <cstddef>
#include <functional>

#include "classlib/backends/common/GuardedLoop.h"
#include "classlib/backends/linux/BridgeLoop.h"

namespace classlib::x11 {

using linuxdesktop::RawKey;

struct LoopState final : backends::GuardedLoop {
    bool quitRequested = false;
    std::size_t liveTimers = 0;
    // Runs once, after the first paint of any window: work that can wait
    // until the user sees the window (the accessibility bridge) goes here.
    std::function<void()> afterFirstPaint;
    // Set while an assistive technology listens to keys: every key that
    // reaches a window is offered here first; true means it was consumed
    // and the program does not act on it. Unset, nothing is offered and
    // nothing waits.
    std::function<bool(const RawKey&)> offerKey;

private:
    void stopLoop() noexcept override { quitRequested = true; }
};

}  // namespace classlib::x11
