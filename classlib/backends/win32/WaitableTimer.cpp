#include "classlib/backends/win32/WaitableTimer.h"

#include <mmsystem.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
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

// Test builds only: with SHINGO_COUNT_TICKS naming a file, each timer
// counts the ticks it delivers and, when it is destroyed, appends the count
// to that file as one line, so that the step rate of the real program can
// be read from outside, where the screen shows at most a frame every 15 ms.
class TickCountForTests {
public:
    explicit TickCountForTests(std::wstring path) : path_(std::move(path)) {}
    ~TickCountForTests() {
        const HANDLE file = CreateFileW(path_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return;
        const std::string line = std::to_string(ticks) + "\n";
        DWORD written = 0;
        WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        CloseHandle(file);
    }
    TickCountForTests(const TickCountForTests&) = delete;
    TickCountForTests& operator=(const TickCountForTests&) = delete;
    std::uint64_t ticks = 0;

private:
    std::wstring path_;
};

std::function<void()> countedForTests(std::function<void()> tick) {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"SHINGO_COUNT_TICKS", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return tick;
    auto count = std::make_shared<TickCountForTests>(std::wstring(path, length));
    return [count, tick = std::move(tick)] {
        ++count->ticks;
        tick();
    };
}
#endif

}  // namespace

WaitableTimerSchedule ScheduleFor(std::uint32_t intervalMs) {
    // Due one interval from now (negative: relative, in 100 ns units), then
    // every interval. The system schedules each expiration from the one
    // before, so the period does not drift however late a tick is handled.
    // A zero period would make the timer fire once only.
    const std::uint32_t ms = std::clamp<std::uint32_t>(intervalMs, 1, 0x7FFFFFFF);
    return {-static_cast<LONGLONG>(ms) * 10'000, static_cast<LONG>(ms)};
}

std::unique_ptr<WaitableTimer> WaitableTimer::start(TimerHub& hub, std::uint32_t intervalMs,
                                                    std::function<void()> tick) {
#ifdef SHINGO_TEST_HOOKS
    if (timersRefusedForTests()) return nullptr;
    tick = countedForTests(std::move(tick));
#endif
    bool raisedClock = false;
    HANDLE timer = highResolutionTimer();
    if (timer == nullptr) {
        timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
        if (timer == nullptr) return nullptr;
        raisedClock = timeBeginPeriod(1) == TIMERR_NOERROR;
    }
    std::unique_ptr<WaitableTimer> result(new WaitableTimer(hub, timer, raisedClock));
    const WaitableTimerSchedule schedule = ScheduleFor(intervalMs);
    LARGE_INTEGER due{};
    due.QuadPart = schedule.firstDue;
    const auto firstDue = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::nanoseconds(-schedule.firstDue * 100));
    if (!SetWaitableTimer(timer, &due, schedule.periodMs, nullptr, nullptr, FALSE)) return nullptr;
    const std::shared_ptr<TimerHub::Channel> channel = hub.add(std::move(tick), timer, firstDue);
    if (!channel) return nullptr;  // the destructor releases the timer
    result->id_ = channel->id;
    return result;
}

WaitableTimer::WaitableTimer(TimerHub& hub, HANDLE timer, bool raisedClock)
    : hub_(hub), timer_(timer), raisedClock_(raisedClock) {}

WaitableTimer::~WaitableTimer() {
    // The hub forgets the timer first: a tick the watcher queued before is
    // dropped, and the watcher waits on a handle of its own, so this one
    // may go at once.
    if (id_ != 0) hub_.remove(id_);
    CancelWaitableTimer(timer_);
    CloseHandle(timer_);
    if (raisedClock_) timeEndPeriod(1);
}

}  // namespace classlib::win32
