#pragma once
// Turns SIGTERM and SIGHUP (the session ending, a `kill`, the terminal going
// away) into an ordinary event of the FLTK loop, so the program leaves its
// loop, destroys its window and exits normally instead of dying mid-draw.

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

private:
    void onReadable(int fd);
    static void onPoll(void* self);
    static constexpr double kPollSeconds = 0.2;

    std::function<void()> onSignal_;
    int readFd_ = -1;
    int writeFd_ = -1;
    std::unique_ptr<FdWatch> watch_;
    struct sigaction previousTerm_ {};
    struct sigaction previousHup_ {};
};

}  // namespace classlib::x11
