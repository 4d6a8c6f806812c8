#include "classlib/backends/linux/SessionSignals.h"

#include "classlib/backends/linux/Descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <utility>

namespace classlib::linuxdesktop {
namespace {

// The write end of the self-pipe. A signal handler gets no context pointer,
// so this one descriptor lives at namespace scope; -1 while no
// SessionSignals exists.
volatile std::sig_atomic_t wakeFd = -1;
volatile std::sig_atomic_t endAtOnce = 0;

// Only async-signal-safe work: one write() to wake the loop, or _exit. A
// full pipe means a wake-up is already pending, so a failed write loses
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

SessionSignals::SessionSignals(EventLoop& loop, std::function<void()> onSignal) : onSignal_(std::move(onSignal)) {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::runtime_error("cannot create the signal pipe: " + describeOpenFailure(errno));
    readFd_ = fds[0];
    writeFd_ = fds[1];
    wakeFd = writeFd_;
    endAtOnce = 1;
    struct sigaction action {};
    action.sa_handler = &wakeLoop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &action, &previous_[i]);
    watch_ = loop.watch(readFd_, FdReadable, [this](short) { onReadable(); });
}

void SessionSignals::displayOpened() { endAtOnce = 0; }

SessionSignals::~SessionSignals() {
    endAtOnce = 0;
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
    wakeFd = -1;
    watch_.reset();
    ::close(readFd_);
    ::close(writeFd_);
}

void SessionSignals::onReadable() {
    // Several signals may have come; one request to stop is all they mean.
    char buffer[64];
    bool signalled = false;
    while (::read(readFd_, buffer, sizeof buffer) > 0) signalled = true;
    if (signalled) onSignal_();
}

}  // namespace classlib::linuxdesktop
