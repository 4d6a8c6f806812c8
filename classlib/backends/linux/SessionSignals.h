#pragma once
// SIGTERM, SIGHUP and SIGINT (a `kill`, the session or terminal going away,
// Ctrl+C) as an ordinary event of the loop, so the program leaves its loop,
// destroys its windows and exits with status 0 instead of dying mid-draw.
// A self-pipe rather than signalfd: signalfd needs the signals blocked in
// every thread, and the libraries' threads (GLib's, D-Bus's) would take them.

#include <array>
#include <csignal>
#include <functional>
#include <memory>

#include "classlib/backends/linux/EventLoop.h"

namespace classlib::linuxdesktop {

class SessionSignals {
public:
    // `onSignal` runs from the loop, never from the signal handler. Throws
    // std::runtime_error when no pipe can be made.
    SessionSignals(EventLoop& loop, std::function<void()> onSignal);
    ~SessionSignals();
    SessionSignals(const SessionSignals&) = delete;
    SessionSignals& operator=(const SessionSignals&) = delete;

    // Until this is called a signal ends the process at once with status 0
    // (nothing is on screen yet, and the process may be waiting on a display
    // that never answers); from then on it reaches the loop as `onSignal`.
    void displayOpened();

private:
    void onReadable();

    std::function<void()> onSignal_;
    int readFd_ = -1;
    int writeFd_ = -1;
    std::unique_ptr<FdWatch> watch_;
    // SIGQUIT keeps its meaning, a core dump.
    static constexpr std::array<int, 3> kSignals{SIGTERM, SIGHUP, SIGINT};
    std::array<struct sigaction, kSignals.size()> previous_{};
};

}  // namespace classlib::linuxdesktop
