#include "classlib/backends/x11/TimerFd.h"

#include <sys/select.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include <FL/Fl.H>

namespace classlib::x11 {

std::unique_ptr<TimerFd> TimerFd::start(std::uint32_t intervalMs, std::function<void()> tick,
                                        std::shared_ptr<LoopState> loop) {
    const int fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0) return nullptr;
    // FLTK 1.3 waits with select(), whose descriptor sets stop at
    // FD_SETSIZE; a higher descriptor would be written past the set.
    if (fd >= FD_SETSIZE) {
        ::close(fd);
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
    : fd_(fd),
      tick_(std::make_shared<const std::function<void()>>(std::move(tick))),
      loop_(std::move(loop)) {
    ++loop_->liveTimers;
    Fl::add_fd(fd_, FL_READ, &TimerFd::onReadable, this);
}

TimerFd::~TimerFd() {
    // Once removed, FLTK never calls onReadable for this object again, even
    // later in the same pass over ready descriptors.
    Fl::remove_fd(fd_);
    ::close(fd_);
    --loop_->liveTimers;
}

void TimerFd::onReadable(int fd, void* self) {
    // The count of expirations says how many ticks were missed; we deliver
    // one, as a window system timer does, rather than a burst of catch-ups.
    // A failed read (EAGAIN) means the readiness was stale, e.g. reported
    // for a descriptor number that a newer timer has since reused.
    std::uint64_t expirations = 0;
    if (::read(fd, &expirations, sizeof expirations) != static_cast<ssize_t>(sizeof expirations) ||
        expirations == 0)
        return;
    auto* timer = static_cast<TimerFd*>(self);
    // Copies, because the tick may destroy `timer`; after it returns nothing
    // of `timer` is touched.
    std::shared_ptr<const std::function<void()>> tick = timer->tick_;
    std::shared_ptr<LoopState> loop = timer->loop_;
    loop->guarded([&] { (*tick)(); });
}

}  // namespace classlib::x11
