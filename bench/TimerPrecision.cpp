// Timer precision through the program's own path, on any platform.
//
//   TimerPrecision PERIOD_MS TICKS
//
// Runs the real program, RunShingo over the backend the build links
// (platform::openBackend). Once the window is on the screen it does what a
// user does: moves ScrollBar1 to PERIOD_MS (SetPosition, which runs
// ScrollBar1Change) and presses "自動：開始" (BtnStartClick). Timer1's OnTimer
// is wrapped so that every tick first takes a time on the platform's floor
// clock and then runs the form's own Timer1Timer, step and repaint
// included. After TICKS ticks the application terminates, and the times
// are printed as the floors print them: "start NS" (just before
// BtnStartClick), then one time per tick.
//
// The set-up runs inside the event loop, from a timer of the backend, so
// that everything the ticks meet (the system's wait, the connection to the
// display, the repaints) is what the program meets.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <vector>

#include "app/Entry.h"
#include "app/MainIcon.h"
#include "bench/probes/ScreenProbe.h"
#include "classlib/platform/OpenBackend.h"
#include "signal/TForm1.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: TimerPrecision PERIOD_MS TICKS\n");
        return 2;
    }
    const int period = std::atoi(argv[1]);
    const long ticks = std::atol(argv[2]);
    if (period < 1 || period > 1000 || ticks < 1) {
        std::fprintf(stderr, "TimerPrecision: the period is 1..1000 ms, the ticks at least 1\n");
        return 2;
    }

    std::unique_ptr<classlib::platform::Backend> backend;
    try {
        backend = classlib::platform::openBackend("TimerPrecision");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "TimerPrecision: %s\n", error.what());
        return 1;
    }
    classlib::TApplication Application(*backend, "Shingo", MainIcon());

    std::vector<std::int64_t> stamps;
    stamps.reserve(static_cast<std::size_t>(ticks));
    std::int64_t start = 0;
    int settleTicks = 0;
    std::unique_ptr<classlib::platform::SystemTimer> starter;
    starter = backend->startTimer(10, [&] {
        if (Form1 == nullptr || !bench::windowOnScreen()) return;
        // A few more of our ticks after the window is shown, so that its
        // first full paint is done before the measurement starts.
        if (++settleTicks < 15) return;
        Form1->ScrollBar1->SetPosition(period);
        Form1->Timer1->SetOnTimer([&](classlib::TObject* Sender) {
            // A tick already queued when the quit was asked for may still
            // come; it is not part of the measurement.
            if (static_cast<long>(stamps.size()) == ticks) return;
            stamps.push_back(bench::nowNs());
            Form1->Timer1Timer(Sender);
            if (static_cast<long>(stamps.size()) == ticks) Application.Terminate();
        });
        // This set-up timer ends before the measurement starts (the
        // backend lets a tick end its own timer): stopping it, which may
        // wait for a thread to end, is no part of what the press costs.
        starter.reset();
        start = bench::nowNs();
        Form1->BtnStartClick(&Application);
    });

    const int status = RunShingo(Application);
    if (static_cast<long>(stamps.size()) != ticks) {
        std::fprintf(stderr, "TimerPrecision: the loop ended after %zu of %ld ticks\n", stamps.size(),
                     ticks);
        return 1;
    }
    std::printf("start %lld\n", static_cast<long long>(start));
    for (std::int64_t t : stamps) std::printf("%lld\n", static_cast<long long>(t));
    return status;
}
