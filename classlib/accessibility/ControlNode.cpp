#include "classlib/accessibility/ControlNode.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "classlib/accessibility/AccessibleWindow.h"
#include "classlib/controls/Accelerator.h"
#include "classlib/controls/Button.h"
#include "classlib/controls/Label.h"
#include "classlib/controls/ScrollBar.h"
#include "classlib/controls/Shape.h"
#include "classlib/forms/Form.h"

namespace classlib::accessibility {
namespace {

using platform::AccessibleRole;

AccessibleRole RoleOf(const TControl& control) {
    if (dynamic_cast<const TCustomForm*>(&control) != nullptr) return AccessibleRole::Window;
    if (dynamic_cast<const TButton*>(&control) != nullptr) return AccessibleRole::PushButton;
    if (dynamic_cast<const TScrollBar*>(&control) != nullptr) return AccessibleRole::ScrollBar;
    if (dynamic_cast<const TShape*>(&control) != nullptr) return AccessibleRole::Image;
    return AccessibleRole::Label;
}

// The caption as the control shows it: a button's accelerator marker is
// drawn as an underline, so it is no part of the name.
std::string ShownCaption(const TControl& control) {
    if (const auto* label = dynamic_cast<const TLabel*>(&control)) return label->DisplayText();
    if (dynamic_cast<const TButton*>(&control) != nullptr) return ParseAccelerator(control.Caption()).text;
    return control.Caption();
}

}  // namespace

ControlNode::ControlNode(AccessibleWindow& tree, TControl& control)
    : tree_(tree), control_(control), role_(RoleOf(control)) {}

Snapshot ControlNode::Take() const {
    return {name(), description(), text(), range(), bounds(), states()};
}

std::string ControlNode::name() const {
    // A name the program gave wins; then the label that names the control;
    // then what the control shows.
    if (!control_.AccessibleName().empty()) return control_.AccessibleName();
    if (TControl* label = control_.LabelledBy()) return ShownCaption(*label);
    return ShownCaption(control_);
}

std::string ControlNode::description() const {
    if (const auto* shape = dynamic_cast<const TShape*>(&control_)) return shape->FillDescription();
    return {};
}

platform::AccessibleStates ControlNode::states() const {
    const TCustomForm& form = tree_.Form();
    platform::AccessibleStates s;
    s.visible = control_.Visible();
    s.enabled = control_.Enabled() && form.Enabled();
    s.showing = s.visible && form.Visible() && form.HandleAllocated();
    if (IsWindow()) {
        s.active = form.Active();
    } else if (const auto* win = dynamic_cast<const TWinControl*>(&control_)) {
        s.focusable = win->CanFocus();
        // As on screen, the focus counts only in the active window.
        s.focused = win->ShowsFocus();
    }
    return s;
}

platform::Rect ControlNode::bounds() const {
    if (IsWindow()) return {0, 0, tree_.Form().ClientWidth(), tree_.Form().ClientHeight()};
    return control_.BoundsRect();
}

std::optional<platform::Rect> ControlNode::imageBounds() const {
    const auto* shape = dynamic_cast<const TShape*>(&control_);
    if (shape == nullptr) return std::nullopt;
    return shape->ShapeRect().offset(shape->Left(), shape->Top());
}

platform::AccessibleNode* ControlNode::parent() const {
    return IsWindow() ? nullptr : &tree_.Root();
}

std::vector<platform::AccessibleNode*> ControlNode::children() const {
    std::vector<platform::AccessibleNode*> out;
    if (!IsWindow()) return out;
    // In the order the controls were placed: the layout's order.
    for (TControl* control : tree_.Form().Controls()) out.push_back(&tree_.NodeFor(*control));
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

std::vector<platform::AccessibleAction> ControlNode::actions() const {
    if (role_ != AccessibleRole::PushButton) return {};
    const AcceleratedCaption caption = ParseAccelerator(control_.Caption());
    std::string key;
    if (caption.underlineByte != std::string::npos)
        key = caption.text.substr(caption.underlineByte, caption.underlineLength);
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return {{"click", key}};
}

bool ControlNode::doAction(std::size_t index) {
    if (role_ != AccessibleRole::PushButton || index != 0) return false;
    if (!control_.Visible() || !control_.Enabled()) return false;
    // The same Click() that a mouse click, Space, Enter or the accelerator
    // ends in: OnClick, or for a close button the form's close operation.
    // The focus stays where it is, as it does for the accelerator.
    TControl* control = &control_;
    tree_.RunAsUser([control] { control->Click(); });
    return true;
}

std::optional<platform::AccessibleRange> ControlNode::range() const {
    const auto* bar = dynamic_cast<const TScrollBar*>(&control_);
    if (bar == nullptr) return std::nullopt;
    return platform::AccessibleRange{static_cast<double>(bar->Position()), static_cast<double>(bar->Min()),
                                     static_cast<double>(bar->Max()),
                                     static_cast<double>(bar->SmallChange())};
}

bool ControlNode::setValue(double value) {
    auto* bar = dynamic_cast<TScrollBar*>(&control_);
    if (bar == nullptr || !std::isfinite(value) || !bar->Enabled()) return false;
    // Positions are whole numbers; the request is clamped to the range as a
    // dragged thumb's is, and goes the way a dragged thumb goes, so OnChange
    // runs exactly when the user's move would run it.
    const double limited = std::clamp(std::round(value), static_cast<double>(std::numeric_limits<int>::min()),
                                      static_cast<double>(std::numeric_limits<int>::max()));
    const int position = static_cast<int>(limited);
    tree_.RunAsUser([bar, position] { bar->Scroll(TScrollCode::scPosition, position); });
    return true;
}

std::optional<std::string> ControlNode::text() const {
    if (const auto* label = dynamic_cast<const TLabel*>(&control_)) return label->DisplayText();
    return std::nullopt;
}

bool ControlNode::grabFocus() {
    auto* win = dynamic_cast<TWinControl*>(&control_);
    if (IsWindow() || win == nullptr || !win->CanFocus()) return false;
    tree_.RunAsUser([win] { win->SetFocus(); });
    return true;
}

}  // namespace classlib::accessibility
