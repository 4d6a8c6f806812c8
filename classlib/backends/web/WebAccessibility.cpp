/*
 * Mirrors trees of accessible nodes as page elements, which the JavaScript object
 * Module.shingoA11y makes and changes. An integer id stands for a node on both sides, and the maps
 * between nodes, ids and windows are the state every step shares; 0 means no element. A tree must
 * be added with its window first, after which events either change one attribute or refresh a
 * whole node, and removals clear the maps before the page. Requests from the page come back with
 * an id, go through the loop, and are looked up again only when their task runs.
 */
#include "classlib/backends/web/WebAccessibility.h"

#include <emscripten.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <utility>

#include "classlib/backends/web/WebLoop.h"
#include "classlib/backends/web/WebWindow.h"

EM_JS(void, shingo_web_a11y_create, (int window, int id, int parent, const char* role, void* publisher), {
    Module.shingoA11y.create(window, id, parent, UTF8ToString(role), publisher);
});
// A null value reaches the page as null, not as an empty string. The test is needed because
// UTF8ToString turns a null pointer into "", and refresh uses "" as a real value, for "hidden".
EM_JS(void, shingo_web_a11y_set, (int id, const char* name, const char* value), {
    Module.shingoA11y.set(id, UTF8ToString(name), value ? UTF8ToString(value) : null);
});
EM_JS(void, shingo_web_a11y_place, (int id, int left, int top, int width, int height), {
    Module.shingoA11y.place(id, left, top, width, height);
});
EM_JS(void, shingo_web_a11y_focusable, (int id, int focusable), {
    Module.shingoA11y.setFocusable(id, focusable !== 0);
});
EM_JS(void, shingo_web_a11y_focus, (int id), { Module.shingoA11y.focus(id); });
EM_JS(void, shingo_web_a11y_remove, (int id), { Module.shingoA11y.remove(id); });

// Called from JavaScript only, so EMSCRIPTEN_KEEPALIVE keeps the linker from dropping it and
// extern "C" keeps its name plain. The pointer is the one given to shingo_web_a11y_create.
extern "C" EMSCRIPTEN_KEEPALIVE void shingo_web_a11y_action(classlib::web::WebAccessibility* publisher, int id) {
    publisher->actionFromPage(id);
}
extern "C" EMSCRIPTEN_KEEPALIVE void shingo_web_a11y_page_focus(classlib::web::WebAccessibility* publisher,
                                                                int id) {
    publisher->focusFromPage(id);
}

namespace classlib::web {
namespace {

using platform::AccessibleRole;

// The switch has no default, so a compiler can warn when a role is added without a case here; the
// empty string serves only values outside the enumeration.
const char* ariaRole(AccessibleRole role) {
    switch (role) {
        case AccessibleRole::Window: return "group";
        case AccessibleRole::Alert: return "alertdialog";
        case AccessibleRole::PushButton: return "button";
        case AccessibleRole::ScrollBar: return "slider";
        case AccessibleRole::Image: return "img";
        case AccessibleRole::Label: return "paragraph";
        // A polite live region: screen readers say its new text when they
        // are next quiet, wherever the focus is.
        case AccessibleRole::Status: return "status";
    }
    return "";
}

void set(int id, const char* name, const std::optional<std::string>& value) {
    shingo_web_a11y_set(id, name, value ? value->c_str() : nullptr);
}

// Uses the stream's default format, six significant digits with no trailing zeros: 50.0 becomes
// "50" and 0.5 stays "0.5".
std::string number(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

}  // namespace

// If every window already has a tree, nothing is recorded, and later events for these nodes are
// dropped because ensure finds no ancestor with an id.
void WebAccessibility::windowAdded(platform::AccessibleNode& window, platform::NativeWindow& /*native*/) {
    // The library hands over its own wrapper of the window, so the tree
    // goes to the newest window that has none yet: the library adds a
    // window's tree as soon as it creates the window.
    const std::vector<WebWindow*>& windows = loop_.windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const int windowId = (*it)->id();
        if (treeOfWindow_.count(windowId) != 0) continue;
        addTree(windowId, window, 0);
        treeOfWindow_[windowId] = idOf(&window);
        return;
    }
}

void WebAccessibility::addTree(int windowId, platform::AccessibleNode& node, int parentId) {
    const int id = nextId_++;
    // Recorded before the children and the refresh, which both rely on it: refresh does nothing
    // for a node without an id, and a label reached from there must find its parent known.
    ids_[&node] = id;
    nodes_[id] = &node;
    windowOf_[id] = windowId;
    shingo_web_a11y_create(windowId, id, parentId, ariaRole(node.role()), this);
    for (platform::AccessibleNode* child : node.children()) {
        // A child may have its element already. If the first child is labelled by the second,
        // refreshing the first adds the second through ensure, and the loop must then pass over
        // it.
        if (child != nullptr && idOf(child) == 0) addTree(windowId, *child, id);
    }
    refresh(node);
}

int WebAccessibility::ensure(platform::AccessibleNode& node) {
    if (const int id = idOf(&node); id != 0) return id;
    platform::AccessibleNode* parent = node.parent();
    // A node without a parent is a root, and a root gets its element only from windowAdded, which
    // knows the page window. The 0 travels back down the recursion, so nothing is made for a tree
    // that was not added.
    if (parent == nullptr) return 0;
    const int parentId = ensure(*parent);
    if (parentId == 0) return 0;
    addTree(windowOf_[parentId], node, parentId);
    return idOf(&node);
}

// Writes every attribute anew from the node's present state, so it needs no knowledge of what
// changed. An absent value is sent as null, which lets an attribute set earlier be withdrawn.
void WebAccessibility::refresh(platform::AccessibleNode& node) {
    const int id = idOf(&node);
    if (id == 0) return;
    const AccessibleRole role = node.role();
    const platform::AccessibleStates states = node.states();
    if (role == AccessibleRole::Label) {
        set(id, "text", node.text().value_or(node.name()));
        // A readout is a status from the start, so a screen reader tells
        // each new value without being asked.
        set(id, "role", states.live ? "status" : ariaRole(role));
    } else if (role == AccessibleRole::Status) {
        set(id, "class", "shingo-node shingo-status-line");
        set(id, "aria-live", "polite");
        set(id, "aria-atomic", "true");
    } else {
        set(id, "aria-label", node.name());
    }
    const std::string description = node.description();
    set(id, "aria-description", description.empty() ? std::nullopt : std::optional(description));
    set(id, "aria-disabled", states.enabled || role == AccessibleRole::Label || role == AccessibleRole::Image
                                 ? std::nullopt
                                 : std::optional<std::string>("true"));
    set(id, "hidden", states.visible ? std::nullopt : std::optional<std::string>(""));
    if (const std::optional<platform::AccessibleRange> range = node.range()) {
        set(id, "aria-orientation", "horizontal");
        set(id, "aria-valuemin", number(range->minimum));
        set(id, "aria-valuemax", number(range->maximum));
        set(id, "aria-valuenow", number(range->current));
    }
    std::string shortcuts;
    for (const platform::AccessibleAction& action : node.actions()) {
        if (!action.accessKey.empty()) shortcuts += action.accessKey + " Alt+" + action.accessKey;
    }
    set(id, "aria-keyshortcuts", shortcuts.empty() ? std::nullopt : std::optional(shortcuts));
    // Over the canvas where the node is drawn (the window's element covers
    // the whole canvas), so a screen reader's highlight and a magnifier go
    // to the right place. Elements are placed within their parent's.
    platform::Rect bounds = node.bounds();
    // Children of the root keep their bounds, since the root's element covers the canvas. Deeper
    // nodes are shifted: with a parent at (20, 30), a node at (25, 40) is placed at (5, 10).
    if (platform::AccessibleNode* parent = node.parent();
        parent != nullptr && parent->parent() != nullptr) {
        const platform::Rect outer = parent->bounds();
        bounds = bounds.offset(-outer.left, -outer.top);
    }
    shingo_web_a11y_place(id, bounds.left, bounds.top, bounds.width(), bounds.height());
    std::string labelledBy;
    for (platform::AccessibleNode* label : node.labelledBy()) {
        // A label not yet in the page is added here, so the reference has an element to name.
        // Labels 4 and 7 give "shingo-node-4 shingo-node-7". Nodes that label each other do not
        // recurse for ever, because ids are recorded before refreshing.
        if (const int labelId = label == nullptr ? 0 : ensure(*label); labelId != 0) {
            if (!labelledBy.empty()) labelledBy += ' ';
            labelledBy += "shingo-node-" + std::to_string(labelId);
        }
    }
    set(id, "aria-labelledby", labelledBy.empty() ? std::nullopt : std::optional(labelledBy));
    // Sent before the focus request below, so that the element has been told it can take the focus
    // by the time it is asked to.
    shingo_web_a11y_focusable(id, states.focusable ? 1 : 0);
    if (states.focused) shingo_web_a11y_focus(id);
}

void WebAccessibility::windowRemoved(platform::AccessibleNode& window) {
    // Read before forget, which erases it. An unknown window yields 0, which matches no entry of
    // treeOfWindow_ because ids start at 1.
    const int id = idOf(&window);
    std::erase_if(treeOfWindow_, [id](const auto& entry) { return entry.second == id; });
    forget(window);
    if (id != 0) shingo_web_a11y_remove(id);
}

// The maps lose the whole subtree, but the page gets a single call, for the topmost element.
void WebAccessibility::nodeRemoved(platform::AccessibleNode& node) {
    const int id = idOf(&node);
    forget(node);
    if (id != 0) shingo_web_a11y_remove(id);
}

// Walks the node's current children, so the node must still be alive and its children attached.
// Ids are not reused, since nextId_ only grows; a late request from the page for a forgotten
// element therefore finds no node.
void WebAccessibility::forget(platform::AccessibleNode& node) {
    const int id = idOf(&node);
    if (id == 0) return;
    for (platform::AccessibleNode* child : node.children()) {
        if (child != nullptr) forget(*child);
    }
    ids_.erase(&node);
    nodes_.erase(id);
    windowOf_.erase(id);
    lastAnnounced_.erase(id);
}

void WebAccessibility::notify(const platform::AccessibleEvent& event) {
    if (event.node == nullptr) return;
    // An event can be the first sign of a node created after its window, so its element is made
    // here if need be.
    const int id = ensure(*event.node);
    if (id == 0) return;
    // Only what the event says changed: at 1 ms a lamp changes its
    // description a thousand times a second.
    using Kind = platform::AccessibleEvent::Kind;
    switch (event.kind) {
        case Kind::DescriptionChanged:
            set(id, "aria-description", event.newText.empty() ? std::nullopt : std::optional(event.newText));
            return;
        // Only the current value is sent; a changed minimum or maximum reaches the page through
        // refresh.
        case Kind::ValueChanged:
            if (const std::optional<platform::AccessibleRange> range = event.node->range())
                set(id, "aria-valuenow", number(range->current));
            return;
        case Kind::TextChanged:
            refresh(*event.node);
            return;
        case Kind::NameChanged:
        case Kind::BoundsChanged:
        case Kind::StateChanged:
            refresh(*event.node);
            return;
        case Kind::Announcement: {
            // A live region speaks when its text changes: the same words
            // again (青 pressed twice) end in a no-break space, or lose it,
            // which readers do not say.
            std::string text = event.newText;
            // "on" announced three times is set as "on", "on" plus the space, then "on" again,
            // because the comparison is with the text as last set. A first announcement that is
            // empty also gets the space, as a new map entry starts empty.
            if (lastAnnounced_[id] == text) text += "\u00a0";
            lastAnnounced_[id] = text;
            set(id, "text", text);
            return;
        }
    }
}

void WebAccessibility::actionFromPage(int id) {
    // Posted as input, unlike the backend's own tasks. The task holds the id and not the node,
    // which may be removed before it runs; it does hold this object, which must outlive it.
    loop_.post(true, [this, id] {
        if (platform::AccessibleNode* node = nodeOf(id); node != nullptr && !node->actions().empty())
            node->doAction(0);
    });
}

void WebAccessibility::focusFromPage(int id) {
    loop_.post(true, [this, id] {
        // Whether the node can take the focus is asked when the task runs, as its state may have
        // changed since the page sent the request.
        if (platform::AccessibleNode* node = nodeOf(id); node != nullptr && node->states().focusable)
            node->grabFocus();
    });
}

int WebAccessibility::idOf(const platform::AccessibleNode* node) const {
    auto found = ids_.find(node);
    return found == ids_.end() ? 0 : found->second;
}

platform::AccessibleNode* WebAccessibility::nodeOf(int id) const {
    auto found = nodes_.find(id);
    return found == nodes_.end() ? nullptr : found->second;
}

}  // namespace classlib::web
