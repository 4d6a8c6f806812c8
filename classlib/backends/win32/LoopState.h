#pragma once
// What the message loop and every callback into the library share.
//
// Window procedures are called by the system's own code, which no C++
// exception may cross. So every call from a window procedure (or a timer
// message) into the library runs inside guarded(): the library's
// TApplication reports its own Exception family itself, and anything else
// that escapes is kept here, the loop is asked to end, and runLoop (or
// messageBox) throws it again once we are back in our own frames.

#include <windows.h>

#include <exception>
#include <utility>

namespace classlib::win32 {

struct LoopState {
    std::exception_ptr failure;

    // Runs `callback`, catching what it throws. After a failure no further
    // callback runs: the program is on its way out, and follow-up errors
    // would only hide the first one.
    template <typename Callback>
    void guarded(Callback&& callback) noexcept {
        if (failure) return;
        try {
            std::forward<Callback>(callback)();
        } catch (...) {
            failure = std::current_exception();
            PostQuitMessage(0);
        }
    }

    // Throws the kept exception, if any, and forgets it.
    void rethrowFailure() {
        if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
    }
};

}  // namespace classlib::win32
