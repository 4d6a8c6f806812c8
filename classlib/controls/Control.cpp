/*
 * Holds the state a control shares with its parent surface: bounds, visibility, caption, font,
 * colour and accessible properties. The setters return early when the value is unchanged;
 * otherwise they store it, ask the parent to repaint the control's rectangle and, where assistive
 * technology can see the difference, report it through AccessibleChanged. Font and colour follow
 * the parent until the control is given its own, tracked by parentFont_ and parentColor_. The
 * virtual methods here are mostly neutral defaults for derived controls to override.
 */
#include "classlib/controls/Control.h"

#include <cstdint>
#include <cstdlib>

#include "classlib/controls/ControlParent.h"

namespace classlib {

// Computes a * m / d rounded to nearest, halves away from zero: 5 * 3 / 2 gives (15 * 2 + 2) / 4 =
// 8, and -5 gives -8. The product is formed in 64 bits so that it cannot overflow; d must not be
// zero.
int MulDivRound(int a, int m, int d) {
    const std::int64_t num = static_cast<std::int64_t>(a) * m;
    const std::int64_t q = (std::llabs(num) * 2 + std::llabs(static_cast<std::int64_t>(d))) /
                           (std::llabs(static_cast<std::int64_t>(d)) * 2);
    const bool negative = (num < 0) != (d < 0);
    return static_cast<int>(negative ? -q : q);
}

TControl::TControl(TComponent* owner) : TComponent(owner) {
    Font.OnChange = [this] {
        // A font change made on the control itself ends the inheritance; one copied in by
        // ParentFontChanged does not.
        if (!followingParent_) parentFont_ = false;
        FontChanged();
    };
}

TControl::~TControl() {
    if (parent_ != nullptr) parent_->RemoveControl(this);
}

void TControl::SetParent(TControlParent* parent) {
    if (parent == parent_) return;
    if (parent_ != nullptr) {
        // Must come while parent_ still names the old parent, which has to repaint the area being
        // vacated.
        Invalidate();
        parent_->RemoveControl(this);
    }
    parent_ = parent;
    if (parent_ != nullptr) {
        parent_->InsertControl(this);
        if (parentFont_) ParentFontChanged();
        if (parentColor_) ParentColorChanged();
        Invalidate();
    }
}

void TControl::SetBounds(int left, int top, int width, int height) {
    const Rect next = Rect::fromBounds(left, top, width, height);
    if (next == bounds_) return;
    // Called on both sides of the assignment, so the old rectangle and the new one are both
    // repainted.
    Invalidate();
    bounds_ = next;
    Invalidate();
    AccessibleChanged();
}

void TControl::SetVisible(bool visible) {
    if (visible == visible_) return;
    visible_ = visible;
    // Goes to the parent directly, because Invalidate() does nothing once visible_ is false and a
    // hidden control would stay on the screen.
    if (parent_ != nullptr) parent_->Invalidate(bounds_);
    AccessibleChanged();
}

void TControl::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    Invalidate();
    AccessibleChanged();
}

void TControl::SetCaption(const std::string& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    CaptionChanged();
    AccessibleChanged();
    // A control named by this one (a label's text names a scroll bar)
    // changes its name with it.
    if (parent_ != nullptr) {
        for (TControl* control : parent_->Controls()) {
            if (control->labelledBy_ == this) control->AccessibleChanged();
        }
    }
}

void TControl::SetAccessibleName(const std::string& name) {
    if (name == accessibleName_) return;
    accessibleName_ = name;
    AccessibleChanged();
}

void TControl::SetLabelledBy(TControl* label) {
    if (label == labelledBy_) return;
    labelledBy_ = label;
    AccessibleChanged();
}

void TControl::AccessibleChanged() {
    // The parent passes the report on. A control without one reports only if it is itself a
    // TControlParent; otherwise the change goes unreported.
    if (parent_ != nullptr) {
        parent_->AccessibleChanged(*this);
    } else if (auto* surface = dynamic_cast<TControlParent*>(this)) {
        surface->AccessibleChanged(*this);
    }
}

platform::AccessibleRole TControl::AccessibilityRole() const { return platform::AccessibleRole::Label; }
std::string TControl::AccessibleCaption() const { return caption_; }
std::string TControl::AccessibleDescription() const { return {}; }

platform::AccessibleStates TControl::AccessibilityStates() const {
    platform::AccessibleStates states;
    states.visible = visible_;
    states.enabled = enabled_;
    states.live = accessibleLive_;
    return states;
}

Rect TControl::AccessibleBounds() const { return bounds_; }
std::optional<Rect> TControl::AccessibleImageBounds() const { return std::nullopt; }
std::optional<std::string> TControl::AccessibleText() const { return std::nullopt; }
std::vector<platform::AccessibleAction> TControl::AccessibleActions() const { return {}; }
bool TControl::DoAccessibleAction(std::size_t) { return false; }
std::optional<platform::AccessibleRange> TControl::AccessibleValue() const { return std::nullopt; }
bool TControl::SetAccessibleValue(double) { return false; }
bool TControl::GrabAccessibleFocus() { return false; }

void TControl::CaptionChanged() { Invalidate(); }

void TControl::FontChanged() { Invalidate(); }

void TControl::ColorChanged() { Invalidate(); }

void TControl::SetColor(TColor colour) {
    // Cleared before the comparison, so that setting the colour the control already shows still
    // detaches it from the parent.
    parentColor_ = false;
    if (colour == color_) return;
    color_ = colour;
    ColorChanged();
}

void TControl::SetParentColor(bool value) {
    if (value == parentColor_) return;
    parentColor_ = value;
    if (parentColor_) ParentColorChanged();
}

void TControl::SetParentFont(bool value) {
    if (value == parentFont_) return;
    parentFont_ = value;
    if (parentFont_) ParentFontChanged();
}

void TControl::ParentFontChanged() {
    if (!parentFont_ || parent_ == nullptr) return;
    followingParent_ = true;
    Font.Assign(parent_->Font);
    followingParent_ = false;
}

void TControl::ParentColorChanged() {
    if (!parentColor_ || parent_ == nullptr) return;
    if (parent_->Color() == color_) return;
    // Written directly, since SetColor would clear parentColor_ and end the inheritance.
    color_ = parent_->Color();
    ColorChanged();
}

void TControl::Invalidate() {
    if (parent_ != nullptr && visible_) parent_->Invalidate(bounds_);
}

void TControl::Paint(TCanvas&) {}

void TControl::Click() {
    if (OnClick) OnClick(this);
}

void TControl::MouseDown(Point, platform::MouseButton) {}
void TControl::MouseMove(Point) {}
void TControl::MouseUp(Point, platform::MouseButton) {}

bool TControl::DialogChar(char32_t) { return false; }

void TControl::ChangeScale(int m, int d) {
    const int left = MulDivRound(Left(), m, d);
    const int top = MulDivRound(Top(), m, d);
    // Scales the edges and takes the size from their difference, so controls that touch still
    // touch. At 3/2, left 3 and width 3 become left 5 and right edge 9, hence width 4; a neighbour
    // at 6 also lands on 9.
    const int width = MulDivRound(Left() + Width(), m, d) - left;
    const int height = MulDivRound(Top() + Height(), m, d) - top;
    SetBounds(left, top, width, height);
    if (!parentFont_) {
        // A pixel height scales exactly as the point size it stands for.
        Font.SetHeight(MulDivRound(Font.Height(), m, d));
    }
}

void TControl::SetAccessibleLive(bool live) {
    if (live == accessibleLive_) return;
    accessibleLive_ = live;
    AccessibleChanged();
}

void TControl::Loaded() { loading_ = false; }

}  // namespace classlib
