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

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "classlib/core/SysUtils.h"
#include "classlib/forms/FormAccessibility.h"
#include "classlib/platform/Accessibility.h"

namespace classlib {
class TApplication;
class TControl;
class TCustomForm;
}  // namespace classlib

namespace classlib::accessibility {

class ControlNode;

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

    TCustomForm& form_;
    platform::AccessibilityPublisher& publisher_;
    std::unordered_map<const TControl*, std::unique_ptr<ControlNode>> nodes_;
    std::vector<ControlNode*> changed_;
};

}  // namespace classlib::accessibility
