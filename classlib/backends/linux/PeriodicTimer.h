#pragma once
// A periodic timer on timerfd, watched by the event loop. Its first tick
// comes one full period after it starts, then every period. A loop that
// stalled past several periods gets one tick, not a burst of catch-ups, as a
// window system's timer does. Destroying it, even from its own tick, stops
// it at once.

#include <cstdint>
#include <functional>
#include <memory>

#include "classlib/backends/linux/EventLoop.h"

namespace classlib::linuxdesktop {

class PeriodicTimer {
public:
    // Null when the system refuses a timer (no descriptor left, say).
    [[nodiscard]] static std::unique_ptr<PeriodicTimer> start(EventLoop& loop, std::uint32_t intervalMs,
                                                              std::function<void()> tick);
    ~PeriodicTimer();
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

private:
    PeriodicTimer(int fd, std::unique_ptr<FdWatch> watch);
    int fd_;
    std::unique_ptr<FdWatch> watch_;
};

}  // namespace classlib::linuxdesktop
