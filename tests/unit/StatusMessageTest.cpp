// What a screen reader is told as status messages while the signal is used
// (which press says what, once, without moving the focus), and how the
// lamps' own events are paced while the signal steps faster than anybody
// can listen: on the headless backend's publisher and its virtual clock.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "SignalFixture.h"
#include "classlib/accessibility/AccessibleWindow.h"
#include "classlib/accessibility/ControlNode.h"
#include "classlib/accessibility/StatusNode.h"

namespace shingo::test {
namespace {

using classlib::platform::AccessibleEvent;
using classlib::platform::AccessibleNode;
using classlib::platform::AccessibleRole;
using Kind = AccessibleEvent::Kind;

class StatusMessages : public SignalWindow {
public:
    AccessibleNode& node(classlib::TControl& control) { return model().NodeFor(control); }

protected:
    void SetUp() override {
        backend.enableAccessibility();
        SignalWindow::SetUp();
        events().clear();
    }

    std::vector<AccessibleEvent>& events() { return backend.enableAccessibility().events; }
    classlib::accessibility::AccessibleWindow& model() {
        return *classlib::accessibility::AccessibleWindow::Of(*form);
    }
    // The messages said since the last call, in order.
    std::vector<std::string> said() {
        std::vector<std::string> out;
        for (const AccessibleEvent& e : events()) {
            if (e.kind != Kind::Announcement) continue;
            EXPECT_EQ(e.node, &model().Status());
            out.push_back(e.newText);
        }
        events().clear();
        return out;
    }

    // Tab until `control` has the focus, as a keyboard user gets there.
    void tabTo(classlib::TControl& control) {
        for (int i = 0; i < 20 && form->ActiveControl() != &control; ++i) backend.press(Key::Tab);
        ASSERT_EQ(form->ActiveControl(), &control);
        events().clear();
    }
};

struct Step {
    const char* what;
    std::function<void(TForm1&, HeadlessBackend&, StatusMessages&)> act;
    std::vector<std::string> said;
    bool byMouse = false;  // a click takes the focus, as it always does
};

// One visit, step by step: every press that changes the lamps says the lamp
// lit (or 消灯), once, whether a reader's action, a key or the mouse made
// it; a press that changes nothing says the state again.
TEST_F(StatusMessages, EachLampPressSaysTheLampLitOnce) {
    auto act = [](auto member) {
        return [member](TForm1& f, HeadlessBackend&, StatusMessages& t) {
            EXPECT_TRUE(t.node(*(f.*member)).doAction(0));
        };
    };
    auto click = [](auto member) {
        return [member](TForm1& f, HeadlessBackend& b, StatusMessages&) { b.click(CentreOf(*(f.*member))); };
    };
    const std::vector<Step> steps = {
        {"青", act(&TForm1::BtnBlue), {"青 点灯"}},
        {"青 again: nothing changes, the state is said again", act(&TForm1::BtnBlue), {"青 点灯"}},
        {"黄", act(&TForm1::BtnYellow), {"黄 点灯"}},
        {"赤", act(&TForm1::BtnRed), {"赤 点灯"}},
        {"リセット", act(&TForm1::BtnReset), {"消灯"}},
        {"リセット again", act(&TForm1::BtnReset), {"消灯"}},
        {"連続: the first step", act(&TForm1::BtnContinue), {"青 点灯"}},
        {"連続: the second", act(&TForm1::BtnContinue), {"黄 点灯"}},
        {"連続: the third", act(&TForm1::BtnContinue), {"赤 点灯"}},
        {"Space on the focused 青", [](TForm1&, HeadlessBackend& b, StatusMessages&) { b.press(Key::Space); },
         {"青 点灯"}},
        {"自動：開始", act(&TForm1::BtnStart), {"自動 開始 1000 msec"}},
        {"自動：終了", act(&TForm1::BtnStop), {"自動 終了 青 点灯"}},
        {"自動：終了 while stopped says it is stopped, and what is lit", act(&TForm1::BtnStop),
         {"自動 終了 青 点灯"}},
        {"the scroll bar moved while stopped says nothing of its own",
         [](TForm1& f, HeadlessBackend& b, StatusMessages& t) {
             EXPECT_TRUE(t.node(*f.ScrollBar1).setValue(500));
             b.advance(2000);
         },
         {}},
        {"a click on a lamp does nothing and says nothing", click(&TForm1::Shape1), {}, true},
        {"a mouse click on 赤", click(&TForm1::BtnRed), {"赤 点灯"}, true},
        {"a mouse click on リセット", click(&TForm1::BtnReset), {"消灯"}, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(*form, backend, *this);
        const std::vector<AccessibleEvent> heard = events();
        EXPECT_EQ(said(), step.said);
        // Said after every change the press made, so a reader that reads
        // the lamps on hearing it finds them as they are.
        if (!step.said.empty()) {
            ASSERT_FALSE(heard.empty());
            EXPECT_EQ(heard.back().kind, Kind::Announcement);
        }
        if (step.byMouse) continue;
        // The focus never moves for it.
        for (const AccessibleEvent& e : heard) {
            EXPECT_FALSE(e.kind == Kind::StateChanged && e.state == classlib::platform::AccessibleState::Focused)
                << e.node->name();
        }
        EXPECT_EQ(form->ActiveControl(), form->BtnBlue);
    }
    EXPECT_EQ(model().Status().name(), "消灯");  // the last message, for a reader that looks
}

// Automatic stepping says when it starts (at which period, from the
// readout) and when it stops (which lamp is lit then), and nothing for any
// step between, at a period anybody could follow as at one nobody could.
TEST_F(StatusMessages, AutomaticSteppingIsAnnouncedNotNarrated) {
    struct Run {
        int period;
        std::int64_t runFor;
        std::int32_t steps;
        const char* litThen;
    };
    const Run runs[] = {
        {300, 1000, 3, "赤"},     // blue, yellow, red
        {1000, 4500, 4, "青"},    // and blue again
        {1, 1000, 1000, "黄"},   // the count from 7 to 1006: yellow
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.period);
        const std::int32_t before = ContinueCount;
        ASSERT_TRUE(node(*form->ScrollBar1).setValue(run.period));
        EXPECT_EQ(said(), std::vector<std::string>{});
        const std::string start = "自動 開始 " + std::to_string(run.period) + " msec";
        clickOn(*form->BtnStart);
        EXPECT_EQ(said(), std::vector<std::string>{start});
        backend.advance(run.runFor);
        EXPECT_EQ(ContinueCount - before, run.steps);
        EXPECT_EQ(said(), std::vector<std::string>{});
        clickOn(*form->BtnStart);  // again while running: the state again
        EXPECT_EQ(said(), std::vector<std::string>{start});
        clickOn(*form->BtnStop);
        EXPECT_EQ(said(), std::vector<std::string>{std::string("自動 終了 ") + run.litThen + " 点灯"});
        backend.advance(5000);
        EXPECT_EQ(said(), std::vector<std::string>{});
    }
}

TEST_F(StatusMessages, StartWithTheLayoutsReadoutSaysThePeriodItThenShows) {
    clickOn(*form->BtnStart);
    EXPECT_EQ(said(), std::vector<std::string>{"自動 開始 1000 msec"});
}

// A period change while stepping runs is said once the scroll bar has
// stopped moving, with the period it stopped at; any other message before
// then replaces it.
TEST_F(StatusMessages, APeriodChangeWhileRunningIsSaidOnceTheBarSettles) {
    clickOn(*form->BtnStart);
    tabTo(*form->ScrollBar1);
    for (int i = 0; i < 8; ++i) {
        backend.press(Key::Left);  // a held arrow key, some 20 a second
        backend.advance(50);
    }
    EXPECT_EQ(form->Label3->Caption(), "992");
    EXPECT_EQ(said(), std::vector<std::string>{});
    backend.advance(300);
    EXPECT_EQ(said(), std::vector<std::string>{});
    backend.advance(300);
    EXPECT_EQ(said(), std::vector<std::string>{"ただ今の速さ 992 msec"});
    backend.advance(3000);
    EXPECT_EQ(said(), std::vector<std::string>{});

    backend.press(Key::Home);
    backend.press(Key::Tab);  // to 自動：開始
    backend.press(Key::Tab);  // to 自動：終了
    backend.press(Key::Space);
    backend.advance(1000);
    // Stopped before the bar settled: only the stop is said.
    const std::vector<std::string> stop = said();
    ASSERT_EQ(stop.size(), 1u);
    EXPECT_EQ(stop[0].rfind("自動 終了 ", 0), 0u) << stop[0];
}

TEST_F(StatusMessages, ARefusedStartSaysNothingTheErrorBoxSays) {
    backend.refuseTimers(true);
    clickOn(*form->BtnStart);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(said(), std::vector<std::string>{});
}

TEST_F(StatusMessages, NothingIsSaidWhileNobodyListens) {
    backend.enableAccessibility().stopListening();
    clickOn(*form->BtnBlue);
    clickOn(*form->BtnStart);
    EXPECT_TRUE(said().empty());
    backend.enableAccessibility().listenerArrives();
    clickOn(*form->BtnStop);
    EXPECT_EQ(said(), std::vector<std::string>{"自動 終了 青 点灯"});
}

// Stepping every millisecond changes two lamps a step, 2,000 changes a
// second; a reader is told each lamp's words some ten times a second, and
// always what the lamp shows when it asks.
TEST_F(StatusMessages, LampsSteppingEveryMillisecondArePacedToAboutTenASecond) {
    ASSERT_TRUE(node(*form->ScrollBar1).setValue(1));
    clickOn(*form->BtnStart);
    events().clear();
    std::map<std::string, int> told;
    int changes = 0;
    classlib::TColor blue = form->Shape1->Brush.Color();
    for (int ms = 0; ms < 3000; ++ms) {
        backend.advance(1);
        changes += form->Shape1->Brush.Color() != blue ? 1 : 0;
        blue = form->Shape1->Brush.Color();
        // What a reader reads is the state of now, whatever was told.
        EXPECT_EQ(node(*form->Shape1).description(), blue == classlib::clBlue ? "点灯" : "消灯");
    }
    ASSERT_EQ(ContinueCount, 3000);
    for (const AccessibleEvent& e : events()) {
        EXPECT_NE(e.kind, Kind::Announcement);
        if (e.kind == Kind::DescriptionChanged) ++told[e.node->name()];
    }
    EXPECT_EQ(changes, 2000);  // blue alone went on or off 2,000 times
    for (const char* lamp : {"青", "黄", "赤"}) {
        SCOPED_TRACE(lamp);
        // A burst of three, then one a tick: at most 3 + 30 in 3 s.
        EXPECT_LE(told[lamp], 33);
        EXPECT_GE(told[lamp], 10);
    }
    // Stopped, each lamp's last words told are what it shows.
    clickOn(*form->BtnStop);
    backend.advance(500);
    for (classlib::TShape* lamp : {form->Shape1, form->Shape2, form->Shape3}) {
        std::string last = "消灯";  // as they were when stepping started
        for (const AccessibleEvent& e : events()) {
            if (e.kind == Kind::DescriptionChanged && e.node == &node(*lamp)) last = e.newText;
        }
        EXPECT_EQ(last, node(*lamp).description()) << node(*lamp).name();
    }
    // Quiet again, the pacing stops with nothing owed: the signal's timer
    // is gone, and so is the model's.
    backend.advance(1000);
    EXPECT_EQ(backend.runningTimers(), 0u);
}

// Pacing never delays a hand-made change: presses at a person's pace, or
// a few at once, are told as they happen.
TEST_F(StatusMessages, HandMadeChangesAreToldAtOnce) {
    for (int round = 0; round < 5; ++round) {
        clickOn(*form->BtnBlue);
        clickOn(*form->BtnYellow);
        std::vector<std::string> lamps;
        for (const AccessibleEvent& e : events()) {
            if (e.kind == Kind::DescriptionChanged) lamps.push_back(e.node->name() + " " + e.newText);
        }
        const std::vector<std::string> expected = round == 0
                                                      ? std::vector<std::string>{"青 点灯", "青 消灯", "黄 点灯"}
                                                      : std::vector<std::string>{"青 点灯", "黄 消灯", "青 消灯", "黄 点灯"};
        EXPECT_EQ(lamps, expected) << "round " << round;
        events().clear();
        backend.advance(400);  // a person's pause
        EXPECT_TRUE(events().empty());
    }
}

}  // namespace
}  // namespace shingo::test
