#include "classlib/backends/win32/WaitableTimer.h"

#include <mmsystem.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace classlib::win32 {
namespace {

// Not yet in every SDK's headers; the value is fixed by the system.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

// The system's high-resolution timer, or null where it has none (before
// Windows 10 1803 the flag is refused as an invalid parameter).
HANDLE highResolutionTimer() {
    return CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
}

#ifdef SHINGO_TEST_HOOKS
// Marks every program built with the test-only switches. The check of the
// shipped programs looks for this text rather than for each switch by
// name, so a switch added later cannot reach a release unnoticed either.
[[gnu::used]] constexpr char testBuildMarker[] = "SHINGO TEST BUILD: test-only switches compiled in";

// Test builds only: SHINGO_REFUSE_TIMERS=1 makes the system "refuse" every
// timer, so that the error report can be seen from outside.
bool timersRefusedForTests() {
    wchar_t value[4] = {};
    const DWORD length = GetEnvironmentVariableW(L"SHINGO_REFUSE_TIMERS", value, 4);
    return length == 1 && value[0] == L'1';
}
#endif

// How often a worker looks whether the backend's loop still runs the
// ticks: a tick behind a message box that has just opened comes this much
// late, once.
constexpr DWORD kLookMs = 25;

}  // namespace

std::unique_ptr<WaitableTimer> WaitableTimer::start(TimerHub& hub, std::uint32_t intervalMs,
                                                    std::function<void()> tick) {
#ifdef SHINGO_TEST_HOOKS
    if (timersRefusedForTests()) return nullptr;
#endif
    bool raisedClock = false;
    HANDLE timer = highResolutionTimer();
    if (timer == nullptr) {
        timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
        if (timer == nullptr) return nullptr;
        raisedClock = timeBeginPeriod(1) == TIMERR_NOERROR;
    }
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Due one interval from now (negative: relative, in 100 ns units), then
    // every interval. The system schedules each expiration from the one
    // before, so the period does not drift however late a tick is handled.
    const std::uint32_t ms = std::clamp<std::uint32_t>(intervalMs, 1, 0x7FFFFFFF);
    LARGE_INTEGER due{};
    due.QuadPart = -static_cast<LONGLONG>(ms) * 10'000;
    if (stop == nullptr || !SetWaitableTimer(timer, &due, static_cast<LONG>(ms), nullptr, nullptr, FALSE)) {
        if (stop != nullptr) CloseHandle(stop);
        CloseHandle(timer);
        if (raisedClock) timeEndPeriod(1);
        return nullptr;
    }
    std::unique_ptr<WaitableTimer> result(new WaitableTimer(hub, timer, stop, raisedClock));
    std::shared_ptr<TimerHub::Channel> channel = hub.add(std::move(tick), timer);
    result->id_ = channel->id;
    try {
        result->worker_ = std::thread(&WaitableTimer::wait, timer, stop, std::move(channel));
    } catch (const std::system_error&) {
        return nullptr;  // no thread left: the destructor releases the rest
    }
    return result;
}

WaitableTimer::WaitableTimer(TimerHub& hub, HANDLE timer, HANDLE stop, bool raisedClock)
    : hub_(hub), timer_(timer), stop_(stop), raisedClock_(raisedClock) {}

WaitableTimer::~WaitableTimer() {
    // The worker ends at once; a tick it queued before is dropped by the
    // hub, which forgets this timer here.
    SetEvent(stop_);
    if (worker_.joinable()) worker_.join();
    CancelWaitableTimer(timer_);
    CloseHandle(timer_);
    CloseHandle(stop_);
    if (raisedClock_) timeEndPeriod(1);
    if (id_ != 0) hub_.remove(id_);
}

void WaitableTimer::wait(HANDLE timer, HANDLE stop, std::shared_ptr<TimerHub::Channel> channel) {
    // The thread does nothing but wake and post, so it may run ahead of
    // the rest of a busy system: a late wake-up is a late step.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    const HANDLE handles[2] = {stop, timer};
    const TimerHub::LoopActivity& loop = *channel->loop;
    // While the backend's loop waits on the timer or keeps turning, it runs
    // the ticks and this thread only looks in now and then. A loop that
    // has neither waited nor turned for a whole look is held by another
    // one (a message box's, a menu's) or by a long task: then this thread
    // posts the ticks, until it sees the backend's loop turn again. Both
    // may wait on the timer for a moment; each expiration wakes one of
    // them, so it is still one tick.
    bool serving = !channel->direct;
    std::uint64_t seen = loop.turns;
    for (;;) {
        if (!serving) {
            if (WaitForSingleObject(stop, kLookMs) != WAIT_TIMEOUT) return;
            const std::uint64_t turns = loop.turns;
            serving = turns == seen && !loop.waiting;
            seen = turns;
            continue;
        }
        const DWORD woken = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        if (woken != WAIT_OBJECT_0 + 1) return;  // stopped, or the wait failed
        channel->post();
        if (channel->direct) {
            const std::uint64_t turns = loop.turns;
            serving = turns == seen;
            seen = turns;
        }
    }
}

}  // namespace classlib::win32
