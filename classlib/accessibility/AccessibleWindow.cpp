#include "classlib/accessibility/AccessibleWindow.h"

#include <algorithm>
#include <utility>

#include "classlib/accessibility/ControlNode.h"
#include "classlib/accessibility/StatusNode.h"
#include "classlib/core/ApplicationServices.h"
#include "classlib/forms/Application.h"
#include "classlib/forms/Form.h"

namespace classlib::accessibility {
namespace {

using platform::AccessibleEvent;
using platform::AccessibleState;

// Pacing: a node tells up to kBurst changes of its words or value at once,
// and earns one more every kPacingMs; a change beyond that waits for a tick
// of the pacing timer, which runs only while something waits. Hand-made
// changes (a press, a Tab) never run out; a lamp stepping every millisecond
// is told some ten times a second.
constexpr int kBurst = 3;
constexpr std::int64_t kPacingMs = 100;
// A message said once things settle waits this long after the last one.
constexpr std::int64_t kSettlingMs = 500;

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

// Whether the words or the value differ: the part of a node that pacing
// holds back.
bool ContentDiffers(const Snapshot& a, const Snapshot& b) {
    return a.name != b.name || a.description != b.description || a.text != b.text || a.range != b.range;
}

// `now` with the words and value that were last told.
Snapshot WithContentOf(Snapshot now, const Snapshot& told) {
    now.name = told.name;
    now.description = told.description;
    now.text = told.text;
    now.range = told.range;
    return now;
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
    : form_(form), publisher_(publisher), status_(std::make_unique<StatusNode>(*this)) {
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
        slot->credit = kBurst;
        slot->creditSince = Now();
    }
    return *slot;
}

void AccessibleWindow::Changed(TControl& control) {
    // Nobody to tell: working out what changed would cost every step of
    // the lamps a snapshot of each lamp, its words and a sort, for nothing.
    if (!publisher_.listening()) return;
    Mark(NodeFor(control));
    if (&control == &form_) {
        for (TControl* child : form_.Controls()) Mark(NodeFor(*child));
    }
}

void AccessibleWindow::Mark(ControlNode& node) {
    if (node.changed) return;
    node.changed = true;
    changed_.push_back(&node);
}

void AccessibleWindow::ListenerArrived() {
    for (ControlNode* node : changed_) node->changed = false;
    changed_.clear();
    for (ControlNode* node : held_) node->held = false;
    held_.clear();
    message_.reset();
    settling_.reset();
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
    std::erase(held_, it->second.get());
    publisher_.nodeRemoved(*it->second);
    nodes_.erase(it);
}

void AccessibleWindow::Publish() {
    std::vector<AccessibleEvent> events;
    std::vector<AccessibleEvent> gained;
    if (!changed_.empty()) {
        std::vector<ControlNode*> nodes;
        nodes.swap(changed_);
        // Tree order (the window, then its controls in their order),
        // whatever order the changes came in.
        auto rank = [this](const ControlNode* node) {
            const auto& controls = form_.Controls();
            if (&node->Control() == &form_) return std::ptrdiff_t{-1};
            return std::find(controls.begin(), controls.end(), &node->Control()) - controls.begin();
        };
        std::stable_sort(nodes.begin(), nodes.end(),
                         [&](const ControlNode* a, const ControlNode* b) { return rank(a) < rank(b); });
        const std::int64_t time = Now();
        for (ControlNode* node : nodes) {
            node->changed = false;
            Snapshot now = node->Take();
            if (ContentDiffers(node->published, now) && !MayTell(*node, time)) {
                // Its turn comes at a later tick, with whatever it shows
                // then; its states go now.
                now = WithContentOf(std::move(now), node->published);
            }
            Differences(*node, node->published, now, events, gained);
            node->published = std::move(now);
        }
    }
    for (const AccessibleEvent& e : events) publisher_.notify(e);
    for (const AccessibleEvent& e : gained) publisher_.notify(e);
    if (message_) {
        AccessibleEvent said;
        said.kind = AccessibleEvent::Kind::Announcement;
        said.node = status_.get();
        said.newText = std::move(*message_);
        message_.reset();
        status_->SetMessage(said.newText);
        publisher_.notify(said);
    }
}

void AccessibleWindow::Announce(std::string message) {
    if (!publisher_.listening() || !form_.HasStatusLine()) return;
    message_ = std::move(message);
    settling_.reset();
}

void AccessibleWindow::AnnounceWhenSettled(std::string message) {
    if (!publisher_.listening() || !form_.HasStatusLine()) return;
    if (!Pacing()) {
        // Without a timer to wait with, it is said at once.
        Announce(std::move(message));
        return;
    }
    settling_ = std::move(message);
    settlesAt_ = Now() + kSettlingMs;
}

std::int64_t AccessibleWindow::Now() const {
    const TApplicationServices* app = form_.FindApplication();
    return app == nullptr ? 0 : app->PlatformBackend().monotonicMs();
}

bool AccessibleWindow::MayTell(ControlNode& node, std::int64_t now) {
    if (!publisher_.pacesFastChanges()) return true;
    if (node.credit >= kBurst) {
        node.creditSince = now;
    } else if (const std::int64_t earned = (now - node.creditSince) / kPacingMs; earned > 0) {
        node.credit = static_cast<int>(std::min<std::int64_t>(kBurst, node.credit + earned));
        node.creditSince = node.credit >= kBurst ? now : node.creditSince + earned * kPacingMs;
    }
    if (node.credit > 0) {
        --node.credit;
        return true;
    }
    if (!Pacing()) return true;
    if (!node.held) held_.push_back(&node);
    node.held = true;
    return false;
}

bool AccessibleWindow::Pacing() {
    if (pacing_ != nullptr) return true;
    TApplicationServices* app = form_.FindApplication();
    if (app == nullptr) return false;
    pacing_ = app->StartSystemTimer(static_cast<std::uint32_t>(kPacingMs), [this] { PacingTick(); });
    return pacing_ != nullptr;
}

void AccessibleWindow::PacingTick() {
    // Every node that waits is looked at again; one whose turn has not
    // come yet is held once more.
    std::vector<ControlNode*> held;
    held.swap(held_);
    const bool waited = !held.empty() || settling_.has_value();
    for (ControlNode* node : held) {
        node->held = false;
        Mark(*node);
    }
    if (settling_ && Now() >= settlesAt_) {
        message_ = std::move(*settling_);
        settling_.reset();
    }
    Publish();
    // The timer stops (from its own tick, which every backend allows) at
    // the first tick that finds nothing waiting, and starts again when
    // something has to wait. A control that changes all the time (a lamp
    // stepping every millisecond) is held again within a millisecond of
    // each tick that told it: stopping then would start a system timer
    // anew ten times a second (on the page, a new worker each time).
    if (!waited && held_.empty() && !settling_) pacing_.reset();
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
