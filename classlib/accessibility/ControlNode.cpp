#include "classlib/accessibility/ControlNode.h"

#include "classlib/accessibility/AccessibleWindow.h"
#include "classlib/accessibility/StatusNode.h"
#include "classlib/forms/Form.h"

namespace classlib::accessibility {

ControlNode::ControlNode(AccessibleWindow& tree, TControl& control)
    : tree_(tree), control_(control), role_(control.AccessibilityRole()) {}

Snapshot ControlNode::Take() const {
    return {name(), description(), text(), range(), bounds(), states()};
}

std::string ControlNode::name() const {
    // A name the program gave wins; then the label that names the control;
    // then what the control shows.
    if (!control_.AccessibleName().empty()) return control_.AccessibleName();
    if (TControl* label = control_.LabelledBy()) return label->AccessibleCaption();
    return control_.AccessibleCaption();
}

std::string ControlNode::description() const { return control_.AccessibleDescription(); }

platform::AccessibleStates ControlNode::states() const {
    // The control's own states, within its window's: a control is enabled
    // only in an enabled window and showing only on a shown one.
    const TCustomForm& form = tree_.Form();
    platform::AccessibleStates s = control_.AccessibilityStates();
    s.enabled = s.enabled && form.Enabled();
    s.showing = s.visible && form.Visible() && form.HandleAllocated();
    return s;
}

platform::Rect ControlNode::bounds() const { return control_.AccessibleBounds(); }

std::optional<platform::Rect> ControlNode::imageBounds() const { return control_.AccessibleImageBounds(); }

platform::AccessibleNode* ControlNode::parent() const {
    return IsWindow() ? nullptr : &tree_.Root();
}

std::vector<platform::AccessibleNode*> ControlNode::children() const {
    std::vector<platform::AccessibleNode*> out;
    if (!IsWindow()) return out;
    // In the order the controls were placed: the layout's order.
    for (TControl* control : tree_.Form().Controls()) out.push_back(&tree_.NodeFor(*control));
    if (tree_.Form().HasStatusLine()) out.push_back(&tree_.Status());
    return out;
}

std::vector<platform::AccessibleNode*> ControlNode::labelledBy() const {
    if (TControl* label = control_.LabelledBy()) return {&tree_.NodeFor(*label)};
    return {};
}

std::vector<platform::AccessibleNode*> ControlNode::labelFor() const {
    std::vector<platform::AccessibleNode*> out;
    if (IsWindow()) return out;
    for (TControl* control : tree_.Form().Controls()) {
        if (control->LabelledBy() == &control_) out.push_back(&tree_.NodeFor(*control));
    }
    return out;
}

std::vector<platform::AccessibleAction> ControlNode::actions() const { return control_.AccessibleActions(); }

// Each request runs as the user's input would, published when it ends. One
// that fails with an error was still carried out; the error is reported
// from the event loop.
bool ControlNode::doAction(std::size_t index) {
    bool done = true;
    TControl* control = &control_;
    tree_.RunAsUser([control, index, &done] { done = control->DoAccessibleAction(index); });
    return done;
}

std::optional<platform::AccessibleRange> ControlNode::range() const { return control_.AccessibleValue(); }

bool ControlNode::setValue(double value) {
    bool done = true;
    TControl* control = &control_;
    tree_.RunAsUser([control, value, &done] { done = control->SetAccessibleValue(value); });
    return done;
}

std::optional<std::string> ControlNode::text() const { return control_.AccessibleText(); }

bool ControlNode::grabFocus() {
    bool done = true;
    TControl* control = &control_;
    tree_.RunAsUser([control, &done] { done = control->GrabAccessibleFocus(); });
    return done;
}

void ControlNode::listenerArrived() { tree_.ListenerArrived(); }

}  // namespace classlib::accessibility
