#pragma once
// The Linux desktop's accessibility publisher: the library's accessible trees
// as ATK objects, which Debian's atk-bridge puts on the AT-SPI bus that
// Orca and every other AT-SPI client read.
//
// It lives in the accessibility module, which the program loads only when
// an assistive technology wants it (OnDemandBridge). Started, it runs
// GLib's loop inside the program's, points ATK's toolkit hooks here and starts
// atk-bridge; a bridge that cannot start says so and is dropped.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "classlib/backends/linux/BridgeLoop.h"
#include "classlib/platform/Accessibility.h"
#include "classlib/platform/Geometry.h"

// GLib's, ATK's and libdbus's types, without their headers.
struct _AtkObject;
struct DBusPendingCall;

namespace classlib::atspi {

class GlibLoop;

class AtkBridge final : public platform::AccessibilityPublisher {
public:
    AtkBridge(std::string programName, linuxdesktop::BridgeLoop& loop);
    ~AtkBridge() override;
    AtkBridge(const AtkBridge&) = delete;
    AtkBridge& operator=(const AtkBridge&) = delete;

    // Registers the application with the windows added so far; false if
    // atk-bridge cannot start (no accessibility bus after all).
    [[nodiscard]] bool Start();

    // platform::AccessibilityPublisher
    void windowAdded(platform::AccessibleNode& window, platform::NativeWindow& native) override;
    void windowRemoved(platform::AccessibleNode& window) override;
    void nodeRemoved(platform::AccessibleNode& node) override;
    void notify(const platform::AccessibleEvent& event) override;

    // For the ATK objects and ATK's toolkit hooks.
    [[nodiscard]] _AtkObject* Root() const { return root_; }
    [[nodiscard]] const std::string& ProgramName() const { return programName_; }
    [[nodiscard]] const std::vector<platform::AccessibleNode*>& Windows() const { return windows_; }
    // The ATK object of a node, made on first use; null for null.
    [[nodiscard]] _AtkObject* ObjectFor(platform::AccessibleNode* node);
    // Where a node's client coordinates start on the screen: its window's
    // client area.
    [[nodiscard]] platform::Point ScreenOrigin(const platform::AccessibleNode& node) const;
    // The client area's pixels to one unit of the desktop's coordinates
    // (NativeWindow::pixelsPerDesktopUnit) for the window holding `node`.
    [[nodiscard]] int PixelsPerDesktopUnit(const platform::AccessibleNode& node) const;
    // Runs a request from a screen reader inside the loop's guard, so that
    // an exception cannot cross GLib's C frames.
    void Guarded(const std::function<void()>& request);

private:
    void Stop();
    // As a toolkit does when a window is shown: an active window says so,
    // and the control with the focus says it has it.
    void AnnounceIfActive(platform::AccessibleNode& window);
    void AnnounceWhenRegistered();
    void PingRegistry();
    static void OnPingAnswered(DBusPendingCall* pending, void* self);
    void AnnounceOpening();
    [[nodiscard]] platform::AccessibleNode* WindowOf(const platform::AccessibleNode& node) const;
    void Forget(platform::AccessibleNode& node);

    std::string programName_;
    linuxdesktop::BridgeLoop& loop_;
    enum class Phase { Idle, Running, Failed } phase_ = Phase::Idle;
    std::unique_ptr<GlibLoop> glib_;
    _AtkObject* root_ = nullptr;
    std::vector<platform::AccessibleNode*> windows_;
    std::unordered_map<const platform::AccessibleNode*, platform::NativeWindow*> natives_;
    std::unordered_map<const platform::AccessibleNode*, _AtkObject*> objects_;
    DBusPendingCall* registered_ = nullptr;  // the ping that follows the registration
    int pingsLeft_ = 0;
    std::unique_ptr<linuxdesktop::BridgeLoop::Handle> announcing_;
};

}  // namespace classlib::atspi
