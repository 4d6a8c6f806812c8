// A write of the value that a component already holds does nothing: the
// handlers write their settings whether or not they changed, and stepping
// relies on a second "自動：開始" keeping the tick schedule. Every setting
// the program writes is written here twice, once to put the window in a
// state and once more with the same value; the second write must cause no
// repaint, no event, no word to a screen reader and no restart of the timer
// (on the virtual clock, the next tick still comes when it would have).

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "SignalFixture.h"

namespace shingo::test {
namespace {

struct SameValueWrite {
    const char* name;
    // Puts the window in the state the write finds; may start the timer.
    std::function<void(TForm1&, HeadlessBackend&)> before;
    // Writes the value that `before` left in place.
    std::function<void(TForm1&)> write;
};

std::ostream& operator<<(std::ostream& os, const SameValueWrite& w) { return os << w.name; }

void startAt(TForm1& form, HeadlessBackend& backend, int period) {
    form.ScrollBar1->SetPosition(period);
    form.BtnStartClick(&form);
    // Part of the way into the period, so that a restart would move the
    // next tick.
    backend.advance(period / 3);
}

const SameValueWrite kWrites[] = {
    {"TheBlueLampsLitColour", [](TForm1& f, HeadlessBackend&) { f.BtnBlueClick(&f); },
     [](TForm1& f) { f.Shape1->Brush.SetColor(classlib::clBlue); }},
    {"TheBlueLampsDarkColour", [](TForm1&, HeadlessBackend&) {},
     [](TForm1& f) { f.Shape1->Brush.SetColor(kBlueDark); }},
    {"TheYellowLampsLitColour", [](TForm1& f, HeadlessBackend&) { f.BtnYellowClick(&f); },
     [](TForm1& f) { f.Shape2->Brush.SetColor(classlib::clYellow); }},
    {"TheYellowLampsDarkColour", [](TForm1&, HeadlessBackend&) {},
     [](TForm1& f) { f.Shape2->Brush.SetColor(kYellowDark); }},
    {"TheRedLampsLitColour", [](TForm1& f, HeadlessBackend&) { f.BtnRedClick(&f); },
     [](TForm1& f) { f.Shape3->Brush.SetColor(classlib::clRed); }},
    {"TheRedLampsDarkColour", [](TForm1&, HeadlessBackend&) {},
     [](TForm1& f) { f.Shape3->Brush.SetColor(kRedDark); }},
    {"ResetWhenAllAreDark", [](TForm1&, HeadlessBackend&) {}, [](TForm1& f) { f.BtnResetClick(&f); }},
    {"TheTimerOnWhileRunning", [](TForm1& f, HeadlessBackend& b) { startAt(f, b, 300); },
     [](TForm1& f) { f.Timer1->SetEnabled(true); }},
    {"TheTimerOffWhileStopped", [](TForm1&, HeadlessBackend&) {}, [](TForm1& f) { f.Timer1->SetEnabled(false); }},
    {"TheIntervalWhileRunning", [](TForm1& f, HeadlessBackend& b) { startAt(f, b, 300); },
     [](TForm1& f) { f.Timer1->SetInterval(300); }},
    {"TheIntervalAtOneMillisecond", [](TForm1& f, HeadlessBackend& b) { startAt(f, b, 3); },
     [](TForm1& f) { f.Timer1->SetInterval(3); }},
    {"TheIntervalWhileStopped", [](TForm1&, HeadlessBackend&) {}, [](TForm1& f) { f.Timer1->SetInterval(1000); }},
    {"TheReadoutWhileRunning", [](TForm1& f, HeadlessBackend& b) { startAt(f, b, 300); },
     [](TForm1& f) { f.Label3->SetCaption("300"); }},
    {"TheReadoutsFirstCaption", [](TForm1&, HeadlessBackend&) {}, [](TForm1& f) { f.Label3->SetCaption("Label3"); }},
    {"ThePositionWhileRunning", [](TForm1& f, HeadlessBackend& b) { startAt(f, b, 300); },
     [](TForm1& f) { f.ScrollBar1->SetPosition(300); }},
    {"ThePositionAtTheStart", [](TForm1&, HeadlessBackend&) {}, [](TForm1& f) { f.ScrollBar1->SetPosition(1000); }},
    {"ThePositionAtTheLeftEnd", [](TForm1& f, HeadlessBackend&) { f.ScrollBar1->SetPosition(1); },
     [](TForm1& f) { f.ScrollBar1->SetPosition(1); }},
    // The handlers themselves: a second start writes the interval, the
    // readout and Enabled with what they hold.
    {"ASecondStart", [](TForm1& f, HeadlessBackend& b) { startAt(f, b, 300); },
     [](TForm1& f) { f.BtnStartClick(&f); }},
    {"AStartAtTheDefaultPeriod", [](TForm1& f, HeadlessBackend& b) { startAt(f, b, 1000); },
     [](TForm1& f) { f.BtnStartClick(&f); }},
    {"AStopWhileStopped", [](TForm1& f, HeadlessBackend&) { f.BtnBlueClick(&f); },
     [](TForm1& f) { f.BtnStopClick(&f); }},
    {"AChangeHandlerWithThePositionUnmoved", [](TForm1& f, HeadlessBackend& b) { startAt(f, b, 300); },
     [](TForm1& f) { f.ScrollBar1Change(&f); }},
};

class SameValue : public SignalWindow, public ::testing::WithParamInterface<SameValueWrite> {
protected:
    void SetUp() override {
        backend.enableAccessibility();
        SignalWindow::SetUp();
    }
};

TEST_P(SameValue, WriteDoesNothing) {
    const SameValueWrite& w = GetParam();
    int changes = 0;
    auto bound = form->ScrollBar1->OnChange;
    form->ScrollBar1->OnChange = [&](classlib::TObject* sender) {
        ++changes;
        bound(sender);
    };
    w.before(*form, backend);
    backend.paintPending();
    const Lamps lampsBefore = lamps();
    const std::string readoutBefore = form->Label3->Caption();
    const std::int64_t nextTick = backend.nextTickAt();
    const std::size_t timers = backend.runningTimers();
    const bool running = form->Timer1->Running();
    const int countBefore = ContinueCount;
    backend.invalidations.clear();
    backend.frames.clear();
    backend.enableAccessibility().events.clear();
    changes = 0;

    w.write(*form);
    backend.paintPending();

    EXPECT_TRUE(backend.invalidations.empty()) << "the write asked for a repaint";
    EXPECT_TRUE(backend.frames.empty()) << "the write was followed by a paint";
    EXPECT_TRUE(backend.enableAccessibility().events.empty()) << "a screen reader was told of a change";
    EXPECT_EQ(changes, 0) << "the scroll bar's OnChange ran";
    EXPECT_EQ(lamps(), lampsBefore);
    EXPECT_EQ(form->Label3->Caption(), readoutBefore);
    EXPECT_EQ(ContinueCount, countBefore);
    EXPECT_EQ(form->Timer1->Running(), running);
    EXPECT_EQ(backend.runningTimers(), timers);
    EXPECT_EQ(backend.nextTickAt(), nextTick) << "the period restarted";
    if (nextTick >= 0) {
        // The tick comes at its old time, not a period after the write.
        backend.advance(nextTick - backend.now() - 1);
        EXPECT_EQ(ContinueCount, countBefore);
        backend.advance(1);
        EXPECT_EQ(ContinueCount, countBefore + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, SameValue, ::testing::ValuesIn(kWrites),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace shingo::test
