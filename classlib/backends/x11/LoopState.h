#pragma once
// What the event loop and every callback into the library share: the quit
// request, how many timers are running, and an exception that escaped from a
// callback. FLTK calls us back from C-style code that was not written to let
// C++ exceptions pass through it, so every callback runs inside guarded();
// the first exception is kept, the loop is asked to stop, and runLoop (or
// messageBox) throws it again once we are back in our own frames.

#include <cstddef>
#include <exception>
#include <functional>
#include <utility>

namespace classlib::x11 {

struct LoopState {
    bool quitRequested = false;
    std::size_t liveTimers = 0;
    std::exception_ptr failure;
    // Runs once, after the first paint of any window: work that can wait
    // until the user sees the window (the accessibility bridge) goes here.
    std::function<void()> afterFirstPaint;

    // Runs `callback`, catching what it throws. After a failure no further
    // callback runs: the program is on its way out and a cascade of follow-up
    // errors would only hide the first one.
    template <typename Callback>
    void guarded(Callback&& callback) noexcept {
        if (failure) return;
        try {
            std::forward<Callback>(callback)();
        } catch (...) {
            failure = std::current_exception();
            quitRequested = true;
        }
    }

    // Throws the kept exception, if any, and forgets it.
    void rethrowFailure() {
        if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
    }
};

}  // namespace classlib::x11
