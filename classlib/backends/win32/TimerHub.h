#pragma once
// Where timer ticks arrive on the GUI thread: a message-only window. Each
// running timer has a worker thread that waits on a waitable timer and
// posts one message here per expiration (see WaitableTimer.h). Being
// messages to a window, ticks are dispatched by any message loop of the
// thread, the loop inside MessageBoxW included, so automatic stepping goes
// on behind an open error box.

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "classlib/backends/win32/LoopState.h"

namespace classlib::win32 {

class TimerHub {
public:
    explicit TimerHub(LoopState& loop);
    ~TimerHub();
    TimerHub(const TimerHub&) = delete;
    TimerHub& operator=(const TimerHub&) = delete;

    // What a worker thread and the GUI thread share for one timer: the flag
    // that keeps at most one of its ticks in the queue. Expirations while a
    // tick waits to be handled are coalesced into that one tick.
    struct Channel {
        HWND target = nullptr;
        std::uintptr_t id = 0;
        std::atomic<bool> queued{false};
        // Posts a tick unless one is already waiting. Any thread.
        void post();
    };

    // Registers a timer's tick function; ticks posted on the returned
    // channel call it until remove(id).
    std::shared_ptr<Channel> add(std::function<void()> tick);
    void remove(std::uintptr_t id);
    [[nodiscard]] std::size_t count() const { return timers_.size(); }

private:
    struct Entry {
        std::shared_ptr<Channel> channel;
        // Shared so that a tick which destroys its own timer keeps the
        // function it is running alive until it returns.
        std::shared_ptr<const std::function<void()>> tick;
    };
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void deliver(std::uintptr_t id);

    LoopState& loop_;
    HWND window_ = nullptr;
    std::uintptr_t nextId_ = 1;
    std::unordered_map<std::uintptr_t, Entry> timers_;
};

}  // namespace classlib::win32
