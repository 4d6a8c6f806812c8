#pragma once
// TControl: a component with a place on a form. The base class is
// windowless: it draws on the form's own surface, beneath every windowed
// control, and takes no focus (TShape, TLabel). TWinControl adds the focus.

#include <string>

#include "classlib/core/Classes.h"
#include "classlib/graphics/Canvas.h"
#include "classlib/graphics/Font.h"
#include "classlib/platform/Backend.h"

namespace classlib {

class TCustomForm;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    // The form the control sits on. Controls live on a form's surface
    // directly; the library has no nested containers.
    [[nodiscard]] TCustomForm* Parent() const { return parent_; }
    virtual void SetParent(TCustomForm* parent);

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
    [[nodiscard]] TControl* LabelledBy() const { return labelledBy_; }
    void SetLabelledBy(TControl* label);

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
    friend class TCustomForm;
    TCustomForm* parent_ = nullptr;
    TControl* labelledBy_ = nullptr;  // cleared by the form when the label goes
    std::string accessibleName_;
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
