#pragma once
// TCustomForm and TForm: a top-level window and the surface its controls
// live on. The form owns its native window, routes input to its controls
// (hit-testing, capture, focus, keyboard navigation, accelerators), paints
// them in order (background, windowless controls, windowed controls) and
// closes.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classlib/controls/ControlParent.h"
#include "classlib/forms/FormAccessibility.h"

namespace classlib {

// What a modal form ends with: the OK button, or closed without one.
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

class TCustomForm : public TControlParent, private platform::WindowEvents {
public:
    explicit TCustomForm(TComponent* owner);
    ~TCustomForm() override;

    // The caption is the window's title.
    [[nodiscard]] int ClientWidth() const { return clientWidth_; }
    [[nodiscard]] int ClientHeight() const { return clientHeight_; }
    void SetClientWidth(int width);
    void SetClientHeight(int height);

    [[nodiscard]] int PixelsPerInch() const { return pixelsPerInch_; }
    void SetPixelsPerInch(int value) { pixelsPerInch_ = value; }
    [[nodiscard]] int TextHeight() const { return textHeight_; }
    void SetTextHeight(int value) { textHeight_ = value; }
    [[nodiscard]] bool Scaled() const { return scaled_; }
    void SetScaled(bool value) { scaled_ = value; }

    [[nodiscard]] bool Active() const override { return active_; }

    // Marks part of the client area for repainting (no-op before the
    // window exists: its first paint shows everything).
    void Invalidate(const Rect& rect) override;
    using TControl::Invalidate;

    // Asks whether the form may close; without a handler the answer is yes.
    virtual bool CloseQuery();
    // The close operation: the main form's ends the application; a form
    // shown modally gets the result mrCancel, which ends its loop.
    void Close() override;

    // Shows the form as a modal dialog over the application's other forms
    // and runs the event loop until the form has a modal result (or the
    // application is told to end); then hides it and returns the result.
    // Meanwhile every other form takes no input, while their timers tick
    // and they paint as ever.
    int ShowModal();
    [[nodiscard]] int ModalResult() const { return modalResult_; }
    void SetModalResult(int result) { modalResult_ = result; }
    [[nodiscard]] bool Modal() const { return modal_; }

    // Creates the native window, hidden, if it does not exist yet.
    void HandleNeeded();
    [[nodiscard]] bool HandleAllocated() const { return window_ != nullptr; }
    // Shows the form; the application passes the show state the program was
    // started with when it first shows its main form.
    void Show(platform::ShowState state = platform::ShowState::Normal);

    // After the layout is read: scale to the screen, take the stored client
    // size, then let each control finish (labels fit their text).
    void Loaded() override;

    // Window events, reachable for a backend and for tests.
    platform::WindowEvents& Events() { return *this; }

    // The window's accessible model, kept while the backend publishes one
    // (from the moment the native window exists) and the application knows
    // how to make it; null otherwise.
    [[nodiscard]] TFormAccessibility* Accessible() const { return accessible_.get(); }
    // Something a screen reader reads of `control` (or of the form) may
    // have changed.
    void AccessibleChanged(TControl& control) override;
    // Tells the publisher what changed since the last time; the
    // application calls this when a handler has finished.
    void PublishAccessibleChanges();
    // A status message for a screen reader, said once without moving the
    // focus ("what just happened"), in the reader's own way on each
    // platform: when the running handler has finished, after what it
    // changed; the last message of a handler wins. Nothing is drawn, and
    // nothing happens while no screen reader listens.
    void AnnounceStatus(std::string message);
    // The same, said once such messages have stopped coming for about half
    // a second: for a value the user is still moving.
    void AnnounceStatusWhenSettled(std::string message);
    // Whether the window's accessible tree has a status line for such
    // messages (its last child); a form that says everything it has to
    // say as it opens (the error box) has none.
    [[nodiscard]] virtual bool HasStatusLine() const { return true; }

    // A window: its bounds are its client area, its states include whether
    // it is the active window.
    [[nodiscard]] platform::AccessibleRole AccessibilityRole() const override;
    [[nodiscard]] platform::AccessibleStates AccessibilityStates() const override;
    [[nodiscard]] Rect AccessibleBounds() const override;
    bool GrabAccessibleFocus() override { return false; }

protected:
    // A key the form itself takes before its controls see it (a dialog's
    // Enter and Esc); true if taken.
    virtual bool DialogKey(const platform::KeyEvent& /*key*/) { return false; }
    void CaptionChanged() override;
    void FontChanged() override;
    void ColorChanged() override;
    void ControlLeaving(TControl& control) override;

private:
    void ApplyScaling();
    // Places every control, the fonts and the client size for text height
    // `measured`, from the layout as read.
    void ScaleTo(int measured);
    [[nodiscard]] TControl* ControlAt(Point where) const;
    void ReleaseCapture();
    [[nodiscard]] bool HandleNavigationKey(const platform::KeyEvent& key);
    [[nodiscard]] bool HandleAccelerator(const platform::KeyEvent& key);
    // Another form is shown modally: this one takes no input.
    [[nodiscard]] bool InputBlocked();

    // platform::WindowEvents
    void paint(platform::Canvas& canvas, const Rect& dirty) override;
    void mouseDown(Point where, platform::MouseButton button) override;
    void mouseMove(Point where) override;
    void mouseUp(Point where, platform::MouseButton button) override;
    void captureLost() override;
    void keyDown(const platform::KeyEvent& key) override;
    void keyUp(const platform::KeyEvent& key) override;
    void activeChanged(bool active) override;
    void closeRequested() override;
    void resized(platform::Size client) override;
    void screenDpiChanged(int dpi) override;

    int clientWidth_ = 0;
    int clientHeight_ = 0;
    int pixelsPerInch_ = 96;
    int textHeight_ = 0;
    bool scaled_ = true;
    // The layout as it was read, before scaling, so that a new resolution
    // scales it afresh rather than scaling the rounded places again: the
    // window font, the client size and each control's box and font.
    struct DesignedControl {
        TControl* control;
        Rect bounds;
        int fontHeight;
    };
    std::vector<DesignedControl> designed_;
    int designFontHeight_ = 0;
    int designClientWidth_ = 0;
    int designClientHeight_ = 0;
    int appliedTextHeight_ = 0;  // the text height the layout is scaled to now
    TControl* captured_ = nullptr;  // the control a press went down on, if any
    // The button whose press is in progress, whether or not a control took it.
    std::optional<platform::MouseButton> pressing_;
    bool active_ = false;
    bool everActivated_ = false;
    bool modal_ = false;
    int modalResult_ = 0;
    std::unique_ptr<platform::NativeWindow> window_;
    std::unique_ptr<TFormAccessibility> accessible_;
    // The application whose list of forms this one joined when it was made.
    TApplicationServices* joined_ = nullptr;
};

class TForm : public TCustomForm {
public:
    using TCustomForm::TCustomForm;
};

}  // namespace classlib
