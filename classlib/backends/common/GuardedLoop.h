#pragma once
// What every backend's event loop shares with the callbacks it makes into
// the library: an exception that escaped from one of them.
//
// The window systems call us back from code that no C++ exception may cross
// (Xlib's C callbacks, a window procedure). So every callback runs
// inside guarded(): the first exception is kept, the loop is asked to end
// (each backend says how, in stopLoop), and runLoop - or a message box's own
// loop - throws it again once we are back in our own frames.

#include <exception>
#include <utility>

namespace classlib::backends {

class GuardedLoop {
public:
    // Runs `callback`, catching what it throws. After a failure no further
    // callback runs: the program is on its way out, and a cascade of
    // follow-up errors would only hide the first one.
    template <typename Callback>
    void guarded(Callback&& callback) noexcept {
        if (failure_) return;
        try {
            std::forward<Callback>(callback)();
        } catch (...) {
            failure_ = std::current_exception();
            stopLoop();
        }
    }

    [[nodiscard]] bool failed() const { return static_cast<bool>(failure_); }

    // Throws the kept exception, if any, and forgets it.
    void rethrowFailure() {
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    }

protected:
    GuardedLoop() = default;
    GuardedLoop(const GuardedLoop&) = delete;
    GuardedLoop& operator=(const GuardedLoop&) = delete;
    virtual ~GuardedLoop() = default;

    // Asks the event loop to end soon; called once, for the first failure.
    virtual void stopLoop() noexcept = 0;

private:
    std::exception_ptr failure_;
};

}  // namespace classlib::backends
