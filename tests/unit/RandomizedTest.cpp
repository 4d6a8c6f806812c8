// Long random sequences of clicks, scroll keys and time, driven through the
// real bindings (the timer's ticks run Timer1Timer itself), each checked
// after every event against a model of the signal kept by the test: the
// lamps, the step count, the period and the readout, the timer's state and
// when its next tick is due.

#include <algorithm>
#include <random>
#include <string>

#include "SignalFixture.h"

namespace shingo::test {
namespace {

// What the signal should be, worked out from the user's actions alone.
struct Model {
    Lamps lamps = kAllDark;
    std::int32_t steps = 0;
    int position = 1000;
    std::string readout = "Label3";
    bool running = false;
    std::int64_t nextTick = -1;  // virtual time of the next step, while running

    void step() {
        static constexpr Lamps cycle[] = {kBlueLit, kYellowLit, kRedLit};
        lamps = cycle[steps % 3];
        ++steps;
    }
    void scrollTo(int next, std::int64_t now) {
        next = std::clamp(next, 1, 1000);
        if (next == position) return;  // no change, no handler
        position = next;
        readout = classlib::IntToStr(position);
        if (running) nextTick = now + position;  // the period restarts
    }
    void start(std::int64_t now) {
        readout = classlib::IntToStr(position);
        if (running) return;  // already running: nothing restarts
        running = true;
        nextTick = now + position;
    }
    void stop() {
        running = false;
        nextTick = -1;
    }
    void advance(std::int64_t from, std::int64_t by) {
        while (running && nextTick <= from + by) {
            step();
            nextTick += position;
        }
    }
};

TEST_F(SignalWindow, RandomUseFollowsTheModelAfterEveryEvent) {
    backend.recordFrames = false;  // state only: keeps ten thousand events quick
    backend.recordInvalidations = false;
    std::mt19937 random(20261215);
    const std::vector<classlib::TButton*> buttons{form->BtnBlue,     form->BtnYellow, form->BtnRed, form->BtnReset,
                                                  form->BtnContinue, form->BtnStart,  form->BtnStop};
    const std::vector<Key> scrollKeys{Key::Left, Key::Right, Key::PageUp, Key::PageDown, Key::Home, Key::End};
    Model model;
    for (int event = 0; event < 10000; ++event) {
        const int choice = static_cast<int>(random() % 10);
        std::string what;
        if (choice < 5) {
            auto* button = buttons[random() % buttons.size()];
            what = "click " + button->Name();
            clickOn(*button);
            if (button == form->BtnBlue) model.lamps = kBlueLit;
            if (button == form->BtnYellow) model.lamps = kYellowLit;
            if (button == form->BtnRed) model.lamps = kRedLit;
            if (button == form->BtnReset) model.lamps = kAllDark;
            if (button == form->BtnContinue) model.step();
            if (button == form->BtnStart) model.start(backend.now());
            if (button == form->BtnStop) model.stop();
        } else if (choice < 7) {
            const Key key = scrollKeys[random() % scrollKeys.size()];
            what = "scroll key " + std::to_string(static_cast<int>(key));
            form->ScrollBar1->SetFocus();
            backend.press(key);
            switch (key) {
                case Key::Left: model.scrollTo(model.position - 1, backend.now()); break;
                case Key::Right: model.scrollTo(model.position + 1, backend.now()); break;
                case Key::PageUp: model.scrollTo(model.position - 100, backend.now()); break;
                case Key::PageDown: model.scrollTo(model.position + 100, backend.now()); break;
                case Key::Home: model.scrollTo(1, backend.now()); break;
                default: model.scrollTo(1000, backend.now()); break;
            }
        } else {
            // Mostly short waits, where short periods tick many times.
            const std::int64_t ms = static_cast<std::int64_t>(random() % (choice < 8 ? 400 : 20));
            what = "wait " + std::to_string(ms) + " ms";
            model.advance(backend.now(), ms);
            backend.advance(ms);
        }
        SCOPED_TRACE(::testing::Message() << "event " << event << ": " << what);
        ASSERT_EQ(lamps(), model.lamps);
        ASSERT_EQ(ContinueCount, model.steps);
        ASSERT_EQ(form->ScrollBar1->Position(), model.position);
        // The period always equals the position, from the very first event.
        ASSERT_EQ(form->Timer1->Interval(), static_cast<std::uint32_t>(form->ScrollBar1->Position()));
        ASSERT_EQ(form->Label3->Caption(), model.readout);
        ASSERT_EQ(form->Timer1->Enabled(), model.running);
        ASSERT_EQ(form->Timer1->Running(), model.running);
        ASSERT_EQ(backend.nextTickAt(), model.nextTick);
    }
    EXPECT_GT(model.steps, 100);
}

}  // namespace
}  // namespace shingo::test
