#include "classlib/controls/ScrollBar.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "classlib/controls/Button.h"
#include "classlib/core/ApplicationServices.h"
#include "classlib/core/SysUtils.h"

namespace classlib {
namespace {

// The classic metrics at 96 pixels per inch: arrow buttons as wide as a
// standard bar is high, a thumb of the same width when no page size is set,
// never narrower than the minimum when one is, and arrows 4 pixels deep. The
// layout's scaling scales them along with the bar, as the platform's own
// scroll bars grow with the screen.
constexpr int kStandardArrow = 17;
constexpr int kStandardThumb = 17;
constexpr int kMinimumThumb = 8;
constexpr int kArrowDepth = 4;
// The track's dithered grey, drawn as one colour.
constexpr TColor kTrackColour = 0x00E3E7E9;

}  // namespace

TScrollBar::TScrollBar(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 121, 17); }

TScrollBar::~TScrollBar() = default;

void TScrollBar::ChangePosition(int value) {
    value = std::clamp(value, min_, max_);
    if (value == position_) return;
    position_ = value;
    Invalidate();
    // Told before OnChange, which may fail: the position has moved either way.
    AccessibleChanged();
    if (OnChange) OnChange(this);  // every actual change notifies
}

void TScrollBar::SetRange(int min, int max) {
    if (max < min) throw Exception("Scroll bar property out of range");
    const bool changed = min != min_ || max != max_;
    min_ = min;
    max_ = max;
    if (changed) {
        Invalidate();
        AccessibleChanged();
    }
    ChangePosition(position_);  // re-clamps, notifying if that moved it
}

void TScrollBar::SetPosition(int value) { ChangePosition(value); }
void TScrollBar::SetMin(int value) { SetRange(value, max_); }
void TScrollBar::SetMax(int value) { SetRange(min_, value); }

void TScrollBar::SetPageSize(int value) {
    if (value < 0 || value > max_ - min_ + 1) throw Exception("Scroll bar property out of range");
    if (value == pageSize_) return;
    pageSize_ = value;
    Invalidate();
}

void TScrollBar::Scroll(TScrollCode code, int thumbPosition) {
    // Computed in 64 bits so that a request near the ends of the int range
    // clamps instead of overflowing.
    std::int64_t next = position_;
    switch (code) {
        case TScrollCode::scLineUp: next -= smallChange_; break;
        case TScrollCode::scLineDown: next += smallChange_; break;
        case TScrollCode::scPageUp: next -= largeChange_; break;
        case TScrollCode::scPageDown: next += largeChange_; break;
        case TScrollCode::scPosition: next = thumbPosition; break;
        case TScrollCode::scTop: next = min_; break;
        case TScrollCode::scBottom: next = max_; break;
    }
    ChangePosition(static_cast<int>(std::clamp<std::int64_t>(next, min_, max_)));
}

int TScrollBar::Metric(int standard) const { return MulDivRound(standard, scaleNumerator_, scaleDenominator_); }

void TScrollBar::ChangeScale(int m, int d) {
    TWinControl::ChangeScale(m, d);
    scaleNumerator_ *= m;
    scaleDenominator_ *= d;
    Invalidate();
}

int TScrollBar::ArrowSize() const { return std::min(Metric(kStandardArrow), Width() / 2); }

int TScrollBar::ThumbSize() const {
    const int track = Width() - 2 * ArrowSize();
    int size = Metric(kStandardThumb);
    if (pageSize_ > 0) {
        size = std::max(Metric(kMinimumThumb), MulDivRound(track, pageSize_, max_ - min_ + 1));
    }
    return track >= size ? size : 0;  // no thumb when it would not fit
}

TScrollBar::ThumbTravel TScrollBar::Travel() const {
    const int track = Width() - 2 * ArrowSize();
    // With a page size, the last page's first position is the end of travel.
    return {ArrowSize(), track - ThumbSize(), max_ - min_ - (pageSize_ > 0 ? pageSize_ - 1 : 0)};
}

int TScrollBar::ThumbLeft() const {
    const ThumbTravel t = Travel();
    if (t.range <= 0) return t.start;
    return t.start + MulDivRound(std::min(position_, min_ + t.range) - min_, t.span, t.range);
}

int TScrollBar::PositionForThumb(int thumbLeft) const {
    const ThumbTravel t = Travel();
    if (t.span <= 0 || t.range <= 0) return min_;
    return min_ + MulDivRound(std::clamp(thumbLeft - t.start, 0, t.span), t.range, t.span);
}

Rect TScrollBar::PartRect(ScrollPart part) const {
    const int a = ArrowSize();
    const int h = Height();
    const int thumbLeft = state_.held == ScrollPart::Thumb ? state_.dragLeft : ThumbLeft();
    const int thumbRight = thumbLeft + ThumbSize();
    switch (part) {
        case ScrollPart::LineLeft: return {0, 0, a, h};
        case ScrollPart::LineRight: return {Width() - a, 0, Width(), h};
        case ScrollPart::PageLeft: return ThumbSize() == 0 ? Rect{} : Rect{a, 0, thumbLeft, h};
        case ScrollPart::Thumb: return ThumbSize() == 0 ? Rect{} : Rect{thumbLeft, 0, thumbRight, h};
        case ScrollPart::PageRight:
            return ThumbSize() == 0 ? Rect{} : Rect{thumbRight, 0, Width() - a, h};
        case ScrollPart::None: break;
    }
    return {};
}

ScrollPart TScrollBar::PartAt(Point where) const {
    for (ScrollPart part : {ScrollPart::LineLeft, ScrollPart::LineRight, ScrollPart::Thumb,
                            ScrollPart::PageLeft, ScrollPart::PageRight})
        if (PartRect(part).contains(where)) return part;
    return ScrollPart::None;
}

void TScrollBar::RepeatHeldPart() {
    switch (state_.held) {
        case ScrollPart::LineLeft: Scroll(TScrollCode::scLineUp); break;
        case ScrollPart::LineRight: Scroll(TScrollCode::scLineDown); break;
        case ScrollPart::PageLeft: Scroll(TScrollCode::scPageUp); break;
        case ScrollPart::PageRight: Scroll(TScrollCode::scPageDown); break;
        case ScrollPart::Thumb:
        case ScrollPart::None: break;
    }
}

void TScrollBar::StartRepeat() {
    repeat_.reset();
    repeatTicks_ = 0;
    TApplicationServices* app = FindApplication();
    if (app == nullptr) return;
    // One timer at the repeat period; the first ticks only wait out the
    // initial delay. If the system refuses a timer, the held button simply
    // does not repeat. Its ticks reach OnChange through the application's
    // dispatch, as every event does.
    repeat_ = app->StartSystemTimer(kRepeatPeriodMs, [this] {
        if (++repeatTicks_ < kRepeatDelayMs / kRepeatPeriodMs) return;
        // Page repeats stop while the pointer is off the held part, which
        // is also where they end once the thumb has reached the pointer.
        state_.pointerInHeld = PartAt(state_.pointer) == state_.held;
        if (state_.pointerInHeld) RepeatHeldPart();
    });
}

void TScrollBar::StopRepeat() { repeat_.reset(); }

void TScrollBar::MouseDown(Point where, platform::MouseButton button) {
    if (button != platform::MouseButton::Left || !Enabled()) return;
    const ScrollPart part = PartAt(where);
    if (part == ScrollPart::None) return;
    state_ = {part, true, where.x - ThumbLeft(), ThumbLeft(), where};
    Invalidate();
    if (part == ScrollPart::Thumb) return;
    RepeatHeldPart();
    StartRepeat();
}

void TScrollBar::MouseMove(Point where) {
    if (state_.held == ScrollPart::None) return;
    state_.pointer = where;
    if (state_.held == ScrollPart::Thumb) {
        const ThumbTravel t = Travel();
        const int left = std::clamp(where.x - state_.grabOffset, t.start, t.start + std::max(t.span, 0));
        if (left != state_.dragLeft) {
            state_.dragLeft = left;
            Invalidate();
        }
        Scroll(TScrollCode::scPosition, PositionForThumb(left));
        return;
    }
    const bool inside = PartAt(where) == state_.held;
    if (inside != state_.pointerInHeld) {
        state_.pointerInHeld = inside;
        Invalidate();
    }
}

void TScrollBar::MouseUp(Point where, platform::MouseButton button) {
    if (button != platform::MouseButton::Left || state_.held == ScrollPart::None) return;
    if (state_.held == ScrollPart::Thumb) MouseMove(where);
    CaptureLost();
}

void TScrollBar::CaptureLost() {
    StopRepeat();
    if (state_.held == ScrollPart::None) return;
    state_ = {};
    Invalidate();  // the thumb settles where the position puts it
}

bool TScrollBar::KeyDown(const platform::KeyEvent& key) {
    if (key.modifiers.alt || key.modifiers.control) return false;
    switch (key.key) {
        case platform::Key::Left:
        case platform::Key::Up: Scroll(TScrollCode::scLineUp); return true;
        case platform::Key::Right:
        case platform::Key::Down: Scroll(TScrollCode::scLineDown); return true;
        case platform::Key::PageUp: Scroll(TScrollCode::scPageUp); return true;
        case platform::Key::PageDown: Scroll(TScrollCode::scPageDown); return true;
        case platform::Key::Home: Scroll(TScrollCode::scTop); return true;
        case platform::Key::End: Scroll(TScrollCode::scBottom); return true;
        default: return false;
    }
}

void TScrollBar::Paint(TCanvas& canvas) {
    auto arrow = [&](ScrollPart part, bool pointsLeft) {
        const Rect r = PartRect(part);
        const bool pressed = state_.held == part && state_.pointerInHeld;
        if (pressed) {
            canvas.FillRect(r, clBtnShadow);
            canvas.FillRect(r.inflated(-1), clBtnFace);
        } else {
            DrawButtonFace(canvas, r, false, false);
        }
        // A solid triangle, centred on the button.
        const int depth = Metric(kArrowDepth);
        const int shift = pressed ? 1 : 0;
        const int cx = (r.left + r.right) / 2 + shift;
        const int cy = (r.top + r.bottom) / 2 + shift;
        for (int i = 0; i < depth; ++i) {
            const int x = pointsLeft ? cx - depth / 2 + i : cx + (depth + 1) / 2 - 1 - i;
            canvas.FillRect({x, cy - i, x + 1, cy + i + 1}, clBlack);
        }
    };
    arrow(ScrollPart::LineLeft, true);
    arrow(ScrollPart::LineRight, false);
    for (ScrollPart page : {ScrollPart::PageLeft, ScrollPart::PageRight}) {
        const bool pressed = state_.held == page && state_.pointerInHeld;
        canvas.FillRect(PartRect(page), pressed ? cl3DDkShadow : kTrackColour);
    }
    if (ThumbSize() > 0) {
        const Rect thumb = PartRect(ScrollPart::Thumb);
        const Rect face = DrawButtonFace(canvas, thumb, false, false);
        if (ShowsFocus()) canvas.DottedRect(FocusFrameIn(face), clBlack);
    } else {
        canvas.FillRect({ArrowSize(), 0, Width() - ArrowSize(), Height()}, kTrackColour);
    }
}

platform::AccessibleRole TScrollBar::AccessibilityRole() const { return platform::AccessibleRole::ScrollBar; }

std::optional<platform::AccessibleRange> TScrollBar::AccessibleValue() const {
    return platform::AccessibleRange{static_cast<double>(position_), static_cast<double>(min_),
                                     static_cast<double>(max_), static_cast<double>(smallChange_)};
}

bool TScrollBar::SetAccessibleValue(double value) {
    if (!std::isfinite(value) || !Enabled()) return false;
    // Positions are whole numbers; the request is clamped to the range as a
    // dragged thumb's is, and goes the way a dragged thumb goes, so OnChange
    // runs exactly when the user's move would run it.
    const double limited = std::clamp(std::round(value), static_cast<double>(std::numeric_limits<int>::min()),
                                      static_cast<double>(std::numeric_limits<int>::max()));
    Scroll(TScrollCode::scPosition, static_cast<int>(limited));
    return true;
}

}  // namespace classlib
