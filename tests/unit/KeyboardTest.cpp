// Focus, keyboard navigation, the keys of the focused button, and the close
// button's accelerator.

#include <ostream>
#include <string>
#include <vector>

#include "SignalFixture.h"

namespace shingo::test {
namespace {

// Sends keys, clicks and window events through the fixture's backend and checks where the focus
// lands, which lamps are lit and whether the program has ended. Each test starts with the focus on
// BtnBlue, entry 0 here, so a number of Tab presses is also an index into this list: four reach
// BitBtn1, six reach ScrollBar1. The expectations in the later tests therefore depend on this
// order, even where the list is not named.
const std::vector<std::string> kTabOrder{"BtnBlue", "BtnYellow", "BtnRed",   "BtnReset", "BitBtn1",
                                         "BtnContinue", "ScrollBar1", "BtnStart", "BtnStop"};

// Gives an empty string when nothing has the focus, so a comparison fails with a readable message
// instead of going through a null pointer.
std::string focusName(const TForm1& form) {
    return form.ActiveControl() == nullptr ? "" : form.ActiveControl()->Name();
}

TEST_F(SignalWindow, TabWalksForwardThroughTheNineControlsAndWraps) {
    for (std::size_t i = 1; i <= kTabOrder.size(); ++i) {
        backend.press(Key::Tab);
        // The first Tab leaves entry 0, so i starts at 1; the ninth gives 9 % 9 = 0, the wrap back
        // to BtnBlue.
        EXPECT_EQ(focusName(*form), kTabOrder[i % kTabOrder.size()]);
    }
}

TEST_F(SignalWindow, ShiftTabWalksBackwardAndWraps) {
    const Modifiers shift{.shift = true};
    backend.press(Key::Tab, shift);
    EXPECT_EQ(focusName(*form), "BtnStop");
    // The index is unsigned, so it is tested before it is lowered: the body sees 7 down to 0 and
    // the loop ends without using a wrapped value.
    for (std::size_t i = kTabOrder.size() - 1; i-- > 0;) {
        backend.press(Key::Tab, shift);
        EXPECT_EQ(focusName(*form), kTabOrder[i]);
    }
}

TEST_F(SignalWindow, ArrowKeysMoveTheFocusAmongButtons) {
    struct Step {
        Key key;
        const char* expected;
    };
    // Each step starts from the focus the one before it left, so the order matters. Left from
    // BtnBlue and the second Up in a row both wrap to BtnStop.
    const std::vector<Step> steps{{Key::Left, "BtnStop"},  {Key::Right, "BtnBlue"}, {Key::Down, "BtnYellow"},
                                  {Key::Up, "BtnBlue"},    {Key::Up, "BtnStop"},    {Key::Up, "BtnStart"},
                                  {Key::Up, "ScrollBar1"}};
    for (const Step& s : steps) {
        backend.press(s.key);
        EXPECT_EQ(focusName(*form), s.expected);
    }
    // On the scroll bar the arrows act on the bar and keep the focus there.
    backend.press(Key::Up);
    EXPECT_EQ(focusName(*form), "ScrollBar1");
    EXPECT_EQ(form->ScrollBar1->Position(), 999);
}

// The focus is still on BtnBlue, so Enter clicks that button and not the close button.
TEST_F(SignalWindow, EnterRightAfterStartLightsBlue) {
    backend.press(Key::Enter);
    EXPECT_EQ(lamps(), kBlueLit);
    EXPECT_FALSE(app.Terminated());
}

TEST_F(SignalWindow, SpaceClicksTheFocusedButtonOnRelease) {
    backend.press(Key::Tab);
    backend.press(Key::Tab);  // 赤
    // Key down only presses the button; the click, and with it the lamp, waits for key up. Sending
    // the two halves apart makes the state between them visible.
    backend.keyDown(Key::Space);
    EXPECT_TRUE(form->BtnRed->Pressed());
    EXPECT_EQ(lamps(), kAllDark);
    backend.keyUp(Key::Space);
    EXPECT_EQ(lamps(), kRedLit);
}

TEST_F(SignalWindow, EscapeAndEnterOnTheScrollBarChangeNothing) {
    clickOn(*form->BtnYellow);
    backend.press(Key::Escape);
    // The click put the focus on entry 1, and five Tabs lead to entry 6. The assertion after it
    // matters because Enter on a button would click it and could change the lamps.
    for (int i = 0; i < 5; ++i) backend.press(Key::Tab);  // to the scroll bar
    ASSERT_EQ(focusName(*form), "ScrollBar1");
    backend.press(Key::Enter);
    backend.press(Key::Escape);
    EXPECT_EQ(lamps(), kYellowLit);
    EXPECT_FALSE(app.Terminated());
}

TEST_F(SignalWindow, LampsAndLabelsNeverTakeTheFocus) {
    // Moves the focus off its starting place, so that a click wrongly sending it back to the first
    // control would be noticed.
    backend.press(Key::Tab);
    clickOn(*form->Shape2);
    clickOn(*form->Label4);
    EXPECT_EQ(focusName(*form), "BtnYellow");
}

TEST_F(SignalWindow, ClickingAButtonFocusesIt) {
    clickOn(*form->BtnStop);
    EXPECT_EQ(focusName(*form), "BtnStop");
}

struct CloseKey {
    const char* name;
    int tabsFirst;  // where the focus is when the key comes
    Key key;
    // Zero for keys that the cases send without a character, such as Enter and F4.
    char32_t character;
    Modifiers modifiers;
};

void PrintTo(const CloseKey& closeKey, std::ostream* out) { *out << closeKey.name; }

// SignalWindow is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second test base class.
class CloseKeys : public SignalWindow, public ::testing::WithParamInterface<CloseKey> {};

TEST_P(CloseKeys, EndTheProgramWhateverHasTheFocus) {
    const CloseKey& k = GetParam();
    for (int i = 0; i < k.tabsFirst; ++i) backend.press(Key::Tab);
    // No key up follows: these keys must end the program on the press itself, unlike Space on the
    // close button.
    backend.keyDown(k.key, k.modifiers, k.character);
    EXPECT_TRUE(app.Terminated());
    EXPECT_TRUE(backend.quitRequested());
    // Shows that the key did not also click the focused button, for example BtnRed after two Tabs
    // in the ShiftC case.
    EXPECT_EQ(lamps(), kAllDark);
}

INSTANTIATE_TEST_SUITE_P(
    Roads, CloseKeys,
    ::testing::Values(CloseKey{"C", 0, Key::Character, U'c', {}},
                      CloseKey{"ShiftC", 2, Key::Character, U'C', {.shift = true}},
                      CloseKey{"AltC", 3, Key::Character, U'c', {.alt = true}},
                      CloseKey{"COnScrollBar", 6, Key::Character, U'c', {}},
                      CloseKey{"AltCOnScrollBar", 6, Key::Character, U'c', {.alt = true}},
                      CloseKey{"EnterOnClose", 4, Key::Enter, 0, {}},
                      CloseKey{"AltF4", 1, Key::F4, 0, {.alt = true}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(SignalWindow, SpaceOnTheCloseButtonEndsTheProgramOnRelease) {
    for (int i = 0; i < 4; ++i) backend.press(Key::Tab);
    backend.keyDown(Key::Space);
    EXPECT_FALSE(app.Terminated());
    backend.keyUp(Key::Space);
    EXPECT_TRUE(app.Terminated());
}

TEST_F(SignalWindow, OtherLettersAndControlCDoNothing) {
    backend.type(U'x');
    // Control keeps the letter from acting as the accelerator, while Shift and Alt, as the close
    // key cases show, do not.
    backend.type(U'c', {.control = true});
    EXPECT_FALSE(app.Terminated());
}

TEST_F(SignalWindow, CloseButtonClickEndsTheProgram) {
    clickOn(*form->BtnRed);
    clickOn(*form->BitBtn1);
    EXPECT_TRUE(app.Terminated());
    EXPECT_TRUE(backend.quitRequested());
    EXPECT_EQ(lamps(), kRedLit);  // closing runs no handler
}

TEST_F(SignalWindow, WindowManagerCloseRequestEndsTheProgram) {
    backend.requestClose();
    EXPECT_TRUE(app.Terminated());
}

TEST_F(SignalWindow, DestroyingTheFocusedControlLeavesNoFocusBehind) {
    backend.press(Key::Tab);
    ASSERT_EQ(focusName(*form), "BtnYellow");
    delete form->BtnYellow;
    // The member is a raw pointer, so it is cleared here to keep the freed button's address out of
    // the form.
    form->BtnYellow = nullptr;
    EXPECT_EQ(form->ActiveControl(), nullptr);
    backend.press(Key::Tab);  // from no focus, Tab starts at the first control
    EXPECT_EQ(focusName(*form), "BtnBlue");
    EXPECT_EQ(form->TabList().size(), kTabOrder.size() - 1);
}

TEST_F(SignalWindow, FocusLooksOnlyWhileTheWindowIsActive) {
    EXPECT_TRUE(form->BtnBlue->ShowsFocus());
    backend.activate(false);
    // Only the look of the focus goes away with the activation. BtnBlue shows it again once the
    // window is active, with no key or click in between.
    EXPECT_FALSE(form->BtnBlue->ShowsFocus());
    backend.activate(true);
    EXPECT_TRUE(form->BtnBlue->ShowsFocus());
    EXPECT_EQ(focusName(*form), "BtnBlue");
}

}  // namespace
}  // namespace shingo::test
