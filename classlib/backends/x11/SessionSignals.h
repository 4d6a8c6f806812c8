#pragma once
// Turns SIGTERM, SIGHUP and SIGINT (a `kill`, the session or terminal going
// away, Ctrl+C in the terminal) into an ordinary event of the FLTK loop, so
// the program leaves its loop, destroys its window and exits normally
// instead of dying mid-draw. It needs no display: the backend sets it up
// before the display opens, so a signal that comes early is not lost.

#include <array>
#include <csignal>
#include <functional>
#include <memory>

#include "classlib/backends/x11/FdWatch.h"

namespace classlib::x11 {

class SessionSignals {
public:
    // `onSignal` runs from the event loop, never from the signal handler.
    explicit SessionSignals(std::function<void()> onSignal);
    ~SessionSignals();
    SessionSignals(const SessionSignals&) = delete;
    SessionSignals& operator=(const SessionSignals&) = delete;

    // Until this is called, a signal ends the process at once with status
    // 0; from then on it reaches the loop as `onSignal`.
    void displayOpened();

private:
    void onReadable(int fd);
    static void onPoll(void* self);
    static constexpr double kPollSeconds = 0.2;

    std::function<void()> onSignal_;
    int readFd_ = -1;
    int writeFd_ = -1;
    std::unique_ptr<FdWatch> watch_;
    // The requests to end: a `kill`, the terminal or session going away,
    // Ctrl+C in the terminal. SIGQUIT keeps its meaning, a core dump.
    static constexpr std::array<int, 3> kSignals{SIGTERM, SIGHUP, SIGINT};
    std::array<struct sigaction, kSignals.size()> previous_{};
};

}  // namespace classlib::x11
