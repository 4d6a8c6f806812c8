// Timer precision through the program's own path.
//
//   TimerPrecision PERIOD_MS TICKS
//
// Runs the real program, RunShingo over the X11 backend, on the display in
// $DISPLAY. Once the window is on the screen it does what a user does: moves
// ScrollBar1 to PERIOD_MS (SetPosition, which runs ScrollBar1Change) and
// presses "自動：開始" (BtnStartClick). Timer1's OnTimer is wrapped so that
// every tick first takes a CLOCK_MONOTONIC time and then runs the form's own
// Timer1Timer, step and repaint included. After TICKS ticks the application
// terminates, and the times are printed as timerfd_loop prints them:
// "start NS" (just before BtnStartClick), then one time per tick.
//
// The set-up runs inside the event loop, from a timer of the backend, so
// that everything the ticks meet (FLTK's select(), the X connection, the
// repaints) is what the program meets.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <vector>

#include "app/Entry.h"
#include "app/MainIcon.h"
#include "classlib/backends/x11/X11Backend.h"
#include "signal/TForm1.h"

// Xlib's headers define macros (None, Always, ...) that clash with names in
// the library's headers, so they come last.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

namespace {

std::int64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Whether the program's window is mapped on the screen, so that its steps
// are really drawn (FLTK does not draw an unmapped window).
bool windowOnScreen() {
    Fl_Window* window = Fl::first_window();
    if (window == nullptr || !window->shown()) return false;
    XWindowAttributes attributes{};
    return XGetWindowAttributes(fl_display, fl_xid(window), &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

}  // namespace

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
        backend = classlib::x11::openBackend("TimerPrecision");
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
        if (Form1 == nullptr || !windowOnScreen()) return;
        // A few more of our ticks after the window is mapped, so that its
        // first full paint is done before the measurement starts.
        if (++settleTicks < 15) return;
        Form1->ScrollBar1->SetPosition(period);
        Form1->Timer1->SetOnTimer([&](TObject* Sender) {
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
        std::fprintf(stderr, "TimerPrecision: the loop ended after %zu of %ld ticks\n", stamps.size(),
                     ticks);
        return 1;
    }
    std::printf("start %lld\n", static_cast<long long>(start));
    for (std::int64_t t : stamps) std::printf("%lld\n", static_cast<long long>(t));
    return status;
}
