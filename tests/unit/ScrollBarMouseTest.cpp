// The scroll bar under the mouse: arrows and track that repeat while held,
// and the thumb dragged, each change reaching the readout and the period.

#include "SignalFixture.h"

namespace shingo::test {
namespace {

using classlib::ScrollPart;

class ScrollBarMouse : public SignalWindow {
protected:
    // A point of a part of the bar, in client coordinates.
    Point at(ScrollPart part) {
        const Rect r = form->ScrollBar1->PartRect(part);
        return {form->ScrollBar1->Left() + (r.left + r.right) / 2, form->ScrollBar1->Top() + (r.top + r.bottom) / 2};
    }
    int position() const { return form->ScrollBar1->Position(); }
};

TEST_F(ScrollBarMouse, TheThumbStartsAtTheRightEnd) {
    const Rect thumb = form->ScrollBar1->PartRect(ScrollPart::Thumb);
    const Rect right = form->ScrollBar1->PartRect(ScrollPart::LineRight);
    EXPECT_EQ(thumb.right, right.left);
    EXPECT_EQ(thumb.width(), 17);
    EXPECT_TRUE(form->ScrollBar1->PartRect(ScrollPart::PageRight).empty());
}

TEST_F(ScrollBarMouse, AnArrowClickStepsOnceAndTakesTheFocus) {
    backend.click(at(ScrollPart::LineLeft));
    EXPECT_EQ(position(), 999);
    EXPECT_EQ(form->Label3->Caption(), "999");
    EXPECT_EQ(form->ActiveControl(), form->ScrollBar1);
    backend.click(at(ScrollPart::LineRight));
    EXPECT_EQ(position(), 1000);
    backend.click(at(ScrollPart::LineRight));  // at the end: nothing
    EXPECT_EQ(position(), 1000);
}

TEST_F(ScrollBarMouse, AHeldArrowRepeatsAfterADelay) {
    backend.mouseDown(at(ScrollPart::LineLeft));
    EXPECT_EQ(position(), 999);
    backend.advance(classlib::TScrollBar::kRepeatDelayMs - 1);
    EXPECT_EQ(position(), 999);
    backend.advance(1);
    EXPECT_EQ(position(), 998);
    backend.advance(classlib::TScrollBar::kRepeatPeriodMs * 10);
    EXPECT_EQ(position(), 988);
    // Off the arrow the repeat pauses; back on, it goes on.
    backend.mouseMove({5, 5});
    backend.advance(500);
    EXPECT_EQ(position(), 988);
    backend.mouseMove(at(ScrollPart::LineLeft));
    backend.advance(classlib::TScrollBar::kRepeatPeriodMs);
    EXPECT_EQ(position(), 987);
    backend.mouseUp(at(ScrollPart::LineLeft));
    backend.advance(1000);
    EXPECT_EQ(position(), 987);
    EXPECT_EQ(backend.runningTimers(), 0u);
}

TEST_F(ScrollBarMouse, APressWhoseCaptureTheSystemTakesEndsWithoutAClick) {
    backend.mouseDown(at(ScrollPart::LineLeft));
    EXPECT_EQ(position(), 999);
    backend.loseCapture();
    backend.advance(1000);  // no repeat after the press ended
    EXPECT_EQ(position(), 999);
    EXPECT_EQ(backend.runningTimers(), 0u);
    backend.mouseUp(at(ScrollPart::LineLeft));  // a stray release changes nothing
    EXPECT_EQ(position(), 999);
    // A button pressed and then losing the capture is not clicked.
    backend.mouseDown(CentreOf(*form->BtnRed));
    backend.loseCapture();
    backend.mouseUp(CentreOf(*form->BtnRed));
    EXPECT_EQ(lamps(), kAllDark);
}

// The held arrow's repeat is an event source like any other: an error from
// the handler it runs is reported, and the program goes on. The box takes
// the activation from the window, which ends the press there as any loss
// of the activation does; the arrow answers the next press.
TEST_F(ScrollBarMouse, ATimerRefusedDuringAHeldArrowIsReportedAndTheProgramGoesOn) {
    clickOn(*form->BtnStart);
    backend.mouseDown(at(ScrollPart::LineLeft));
    ASSERT_EQ(position(), 999);
    backend.refuseTimers(true);
    backend.advance(classlib::TScrollBar::kRepeatDelayMs);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "タイマーを取得できません.");
    EXPECT_EQ(boxes.shown[0].caption, "Shingo");
    // The handler ended at the refused write: the interval holds the new
    // position, the readout the one before.
    EXPECT_EQ(position(), 998);
    EXPECT_EQ(form->Timer1->Interval(), 998u);
    EXPECT_EQ(form->Label3->Caption(), "999");
    backend.refuseTimers(false);
    backend.advance(classlib::TScrollBar::kRepeatPeriodMs);
    EXPECT_EQ(position(), 998);  // the press ended with the activation
    backend.mouseUp(at(ScrollPart::LineLeft));
    backend.mouseDown(at(ScrollPart::LineLeft));
    EXPECT_EQ(position(), 997);
    EXPECT_EQ(form->Label3->Caption(), "997");
    EXPECT_TRUE(form->Timer1->Running());
    backend.mouseUp(at(ScrollPart::LineLeft));
    EXPECT_FALSE(app.Terminated());
}

// Other buttons pressed while the left one holds an arrow change nothing:
// the repeat runs on until the left button comes up.
TEST_F(ScrollBarMouse, AnotherButtonDoesNotEndAHeldArrow) {
    backend.mouseDown(at(ScrollPart::LineLeft));
    backend.click(at(ScrollPart::LineLeft), MouseButton::Right);
    backend.click(at(ScrollPart::LineRight), MouseButton::Middle);
    EXPECT_EQ(position(), 999);
    backend.advance(classlib::TScrollBar::kRepeatDelayMs);
    EXPECT_EQ(position(), 998);
    backend.mouseUp(at(ScrollPart::LineLeft));
    backend.advance(1000);
    EXPECT_EQ(position(), 998);
}

TEST_F(ScrollBarMouse, ATrackClickPagesTowardsThePointerAndStopsThere) {
    backend.click(at(ScrollPart::PageLeft));
    EXPECT_EQ(position(), 900);
    // Held in the middle of the bar, the track pages left until the thumb
    // reaches the pointer and stops there, far from the minimum: 900, 800,
    // 700, 600, then 500, whose thumb (x 168 to 185) covers x 176.
    const int middle = form->ScrollBar1->Width() / 2;
    const Point held{form->ScrollBar1->Left() + middle, form->ScrollBar1->Top() + 12};
    backend.mouseDown(held);
    EXPECT_EQ(position(), 800);
    backend.advance(5000);
    EXPECT_EQ(position(), 500);
    EXPECT_TRUE(form->ScrollBar1->PartRect(ScrollPart::Thumb).contains({middle, 12}));
    backend.advance(1000);
    EXPECT_EQ(position(), 500);
    backend.mouseUp(held);
    EXPECT_EQ(form->Label3->Caption(), "500");
}

TEST_F(ScrollBarMouse, DraggingTheThumbChangesThePositionAtEveryNewPlace) {
    std::vector<int> seen;
    auto handler = form->ScrollBar1->OnChange;
    form->ScrollBar1->OnChange = [&](classlib::TObject* s) {
        seen.push_back(position());
        handler(s);
    };
    Point p = at(ScrollPart::Thumb);
    backend.mouseDown(p);
    EXPECT_TRUE(seen.empty());
    for (int i = 0; i < 5; ++i) {
        p.x -= 30;
        backend.mouseMove(p);
    }
    ASSERT_EQ(seen.size(), 5u);
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i], seen[i - 1]);
    EXPECT_EQ(form->Label3->Caption(), classlib::IntToStr(position()));
    // Far past the left end: the position stops at the minimum.
    backend.mouseMove({-500, p.y});
    EXPECT_EQ(position(), 1);
    backend.mouseUp({-500, p.y});
    EXPECT_EQ(position(), 1);
    EXPECT_EQ(form->Timer1->Interval(), 1u);
}

TEST_F(ScrollBarMouse, DraggingWhileRunningRestartsThePeriodAtEachChange) {
    clickOn(*form->BtnStart);
    backend.advance(800);
    Point p = at(ScrollPart::Thumb);
    backend.mouseDown(p);
    p.x -= 40;
    backend.mouseMove(p);
    const auto interval = form->Timer1->Interval();
    ASSERT_LT(interval, 1000u);
    backend.advance(interval - 1);
    EXPECT_EQ(ContinueCount, 0);
    backend.advance(1);
    EXPECT_EQ(ContinueCount, 1);
    backend.mouseUp(p);
}

TEST_F(ScrollBarMouse, ReadoutNarrowsAsItsTextShortensAndKeepsItsLeftEdge) {
    form->ScrollBar1->SetFocus();
    backend.press(Key::PageUp);  // "900"
    const Rect wideBox = form->Label3->BoundsRect();
    backend.invalidations.clear();
    backend.press(Key::Home);    // "1"
    EXPECT_LT(form->Label3->Width(), wideBox.width());
    EXPECT_EQ(form->Label3->Left(), 256);
    // The old, wider box was repainted so no digits are left behind: every
    // pixel of it lies in what was marked for repainting (the scroll bar's
    // own marks lie above it and do not count).
    for (int y = wideBox.top; y < wideBox.bottom; ++y)
        for (int x = wideBox.left; x < wideBox.right; ++x) {
            bool covered = false;
            for (const Rect& r : backend.invalidations) covered = covered || r.contains({x, y});
            ASSERT_TRUE(covered) << "(" << x << "," << y << ") of the old readout was not repainted";
        }
}

}  // namespace
}  // namespace shingo::test
