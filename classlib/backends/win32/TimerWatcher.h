#pragma once
// The one thread that keeps a GUI thread's waitable timers ticking while
// another loop holds that thread (a message box's, a menu's, a window
// being moved). It is started once, with the hub, so that starting a
// timer starts no thread: under Wine a new thread costs the starting one
// milliseconds, which at 1 ms would come before the first tick.
//
// While the backend's loop waits on the timers or keeps turning, it runs
// the ticks and this thread only looks in every 25 ms. A loop that has
// neither waited nor turned for a whole look is held by another one: then
// this thread waits on the timers too and posts each expiration to the
// hub, until it sees the backend's loop turn again. Both may wait on a
// timer for a moment; each expiration wakes one of them, so it is still
// one tick.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "classlib/backends/win32/TimerHub.h"

namespace classlib::win32 {

class TimerWatcher {
public:
    // The most timers one thread can wait on, beside its own two events.
    static constexpr std::size_t kMostTimers = MAXIMUM_WAIT_OBJECTS - 2;

    // Throws std::runtime_error when the system refuses the thread or its
    // events.
    explicit TimerWatcher(std::shared_ptr<const TimerHub::LoopActivity> loop);
    ~TimerWatcher();
    TimerWatcher(const TimerWatcher&) = delete;
    TimerWatcher& operator=(const TimerWatcher&) = delete;

    // Watches the channel's timer from now on; false when it watches as
    // many as it can, or the system refuses a handle.
    bool watch(std::shared_ptr<TimerHub::Channel> channel);
    // No longer watches the timer. A tick it posted just before is
    // dropped by the hub, which has forgotten the timer.
    void forget(std::uintptr_t id);

private:
    struct Watched {
        // The thread's own handle to the timer, so that the timer's owner
        // may close its handle at once, whatever this thread waits on.
        HANDLE timer;
        std::shared_ptr<TimerHub::Channel> channel;
    };
    void run();
    // The thread's copy of the timers to wait on, after a change.
    void takeChanges(std::vector<Watched>& watched);

    std::shared_ptr<const TimerHub::LoopActivity> loop_;
    HANDLE stop_ = nullptr;
    HANDLE changed_ = nullptr;
    std::mutex mutex_;
    std::vector<Watched> watched_;
    // Handles forgotten while the thread might be waiting on them; it
    // closes them when it takes the change.
    std::vector<HANDLE> retired_;
    std::thread thread_;
};

}  // namespace classlib::win32
