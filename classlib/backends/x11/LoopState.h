#pragma once
// What the event loop and every callback into the library share: the quit
// request, how many timers are running, and (GuardedLoop) an exception that
// escaped from a callback, which asks the loop to stop.

#include <cstddef>
#include <functional>
#include <string>

#include "classlib/backends/common/GuardedLoop.h"

namespace classlib::x11 {

// A key press or release as the X server reported it, for an assistive
// technology that sees every key before the program does (a screen
// reader's own commands, its key echo).
struct RawKey {
    bool press = true;
    unsigned long keysym = 0;  // with the modifiers applied (the shift level)
    unsigned keycode = 0;      // the key on the keyboard
    unsigned state = 0;        // the modifier mask just before this key
    unsigned long time = 0;    // the server's timestamp, ms
    std::string text;          // what the key types if visible, else the keysym's name
    int length = 0;            // how many bytes the key types
};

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
