#pragma once
// The headless backend's accessibility publisher: it keeps the windows'
// accessible trees for a test to read and records every event, as a screen
// reader listening to everything would receive them.

#include <vector>

#include "classlib/platform/Accessibility.h"

namespace classlib::headless {

class HeadlessAccessibility final : public platform::AccessibilityPublisher {
public:
    // The published windows, oldest first.
    [[nodiscard]] const std::vector<platform::AccessibleNode*>& windows() const { return windows_; }
    // Everything notified since the last clear, in order.
    std::vector<platform::AccessibleEvent> events;
    // Nodes the publisher was told are gone.
    std::size_t removedNodes = 0;

    // A desktop without a screen reader: nobody listens, until one arrives.
    void stopListening() { listening_ = false; }
    void listenerArrives();
    [[nodiscard]] bool listening() const override { return listening_; }

    void windowAdded(platform::AccessibleNode& window, platform::NativeWindow& native) override;
    void windowRemoved(platform::AccessibleNode& window) override;
    void nodeRemoved(platform::AccessibleNode& node) override;
    void notify(const platform::AccessibleEvent& event) override;

private:
    std::vector<platform::AccessibleNode*> windows_;
    bool listening_ = true;
};

}  // namespace classlib::headless
