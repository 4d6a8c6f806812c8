// The web backend's key mapping: a browser's key names to the library's
// keys, and which keys the page keeps from the browser. Pure code, so it
// runs here rather than in a browser.

#include <gtest/gtest.h>

#include "KeyEvents.h"
#include "classlib/backends/web/KeyMapping.h"

namespace {

using classlib::platform::Key;
using classlib::web::DomKey;
using classlib::web::mapDomKey;
using classlib::web::leavesTheWindow;
using classlib::web::programTakesKey;

struct Case {
    DomKey dom;
    Key key;
    char32_t character;
    bool taken;  // the browser does not act on it as well
};

const Case kCases[] = {
    {{"Tab", "Tab"}, Key::Tab, 0, true},
    {{"Tab", "Tab", true}, Key::Tab, 0, true},
    {{"Enter", "NumpadEnter"}, Key::Enter, 0, true},
    {{" ", "Space"}, Key::Space, 0, true},
    {{"ArrowLeft", "ArrowLeft"}, Key::Left, 0, true},
    {{"ArrowDown", "Numpad2"}, Key::Down, 0, true},
    {{"PageUp", "PageUp"}, Key::PageUp, 0, true},
    {{"End", "End"}, Key::End, 0, true},
    {{"Escape", "Escape"}, Key::Escape, 0, false},
    {{"c", "KeyC"}, Key::Character, U'c', false},
    {{"C", "KeyC", true}, Key::Character, U'c', false},
    // Alt+C on a Mac types "ç"; the key's place says C.
    {{"ç", "KeyC", false, false, true}, Key::Character, U'c', true},
    {{"c", "KeyC", false, false, true}, Key::Character, U'c', true},
    {{"5", "Numpad5"}, Key::Character, U'5', false},
    {{"Ä", "Quote"}, Key::Character, U'ä', false},
    // The browser's own shortcuts stay the browser's.
    {{"r", "KeyR", false, true}, Key::Character, U'r', false},
    {{"Tab", "Tab", false, true}, Key::Tab, 0, false},
    {{"F4", "F4"}, Key::F4, 0, false},
    {{"Shift", "ShiftLeft", true}, Key::Other, 0, false},
    {{"Dead", "Quote"}, Key::Other, 0, false},
    {{"", ""}, Key::Other, 0, false},
};

// The same keys in the shapes the engines send them: Chromium and Firefox
// name Shift+Tab "Tab", WebKitGTK "Unidentified" (GTK's ISO_Left_Tab) with
// the code "Tab". Where an engine sends no key name, the key's place
// decides.
struct EngineCase {
    const char* engine;
    DomKey dom;
    Key key;
    char32_t character;
    bool taken;
};

const EngineCase kEngineCases[] = {
    {"Chromium", {"Tab", "Tab", true}, Key::Tab, 0, true},
    {"Firefox", {"Tab", "Tab", true}, Key::Tab, 0, true},
    {"WebKitGTK", {"Unidentified", "Tab", true}, Key::Tab, 0, true},
    {"WebKitGTK", {"Tab", "Tab"}, Key::Tab, 0, true},
    {"Chromium", {"C", "KeyC", true}, Key::Character, U'c', false},
    {"Firefox", {"c", "KeyC", false, false, true}, Key::Character, U'c', true},
    {"WebKitGTK", {"c", "KeyC", false, false, true}, Key::Character, U'c', true},
    // Keys an engine leaves unnamed, by their place.
    {"unnamed", {"Unidentified", "Enter"}, Key::Enter, 0, true},
    {"unnamed", {"Unidentified", "NumpadEnter"}, Key::Enter, 0, true},
    {"unnamed", {"Unidentified", "Space"}, Key::Space, 0, true},
    {"unnamed", {"Unidentified", "ArrowUp"}, Key::Up, 0, true},
    {"unnamed", {"Unidentified", "End"}, Key::End, 0, true},
    {"unnamed", {"Unidentified", "Escape"}, Key::Escape, 0, false},
    {"unnamed", {"Unidentified", "KeyC", false, false, true}, Key::Character, U'c', true},
    {"unnamed", {"Unidentified", "KeyC", true}, Key::Character, U'c', false},
    {"unnamed", {"Unidentified", "Digit7"}, Key::Character, U'7', false},
    {"unnamed", {"Unidentified", "Tab", false, true}, Key::Tab, 0, false},
    {"unnamed", {"Unidentified", "ShiftLeft", true}, Key::Other, 0, false},
    {"unnamed", {"Unidentified", ""}, Key::Other, 0, false},
    // A name always wins over the place (a French keyboard's A is at KeyQ).
    {"Firefox", {"a", "KeyQ"}, Key::Character, U'a', false},
};

TEST(WebKeyMapping, BrowserKeysBecomeTheLibrarysKeys) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.dom.key) + " / " + std::string(c.dom.code));
        const classlib::platform::KeyEvent event = mapDomKey(c.dom);
        EXPECT_EQ(event.key, c.key);
        EXPECT_EQ(event.character, c.character);
        EXPECT_EQ(event.modifiers, (classlib::platform::Modifiers{c.dom.shift, c.dom.control, c.dom.alt}));
        EXPECT_EQ(programTakesKey(event), c.taken);
    }
}

// Esc alone is the way out of the window to the rest of the page; every
// other key, Esc with a modifier included, stays with the program or the
// browser.
TEST(WebKeyMapping, OnlyEscAloneLeavesTheWindow) {
    EXPECT_TRUE(leavesTheWindow(mapDomKey({"Escape", "Escape"})));
    EXPECT_TRUE(leavesTheWindow(mapDomKey({"Esc", "Escape"})));
    EXPECT_TRUE(leavesTheWindow(mapDomKey({"Unidentified", "Escape"})));
    for (const DomKey& other : {DomKey{"Escape", "Escape", true}, DomKey{"Escape", "Escape", false, true},
                                DomKey{"Escape", "Escape", false, false, true}, DomKey{"Tab", "Tab"},
                                DomKey{"Tab", "Tab", true}, DomKey{"c", "KeyC"}, DomKey{"F4", "F4"}}) {
        SCOPED_TRACE(std::string(other.key) + " / " + std::string(other.code));
        EXPECT_FALSE(leavesTheWindow(mapDomKey(other)));
    }
}

TEST(WebKeyMapping, EveryEnginesShapeOfAKeyBecomesTheSameKey) {
    for (const EngineCase& c : kEngineCases) {
        SCOPED_TRACE(std::string(c.engine) + ": " + std::string(c.dom.key) + " / " + std::string(c.dom.code));
        const classlib::platform::KeyEvent event = mapDomKey(c.dom);
        EXPECT_EQ(event.key, c.key);
        EXPECT_EQ(event.character, c.character);
        EXPECT_EQ(event.modifiers, (classlib::platform::Modifiers{c.dom.shift, c.dom.control, c.dom.alt}));
        EXPECT_EQ(programTakesKey(event), c.taken);
    }
}

// What each engine really sends for the program's keys (recorded by the
// browser suite, which checks that the engines still send it): the chord's
// own key becomes the key the table says, with the chord's modifiers, and
// the modifiers' own keydowns are nothing the program or the page keeps.
class EngineKeyEvents : public ::testing::TestWithParam<shingo::test::keyevents::Chord> {};

TEST_P(EngineKeyEvents, BecomeTheKeyTheTableSays) {
    const auto& chord = GetParam();
    ASSERT_FALSE(chord.events.empty());
    for (std::size_t i = 0; i < chord.events.size(); ++i) {
        const auto& e = chord.events[i];
        SCOPED_TRACE(e.key + " / " + e.code);
        const classlib::platform::KeyEvent event = mapDomKey({e.key, e.code, e.shift, e.control, e.alt});
        EXPECT_EQ(event.modifiers, (classlib::platform::Modifiers{e.shift, e.control, e.alt}));
        if (i + 1 < chord.events.size()) {
            EXPECT_EQ(event.key, Key::Other) << "a modifier's own keydown";
            EXPECT_FALSE(programTakesKey(event));
            EXPECT_FALSE(leavesTheWindow(event));
            continue;
        }
        EXPECT_EQ(event.key, chord.key);
        EXPECT_EQ(event.character, chord.character);
        EXPECT_EQ(programTakesKey(event), chord.taken);
        EXPECT_EQ(leavesTheWindow(event), chord.chord == "Escape");
    }
}

INSTANTIATE_TEST_SUITE_P(Recorded, EngineKeyEvents, ::testing::ValuesIn(shingo::test::keyevents::kChords),
                         [](const auto& param) {
                             std::string name = param.param.engine + "_" + param.param.chord;
                             for (char& c : name) {
                                 if (c == '+') c = '_';
                             }
                             return name;
                         });

}  // namespace
