/*
 * Passes a control's tab-order and focus requests to its parent, which holds both. Without a
 * parent the setters do nothing, TabOrder gives -1 and the control is never focused.
 */
#include "classlib/controls/WinControl.h"

#include "classlib/controls/ControlParent.h"

namespace classlib {

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

int TWinControl::TabOrder() const { return Parent() == nullptr ? -1 : Parent()->TabOrderOf(this); }

void TWinControl::SetTabOrder(int order) {
    if (Parent() != nullptr) Parent()->MoveInTabOrder(this, order);
}

// TabStop plays no part here: a control with it off can still be focusable.
bool TWinControl::CanFocus() const { return Visible() && Enabled() && Parent() != nullptr; }

bool TWinControl::Focused() const { return Parent() != nullptr && Parent()->ActiveControl() == this; }

bool TWinControl::ShowsFocus() const { return Focused() && Parent()->Active(); }

void TWinControl::SetFocus() {
    if (Parent() != nullptr) Parent()->FocusControl(this);
}

bool TWinControl::KeyDown(const platform::KeyEvent&) { return false; }
bool TWinControl::KeyUp(const platform::KeyEvent&) { return false; }

void TWinControl::FocusChanged(bool) { Invalidate(); }

platform::AccessibleStates TWinControl::AccessibilityStates() const {
    platform::AccessibleStates states = TControl::AccessibilityStates();
    states.focusable = CanFocus();
    states.focused = ShowsFocus();
    return states;
}

// CanFocus is tested first because SetFocus itself checks only for a parent. True means the
// request was passed on, not that the focus arrived.
bool TWinControl::GrabAccessibleFocus() {
    if (!CanFocus()) return false;
    SetFocus();
    return true;
}

}  // namespace classlib
