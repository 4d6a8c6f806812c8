#pragma once
// TScrollBar: a horizontal scroll bar drawn in the classic look, with arrow
// buttons, a track and a thumb. Position stays within Min..Max. OnChange runs
// after every actual change of the position, whether the user or the program
// made it, with the new position already stored; a request that leaves the
// position where it was runs nothing.

#include <memory>

#include "classlib/controls/WinControl.h"

namespace classlib {

enum class TScrollBarKind { sbHorizontal, sbVertical };

// The user's requests, each a new position computed from the current one.
enum class TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTop, scBottom };

// The parts of the bar under the pointer.
enum class ScrollPart { None, LineLeft, PageLeft, Thumb, PageRight, LineRight };

class TScrollBar : public TWinControl {
public:
    explicit TScrollBar(TComponent* owner);
    ~TScrollBar() override;

    [[nodiscard]] int Position() const { return position_; }
    [[nodiscard]] int Min() const { return min_; }
    [[nodiscard]] int Max() const { return max_; }
    [[nodiscard]] int SmallChange() const { return smallChange_; }
    [[nodiscard]] int LargeChange() const { return largeChange_; }
    [[nodiscard]] int PageSize() const { return pageSize_; }
    // Only horizontal bars are drawn; the form needs no other kind.
    [[nodiscard]] TScrollBarKind Kind() const { return TScrollBarKind::sbHorizontal; }

    // Each of these clamps the position into the range and notifies
    // OnChange if that moved it. A range with Max below Min is refused.
    void SetPosition(int value);
    void SetMin(int value);
    void SetMax(int value);
    void SetSmallChange(int value) { smallChange_ = value; }
    void SetLargeChange(int value) { largeChange_ = value; }
    void SetPageSize(int value);

    // A user's request: computes the new position, clamps it, stores it and
    // notifies OnChange if it moved. `thumbPosition` is for scPosition.
    void Scroll(TScrollCode code, int thumbPosition = 0);

    TNotifyEvent OnChange;

    // A scroll bar whose value is the position, moved a line at a time.
    [[nodiscard]] platform::AccessibleRole AccessibilityRole() const override;
    [[nodiscard]] std::optional<platform::AccessibleRange> AccessibleValue() const override;
    bool SetAccessibleValue(double value) override;

    // Geometry, in the bar's own coordinates.
    [[nodiscard]] ScrollPart PartAt(Point where) const;
    [[nodiscard]] Rect PartRect(ScrollPart part) const;
    // The position the thumb stands for when its left edge is at `thumbLeft`.
    [[nodiscard]] int PositionForThumb(int thumbLeft) const;

    // What the user is doing with the bar; the look derives from it.
    struct Interaction {
        ScrollPart held = ScrollPart::None;  // the part the left button went down on
        bool pointerInHeld = false;          // the pointer is still over that part
        int grabOffset = 0;                  // where the thumb was taken, from its left
        int dragLeft = 0;                    // the dragged thumb's left edge
        Point pointer;                       // where the pointer was last seen
    };
    [[nodiscard]] const Interaction& State() const { return state_; }

    void MouseDown(Point where, platform::MouseButton button) override;
    void MouseMove(Point where) override;
    void MouseUp(Point where, platform::MouseButton button) override;
    void CaptureLost() override;
    bool KeyDown(const platform::KeyEvent& key) override;

    void Paint(TCanvas& canvas) override;
    void ChangeScale(int m, int d) override;

    // A held arrow or track repeats after this delay, then at this period.
    static constexpr std::uint32_t kRepeatDelayMs = 250;
    static constexpr std::uint32_t kRepeatPeriodMs = 50;

private:
    // The single place where the position changes.
    void ChangePosition(int value);
    void SetRange(int min, int max);
    void RepeatHeldPart();
    void StartRepeat();
    void StopRepeat();
    // A classic metric, given at 96 pixels per inch, as the layout scaled it.
    [[nodiscard]] int Metric(int standard) const;
    [[nodiscard]] int ArrowSize() const;
    [[nodiscard]] int ThumbSize() const;
    [[nodiscard]] int ThumbLeft() const;
    // Where the thumb's left edge may go: from `start` over `span` pixels,
    // standing for `range` positions above Min.
    struct ThumbTravel {
        int start;
        int span;
        int range;
    };
    [[nodiscard]] ThumbTravel Travel() const;

    int position_ = 0;
    int min_ = 0;
    int max_ = 100;
    int smallChange_ = 1;
    int largeChange_ = 1;
    int pageSize_ = 0;
    // The layout's scaling so far, as a fraction.
    int scaleNumerator_ = 1;
    int scaleDenominator_ = 1;
    Interaction state_;
    std::unique_ptr<platform::SystemTimer> repeat_;
    std::uint32_t repeatTicks_ = 0;
};

}  // namespace classlib
