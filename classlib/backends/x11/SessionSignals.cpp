#include "classlib/backends/x11/SessionSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <utility>

#include <FL/Fl.H>

namespace classlib::x11 {
namespace {

// The write end of the self-pipe. A signal handler gets no context pointer,
// so this one descriptor has to live at namespace scope; it is set while a
// SessionSignals object exists and -1 otherwise.
volatile std::sig_atomic_t wakeFd = -1;
// Set until the display is open. Until then nothing is on screen and nothing
// needs undoing, and the process may be waiting on an X server that never
// answers, so a request to end is carried out at once.
volatile std::sig_atomic_t endAtOnce = 0;

// Only async-signal-safe work here: one write() to wake the loop, or _exit.
// A full pipe means a wake-up is already pending, so a failed write loses
// nothing.
void wakeLoop(int) {
    if (endAtOnce != 0) ::_exit(0);
    const int savedErrno = errno;
    const int fd = wakeFd;
    if (fd >= 0) {
        const char byte = 1;
        ssize_t written = ::write(fd, &byte, 1);
        (void)written;
    }
    errno = savedErrno;
}

}  // namespace

SessionSignals::SessionSignals(std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::runtime_error("cannot create the signal pipe: " + describeOpenFailure(errno));
    writeFd_ = fds[1];
    readFd_ = moveWithinLoopReach(fds[0]);
    if (readFd_ < 0) readFd_ = fds[0];
    wakeFd = writeFd_;
    endAtOnce = 1;

    struct sigaction action {};
    action.sa_handler = &wakeLoop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &action, &previous_[i]);

    watch_ = FdWatch::start(readFd_, FdReadable, [this](int fd) { onReadable(fd); });
    // With every low descriptor number taken, the loop cannot watch the
    // pipe; it looks into it a few times a second instead, so a signal
    // still ends the program cleanly, only a little later.
    if (!watch_) Fl::add_timeout(kPollSeconds, &SessionSignals::onPoll, this);
}

void SessionSignals::displayOpened() { endAtOnce = 0; }

SessionSignals::~SessionSignals() {
    endAtOnce = 0;
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
    wakeFd = -1;
    watch_.reset();
    Fl::remove_timeout(&SessionSignals::onPoll, this);
    ::close(readFd_);
    ::close(writeFd_);
}

void SessionSignals::onReadable(int fd) {
    // Drain every pending byte: several signals may have arrived, and one
    // request to stop is all they mean.
    char buffer[64];
    bool signalled = false;
    while (::read(fd, buffer, sizeof buffer) > 0) signalled = true;
    if (signalled) onSignal_();
}

void SessionSignals::onPoll(void* self) {
    auto* signals = static_cast<SessionSignals*>(self);
    Fl::repeat_timeout(kPollSeconds, &SessionSignals::onPoll, self);
    signals->onReadable(signals->readFd_);
}

}  // namespace classlib::x11
