// Long random sequences of clicks, keys, scroll requests and time, checking
// the signal's invariants after every event.

#include <random>

#include "SignalFixture.h"

namespace shingo::test {
namespace {

int litCount(const Lamps& l) {
    return (l.blue == classlib::clBlue) + (l.yellow == classlib::clYellow) + (l.red == classlib::clRed);
}

bool eachLampLitOrDark(const Lamps& l) {
    return (l.blue == classlib::clBlue || l.blue == kBlueDark) &&
           (l.yellow == classlib::clYellow || l.yellow == kYellowDark) &&
           (l.red == classlib::clRed || l.red == kRedDark);
}

TEST_F(SignalWindow, RandomUseKeepsTheInvariants) {
    backend.recordFrames = false;  // state only: keeps ten thousand events quick
    backend.recordInvalidations = false;
    std::mt19937 random(20261215);
    const std::vector<classlib::TButton*> buttons{form->BtnBlue,     form->BtnYellow, form->BtnRed, form->BtnReset,
                                                  form->BtnContinue, form->BtnStart,  form->BtnStop};
    const std::vector<Key> scrollKeys{Key::Left, Key::Right, Key::PageUp, Key::PageDown, Key::Home, Key::End};
    std::int64_t steps = 0;
    auto continueClick = form->BtnContinue->OnClick;
    form->BtnContinue->OnClick = [&](classlib::TObject* s) {
        ++steps;
        continueClick(s);
    };
    form->Timer1->SetOnTimer([&](classlib::TObject* s) {
        ++steps;
        form->BtnContinueClick(s);
    });
    for (int event = 0; event < 10000; ++event) {
        const int choice = static_cast<int>(random() % 10);
        bool lampOperation = false;
        if (choice < 5) {
            auto* button = buttons[random() % buttons.size()];
            clickOn(*button);
            lampOperation = button != form->BtnReset && button != form->BtnStart && button != form->BtnStop;
        } else if (choice < 7) {
            form->ScrollBar1->SetFocus();
            backend.press(scrollKeys[random() % scrollKeys.size()]);
        } else if (choice < 8) {
            const auto before = ContinueCount;
            backend.advance(static_cast<std::int64_t>(random() % 400));
            lampOperation = ContinueCount != before;
        } else {
            backend.advance(static_cast<std::int64_t>(random() % 20));
        }
        const Lamps now = lamps();
        ASSERT_TRUE(eachLampLitOrDark(now)) << "event " << event;
        ASSERT_LE(litCount(now), 1) << "event " << event;
        if (lampOperation) {
            ASSERT_EQ(litCount(now), 1) << "event " << event;
        }
        if (form->Label3->Caption() != "Label3") {
            ASSERT_EQ(form->Timer1->Interval(), static_cast<std::uint32_t>(form->ScrollBar1->Position()));
            ASSERT_EQ(form->Label3->Caption(), classlib::IntToStr(form->ScrollBar1->Position()));
        }
        ASSERT_EQ(ContinueCount, steps) << "event " << event;
        ASSERT_EQ(form->Timer1->Running(), form->Timer1->Enabled());
    }
    EXPECT_GT(steps, 100);
}

}  // namespace
}  // namespace shingo::test
