#include "classlib/accessibility/AccessibleWindow.h"

#include <algorithm>

#include "classlib/accessibility/ControlNode.h"
#include "classlib/forms/Application.h"
#include "classlib/forms/Form.h"

namespace classlib::accessibility {
namespace {

using platform::AccessibleEvent;
using platform::AccessibleState;

constexpr AccessibleState kStates[] = {AccessibleState::Focusable, AccessibleState::Focused,
                                       AccessibleState::Enabled,   AccessibleState::Visible,
                                       AccessibleState::Showing,   AccessibleState::Active,
                                       AccessibleState::Pressed};

// The events that take a node from `before` to `now`. A focus that arrives
// is held back in `gained`, to be told after every other change, so that a
// listener always hears the old focus leave before the new one comes.
void Differences(ControlNode& node, const Snapshot& before, const Snapshot& now,
                 std::vector<AccessibleEvent>& events, std::vector<AccessibleEvent>& gained) {
    using Kind = AccessibleEvent::Kind;
    auto simple = [&](Kind kind, std::string oldText = {}, std::string newText = {}) {
        AccessibleEvent e;
        e.kind = kind;
        e.node = &node;
        e.oldText = std::move(oldText);
        e.newText = std::move(newText);
        events.push_back(std::move(e));
    };
    if (now.name != before.name) simple(Kind::NameChanged, before.name, now.name);
    if (now.description != before.description)
        simple(Kind::DescriptionChanged, before.description, now.description);
    if (now.text != before.text) simple(Kind::TextChanged, before.text.value_or(""), now.text.value_or(""));
    if (now.range != before.range) simple(Kind::ValueChanged);
    if (now.bounds != before.bounds) simple(Kind::BoundsChanged);
    for (AccessibleState state : kStates) {
        const bool on = now.states.has(state);
        if (on == before.states.has(state)) continue;
        AccessibleEvent e;
        e.kind = Kind::StateChanged;
        e.node = &node;
        e.state = state;
        e.on = on;
        (state == AccessibleState::Focused && on ? gained : events).push_back(std::move(e));
    }
}

}  // namespace

void PublishForms(TApplication& application) {
    application.SetFormAccessibility([](TCustomForm& form, platform::AccessibilityPublisher& publisher,
                                        platform::NativeWindow& window) -> std::unique_ptr<TFormAccessibility> {
        auto model = std::make_unique<AccessibleWindow>(form, publisher);
        publisher.windowAdded(model->Root(), window);
        return model;
    });
}

AccessibleWindow* AccessibleWindow::Of(const TCustomForm& form) {
    return dynamic_cast<AccessibleWindow*>(form.Accessible());
}

AccessibleWindow::AccessibleWindow(TCustomForm& form, platform::AccessibilityPublisher& publisher)
    : form_(form), publisher_(publisher) {
    // What the window looks like now is the starting point, told to nobody:
    // a reader that arrives asks for it.
    TakeStartingPoint();
}

AccessibleWindow::~AccessibleWindow() {
    publisher_.windowRemoved(Root());
}

platform::AccessibleNode& AccessibleWindow::Root() { return NodeFor(form_); }

ControlNode& AccessibleWindow::NodeFor(TControl& control) {
    auto& slot = nodes_[&control];
    if (slot == nullptr) {
        slot = std::make_unique<ControlNode>(*this, control);
        slot->published = slot->Take();
    }
    return *slot;
}

void AccessibleWindow::Changed(TControl& control) {
    // Nobody to tell: working out what changed would cost every step of
    // the lamps a snapshot of each lamp, its words and a sort, for nothing.
    if (!publisher_.listening()) return;
    auto mark = [this](TControl& c) {
        ControlNode& node = NodeFor(c);
        if (node.changed) return;
        node.changed = true;
        changed_.push_back(&node);
    };
    mark(control);
    if (&control == &form_) {
        for (TControl* child : form_.Controls()) mark(*child);
    }
}

void AccessibleWindow::ListenerArrived() {
    for (ControlNode* node : changed_) node->changed = false;
    changed_.clear();
    TakeStartingPoint();
}

void AccessibleWindow::TakeStartingPoint() {
    NodeFor(form_).published = NodeFor(form_).Take();
    for (TControl* control : form_.Controls()) NodeFor(*control).published = NodeFor(*control).Take();
}

void AccessibleWindow::Removed(TControl& control) {
    auto it = nodes_.find(&control);
    if (it == nodes_.end()) return;
    std::erase(changed_, it->second.get());
    publisher_.nodeRemoved(*it->second);
    nodes_.erase(it);
}

void AccessibleWindow::Publish() {
    if (changed_.empty()) return;
    std::vector<ControlNode*> nodes;
    nodes.swap(changed_);
    // Tree order (the window, then its controls in their order), whatever
    // order the changes came in.
    auto rank = [this](const ControlNode* node) {
        const auto& controls = form_.Controls();
        if (&node->Control() == &form_) return std::ptrdiff_t{-1};
        return std::find(controls.begin(), controls.end(), &node->Control()) - controls.begin();
    };
    std::stable_sort(nodes.begin(), nodes.end(),
                     [&](const ControlNode* a, const ControlNode* b) { return rank(a) < rank(b); });
    std::vector<AccessibleEvent> events;
    std::vector<AccessibleEvent> gained;
    for (ControlNode* node : nodes) {
        node->changed = false;
        Snapshot now = node->Take();
        Differences(*node, node->published, now, events, gained);
        node->published = std::move(now);
    }
    for (const AccessibleEvent& e : events) publisher_.notify(e);
    for (const AccessibleEvent& e : gained) publisher_.notify(e);
}

void AccessibleWindow::RunAsUser(const std::function<void()>& action) {
    TApplicationServices* app = form_.FindApplication();
    if (app != nullptr) {
        app->DispatchForAssistiveTechnology(action);
        return;
    }
    // A form without an application has no dispatch and no error report.
    action();
    Publish();
}

}  // namespace classlib::accessibility
