// Stepping by hand and automatically, on the virtual clock: which lamp each
// step lights, when ticks come, and what the scroll bar does to the period.

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "SignalFixture.h"

namespace shingo::test {
namespace {

// One thing a user does, or time passing.
struct Act {
    enum Kind { Continue, Blue, Yellow, Red, Reset, Start, Stop, Wait, PageLeft, PageRight, Home, End, LineLeft };
    Kind kind;
    // Milliseconds of virtual time, read only for Wait. The default lets the other acts be written
    // with a kind alone, as in {Act::Red}.
    std::int64_t ms = 0;
};

// What is seen afterwards.
struct Seen {
    Lamps lamps;
    std::int32_t count;
    // Label3's caption. It stays "Label3" until a start or a change of the bar's position writes
    // the period there, and it keeps that number after a stop.
    std::string readout;
    std::uint32_t interval;
    // Taken from Timer1's Running(), not Enabled(): the two differ once the system has refused a
    // timer.
    bool running;
};

struct Scenario {
    // Also becomes the suffix of the generated test's name, so it must be unique in the suite and
    // hold only letters and digits.
    const char* name;
    // Played in order on one window, so each step starts from the lamps, count and clock the step
    // before it left.
    std::vector<std::pair<Act, Seen>> steps;
};

// GoogleTest finds this by argument-dependent lookup and prints the name where a parameter is
// shown, instead of dumping the object's bytes.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

// SignalWindow already brings the test base class, so only the parameter interface is added.
// TestWithParam would bring in that base a second time.
class Stepping : public SignalWindow, public ::testing::WithParamInterface<Scenario> {
protected:
    void perform(const Act& act) {
        // Keys go to the backend and not to a control, so the bar takes the focus first; an
        // earlier act may have been a click on a button.
        auto scrollKey = [this](Key key) {
            form->ScrollBar1->SetFocus();
            backend.press(key);
        };
        switch (act.kind) {
            case Act::Continue: clickOn(*form->BtnContinue); break;
            case Act::Blue: clickOn(*form->BtnBlue); break;
            case Act::Yellow: clickOn(*form->BtnYellow); break;
            case Act::Red: clickOn(*form->BtnRed); break;
            case Act::Reset: clickOn(*form->BtnReset); break;
            case Act::Start: clickOn(*form->BtnStart); break;
            case Act::Stop: clickOn(*form->BtnStop); break;
            case Act::Wait: backend.advance(act.ms); break;
            // Left means towards 1, the short periods: from 1000, one page leads to 900.
            case Act::PageLeft: scrollKey(Key::PageUp); break;
            case Act::PageRight: scrollKey(Key::PageDown); break;
            case Act::Home: scrollKey(Key::Home); break;
            case Act::End: scrollKey(Key::End); break;
            case Act::LineLeft: scrollKey(Key::Left); break;
        }
    }
};

TEST_P(Stepping, FollowsTheCycleAndTheClock) {
    int i = 0;
    for (const auto& [act, seen] : GetParam().steps) {
        // Built before the act is performed, so t is the time at which the step begins. For a Wait
        // it does not yet include the waited milliseconds.
        SCOPED_TRACE(::testing::Message() << "step " << i++ << " at t=" << backend.now());
        perform(act);
        // These are EXPECTs, so a failed step does not end the scenario. Later steps build on its
        // state and may fail as a consequence; read the first failure first.
        EXPECT_EQ(lamps(), seen.lamps);
        EXPECT_EQ(ContinueCount, seen.count);
        EXPECT_EQ(form->Label3->Caption(), seen.readout);
        EXPECT_EQ(form->Timer1->Interval(), seen.interval);
        EXPECT_EQ(form->Timer1->Running(), seen.running);
    }
}

// The count found before a step, modulo 3, picks the lamp: 0 blue, 1 yellow, 2 red. The count is
// then one higher, so a fresh window shows blue with count 1.
constexpr Act kContinue{Act::Continue};
constexpr Act kStart{Act::Start};
constexpr Act kStop{Act::Stop};
// Waits add up against the tick schedule. With ticks due every 1000 ms, a hand step at 1300 leaves
// the next tick at 2000, which the waits of 699 and 1 straddle.
constexpr Act wait(std::int64_t ms) { return {Act::Wait, ms}; }

// Waits come in pairs, one ending a millisecond before the tick and one on it, to pin the tick's
// exact time. A page left at 500 ms sets the period to 900 and counts it afresh: the first tick
// comes at 1400, neither at 1000 nor at 900. End on a fresh window finds the bar at 1000 already,
// so the readout is still "Label3"; after Home the same key is a real change and writes "1000".
INSTANTIATE_TEST_SUITE_P(
    Scenarios, Stepping,
    ::testing::Values(
        Scenario{"HandStepsCycleBlueYellowRedBlue",
                 {{kContinue, {kBlueLit, 1, "Label3", 1000, false}},
                  {kContinue, {kYellowLit, 2, "Label3", 1000, false}},
                  {kContinue, {kRedLit, 3, "Label3", 1000, false}},
                  {kContinue, {kBlueLit, 4, "Label3", 1000, false}}}},
        Scenario{"ResetDoesNotRestartTheCycle",
                 {{kContinue, {kBlueLit, 1, "Label3", 1000, false}},
                  {kContinue, {kYellowLit, 2, "Label3", 1000, false}},
                  {{Act::Reset}, {kAllDark, 2, "Label3", 1000, false}},
                  {kContinue, {kRedLit, 3, "Label3", 1000, false}}}},
        Scenario{"ALampButtonDoesNotMoveTheCycle",
                 {{{Act::Red}, {kRedLit, 0, "Label3", 1000, false}},
                  {kContinue, {kBlueLit, 1, "Label3", 1000, false}}}},
        Scenario{"FirstTickComesOneFullPeriodAfterStart",
                 {{kStart, {kAllDark, 0, "1000", 1000, true}},
                  {wait(999), {kAllDark, 0, "1000", 1000, true}},
                  {wait(1), {kBlueLit, 1, "1000", 1000, true}},
                  {wait(999), {kBlueLit, 1, "1000", 1000, true}},
                  {wait(1), {kYellowLit, 2, "1000", 1000, true}}}},
        Scenario{"StopAndStartDoNotRestartTheCycle",
                 {{kStart, {kAllDark, 0, "1000", 1000, true}},
                  {wait(2000), {kYellowLit, 2, "1000", 1000, true}},
                  {kStop, {kYellowLit, 2, "1000", 1000, false}},
                  {wait(5000), {kYellowLit, 2, "1000", 1000, false}},
                  {kStart, {kYellowLit, 2, "1000", 1000, true}},
                  {wait(1000), {kRedLit, 3, "1000", 1000, true}}}},
        Scenario{"SecondStartNeitherStepsNorShiftsTheSchedule",
                 {{kStart, {kAllDark, 0, "1000", 1000, true}},
                  {wait(600), {kAllDark, 0, "1000", 1000, true}},
                  {kStart, {kAllDark, 0, "1000", 1000, true}},
                  {wait(400), {kBlueLit, 1, "1000", 1000, true}}}},
        Scenario{"AHandStepKeepsTheTickSchedule",
                 {{kStart, {kAllDark, 0, "1000", 1000, true}},
                  {wait(1000), {kBlueLit, 1, "1000", 1000, true}},
                  {wait(300), {kBlueLit, 1, "1000", 1000, true}},
                  {kContinue, {kYellowLit, 2, "1000", 1000, true}},
                  {wait(699), {kYellowLit, 2, "1000", 1000, true}},
                  {wait(1), {kRedLit, 3, "1000", 1000, true}}}},
        Scenario{"LampButtonsWhileRunningActAtOnceAndTheTimerGoesOn",
                 {{kStart, {kAllDark, 0, "1000", 1000, true}},
                  {wait(1000), {kBlueLit, 1, "1000", 1000, true}},
                  {{Act::Red}, {kRedLit, 1, "1000", 1000, true}},
                  {{Act::Reset}, {kAllDark, 1, "1000", 1000, true}},
                  {wait(1000), {kYellowLit, 2, "1000", 1000, true}}}},
        Scenario{"APositionChangeWhileRunningRestartsThePeriod",
                 {{kStart, {kAllDark, 0, "1000", 1000, true}},
                  {wait(500), {kAllDark, 0, "1000", 1000, true}},
                  {{Act::PageLeft}, {kAllDark, 0, "900", 900, true}},
                  {wait(899), {kAllDark, 0, "900", 900, true}},
                  {wait(1), {kBlueLit, 1, "900", 900, true}},
                  {wait(900), {kYellowLit, 2, "900", 900, true}}}},
        Scenario{"MovingTheBarWhileStoppedTakesNoStep",
                 {{{Act::Home}, {kAllDark, 0, "1", 1, false}},
                  {wait(5000), {kAllDark, 0, "1", 1, false}},
                  {kStart, {kAllDark, 0, "1", 1, true}},
                  {wait(3), {kRedLit, 3, "1", 1, true}},
                  {kStop, {kRedLit, 3, "1", 1, false}}}},
        Scenario{"TheEndStopsChangeNothing",
                 {{{Act::End}, {kAllDark, 0, "Label3", 1000, false}},
                  {{Act::PageRight}, {kAllDark, 0, "Label3", 1000, false}},
                  {{Act::Home}, {kAllDark, 0, "1", 1, false}},
                  {{Act::LineLeft}, {kAllDark, 0, "1", 1, false}},
                  {{Act::PageLeft}, {kAllDark, 0, "1", 1, false}},
                  {{Act::End}, {kAllDark, 0, "1000", 1000, false}}}},
        Scenario{"StopWhileStoppedDoesNothing",
                 {{kStop, {kAllDark, 0, "Label3", 1000, false}},
                  {kContinue, {kBlueLit, 1, "Label3", 1000, false}},
                  {kStop, {kBlueLit, 1, "Label3", 1000, false}}}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(SignalWindow, PageStepsClampAtTheEnds) {
    struct Case {
        int from;
        Key key;
        int to;
        const char* readout;
    };
    // A page is 100 and a line is 1, held within 1 to 1000: 50 - 100 gives 1, and 950 + 100 gives
    // 1000.
    for (const Case& c : {Case{50, Key::PageUp, 1, "1"}, Case{950, Key::PageDown, 1000, "1000"},
                          Case{500, Key::PageUp, 400, "400"}, Case{2, Key::Left, 1, "1"},
                          Case{999, Key::Right, 1000, "1000"}, Case{500, Key::Home, 1, "1"},
                          Case{500, Key::End, 1000, "1000"}, Case{500, Key::Up, 499, "499"},
                          Case{500, Key::Down, 501, "501"}, Case{500, Key::PageDown, 600, "600"}}) {
        SCOPED_TRACE(c.from);
        // Sets the start anew for each case, as the bar still stands where the previous key left
        // it.
        form->ScrollBar1->SetPosition(c.from);
        form->ScrollBar1->SetFocus();
        backend.press(c.key);
        EXPECT_EQ(form->ScrollBar1->Position(), c.to);
        EXPECT_EQ(form->Label3->Caption(), c.readout);
        // The position is the period in milliseconds. The cast keeps the comparison between
        // unsigned values.
        EXPECT_EQ(form->Timer1->Interval(), static_cast<std::uint32_t>(c.to));
    }
}

TEST_F(SignalWindow, AStartRequestAtAnEndStopRunsNoChangeHandler) {
    int changes = 0;
    // Taken before the property is overwritten, so that the counting wrapper can pass each change
    // on and the form still reacts as usual.
    auto handler = form->ScrollBar1->OnChange;
    form->ScrollBar1->OnChange = [&](classlib::TObject* s) {
        ++changes;
        handler(s);
    };
    form->ScrollBar1->SetFocus();
    // The bar starts at 1000, so none of these four keys can move it.
    for (Key k : {Key::End, Key::Right, Key::Down, Key::PageDown}) backend.press(k);
    EXPECT_EQ(changes, 0);
    // The one real move, from 1000 to 1. The four keys after it push against the lower end, which
    // leaves the total at 1.
    backend.press(Key::Home);
    for (Key k : {Key::Home, Key::Left, Key::Up, Key::PageUp}) backend.press(k);
    EXPECT_EQ(changes, 1);
}

TEST_F(SignalWindow, AtOneMillisecondAThousandStepsComeEachSecond) {
    form->ScrollBar1->SetFocus();
    backend.press(Key::Home);
    clickOn(*form->BtnStart);
    // The period is 1 ms and the first tick comes one period after the start, so the ticks fall at
    // 1, 2 and so on up to 1000, the last one included.
    backend.advance(1000);
    EXPECT_EQ(ContinueCount, 1000);
    EXPECT_EQ(lamps(), kBlueLit);  // the thousandth step found 999
}

// ---- The refused timer ----------------------------------------------------

TEST_F(SignalWindow, ARefusedStartIsReportedAndLeavesWhatWasWritten) {
    backend.refuseTimers(true);
    // Moving the bar while the timer is stopped asks for no timer, so this passes despite the
    // refusal and already writes "300".
    form->ScrollBar1->SetPosition(300);
    clickOn(*form->BtnStart);
    // An ASSERT, because the next lines index the first box.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "タイマーを取得できません.");
    EXPECT_EQ(boxes.shown[0].caption, "Shingo");
    // Enabled keeps what was requested, while Running tells whether a timer was really obtained.
    EXPECT_TRUE(form->Timer1->Enabled());
    EXPECT_FALSE(form->Timer1->Running());
    EXPECT_EQ(form->Label3->Caption(), "300");
    backend.advance(5000);
    EXPECT_EQ(ContinueCount, 0);
    // Enabled already reads true: a second start asks for no timer.
    backend.refuseTimers(false);
    clickOn(*form->BtnStart);
    EXPECT_FALSE(form->Timer1->Running());
    EXPECT_EQ(boxes.shown.size(), 1u);
    // Stop and start ask again, and this time the system agrees.
    clickOn(*form->BtnStop);
    // The stop has put Enabled back to false, so this start is a change again and requests a
    // timer.
    clickOn(*form->BtnStart);
    EXPECT_TRUE(form->Timer1->Running());
    // One period at position 300, hence exactly one tick, and the first step lights blue.
    backend.advance(300);
    EXPECT_EQ(lamps(), kBlueLit);
    // The window answers clicks all along.
    clickOn(*form->BtnRed);
    EXPECT_EQ(lamps(), kRedLit);
}

TEST_F(SignalWindow, ARefusedPeriodChangeKeepsTheOldReadoutUntilTheNextChange) {
    clickOn(*form->BtnStart);
    backend.refuseTimers(true);
    form->ScrollBar1->SetFocus();
    // The bar moves from 1000 to 900 and the new interval is stored before the request is refused.
    // The running timer is given up for the new one, so no ticks remain.
    backend.press(Key::PageUp);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(form->ScrollBar1->Position(), 900);
    EXPECT_EQ(form->Timer1->Interval(), 900u);
    EXPECT_EQ(form->Label3->Caption(), "1000");  // the handler ended at the interval
    EXPECT_FALSE(form->Timer1->Running());
    backend.refuseTimers(false);
    backend.press(Key::PageUp);  // any further change asks again
    EXPECT_TRUE(form->Timer1->Running());
    EXPECT_EQ(form->Label3->Caption(), "800");
    // No virtual time has passed before this, so the tick at 800 ms is the first step of all.
    backend.advance(800);
    EXPECT_EQ(lamps(), kBlueLit);
}

TEST_F(SignalWindow, TicksGoOnBehindAnOpenErrorBox) {
    clickOn(*form->BtnStart);
    // Called while the box is up: two periods of 1000 ms pass before the click on the yellow
    // button returns.
    boxes.whileOpen = [this] { backend.advance(2000); };
    form->BtnYellow->OnClick = [](classlib::TObject*) { throw classlib::Exception("boom"); };
    clickOn(*form->BtnYellow);
    EXPECT_EQ(ContinueCount, 2);
    // The button's own handler was replaced by one that throws, so yellow can only come from the
    // second tick.
    EXPECT_EQ(lamps(), kYellowLit);
}

// ---- The counter's end ----------------------------------------------------

TEST_F(SignalWindow, TheCycleRunsOnUnbrokenPastTheTopOfTheCounter) {
    ContinueCount = std::numeric_limits<std::int32_t>::max() - 1;  // 2147483646: mod 3 = 0
    // The first click finds 2147483646 and the second 2147483647, which is 1 modulo 3. The third
    // must light red, so the count cannot simply go back to 0, which would give blue.
    const std::vector<Lamps> expected{kBlueLit, kYellowLit, kRedLit, kBlueLit, kYellowLit, kRedLit};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        clickOn(*form->BtnContinue);
        EXPECT_EQ(lamps(), expected[i]) << "step " << i;
        // A negative count would break the choice of lamp, since the remainder of a negative
        // number is zero or negative in C++.
        EXPECT_GE(ContinueCount, 0);
    }
}

}  // namespace
}  // namespace shingo::test
