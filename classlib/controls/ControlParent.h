#pragma once
// TControlParent: the surface that controls are placed on, with what every
// control needs of it - the list of controls in placement order, the tab
// order, which control has the focus, repainting, and where to report a
// change that a screen reader reads. TCustomForm, one layer up, is the one
// kind there is; controls know only this class, so none of them depends on
// the form.

#include <vector>

#include "classlib/controls/WinControl.h"

namespace classlib {

class TControlParent : public TWinControl {
public:
    explicit TControlParent(TComponent* owner);

    // Controls on the surface, in the order they were placed (bottom to top).
    [[nodiscard]] const std::vector<TControl*>& Controls() const { return controls_; }
    // The focusable controls in tab order.
    [[nodiscard]] const std::vector<TWinControl*>& TabList() const { return tabList_; }
    [[nodiscard]] int TabOrderOf(const TWinControl* control) const;
    void MoveInTabOrder(TWinControl* control, int order);

    [[nodiscard]] TWinControl* ActiveControl() const { return activeControl_; }
    // Moves the focus to `control` (null: no control has it).
    void FocusControl(TWinControl* control);
    // Moves the focus to the next (or previous) focusable control in tab
    // order, wrapping around at both ends.
    void SelectNext(bool forward);

    // Whether the window holding the controls is the active one: the focus
    // counts only there.
    [[nodiscard]] virtual bool Active() const { return false; }
    // Marks part of the surface for repainting.
    virtual void Invalidate(const Rect& rect);
    using TControl::Invalidate;
    // The close operation, which a close button runs.
    virtual void Close() {}
    // Something a screen reader reads of `control` (or of the surface
    // itself) may have changed.
    virtual void AccessibleChanged(TControl& control);

protected:
    // `control` is about to leave the surface; the lists still hold it.
    virtual void ControlLeaving(TControl& control);

private:
    friend class TControl;
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);

    std::vector<TControl*> controls_;
    std::vector<TWinControl*> tabList_;
    TWinControl* activeControl_ = nullptr;
};

}  // namespace classlib
