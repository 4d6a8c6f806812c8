#include "classlib/backends/linux/PeriodicTimer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace classlib::linuxdesktop {

std::unique_ptr<PeriodicTimer> PeriodicTimer::start(EventLoop& loop, std::uint32_t intervalMs,
                                                    std::function<void()> tick) {
    const int fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0) return nullptr;
    // A zero it_value would disarm the timer instead of making it fast.
    const std::uint32_t ms = std::max<std::uint32_t>(intervalMs, 1);
    itimerspec period{};
    period.it_interval.tv_sec = static_cast<time_t>(ms / 1000);
    period.it_interval.tv_nsec = static_cast<long>(ms % 1000) * 1'000'000L;
    period.it_value = period.it_interval;  // the first expiry one whole period away
    if (::timerfd_settime(fd, 0, &period, nullptr) != 0) {
        ::close(fd);
        return nullptr;
    }
    // The callback holds what it needs by value and never touches the
    // timer object, because the tick may destroy it.
    std::unique_ptr<FdWatch> watch = loop.watch(fd, FdReadable, [fd, tick = std::move(tick)](short) {
        // The count of expirations says how many ticks were missed; one is
        // delivered. A failed read (EAGAIN) means the readiness was stale.
        std::uint64_t expirations = 0;
        if (::read(fd, &expirations, sizeof expirations) != static_cast<ssize_t>(sizeof expirations) ||
            expirations == 0)
            return;
        tick();
    });
    if (!watch) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<PeriodicTimer>(new PeriodicTimer(fd, std::move(watch)));
}

PeriodicTimer::PeriodicTimer(int fd, std::unique_ptr<FdWatch> watch) : fd_(fd), watch_(std::move(watch)) {}

PeriodicTimer::~PeriodicTimer() {
    watch_.reset();
    ::close(fd_);
}

}  // namespace classlib::linuxdesktop
