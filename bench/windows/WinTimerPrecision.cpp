// Timer precision through the program's own path on Windows.
//
//   WinTimerPrecision PERIOD_MS TICKS
//
// What bench/TimerPrecision does on X11, over the Win32 backend: runs the
// real program (RunShingo), and once its window is on the screen moves
// ScrollBar1 to PERIOD_MS and presses "自動：開始". Timer1's OnTimer is wrapped
// so that every tick first takes a time and then runs the form's own
// Timer1Timer, step and repaint included. After TICKS ticks the application
// terminates, and the times are printed as TimerFloors prints them:
// "start NS" (just before BtnStartClick), then one time per tick.
//
// The set-up runs inside the event loop, from a timer of the backend, so
// that everything the ticks meet is what the program meets.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <exception>
#include <memory>
#include <vector>

#include "app/Entry.h"
#include "app/MainIcon.h"
#include "classlib/platform/OpenBackend.h"
#include "signal/TForm1.h"

namespace {

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

BOOL CALLBACK findShownForm(HWND window, LPARAM found) {
    wchar_t title[16] = {};
    GetWindowTextW(window, title, 16);
    if (IsWindowVisible(window) && !IsIconic(window) && std::wcscmp(title, L"Form1") == 0) {
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
    }
    return TRUE;
}

// Whether this thread's window "Form1" is on the screen, so that its steps
// are really painted.
bool windowOnScreen() {
    bool found = false;
    EnumThreadWindows(GetCurrentThreadId(), findShownForm, reinterpret_cast<LPARAM>(&found));
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: WinTimerPrecision PERIOD_MS TICKS\n");
        return 2;
    }
    const int period = std::atoi(argv[1]);
    const long ticks = std::atol(argv[2]);
    if (period < 1 || period > 1000 || ticks < 1) {
        std::fprintf(stderr, "WinTimerPrecision: the period is 1..1000 ms, the ticks at least 1\n");
        return 2;
    }

    std::unique_ptr<classlib::platform::Backend> backend;
    try {
        backend = classlib::platform::openBackend("WinTimerPrecision");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "WinTimerPrecision: %s\n", error.what());
        return 1;
    }
    classlib::TApplication Application(*backend, "Shingo", MainIcon());

    std::vector<std::int64_t> stamps;
    stamps.reserve(static_cast<std::size_t>(ticks));
    std::int64_t start = 0;
    int settleTicks = 0;
    std::unique_ptr<classlib::platform::SystemTimer> starter;
    starter = backend->startTimer(10, [&] {
        if (Form1 == nullptr || !windowOnScreen()) return;
        // A few more of our ticks after the window is shown, so that its
        // first full paint is done before the measurement starts.
        if (++settleTicks < 15) return;
        Form1->ScrollBar1->SetPosition(period);
        Form1->Timer1->SetOnTimer([&](TObject* Sender) {
            // A tick already queued when the quit message was posted still
            // comes; it is not part of the measurement.
            if (static_cast<long>(stamps.size()) == ticks) return;
            stamps.push_back(nowNs());
            Form1->Timer1Timer(Sender);
            if (static_cast<long>(stamps.size()) == ticks) Application.Terminate();
        });
        start = nowNs();
        Form1->BtnStartClick(&Application);
        starter.reset();  // the backend lets a tick end its own timer
    });

    const int status = RunShingo(Application);
    if (static_cast<long>(stamps.size()) != ticks) {
        std::fprintf(stderr, "WinTimerPrecision: the loop ended after %zu of %ld ticks\n",
                     stamps.size(), ticks);
        return 1;
    }
    std::printf("start %lld\n", static_cast<long long>(start));
    for (std::int64_t t : stamps) std::printf("%lld\n", static_cast<long long>(t));
    return status;
}
