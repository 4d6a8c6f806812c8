#pragma once
// What the event loop and every callback into the library share: the quit
// request, how many timers are running, and (GuardedLoop) an exception that
// escaped from a callback, which asks the loop to stop.

#include <cstddef>
#include <functional>

#include "classlib/backends/common/GuardedLoop.h"

namespace classlib::x11 {

struct LoopState final : backends::GuardedLoop {
    bool quitRequested = false;
    std::size_t liveTimers = 0;
    // Runs once, after the first paint of any window: work that can wait
    // until the user sees the window (the accessibility bridge) goes here.
    std::function<void()> afterFirstPaint;

private:
    void stopLoop() noexcept override { quitRequested = true; }
};

}  // namespace classlib::x11
