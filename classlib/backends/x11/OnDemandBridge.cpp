#include "classlib/backends/x11/OnDemandBridge.h"

#include <algorithm>
#include <cstdlib>

#include <FL/Fl.H>

#include "classlib/backends/x11/BridgeModuleLoader.h"
#include "classlib/backends/x11/dbus/ScreenReaderWatch.h"

namespace classlib::x11 {
namespace {

bool Is1(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && std::atoi(value) == 1;
}

// A window that is never painted (started minimised) must not keep the
// question from being asked for ever.
constexpr double kAskAtTheLatestSeconds = 1.0;

}  // namespace

AccessibilityWish AccessibilityWishFromEnvironment() {
    if (Is1("NO_AT_BRIDGE")) return AccessibilityWish::Never;
    if (Is1("GNOME_ACCESSIBILITY") || Is1("QT_ACCESSIBILITY")) return AccessibilityWish::Always;
    return AccessibilityWish::AskTheBus;
}

OnDemandBridge::OnDemandBridge(std::string programName, std::shared_ptr<LoopState> loop, AccessibilityWish wish)
    : programName_(std::move(programName)), loop_(std::move(loop)), wish_(wish) {}

OnDemandBridge::~OnDemandBridge() {
    Fl::remove_timeout(&OnDemandBridge::afterFirstFrame, this);
    Fl::remove_idle(&OnDemandBridge::afterFirstFrame, this);
    Fl::remove_timeout(&OnDemandBridge::loadNow, this);
    Fl::remove_timeout(&OnDemandBridge::runPosted, this);
    if (waitingForFrame_) loop_->afterFirstPaint = nullptr;
    watch_.reset();
    // The bridge leaves the bus before the windows' models go.
    bridge_.reset();
}

void OnDemandBridge::windowAdded(platform::AccessibleNode& window, platform::NativeWindow& native) {
    windows_.emplace_back(&window, &native);
    if (phase_ == Phase::Loaded) {
        bridge_->windowAdded(window, native);
        return;
    }
    if (phase_ == Phase::BeforeFirstFrame && !waitingForFrame_) {
        // Neither the module's loading nor the bus's answers may delay the
        // first frame: both wait until it is on screen. FLTK's idle
        // callback also keeps the wait after that paint from sleeping.
        waitingForFrame_ = true;
        loop_->afterFirstPaint = [this] { Fl::add_idle(&OnDemandBridge::afterFirstFrame, this); };
        Fl::add_timeout(kAskAtTheLatestSeconds, &OnDemandBridge::afterFirstFrame, this);
    }
}

void OnDemandBridge::windowRemoved(platform::AccessibleNode& window) {
    if (bridge_) bridge_->windowRemoved(window);
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                  [&](const auto& entry) { return entry.first == &window; }),
                   windows_.end());
}

void OnDemandBridge::nodeRemoved(platform::AccessibleNode& node) {
    if (bridge_) bridge_->nodeRemoved(node);
}

void OnDemandBridge::notify(const platform::AccessibleEvent& event) {
    if (bridge_) bridge_->notify(event);
}

void OnDemandBridge::post(std::function<void()> task) {
    if (bridge_) return bridge_->post(std::move(task));
    if (posted_.empty()) Fl::add_timeout(0.0, &OnDemandBridge::runPosted, this);
    posted_.push_back(std::move(task));
}

void OnDemandBridge::runPosted(void* self) {
    auto* bridge = static_cast<OnDemandBridge*>(self);
    std::deque<std::function<void()>> tasks;
    tasks.swap(bridge->posted_);
    for (auto& task : tasks) bridge->loop_->guarded(task);
}

void OnDemandBridge::afterFirstFrame(void* self) {
    auto* bridge = static_cast<OnDemandBridge*>(self);
    Fl::remove_timeout(&OnDemandBridge::afterFirstFrame, self);
    Fl::remove_idle(&OnDemandBridge::afterFirstFrame, self);
    if (bridge->waitingForFrame_) bridge->loop_->afterFirstPaint = nullptr;
    bridge->waitingForFrame_ = false;
    if (bridge->phase_ != Phase::BeforeFirstFrame) return;
    if (bridge->wish_ == AccessibilityWish::Always) {
        bridge->loop_->guarded([bridge] { bridge->load(); });
        return;
    }
    bridge->phase_ = Phase::Asking;
    // The watch calls back from inside its own reading, so the module is
    // loaded from the loop's next turn, which also lets the watch go.
    bridge->watch_ = dbus::ScreenReaderWatch::start(
        [bridge] { Fl::add_timeout(0.0, &OnDemandBridge::loadNow, bridge); });
    if (!bridge->watch_) bridge->phase_ = Phase::Silent;
}

void OnDemandBridge::loadNow(void* self) {
    auto* bridge = static_cast<OnDemandBridge*>(self);
    bridge->watch_.reset();
    bridge->loop_->guarded([bridge] { bridge->load(); });
}

void OnDemandBridge::load() {
    phase_ = Phase::Silent;
    const OpenBridgeFunction open = LoadBridgeModule();
    if (open == nullptr) return;
    BridgeModuleStart start;
    start.programName = programName_;
    start.loop = loop_;
    start.windows = windows_;
    bridge_.reset(open(start));
    if (!bridge_) return;
    // What the windows show now is where the module starts from; the
    // models noted no change while nobody listened.
    for (const auto& [window, native] : windows_) window->listenerArrived();
    phase_ = Phase::Loaded;
}

}  // namespace classlib::x11
