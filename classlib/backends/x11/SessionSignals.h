#pragma once
// Turns SIGTERM and SIGHUP (the session ending, a `kill`, the terminal going
// away) into an ordinary event of the FLTK loop, so the program leaves its
// loop, destroys its window and exits normally instead of dying mid-draw.

#include <csignal>
#include <functional>

namespace classlib::x11 {

class SessionSignals {
public:
    // `onSignal` runs from the event loop, never from the signal handler.
    explicit SessionSignals(std::function<void()> onSignal);
    ~SessionSignals();
    SessionSignals(const SessionSignals&) = delete;
    SessionSignals& operator=(const SessionSignals&) = delete;

private:
    static void onReadable(int fd, void* self);

    std::function<void()> onSignal_;
    int readFd_ = -1;
    int writeFd_ = -1;
    struct sigaction previousTerm_ {};
    struct sigaction previousHup_ {};
};

}  // namespace classlib::x11
