#pragma once
// A periodic system timer that keeps short periods: a waitable timer that
// the backend's loop waits on through the TimerHub, whose watcher thread
// posts its expirations while another loop holds the thread (TimerHub.h).
// Starting one starts no thread.
//
// The message timer (SetTimer) cannot go below about 10 ms and ticks on
// the system's 15.6 ms clock, so "1 ms" would give some 64 steps a second.
// A high-resolution waitable timer (Windows 10 1803 on) keeps the period;
// where the system has none, an ordinary waitable timer with the system
// clock raised to 1 ms (timeBeginPeriod) comes close. The watcher only
// waits and posts: every tick runs on the GUI thread, one at a time.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "classlib/backends/win32/TimerHub.h"
#include "classlib/platform/Backend.h"

namespace classlib::win32 {

// What a timer of `intervalMs` asks the system for: its first expiry, in
// SetWaitableTimer's terms (100 ns units, negative: that long from now),
// and its period in milliseconds.
struct WaitableTimerSchedule {
    LONGLONG firstDue = 0;
    LONG periodMs = 0;
};
[[nodiscard]] WaitableTimerSchedule ScheduleFor(std::uint32_t intervalMs);

class WaitableTimer final : public platform::SystemTimer {
public:
    // Null when the system refuses a timer, or the hub takes no more. The
    // first tick comes one interval from now, later ones every interval;
    // expirations missed while a tick waits are coalesced into it.
    static std::unique_ptr<WaitableTimer> start(TimerHub& hub, std::uint32_t intervalMs,
                                                std::function<void()> tick);
    ~WaitableTimer() override;
    WaitableTimer(const WaitableTimer&) = delete;
    WaitableTimer& operator=(const WaitableTimer&) = delete;

private:
    WaitableTimer(TimerHub& hub, HANDLE timer, bool raisedClock);

    TimerHub& hub_;
    HANDLE timer_;
    bool raisedClock_;
    std::uintptr_t id_ = 0;
};

}  // namespace classlib::win32
