#include "classlib/nonvisual/Timer.h"

#include <stdexcept>

#include "classlib/core/ApplicationServices.h"
#include "classlib/core/SysUtils.h"

namespace classlib {

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

// Destroying the component stops its system timer: no tick after this.
TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    UpdateTimer();
}

void TTimer::SetInterval(std::uint32_t interval) {
    if (interval == interval_) return;
    interval_ = interval;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
    const bool wasBound = static_cast<bool>(onTimer_);
    onTimer_ = std::move(handler);
    // Rebinding one handler for another changes nothing the timer depends on.
    if (wasBound != static_cast<bool>(onTimer_)) UpdateTimer();
}

void TTimer::UpdateTimer() {
    system_.reset();
    if (!enabled_ || interval_ == 0 || !onTimer_) return;
    TApplicationServices* app = FindApplication();
    if (app == nullptr) throw std::logic_error("timer '" + Name() + "' has no application");
    system_ = app->StartSystemTimer(interval_, [this] { Tick(); });
    if (!system_) throw EOutOfResources("タイマーを取得できません");
}

void TTimer::Tick() {
    if (onTimer_) onTimer_(this);
}

}  // namespace classlib
