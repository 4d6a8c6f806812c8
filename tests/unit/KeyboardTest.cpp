// Focus, keyboard navigation, the keys of the focused button, and the close
// button's accelerator.

#include <ostream>
#include <string>
#include <vector>

#include "FocusWalk.h"
#include "SignalFixture.h"

namespace shingo::test {
namespace {

using focuswalk::kTabOrder;

// An empty string stands for no focus, so a comparison with a control's name fails cleanly instead
// of reading through a null pointer.
std::string focusName(const TForm1& form) {
    return form.ActiveControl() == nullptr ? "" : form.ActiveControl()->Name();
}

// Letters and digits of a table's name, for a test's name.
std::string testName(const std::string& text) {
    std::string name;
    // GoogleTest refuses spaces and punctuation in a parameterized test's name, so "Tab, Tab"
    // would become "TabTab". Two table names that differ only in such characters would collide, so
    // they must differ in letters or digits.
    for (char c : text)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) name += c;
    return name;
}

// The keyboard order table that the desktop and browser suites read too.
class FocusWalk : public SignalWindow, public ::testing::WithParamInterface<focuswalk::Walk> {};

TEST_P(FocusWalk, EachKeyMovesTheFocusWhereTheTableSays) {
    // Each step moves on from where the last one left the focus, so a wrong starting point ends
    // the test here.
    ASSERT_EQ(focusName(*form), kTabOrder.front());
    int number = 0;
    for (const focuswalk::Step& step : GetParam().steps) {
        backend.press(step.stroke.key, step.stroke.modifiers);
        EXPECT_EQ(focusName(*form), step.control) << "after key #" << ++number;
    }
    EXPECT_EQ(lamps(), kAllDark) << "moving the focus clicked something";
}

INSTANTIATE_TEST_SUITE_P(Table, FocusWalk, ::testing::ValuesIn(focuswalk::kWalks),
                         [](const auto& param) { return testName(param.param.name); });

class KeyPress : public SignalWindow, public ::testing::WithParamInterface<focuswalk::Press> {};

TEST_P(KeyPress, LightsWhatTheTableSays) {
    // The whole sequence is played first; only the lamps it leaves behind are compared.
    for (const focuswalk::Stroke& stroke : GetParam().keys) backend.press(stroke.key, stroke.modifiers);
    const std::string& lamp = GetParam().lamp;
    // A name other than the three colours expects all lamps dark, so another lamp in the table
    // would need its own branch here.
    const Lamps expected = lamp == "blue" ? kBlueLit : lamp == "yellow" ? kYellowLit : lamp == "red" ? kRedLit : kAllDark;
    EXPECT_EQ(lamps(), expected) << lamp;
    EXPECT_FALSE(app.Terminated());
}

// With no name generator GoogleTest numbers these cases by position, so reordering the table
// renames them.
INSTANTIATE_TEST_SUITE_P(Table, KeyPress, ::testing::ValuesIn(focuswalk::kKeyPresses));

TEST_F(SignalWindow, TheTabOrderHasEveryFocusableControlOnce) {
    // Tab from each control goes to the next in the table, wrapping.
    for (std::size_t i = 0; i < kTabOrder.size(); ++i) {
        ASSERT_EQ(focusName(*form), kTabOrder[i]);
        backend.press(Key::Tab);
    }
    EXPECT_EQ(focusName(*form), kTabOrder.front());
}

TEST_F(SignalWindow, ArrowKeysOnTheScrollBarActOnTheBarAndKeepTheFocus) {
    form->ScrollBar1->SetFocus();
    // On a button an arrow key moves the focus; here the bar uses it up and its position changes
    // instead.
    backend.press(Key::Up);
    EXPECT_EQ(focusName(*form), "ScrollBar1");
    EXPECT_EQ(form->ScrollBar1->Position(), 999);
}

TEST_F(SignalWindow, EnterRightAfterStartLightsBlue) {
    // The focus starts on BtnBlue, so Enter clicks that button.
    backend.press(Key::Enter);
    EXPECT_EQ(lamps(), kBlueLit);
    EXPECT_FALSE(app.Terminated());
}

TEST_F(SignalWindow, SpaceClicksTheFocusedButtonOnRelease) {
    backend.press(Key::Tab);
    backend.press(Key::Tab);  // 赤
    // Press and release are sent apart, because press() delivers both and would hide the held
    // state between them.
    backend.keyDown(Key::Space);
    EXPECT_TRUE(form->BtnRed->Pressed());
    EXPECT_EQ(lamps(), kAllDark);
    backend.keyUp(Key::Space);
    EXPECT_EQ(lamps(), kRedLit);
}

TEST_F(SignalWindow, EscapeAndEnterOnTheScrollBarChangeNothing) {
    // The click also focuses BtnYellow, second in the tab order, so five Tabs reach the seventh
    // control, the scroll bar. The lit lamp would reveal a stray click on another button.
    clickOn(*form->BtnYellow);
    backend.press(Key::Escape);
    for (int i = 0; i < 5; ++i) backend.press(Key::Tab);  // to the scroll bar
    ASSERT_EQ(focusName(*form), "ScrollBar1");
    backend.press(Key::Enter);
    backend.press(Key::Escape);
    EXPECT_EQ(lamps(), kYellowLit);
    EXPECT_FALSE(app.Terminated());
}

TEST_F(SignalWindow, LampsAndLabelsNeverTakeTheFocus) {
    // Moving off the starting control first shows that the clicks neither take the focus nor reset
    // it.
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
    // 0 for keys that type no character, such as Enter and F4.
    char32_t character;
    Modifiers modifiers;
};

void PrintTo(const CloseKey& closeKey, std::ostream* out) { *out << closeKey.name; }

class CloseKeys : public SignalWindow, public ::testing::WithParamInterface<CloseKey> {};

TEST_P(CloseKeys, EndTheProgramWhateverHasTheFocus) {
    const CloseKey& k = GetParam();
    for (int i = 0; i < k.tabsFirst; ++i) backend.press(Key::Tab);
    // Only the key going down is sent: these keys close at once, while Space waits for its release
    // and has its own test.
    backend.keyDown(k.key, k.modifiers, k.character);
    EXPECT_TRUE(app.Terminated());
    EXPECT_TRUE(backend.quitRequested());
    EXPECT_EQ(lamps(), kAllDark);
}

// Tabs count from BtnBlue: 2 reaches BtnRed, 4 the close button and 6 the scroll bar.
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
    // The same letter closes the program when plain or with Shift or Alt, so only Control makes
    // the difference.
    backend.type(U'c', {.control = true});
    EXPECT_FALSE(app.Terminated());
}

TEST_F(SignalWindow, CloseButtonClickEndsTheProgram) {
    // A lit lamp gives the last check something that closing could disturb.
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
    // The control's own destruction has to take it out of the form's focus and tab list; clearing
    // the member afterwards only avoids a dangling pointer.
    delete form->BtnYellow;
    form->BtnYellow = nullptr;
    EXPECT_EQ(form->ActiveControl(), nullptr);
    backend.press(Key::Tab);  // from no focus, Tab starts at the first control
    EXPECT_EQ(focusName(*form), "BtnBlue");
    EXPECT_EQ(form->TabList().size(), kTabOrder.size() - 1);
}

TEST_F(SignalWindow, FocusLooksOnlyWhileTheWindowIsActive) {
    EXPECT_TRUE(form->BtnBlue->ShowsFocus());
    // Deactivating hides the focus look but keeps the focused control, so activation brings it
    // back on the same button.
    backend.activate(false);
    EXPECT_FALSE(form->BtnBlue->ShowsFocus());
    backend.activate(true);
    EXPECT_TRUE(form->BtnBlue->ShowsFocus());
    EXPECT_EQ(focusName(*form), "BtnBlue");
}

}  // namespace
}  // namespace shingo::test
