/*
 * Draws the bevelled button and turns mouse, keyboard, accelerator and accessibility input into
 * Click(). Mouse and Space share one interaction state, from which the pressed look is derived;
 * they click on release, whereas Enter, the accelerator and the accessible action click at once.
 * Painting goes from face to content to focus frame, and subclasses replace only the content. The
 * caption is parsed wherever its text, width or key is needed, so the marker never counts towards
 * the layout.
 */
#include "classlib/controls/Button.h"

#include "classlib/controls/Accelerator.h"

namespace classlib {
namespace {

// The top and left strips stop one pixel short, so the top-right and bottom-left corner pixels
// take the bottom-right colour.
void frame(TCanvas& c, const Rect& r, TColor topLeft, TColor bottomRight) {
    c.FillRect({r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    c.FillRect({r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    c.FillRect({r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    c.FillRect({r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

}  // namespace

Rect DrawButtonFace(TCanvas& canvas, const Rect& bounds, bool pressed, bool focused) {
    Rect r = bounds;
    if (focused || pressed) {
        frame(canvas, r, clBlack, clBlack);
        r = r.inflated(-1);
    }
    if (pressed) {
        frame(canvas, r, clBtnShadow, clBtnShadow);
        r = r.inflated(-1);
        // The pressed bevel is one pixel thinner than the raised one, so the face is filled before
        // the last inset. The result lies 3 pixels inside the bounds, just as for a focused raised
        // button, and the focus frame does not jump on a press.
        canvas.FillRect(r, clBtnFace);
        return r.inflated(-1);
    }
    frame(canvas, r, clBtnHighlight, cl3DDkShadow);
    r = r.inflated(-1);
    frame(canvas, r, cl3DLight, clBtnShadow);
    r = r.inflated(-1);
    canvas.FillRect(r, clBtnFace);
    return r;
}

TButton::TButton(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 75, 25); }

void TButton::SetInteraction(const Interaction& next) {
    const bool wasPressed = Pressed();
    state_ = next;
    // The new state is stored even when the look stays the same; only a change of look costs a
    // repaint and a notification. Pressing the mouse while Space is held, for example, repaints
    // nothing.
    if (Pressed() == wasPressed) return;
    Invalidate();
    AccessibleChanged();
}

void TButton::MouseDown(Point where, platform::MouseButton button) {
    if (button != platform::MouseButton::Left || !Enabled()) return;
    SetInteraction({true, Rect{0, 0, Width(), Height()}.contains(where), state_.spaceHeld});
}

void TButton::MouseMove(Point where) {
    if (!state_.mouseHeld) return;
    // Dragging off the button raises it and dragging back sinks it again, while the hold itself
    // lasts until release or lost capture.
    SetInteraction({true, Rect{0, 0, Width(), Height()}.contains(where), state_.spaceHeld});
}

void TButton::MouseUp(Point where, platform::MouseButton button) {
    if (button != platform::MouseButton::Left || !state_.mouseHeld) return;
    const bool inside = Rect{0, 0, Width(), Height()}.contains(where);
    // The hold is cleared before Click(), so that a handler finds the mouse no longer held.
    SetInteraction({false, false, state_.spaceHeld});
    if (inside) Click();
}

void TButton::CaptureLost() { SetInteraction({}); }

bool TButton::KeyDown(const platform::KeyEvent& key) {
    if (key.modifiers.alt || key.modifiers.control) return false;
    switch (key.key) {
        case platform::Key::Space:
            // Space only arms the button here; a repeated key-down leaves the state as it is, and
            // the click comes from KeyUp.
            SetInteraction({state_.mouseHeld, state_.pointerInside, true});
            return true;
        case platform::Key::Enter:
            Click();
            return true;
        default:
            return false;
    }
}

bool TButton::KeyUp(const platform::KeyEvent& key) {
    // A release counts only if its press was seen here and the focus has not been lost since.
    if (key.key != platform::Key::Space || !state_.spaceHeld) return false;
    SetInteraction({state_.mouseHeld, state_.pointerInside, false});
    Click();
    return true;
}

bool TButton::DialogChar(char32_t key) {
    if (!IsAccelerator(key, Caption()) || !CanFocus()) return false;
    Click();
    return true;
}

void TButton::FocusChanged(bool focused) {
    // Dropping the Space hold keeps a later release from clicking; a mouse hold survives the loss
    // of focus.
    if (!focused) SetInteraction({state_.mouseHeld, state_.pointerInside, false});
    TWinControl::FocusChanged(focused);
}

void TButton::Paint(TCanvas& canvas) {
    const bool pressed = Pressed();
    const Rect face = DrawButtonFace(canvas, {0, 0, Width(), Height()}, pressed, ShowsFocus());
    PaintContent(canvas, pressed);
    if (ShowsFocus()) canvas.DottedRect(FocusFrameIn(face), clBlack);
}

int TButton::CaptionWidth(const std::string& caption) {
    const std::string text = ParseAccelerator(caption).text;
    return text.empty() ? 0 : Backend().textWidth(Font.ToFontSpec(), text);
}

void TButton::PaintCaption(TCanvas& canvas, Point origin, const std::string& caption) {
    auto& backend = Backend();
    const AcceleratedCaption parsed = ParseAccelerator(caption);
    canvas.Font.Assign(Font);
    if (!Enabled()) {
        // Embossed, as disabled text is drawn in the classic look.
        canvas.Font.SetColor(clBtnHighlight);
        // The light copy goes down first, one pixel right and below, and the shadow-coloured text
        // is then drawn over it.
        DrawAcceleratedText(canvas, backend, {origin.x + 1, origin.y + 1}, parsed);
        canvas.Font.SetColor(clBtnShadow);
    }
    DrawAcceleratedText(canvas, backend, origin, parsed);
}

void TButton::PaintContent(TCanvas& canvas, bool pressed) {
    const int shift = pressed ? 1 : 0;
    const int textHeight = Backend().fontMetrics(Font.ToFontSpec()).height;
    // The caption is centred by its width without markers: 75 wide with text of 35 gives x = 20,
    // or 21 when pressed.
    const int x = (Width() - CaptionWidth(Caption())) / 2 + shift;
    const int y = (Height() - textHeight) / 2 + shift;
    PaintCaption(canvas, {x, y}, Caption());
}

platform::AccessibleRole TButton::AccessibilityRole() const { return platform::AccessibleRole::PushButton; }

// The marker is drawn as an underline, so it is no part of the name.
std::string TButton::AccessibleCaption() const { return ParseAccelerator(Caption()).text; }

std::vector<platform::AccessibleAction> TButton::AccessibleActions() const {
    const AcceleratedCaption caption = ParseAccelerator(Caption());
    std::string key;
    if (caption.underlineByte != std::string::npos)
        key = caption.text.substr(caption.underlineByte, caption.underlineLength);
    for (char& c : key) {
        // Only ASCII letters are raised; the bytes of a multibyte UTF-8 character fall outside
        // this range and stay intact.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return {{"click", key}};
}

platform::AccessibleStates TButton::AccessibilityStates() const {
    platform::AccessibleStates states = TWinControl::AccessibilityStates();
    states.pressed = Pressed();
    return states;
}

bool TButton::DoAccessibleAction(std::size_t index) {
    if (index != 0 || !Visible() || !Enabled()) return false;
    // The same Click() that a mouse click, Space, Enter or the accelerator
    // ends in: OnClick, or for a close button the form's close operation.
    // The focus stays where it is, as it does for the accelerator.
    Click();
    return true;
}

}  // namespace classlib
