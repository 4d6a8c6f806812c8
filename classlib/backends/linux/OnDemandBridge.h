#pragma once
// The X11 backend's accessibility publisher, as the library sees it, and
// the accessibility module behind it, loaded only when wanted.
//
// Publishing to AT-SPI takes ATK, atk-bridge, GLib and libdbus: sixteen
// libraries to map, a few megabytes and a bus conversation that a desktop
// without a screen reader never needs. So they live in a module of their
// own (BridgeModule.h), and until it is loaded this publisher only keeps
// the list of windows; the library's accessible model runs as always, its
// changes go nowhere, since nobody could hear them.
//
// Whether it is wanted follows what other toolkits do: NO_AT_BRIDGE=1
// never; GNOME_ACCESSIBILITY=1 or QT_ACCESSIBILITY=1 at once; otherwise,
// once the first window has been painted, the session bus is asked
// (dbus/ScreenReaderWatch.h), and a screen reader that starts later loads
// the module then. Loaded, it gets every window that exists and reads each
// one's state as it is, so a late screen reader finds the program as if it
// had listened from the start. A module missing from disk leaves the
// program silent and unchanged.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "classlib/backends/linux/BridgeLoop.h"
#include "classlib/platform/Accessibility.h"

namespace classlib::linuxdesktop {

namespace dbus {
class ScreenReaderWatch;
}

enum class AccessibilityWish { Never, Always, AskTheBus };

// What the environment says, as every toolkit reads it.
[[nodiscard]] AccessibilityWish AccessibilityWishFromEnvironment();

class OnDemandBridge final : public platform::AccessibilityPublisher {
public:
    // `loop` outlives the bridge.
    OnDemandBridge(std::string programName, BridgeLoop& loop, AccessibilityWish wish);
    ~OnDemandBridge() override;
    OnDemandBridge(const OnDemandBridge&) = delete;
    OnDemandBridge& operator=(const OnDemandBridge&) = delete;

    void windowAdded(platform::AccessibleNode& window, platform::NativeWindow& native) override;
    void windowRemoved(platform::AccessibleNode& window) override;
    void nodeRemoved(platform::AccessibleNode& node) override;
    void notify(const platform::AccessibleEvent& event) override;
    // Only once the module is loaded; until then the models note nothing.
    [[nodiscard]] bool listening() const override { return phase_ == Phase::Loaded; }

private:
    void afterFirstFrame();
    void loadNow();
    void load();

    std::string programName_;
    BridgeLoop& loop_;
    AccessibilityWish wish_;
    enum class Phase { BeforeFirstFrame, Asking, Loaded, Silent } phase_ = Phase::BeforeFirstFrame;
    bool waitingForFrame_ = false;
    std::vector<std::pair<platform::AccessibleNode*, platform::NativeWindow*>> windows_;
    std::unique_ptr<dbus::ScreenReaderWatch> watch_;
    std::unique_ptr<platform::AccessibilityPublisher> bridge_;
    // The calls the loop has been asked for: the question after the first
    // frame (or at the latest a second after the first window), the
    // module's loading.
    std::unique_ptr<BridgeLoop::Handle> firstFrame_;
    std::unique_ptr<BridgeLoop::Handle> atTheLatest_;
    std::unique_ptr<BridgeLoop::Handle> loading_;
};

}  // namespace classlib::linuxdesktop
