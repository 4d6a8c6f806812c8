// The floors for timer precision on Windows: the least a Windows program can
// do to be woken every PERIOD milliseconds, in two ways.
//
//   TimerFloors waitable PERIOD_MS TICKS   a bare message loop waiting on a
//       high-resolution waitable timer (MsgWaitForMultipleObjectsEx), the
//       kind of timer the program's backend uses, without the backend
//   TimerFloors settimer PERIOD_MS TICKS   the platform's ordinary message
//       timer (SetTimer, WM_TIMER)
//
// Prints what bench/TimerPrecision prints: "start NS", then one time in
// nanoseconds per tick (the performance counter), taken as the tick is
// handled, one tick per wake-up.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

// A periodic waitable timer, high-resolution where the system has one.
HANDLE periodicTimer(long periodMs) {
    HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                          TIMER_ALL_ACCESS);
    if (timer == nullptr) timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
    if (timer == nullptr) return nullptr;
    LARGE_INTEGER due{};
    due.QuadPart = -static_cast<LONGLONG>(periodMs) * 10'000;  // relative, in 100 ns
    if (!SetWaitableTimer(timer, &due, periodMs, nullptr, nullptr, FALSE)) {
        CloseHandle(timer);
        return nullptr;
    }
    return timer;
}

// Empties the thread's queue, as a program's loop would between ticks.
void pumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

int waitableLoop(long period, long ticks, std::vector<std::int64_t>& stamps) {
    HANDLE timer = periodicTimer(period);
    if (timer == nullptr) {
        std::fprintf(stderr, "TimerFloors: no waitable timer (error %lu)\n", GetLastError());
        return 1;
    }
    while (static_cast<long>(stamps.size()) < ticks) {
        const DWORD woke = MsgWaitForMultipleObjectsEx(1, &timer, INFINITE, QS_ALLINPUT,
                                                       MWMO_INPUTAVAILABLE);
        if (woke == WAIT_OBJECT_0) {
            stamps.push_back(nowNs());
        } else if (woke == WAIT_OBJECT_0 + 1) {
            pumpMessages();
        } else {
            std::fprintf(stderr, "TimerFloors: the wait failed (error %lu)\n", GetLastError());
            CloseHandle(timer);
            return 1;
        }
    }
    CloseHandle(timer);
    return 0;
}

int setTimerLoop(long period, long ticks, std::vector<std::int64_t>& stamps) {
    // A thread timer: WM_TIMER comes to the loop with no window at all.
    const UINT_PTR id = SetTimer(nullptr, 0, static_cast<UINT>(period), nullptr);
    if (id == 0) {
        std::fprintf(stderr, "TimerFloors: SetTimer refused (error %lu)\n", GetLastError());
        return 1;
    }
    MSG message;
    while (static_cast<long>(stamps.size()) < ticks && GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && message.wParam == id) {
            stamps.push_back(nowNs());
        } else {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    KillTimer(nullptr, id);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "waitable") != 0 && std::strcmp(argv[1], "settimer") != 0)) {
        std::fprintf(stderr, "usage: TimerFloors waitable|settimer PERIOD_MS TICKS\n");
        return 2;
    }
    const long period = std::strtol(argv[2], nullptr, 10);
    const long ticks = std::strtol(argv[3], nullptr, 10);
    if (period <= 0 || ticks <= 0) return 2;

    std::vector<std::int64_t> stamps;
    stamps.reserve(static_cast<std::size_t>(ticks));
    const std::int64_t start = nowNs();
    const int status = std::strcmp(argv[1], "waitable") == 0 ? waitableLoop(period, ticks, stamps)
                                                              : setTimerLoop(period, ticks, stamps);
    if (status != 0) return status;
    std::printf("start %lld\n", static_cast<long long>(start));
    for (std::int64_t t : stamps) std::printf("%lld\n", static_cast<long long>(t));
    return 0;
}
