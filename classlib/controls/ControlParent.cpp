/*
 * Keeps two lists for a surface, one of everything placed on it and one of its TWinControls in tab
 * order, plus a pointer to the control with the focus. TControl feeds both lists through the
 * private insert and remove calls. Stepping through the tab order goes from SelectNext through
 * TabOrderOf to FocusControl, which tells the old and new controls. The empty methods are hooks
 * for a derived surface.
 */
#include "classlib/controls/ControlParent.h"

#include <algorithm>

namespace classlib {

TControlParent::TControlParent(TComponent* owner) : TWinControl(owner) {}

void TControlParent::InsertControl(TControl* control) {
    controls_.push_back(control);
    if (auto* win = dynamic_cast<TWinControl*>(control)) tabList_.push_back(win);
}

void TControlParent::RemoveControl(TControl* control) {
    ControlLeaving(*control);
    // Called from ~TControl, when the object is no longer a TWinControl: a
    // dynamic_cast would find nothing and leave the focus pointing at a
    // destroyed control, so the lists are searched by address.
    const auto isControl = [control](const TWinControl* win) { return win == control; };
    std::erase(controls_, control);
    for (TControl* other : controls_) {
        if (other->labelledBy_ == control) other->labelledBy_ = nullptr;
    }
    std::erase_if(tabList_, isControl);
    // Cleared without a FocusChanged call, as the control is already being destroyed.
    if (isControl(activeControl_)) activeControl_ = nullptr;
}

void TControlParent::ControlLeaving(TControl&) {}

int TControlParent::TabOrderOf(const TWinControl* control) const {
    auto it = std::find(tabList_.begin(), tabList_.end(), control);
    return it == tabList_.end() ? -1 : static_cast<int>(it - tabList_.begin());
}

void TControlParent::MoveInTabOrder(TWinControl* control, int order) {
    auto it = std::find(tabList_.begin(), tabList_.end(), control);
    if (it == tabList_.end()) return;
    tabList_.erase(it);
    // Clamped after the erase, so the highest index is the end of the shortened list: with A, B,
    // C, moving A to 5 gives 2 and the order B, C, A.
    const auto index = static_cast<std::size_t>(std::clamp(order, 0, static_cast<int>(tabList_.size())));
    tabList_.insert(tabList_.begin() + static_cast<std::ptrdiff_t>(index), control);
}

void TControlParent::FocusControl(TWinControl* control) {
    if (control == activeControl_) return;
    if (control != nullptr && !control->CanFocus()) return;
    TWinControl* previous = activeControl_;
    activeControl_ = control;
    if (previous != nullptr) {
        previous->FocusChanged(false);
        AccessibleChanged(*previous);
    }
    // Read again, because the calls above may have moved or cleared the focus.
    if (activeControl_ != nullptr) {
        activeControl_->FocusChanged(true);
        AccessibleChanged(*activeControl_);
    }
}

void TControlParent::SelectNext(bool forward) {
    const int count = static_cast<int>(tabList_.size());
    if (count == 0) return;
    int index = TabOrderOf(activeControl_);
    for (int step = 0; step < count; ++step) {
        if (index < 0) {
            index = forward ? 0 : count - 1;
        } else {
            // Adding count - 1 steps back without going negative: with 3 controls, 0 leads to 2.
            index = (index + (forward ? 1 : count - 1)) % count;
        }
        TWinControl* candidate = tabList_[static_cast<std::size_t>(index)];
        if (candidate->TabStop() && candidate->CanFocus()) {
            FocusControl(candidate);
            return;
        }
    }
}

void TControlParent::Invalidate(const Rect&) {}

void TControlParent::AccessibleChanged(TControl&) {}

}  // namespace classlib
