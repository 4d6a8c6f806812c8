#pragma once
// The accessible model of one form: a node for the window and one for each
// of its controls, read live from the components through what each control
// says of itself (TControl's Accessible... members), and the changes that a
// publisher (the backend's bridge to AT-SPI or UI Automation) is told of.
//
// Components only say "something about me changed" (TControl::
// AccessibleChanged); the model compares what a node shows now with what it
// last published and turns the difference into events. It does so when a
// handler has finished (TApplication's dispatch calls Publish), so, like the
// screen, a listener sees the state each handler leaves and never the
// moments inside it: a lamp that a handler darkens and lights again was
// never dark for anyone.
//
// A control that changes faster than anybody can listen (a lamp while the
// signal steps every millisecond) is paced: each node may tell a few
// changes of its words or value at once, and beyond that one every 100 ms,
// the newest state when its turn comes. What a reader reads when it asks is
// always the state of now; only the events are paced, so no reader's queue
// floods. States (the focus, a press) are never held back.
//
// The program's status messages (Announce) go to the window's status line
// (StatusNode), told after the changes of the handler that said them.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "classlib/core/SysUtils.h"
#include "classlib/forms/FormAccessibility.h"
#include "classlib/platform/Accessibility.h"
#include "classlib/platform/Backend.h"

namespace classlib {
class TApplication;
class TControl;
class TCustomForm;
}  // namespace classlib

namespace classlib::accessibility {

class ControlNode;
class StatusNode;

// Gives every form that `application` creates from now on an accessible
// model, published through the backend's publisher where it has one.
void PublishForms(TApplication& application);

class AccessibleWindow final : public TFormAccessibility {
public:
    AccessibleWindow(TCustomForm& form, platform::AccessibilityPublisher& publisher);
    ~AccessibleWindow() override;

    // The model that PublishForms gave `form`, or null.
    [[nodiscard]] static AccessibleWindow* Of(const TCustomForm& form);
    AccessibleWindow(const AccessibleWindow&) = delete;
    AccessibleWindow& operator=(const AccessibleWindow&) = delete;

    [[nodiscard]] platform::AccessibleNode& Root();
    // The node of a control on the form (created on first use), or of the
    // form itself.
    [[nodiscard]] ControlNode& NodeFor(TControl& control);
    // The window's status line, its last child.
    [[nodiscard]] StatusNode& Status() const { return *status_; }
    [[nodiscard]] TCustomForm& Form() const { return form_; }
    [[nodiscard]] platform::AccessibilityPublisher& Publisher() const { return publisher_; }

    // Something about `control` may have changed; it is compared at the
    // next Publish. A change of the window itself touches every control
    // (whether they are showing, for one).
    void Changed(TControl& control) override;
    // The control leaves the form: its node goes, and the publisher is told.
    void Removed(TControl& control) override;
    // Compares every changed node with what was last published and tells
    // the publisher the differences.
    void Publish() override;
    // A status message: said once when the running handler has finished,
    // after its changes; a later message of the same handler replaces it.
    void Announce(std::string message) override;
    // Said once no other such message has come for about half a second
    // (a scroll bar being dragged says where it stopped); any later
    // message replaces it.
    void AnnounceWhenSettled(std::string message) override;
    // Somebody listens from now on (while nobody did, changes were not
    // even noted): what every node shows now is the new starting point.
    void ListenerArrived();

    // Runs a screen reader's request as the user's input would run: through
    // the application's dispatch, published when it ends, an error reported
    // from the event loop once the reader has its answer.
    void RunAsUser(const std::function<void()>& action);

private:
    // What every node shows now becomes what was last published.
    void TakeStartingPoint();
    void Mark(ControlNode& node);
    // Whether `node` may tell a change of its words or value now (and pays
    // for it), or must wait: then it is held for the pacing timer's next
    // tick. Without a timer nothing is held back.
    bool MayTell(ControlNode& node, std::int64_t now);
    [[nodiscard]] std::int64_t Now() const;
    // The pacing timer runs (started if it did not); false if refused.
    bool Pacing();
    void PacingTick();

    TCustomForm& form_;
    platform::AccessibilityPublisher& publisher_;
    std::unordered_map<const TControl*, std::unique_ptr<ControlNode>> nodes_;
    std::vector<ControlNode*> changed_;
    std::unique_ptr<StatusNode> status_;
    // Nodes whose latest words wait for the next pacing tick.
    std::vector<ControlNode*> held_;
    std::optional<std::string> message_;  // to be said at the next Publish
    std::optional<std::string> settling_;  // to be said once things settle
    std::int64_t settlesAt_ = 0;
    // Last, so that it stops before anything its ticks touch goes.
    std::unique_ptr<platform::SystemTimer> pacing_;
};

}  // namespace classlib::accessibility
