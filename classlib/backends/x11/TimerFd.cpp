#include "classlib/backends/x11/TimerFd.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "classlib/backends/x11/FdWatch.h"

namespace classlib::x11 {

std::unique_ptr<TimerFd> TimerFd::start(std::uint32_t intervalMs, std::function<void()> tick,
                                        std::shared_ptr<LoopState> loop) {
    const int created = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (created < 0) return nullptr;
    // A timer the loop cannot watch is one the system did not give.
    const int fd = moveWithinLoopReach(created);
    if (fd < 0) {
        ::close(created);
        return nullptr;
    }
    // A zero it_value would disarm the timer instead of making it fast.
    const std::uint32_t ms = std::max<std::uint32_t>(intervalMs, 1);
    itimerspec period{};
    period.it_interval.tv_sec = static_cast<time_t>(ms / 1000);
    period.it_interval.tv_nsec = static_cast<long>(ms % 1000) * 1'000'000L;
    period.it_value = period.it_interval;
    if (::timerfd_settime(fd, 0, &period, nullptr) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<TimerFd>(new TimerFd(fd, std::move(tick), std::move(loop)));
}

TimerFd::TimerFd(int fd, std::function<void()> tick, std::shared_ptr<LoopState> loop)
    : fd_(fd), loop_(std::move(loop)) {
    // The callback holds what it needs by value and never touches this
    // object, because the tick may destroy it.
    watch_ = FdWatch::start(fd_, FdReadable,
                            [tick = std::move(tick), loop = loop_](int readyFd) {
                                onReadable(readyFd, tick, *loop);
                            });
    ++loop_->liveTimers;
}

TimerFd::~TimerFd() {
    watch_.reset();
    ::close(fd_);
    --loop_->liveTimers;
}

void TimerFd::onReadable(int fd, const std::function<void()>& tick, LoopState& loop) {
    // The count of expirations says how many ticks were missed; we deliver
    // one, as a window system timer does, rather than a burst of catch-ups.
    // A failed read (EAGAIN) means the readiness was stale, e.g. reported
    // for a descriptor number that a newer timer has since reused.
    std::uint64_t expirations = 0;
    if (::read(fd, &expirations, sizeof expirations) != static_cast<ssize_t>(sizeof expirations) ||
        expirations == 0)
        return;
    loop.guarded(tick);
}

}  // namespace classlib::x11
