#pragma once
// TButton: a push button drawn in the classic 3-D look. A mouse click, Space
// (on release) or Enter while it has the focus, or its accelerator, runs
// Click(). Arrow keys move the focus on to the neighbouring control.

#include "classlib/controls/WinControl.h"

namespace classlib {

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner);

    // What the user is doing with the button; the look derives from it.
    struct Interaction {
        bool mouseHeld = false;      // the left button went down on us
        bool pointerInside = false;  // ... and the pointer is over us now
        bool spaceHeld = false;      // Space went down while we had the focus
    };
    [[nodiscard]] const Interaction& State() const { return state_; }
    [[nodiscard]] bool Pressed() const {
        return (state_.mouseHeld && state_.pointerInside) || state_.spaceHeld;
    }

    void MouseDown(Point where, platform::MouseButton button) override;
    void MouseMove(Point where) override;
    void MouseUp(Point where, platform::MouseButton button) override;
    void CaptureLost() override;
    bool KeyDown(const platform::KeyEvent& key) override;
    bool KeyUp(const platform::KeyEvent& key) override;
    bool DialogChar(char32_t key) override;
    [[nodiscard]] bool ArrowsNavigate() const override { return true; }
    void FocusChanged(bool focused) override;

    void Paint(TCanvas& canvas) override;

    // A push button, named by its caption without the accelerator marker,
    // with one action: the click, on the accelerator's key.
    [[nodiscard]] platform::AccessibleRole AccessibilityRole() const override;
    [[nodiscard]] std::string AccessibleCaption() const override;
    [[nodiscard]] std::vector<platform::AccessibleAction> AccessibleActions() const override;
    bool DoAccessibleAction(std::size_t index) override;
    // Pressed while held down, as the face is drawn.
    [[nodiscard]] platform::AccessibleStates AccessibilityStates() const override;

protected:
    // Draws what sits on the face (the caption), shifted when pressed.
    virtual void PaintContent(TCanvas& canvas, bool pressed);
    // Draws `caption` (with its accelerator underlined) with its top-left at
    // `origin`.
    void PaintCaption(TCanvas& canvas, Point origin, const std::string& caption);
    [[nodiscard]] int CaptionWidth(const std::string& caption);

private:
    void SetInteraction(const Interaction& next);
    Interaction state_;
};

// The classic bevelled face of a push button in `r`: raised, or sunken when
// pressed; a focused button gets the dark frame of the default button.
// Returns the face area inside the bevel.
Rect DrawButtonFace(TCanvas& canvas, const Rect& r, bool pressed, bool focused);

// Where the dotted focus frame goes on a face that DrawButtonFace returned:
// one pixel inside the bevel, for buttons and the scroll bar's thumb alike.
inline Rect FocusFrameIn(const Rect& face) { return face.inflated(-1); }

}  // namespace classlib
