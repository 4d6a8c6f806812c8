#include "classlib/backends/linux/DesktopBackend.h"

#include <fontconfig/fontconfig.h>

#include <stdexcept>
#include <utility>

#include "classlib/backends/linux/Descriptors.h"
#include "classlib/backends/linux/OnDemandBridge.h"
#include "classlib/backends/linux/PeriodicTimer.h"

namespace classlib::linuxdesktop {
namespace {

// A running timer as the library holds it: the loop counts it, so that the
// loop ends when no window is shown and no timer runs.
class Timer final : public platform::SystemTimer {
public:
    Timer(std::unique_ptr<PeriodicTimer> timer, std::shared_ptr<DesktopLoop> loop)
        : timer_(std::move(timer)), loop_(std::move(loop)) {
        ++loop_->liveTimers;
    }
    ~Timer() override {
        timer_.reset();
        --loop_->liveTimers;
    }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

private:
    std::unique_ptr<PeriodicTimer> timer_;
    std::shared_ptr<DesktopLoop> loop_;
};

EventLoopBridge::Hooks bridgeHooks(DesktopLoop& loop) {
    return {[&loop](const std::function<void()>& call) { loop.guarded(call); },
            [&loop](std::function<bool(const RawKey&)> listener) { loop.offerKey = std::move(listener); },
            [&loop](std::function<void()> call) { loop.afterFirstPaint = std::move(call); }};
}

}  // namespace

void requireSomeFont() {
    if (FcInit() == FcTrue) {
        const FcFontSet* fonts = FcConfigGetFonts(FcConfigGetCurrent(), FcSetSystem);
        if (fonts != nullptr && fonts->nfont > 0) return;
    }
    if (const std::string shortage = descriptorShortage(); !shortage.empty())
        throw std::runtime_error("fontconfig could not read its configuration or any font: " + shortage);
    throw std::runtime_error(
        "fontconfig finds no fonts at all (is its configuration in /etc/fonts readable, and fontconfig-config "
        "installed?)");
}

DesktopBackend::DesktopBackend(std::string_view programName, std::shared_ptr<DesktopLoop> loop,
                               std::unique_ptr<SessionSignals> signals)
    : programName_(programName),
      loop_(std::move(loop)),
      signals_(std::move(signals)),
      text_(programName_),
      bridgeLoop_(loop_->events, bridgeHooks(*loop_)) {}

DesktopBackend::~DesktopBackend() { endAccessibility(); }

void DesktopBackend::startAccessibility() {
    // With NO_AT_BRIDGE=1 the library keeps no accessible model at all;
    // otherwise the bridge comes when it is wanted.
    if (const AccessibilityWish wish = AccessibilityWishFromEnvironment(); wish != AccessibilityWish::Never)
        accessibility_ = std::make_unique<OnDemandBridge>(programName_, bridgeLoop_, wish);
}

void DesktopBackend::endAccessibility() { accessibility_.reset(); }

platform::AccessibilityPublisher* DesktopBackend::accessibility() { return accessibility_.get(); }

std::unique_ptr<platform::SystemTimer> DesktopBackend::startTimer(std::uint32_t intervalMs,
                                                                  std::function<void()> tick) {
    std::unique_ptr<PeriodicTimer> timer = PeriodicTimer::start(
        loop_->events, intervalMs, [loop = loop_.get(), tick = std::move(tick)] { loop->guarded(tick); });
    if (!timer) return nullptr;
    return std::make_unique<Timer>(std::move(timer), loop_);
}

void DesktopBackend::post(std::function<void()> task) {
    loop_->events.post([loop = loop_.get(), task = std::move(task)] { loop->guarded(task); });
}

void DesktopBackend::runLoop() {
    // With no window shown and no timer running nothing could ever happen
    // again, and the loop ends.
    while (!loop_->quitRequested && (anyWindowShown() || loop_->liveTimers > 0 || loop_->events.hasPosted()))
        loop_->events.turn();
    // The request is used up, so a later runLoop runs again.
    loop_->quitRequested = false;
    flush();
    loop_->rethrowFailure();
}

// The loop of a modal form (the library's message form among them):
// runLoop's, until the form is done; a quit request stays for the loop
// outside.
void DesktopBackend::runModalLoop(const std::function<bool()>& finished) {
    while (!loop_->quitRequested && !finished()) loop_->events.turn();
    loop_->rethrowFailure();
}

}  // namespace classlib::linuxdesktop
