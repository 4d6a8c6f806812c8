#pragma once
// Publishes the library's accessible trees into the page: an element per
// node with its ARIA role, kept in step with every change (js/
// accessibility.js does the DOM work). What a screen reader does to an
// element comes back as the node's action or focus, through the loop.

#include <map>
#include <string>

#include "classlib/backends/web/WebLoop.h"
#include "classlib/platform/Accessibility.h"

namespace classlib::web {

class WebAccessibility final : public platform::AccessibilityPublisher {
public:
    explicit WebAccessibility(WebLoop& loop) : loop_(loop) {}
    ~WebAccessibility() override = default;
    WebAccessibility(const WebAccessibility&) = delete;
    WebAccessibility& operator=(const WebAccessibility&) = delete;

    void windowAdded(platform::AccessibleNode& window, platform::NativeWindow& native) override;
    void windowRemoved(platform::AccessibleNode& window) override;
    void nodeRemoved(platform::AccessibleNode& node) override;
    void notify(const platform::AccessibleEvent& event) override;
    // The mirror is what a reader reads, so it follows every step of the
    // lamps; the browser makes its accessibility events from the mirror
    // once a rendering update, however often the mirror changed between.
    [[nodiscard]] bool pacesFastChanges() const override { return false; }

    // From the page: a screen reader clicked or focused element `id`.
    void actionFromPage(int id);
    void focusFromPage(int id);

private:
    // The element of `node`, made (with its parents') if the node is new.
    int ensure(platform::AccessibleNode& node);
    void addTree(int windowId, platform::AccessibleNode& node, int parentId);
    void refresh(platform::AccessibleNode& node);
    void forget(platform::AccessibleNode& node);
    [[nodiscard]] int idOf(const platform::AccessibleNode* node) const;
    [[nodiscard]] platform::AccessibleNode* nodeOf(int id) const;

    WebLoop& loop_;
    int nextId_ = 1;
    std::map<const platform::AccessibleNode*, int> ids_;
    std::map<int, platform::AccessibleNode*> nodes_;
    // The page window of each element, and the windows that have a tree.
    std::map<int, int> windowOf_;
    std::map<int, int> treeOfWindow_;
    // What each status line shows now, as set in the page.
    std::map<int, std::string> lastAnnounced_;
};

}  // namespace classlib::web
