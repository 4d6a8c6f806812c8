#pragma once
// TTimer: calls OnTimer every Interval milliseconds while Enabled, with a
// non-zero Interval and OnTimer bound. The first call comes one full
// interval after the timer starts.
//
// A write of the value already held does nothing at all; above all it does
// not restart the period. Writing a different value stops the running
// system timer and, if the three conditions then hold, starts a new one, so
// the period restarts at the moment of the write. When the system refuses a
// timer, the write raises EOutOfResources after the new value is stored.

#include <cstdint>
#include <memory>

#include "classlib/core/Classes.h"
#include "classlib/platform/Backend.h"

namespace classlib {

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    [[nodiscard]] bool Enabled() const { return enabled_; }
    [[nodiscard]] std::uint32_t Interval() const { return interval_; }
    [[nodiscard]] const TNotifyEvent& OnTimer() const { return onTimer_; }
    void SetEnabled(bool enabled);
    void SetInterval(std::uint32_t interval);
    // Binding a handler, or clearing it, may start or stop the system timer.
    void SetOnTimer(TNotifyEvent handler);

    // Whether a system timer is running for this component now.
    [[nodiscard]] bool Running() const { return system_ != nullptr; }

private:
    void UpdateTimer();
    void Tick();

    bool enabled_ = true;
    std::uint32_t interval_ = 1000;
    TNotifyEvent onTimer_;
    std::unique_ptr<platform::SystemTimer> system_;
};

}  // namespace classlib
