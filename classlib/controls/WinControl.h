#pragma once
// TWinControl: a control that can take the keyboard focus and sits above the
// windowless controls. It has a place in its form's tab order.

#include "classlib/controls/Control.h"

namespace classlib {

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* owner);

    [[nodiscard]] bool IsWindowed() const override { return true; }

    [[nodiscard]] int TabOrder() const;
    void SetTabOrder(int order);
    [[nodiscard]] bool TabStop() const { return tabStop_; }
    void SetTabStop(bool value) { tabStop_ = value; }

    [[nodiscard]] bool CanFocus() const;
    // Whether this control has the focus on its form.
    [[nodiscard]] bool Focused() const;
    // Whether to draw the focus: focused while the form is active.
    [[nodiscard]] bool ShowsFocus() const;
    void SetFocus();

    // Keys reach the focused control first; true if it handled the key.
    virtual bool KeyDown(const platform::KeyEvent& key);
    virtual bool KeyUp(const platform::KeyEvent& key);
    // Whether arrow keys move the focus away from this control (buttons),
    // rather than acting on it (scroll bars).
    [[nodiscard]] virtual bool ArrowsNavigate() const { return false; }

    // The focus arrived or left.
    virtual void FocusChanged(bool focused);

    // Focusable, and focused as the screen shows it: in the active window.
    [[nodiscard]] platform::AccessibleStates AccessibilityStates() const override;
    bool GrabAccessibleFocus() override;

private:
    bool tabStop_ = true;
};

}  // namespace classlib
