// The web backend's key mapping: a browser's key names to the library's
// keys, and which keys the page keeps from the browser. Pure code, so it
// runs here rather than in a browser.

#include <gtest/gtest.h>

#include "classlib/backends/web/KeyMapping.h"

namespace {

using classlib::platform::Key;
using classlib::web::DomKey;
using classlib::web::mapDomKey;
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

}  // namespace
