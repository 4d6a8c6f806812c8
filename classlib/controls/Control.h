#pragma once
// TControl: a component with a place on a form. The base class is
// windowless: it draws on the form's own surface, beneath every windowed
// control, and takes no focus (TShape, TLabel). TWinControl adds the focus.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "classlib/core/Classes.h"
#include "classlib/graphics/Canvas.h"
#include "classlib/graphics/Font.h"
#include "classlib/platform/Accessibility.h"
#include "classlib/platform/Backend.h"

namespace classlib {

class TControlParent;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    // The surface (a form) the control sits on. Controls live on a form's
    // surface directly; the library has no nested containers.
    [[nodiscard]] TControlParent* Parent() const { return parent_; }
    virtual void SetParent(TControlParent* parent);

    [[nodiscard]] int Left() const { return bounds_.left; }
    [[nodiscard]] int Top() const { return bounds_.top; }
    [[nodiscard]] int Width() const { return bounds_.width(); }
    [[nodiscard]] int Height() const { return bounds_.height(); }
    [[nodiscard]] const Rect& BoundsRect() const { return bounds_; }
    void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
    void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
    void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
    void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
    void SetBounds(int left, int top, int width, int height);

    [[nodiscard]] bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    [[nodiscard]] bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    [[nodiscard]] const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);

    [[nodiscard]] TColor Color() const { return color_; }
    void SetColor(TColor colour);
    [[nodiscard]] bool ParentColor() const { return parentColor_; }
    void SetParentColor(bool value);

    // The control's font. Changing it makes the font the control's own
    // (ParentFont false); with ParentFont true it follows the form's font.
    TFont Font;
    [[nodiscard]] bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool value);

    TNotifyEvent OnClick;

    [[nodiscard]] virtual bool IsWindowed() const { return false; }
    // Marks the control's box on its form for repainting.
    void Invalidate();
    // Draws the control in its own coordinates.
    virtual void Paint(TCanvas& canvas);

    // Runs OnClick; the form calls it for a completed click.
    virtual void Click();

    // Mouse input in the control's own coordinates. The control that takes
    // the press receives the moves and the release (capture).
    virtual void MouseDown(Point where, platform::MouseButton button);
    virtual void MouseMove(Point where);
    virtual void MouseUp(Point where, platform::MouseButton button);
    // The press was ended without a release reaching the control.
    virtual void CaptureLost() {}

    // The accelerator character of the caption was typed; true if taken.
    virtual bool DialogChar(char32_t key);

    // Scales place, size and an own font by m / d (layout scaling).
    virtual void ChangeScale(int m, int d);

    // Called when the form's font or colour changed, for controls that
    // follow it.
    void ParentFontChanged();
    void ParentColorChanged();

    // What assistive technology is told beyond what the library works out
    // from the control itself (classlib/accessibility): a name for a control
    // that shows no text, and the label whose text names a control that has
    // no caption of its own (a scroll bar). Neither changes what is drawn.
    [[nodiscard]] const std::string& AccessibleName() const { return accessibleName_; }
    void SetAccessibleName(const std::string& name);
    // Tells assistive technology that the control's text is a readout the
    // program keeps up to date (a status), not a fixed caption.
    [[nodiscard]] bool AccessibleLive() const { return accessibleLive_; }
    void SetAccessibleLive(bool live);
    [[nodiscard]] TControl* LabelledBy() const { return labelledBy_; }
    void SetLabelledBy(TControl* label);

    // How assistive technology sees the control, as each class describes
    // itself (a toolkit's widgets do the same): what it is, what it shows,
    // what state it is in and what it can do. classlib/accessibility turns
    // these into the platform's nodes and events without knowing any
    // control class. The base is a piece of static text.
    [[nodiscard]] virtual platform::AccessibleRole AccessibilityRole() const;
    // The caption as the control shows it, which names the control (or the
    // control it labels) when the program gave no name.
    [[nodiscard]] virtual std::string AccessibleCaption() const;
    // Words that go with the name: for a picture, what it shows now.
    [[nodiscard]] virtual std::string AccessibleDescription() const;
    // The control's own states; the accessible model adds what depends on
    // its window (enabled with it, showing on it).
    [[nodiscard]] virtual platform::AccessibleStates AccessibilityStates() const;
    // Where the control is, in its form's client coordinates.
    [[nodiscard]] virtual Rect AccessibleBounds() const;
    // Where a picture's picture is drawn, in client coordinates.
    [[nodiscard]] virtual std::optional<Rect> AccessibleImageBounds() const;
    // Text of the control's own, for those that show text (a label).
    [[nodiscard]] virtual std::optional<std::string> AccessibleText() const;
    [[nodiscard]] virtual std::vector<platform::AccessibleAction> AccessibleActions() const;
    // Performs an action as the user's input would; false for an index out
    // of range or a control that cannot act now.
    virtual bool DoAccessibleAction(std::size_t index);
    // The value and its range, for controls that have one (a scroll bar).
    [[nodiscard]] virtual std::optional<platform::AccessibleRange> AccessibleValue() const;
    // Moves the value as the user's own move would; false if refused.
    virtual bool SetAccessibleValue(double value);
    // Takes the keyboard focus as a click would; false if it cannot.
    virtual bool GrabAccessibleFocus();

    // The layout has been applied in full.
    virtual void Loaded();
    [[nodiscard]] bool Loading() const { return loading_; }
    void SetLoading(bool loading) { loading_ = loading; }

protected:
    // Tells the form's accessible model, if it keeps one, that something a
    // screen reader reads of this control may have changed.
    void AccessibleChanged();
    virtual void CaptionChanged();
    virtual void FontChanged();
    virtual void ColorChanged();

private:
    friend class TControlParent;
    TControlParent* parent_ = nullptr;
    TControl* labelledBy_ = nullptr;  // cleared by the form when the label goes
    std::string accessibleName_;
    bool accessibleLive_ = false;
    Rect bounds_{};
    bool visible_ = true;
    bool enabled_ = true;
    std::string caption_;
    TColor color_ = clBtnFace;
    bool parentColor_ = true;
    bool parentFont_ = true;
    bool followingParent_ = false;  // set while the font is copied from the form
    bool loading_ = false;
};

// Rounds a × m / d to the nearest integer, halves away from zero.
int MulDivRound(int a, int m, int d);

}  // namespace classlib
