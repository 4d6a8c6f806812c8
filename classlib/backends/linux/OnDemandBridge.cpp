#include "classlib/backends/linux/OnDemandBridge.h"

#include <algorithm>
#include <cstdlib>

#include "classlib/backends/linux/BridgeModuleLoader.h"
#include "classlib/backends/linux/dbus/ScreenReaderWatch.h"

namespace classlib::linuxdesktop {
namespace {

bool Is1(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && std::atoi(value) == 1;
}

// A window that is never painted (started minimised) must not keep the
// question from being asked for ever.
constexpr int kAskAtTheLatestMs = 1000;

}  // namespace

AccessibilityWish AccessibilityWishFromEnvironment() {
    if (Is1("NO_AT_BRIDGE")) return AccessibilityWish::Never;
    if (Is1("GNOME_ACCESSIBILITY") || Is1("QT_ACCESSIBILITY")) return AccessibilityWish::Always;
    return AccessibilityWish::AskTheBus;
}

OnDemandBridge::OnDemandBridge(std::string programName, BridgeLoop& loop, AccessibilityWish wish)
    : programName_(std::move(programName)), loop_(loop), wish_(wish) {}

OnDemandBridge::~OnDemandBridge() {
    firstFrame_.reset();
    atTheLatest_.reset();
    loading_.reset();
    if (waitingForFrame_) loop_.setAfterFirstPaint(nullptr);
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
        // first frame: both wait until it is on screen, and then for the
        // loop's next turn.
        waitingForFrame_ = true;
        loop_.setAfterFirstPaint([this] { firstFrame_ = loop_.after(0, [this] { afterFirstFrame(); }); });
        atTheLatest_ = loop_.after(kAskAtTheLatestMs, [this] { afterFirstFrame(); });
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

void OnDemandBridge::afterFirstFrame() {
    // Whichever came first, the frame or the deadline, the other is not
    // wanted any more. (This may run inside either's own callback: the
    // loop lets a handle go from inside its call.)
    firstFrame_.reset();
    atTheLatest_.reset();
    if (waitingForFrame_) loop_.setAfterFirstPaint(nullptr);
    waitingForFrame_ = false;
    if (phase_ != Phase::BeforeFirstFrame) return;
    if (wish_ == AccessibilityWish::Always) {
        loop_.guarded([this] { load(); });
        return;
    }
    phase_ = Phase::Asking;
    // The watch calls back from inside its own reading, so the module is
    // loaded from the loop's next turn, which also lets the watch go.
    watch_ = dbus::ScreenReaderWatch::start(loop_, [this] { loading_ = loop_.after(0, [this] { loadNow(); }); });
    if (!watch_) phase_ = Phase::Silent;
}

void OnDemandBridge::loadNow() {
    watch_.reset();
    loop_.guarded([this] { load(); });
}

void OnDemandBridge::load() {
    phase_ = Phase::Silent;
    const OpenBridgeFunction open = LoadBridgeModule();
    if (open == nullptr) return;
    BridgeModuleStart start;
    start.programName = programName_;
    start.loop = &loop_;
    start.windows = windows_;
    bridge_.reset(open(start));
    if (!bridge_) return;
    // What the windows show now is where the module starts from; the
    // models noted no change while nobody listened.
    for (const auto& [window, native] : windows_) window->listenerArrived();
    phase_ = Phase::Loaded;
}

}  // namespace classlib::linuxdesktop
