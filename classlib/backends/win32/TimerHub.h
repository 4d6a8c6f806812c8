#pragma once
// Where timer ticks arrive on the GUI thread, two ways. The backend's own
// message loop waits on the timers' handles itself (waitForTickOrMessage)
// and runs a tick as its timer expires: nothing crosses threads, which
// under Wine spares several requests to the Wine server for every tick.
// Any other loop of the thread - the one inside MessageBoxW, a menu's, a
// long task - does not know the timers; while the backend's loop is kept
// from turning, the hub's watcher thread (TimerWatcher.h) takes over and
// posts one message per expiration to a message-only window here, which
// every loop dispatches, so automatic stepping goes on behind an open
// error box.

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "classlib/backends/win32/LoopState.h"

namespace classlib::win32 {

class TimerWatcher;

class TimerHub {
public:
    // Starts the watcher thread; throws std::runtime_error when the system
    // refuses it or the window.
    explicit TimerHub(LoopState& loop);
    ~TimerHub();
    TimerHub(const TimerHub&) = delete;
    TimerHub& operator=(const TimerHub&) = delete;

    // Whether the backend's loop is looking after the timers: it is while
    // it waits on them, or when it has turned since the watcher last looked.
    struct LoopActivity {
        std::atomic<bool> waiting{false};
        std::atomic<std::uint64_t> turns{0};
    };

    // What the watcher thread and the GUI thread share for one timer: the
    // flag that keeps at most one of its ticks in the queue. Expirations
    // while a tick waits to be handled are coalesced into that one tick.
    struct Channel {
        HWND target = nullptr;
        std::uintptr_t id = 0;
        std::atomic<bool> queued{false};
        // The waitable timer the backend's loop and the watcher wait on,
        // or null for a channel whose ticks are only ever posted.
        HANDLE timer = nullptr;
        // Posts a tick unless one is already waiting. Any thread.
        void post();
    };

    // Registers a timer's tick function; ticks posted on the returned
    // channel call it until remove(id). With a waitable `timer`, the
    // backend's loop waits on it and runs the tick itself, and the watcher
    // posts its ticks while another loop holds the thread. Null when the
    // thread watches as many timers as it can (TimerWatcher::kMostTimers),
    // or the system refuses a handle. `firstDue`: when the timer first
    // expires (see tickBeforeFirstPaint).
    std::shared_ptr<Channel> add(std::function<void()> tick, HANDLE timer = nullptr,
                                 std::chrono::steady_clock::time_point firstDue = {});
    void remove(std::uintptr_t id);
    [[nodiscard]] std::size_t count() const { return timers_.size(); }

    // One turn of the backend's loop: waits until one of the timers it
    // watches expires, then runs that timer's tick and returns true, or
    // until a message is waiting in the thread's queue, and returns true
    // without taking it. False when the system cannot wait at all.
    bool waitForTickOrMessage();

    // Called by the loop just before it paints: a waitable timer that has
    // not ticked yet and is due within a frame ticks first, unless another
    // message comes meanwhile. A paint under Wine takes about a millisecond
    // or more; the one that a press asks for would otherwise come between
    // the press and a fast timer's first step, which then shows only a
    // frame later (PaintPacer), while this way the paint shows the step.
    void tickBeforeFirstPaint();

private:
    struct Entry {
        std::shared_ptr<Channel> channel;
        // Shared so that a tick which destroys its own timer keeps the
        // function it is running alive until it returns.
        std::shared_ptr<const std::function<void()>> tick;
        std::chrono::steady_clock::time_point firstDue;
        bool ticked = false;
    };
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void deliver(std::uintptr_t id);

    LoopState& loop_;
    HWND window_ = nullptr;
    std::uintptr_t nextId_ = 1;
    std::unordered_map<std::uintptr_t, Entry> timers_;
    std::shared_ptr<LoopActivity> activity_ = std::make_shared<LoopActivity>();
    std::unique_ptr<TimerWatcher> watcher_;
    // Reused by every turn of the loop, which happens a thousand times a
    // second at 1 ms.
    std::vector<HANDLE> handles_;
    std::vector<std::uintptr_t> handleIds_;
};

}  // namespace classlib::win32
