// The floors for timer precision on Windows: the least a Windows program can
// do to be woken every PERIOD milliseconds, in two ways.
//
//   TimerFloors waitable PERIOD_MS TICKS   a bare message loop waiting on a
//       high-resolution waitable timer (MsgWaitForMultipleObjectsEx), the
//       kind of timer the program's backend uses, without the backend
//   TimerFloors ellipses PERIOD_MS TICKS   the waitable loop again, with a
//       window on the screen in which every tick draws three GDI ellipses
//       (one lamp lit, two dark, the lit one moving on), so that the cost of
//       painting a step is told apart from the cost of the timer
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
#include <memory>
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

// A shown window of the lamps' size for the ellipses floor, and what each
// tick draws in it.
class LampWindow {
public:
    LampWindow() {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = L"ShingoFloorLamps";
        RegisterClassExW(&wc);
        window_ = CreateWindowExW(0, wc.lpszClassName, L"Floor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                  420, 200, nullptr, nullptr, wc.hInstance, nullptr);
        for (int i = 0; i < 3; ++i) {
            lit_[i] = CreateSolidBrush(kLit[i]);
            dark_[i] = CreateSolidBrush(kDark[i]);
        }
        pen_ = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
    }
    ~LampWindow() {
        for (int i = 0; i < 3; ++i) {
            DeleteObject(lit_[i]);
            DeleteObject(dark_[i]);
        }
        DeleteObject(pen_);
        if (window_ != nullptr) DestroyWindow(window_);
    }
    LampWindow(const LampWindow&) = delete;
    LampWindow& operator=(const LampWindow&) = delete;

    [[nodiscard]] bool shown() const { return window_ != nullptr; }

    // Three ellipses, the lamp `step` modulo 3 lit.
    void draw(long step) {
        HDC dc = GetDC(window_);
        if (dc == nullptr) return;
        const HGDIOBJ oldPen = SelectObject(dc, pen_);
        const HGDIOBJ oldBrush = SelectObject(dc, lit_[0]);
        for (int i = 0; i < 3; ++i) {
            SelectObject(dc, i == step % 3 ? lit_[i] : dark_[i]);
            Ellipse(dc, 24 + i * 130, 16, 137 + i * 130, 129);
        }
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        ReleaseDC(window_, dc);
    }

private:
    static constexpr COLORREF kLit[3] = {RGB(0, 0, 255), RGB(255, 255, 0), RGB(255, 0, 0)};
    static constexpr COLORREF kDark[3] = {RGB(0, 0, 96), RGB(96, 96, 0), RGB(96, 0, 0)};
    HWND window_ = nullptr;
    HBRUSH lit_[3] = {};
    HBRUSH dark_[3] = {};
    HPEN pen_ = nullptr;
};

int waitableLoop(long period, long ticks, std::vector<std::int64_t>& stamps, LampWindow* lamps) {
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
            if (lamps != nullptr) lamps->draw(static_cast<long>(stamps.size()));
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

int print(std::int64_t start, const std::vector<std::int64_t>& stamps) {
    std::printf("start %lld\n", static_cast<long long>(start));
    for (std::int64_t t : stamps) std::printf("%lld\n", static_cast<long long>(t));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool known = argc == 4 && (std::strcmp(argv[1], "waitable") == 0 || std::strcmp(argv[1], "ellipses") == 0 ||
                                     std::strcmp(argv[1], "settimer") == 0);
    if (!known) {
        std::fprintf(stderr, "usage: TimerFloors waitable|ellipses|settimer PERIOD_MS TICKS\n");
        return 2;
    }
    const long period = std::strtol(argv[2], nullptr, 10);
    const long ticks = std::strtol(argv[3], nullptr, 10);
    if (period <= 0 || ticks <= 0) return 2;

    std::vector<std::int64_t> stamps;
    stamps.reserve(static_cast<std::size_t>(ticks));
    if (std::strcmp(argv[1], "settimer") == 0) {
        const std::int64_t start = nowNs();
        const int status = setTimerLoop(period, ticks, stamps);
        if (status != 0) return status;
        return print(start, stamps);
    }
    std::unique_ptr<LampWindow> lamps;
    if (std::strcmp(argv[1], "ellipses") == 0) {
        lamps = std::make_unique<LampWindow>();
        if (!lamps->shown()) {
            std::fprintf(stderr, "TimerFloors: no window (error %lu)\n", GetLastError());
            return 1;
        }
        // The window's first paint is done before the timer starts, as the
        // program's is.
        pumpMessages();
        lamps->draw(0);
    }
    const std::int64_t start = nowNs();
    const int status = waitableLoop(period, ticks, stamps, lamps.get());
    if (status != 0) return status;
    return print(start, stamps);
}
