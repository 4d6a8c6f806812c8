#pragma once
// A periodic system timer on a timerfd, watched by the FLTK loop.

#include <cstdint>
#include <functional>
#include <memory>

#include "classlib/backends/x11/FdWatch.h"
#include "classlib/backends/x11/LoopState.h"
#include "classlib/platform/Backend.h"

namespace classlib::x11 {

class TimerFd final : public platform::SystemTimer {
public:
    // Null when the system refuses a timer (no file descriptor left, or one
    // too high for FLTK's select()). The first tick comes one interval from
    // now, later ones at start + k * interval however late the loop is.
    static std::unique_ptr<TimerFd> start(std::uint32_t intervalMs, std::function<void()> tick,
                                          std::shared_ptr<LoopState> loop);
    ~TimerFd() override;
    TimerFd(const TimerFd&) = delete;
    TimerFd& operator=(const TimerFd&) = delete;

private:
    TimerFd(int fd, std::function<void()> tick, std::shared_ptr<LoopState> loop);
    static void onReadable(int fd, const std::function<void()>& tick, LoopState& loop);

    int fd_;
    std::shared_ptr<LoopState> loop_;
    std::unique_ptr<FdWatch> watch_;
};

}  // namespace classlib::x11
