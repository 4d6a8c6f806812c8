#include "classlib/backends/headless/HeadlessAccessibility.h"

#include <algorithm>

namespace classlib::headless {

void HeadlessAccessibility::windowAdded(platform::AccessibleNode& window, platform::NativeWindow&) {
    windows_.push_back(&window);
}

void HeadlessAccessibility::windowRemoved(platform::AccessibleNode& window) {
    std::erase(windows_, &window);
    // Events about the window's nodes would dangle from here on; the
    // library has one window, so they are all of them.
    events.clear();
}

void HeadlessAccessibility::nodeRemoved(platform::AccessibleNode& node) {
    ++removedNodes;
    std::erase_if(events, [&node](const platform::AccessibleEvent& e) { return e.node == &node; });
}

void HeadlessAccessibility::notify(const platform::AccessibleEvent& event) { events.push_back(event); }

void HeadlessAccessibility::listenerArrives() {
    if (listening_) return;
    for (platform::AccessibleNode* window : windows_) window->listenerArrived();
    listening_ = true;
}

}  // namespace classlib::headless
