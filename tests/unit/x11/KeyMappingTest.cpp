// FLTK's description of a key (key symbol, shift state, typed text) to the
// library's KeyEvent, as the X11 backend hands it on.

#include <gtest/gtest.h>

#include <FL/Enumerations.H>

#include <ostream>
#include <string>

#include "classlib/backends/x11/KeyMapping.h"

namespace {

using classlib::platform::Key;
using classlib::x11::mapKey;

// One row of the table: what FLTK reports for a key press, then the event expected from it. The
// rows are aggregates, so their values follow the order of these fields.
struct Stroke {
    // Becomes the end of the test's name, so it must be unique among the rows and hold only
    // letters, digits and underscores.
    const char* name;
    int flKey;
    int flState;
    // Can decide the key: FL_KP + '4' with "4" is the character 4, with an empty text it is
    // Key::Left.
    const char* text;
    Key key;
    // 0 in every row whose key is not Key::Character; letters are expected in lower case, even
    // with Shift.
    char32_t character;
    // Not always FL_SHIFT from flState: the ISO_Left_Tab row passes state 0 and expects true.
    bool shift;
    bool control;
    bool alt;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Stroke;
// without it a failure would show the row as raw bytes.
void PrintTo(const Stroke& stroke, std::ostream* out) { *out << stroke.name; }

class X11KeyMapping : public ::testing::TestWithParam<Stroke> {};

TEST_P(X11KeyMapping, GivesTheLibrarysKey) {
    const Stroke& s = GetParam();
    const auto event = mapKey(s.flKey, s.flState, s.text);
    EXPECT_EQ(event.key, s.key);
    // Compared as integers, so that a failure prints the code numbers.
    EXPECT_EQ(static_cast<std::uint32_t>(event.character), static_cast<std::uint32_t>(s.character));
    EXPECT_EQ(event.modifiers.shift, s.shift);
    EXPECT_EQ(event.modifiers.control, s.control);
    EXPECT_EQ(event.modifiers.alt, s.alt);
}

// ISO_Left_Tab: the key symbol X sends for Shift+Tab on most layouts.
constexpr int kIsoLeftTab = 0xfe20;

INSTANTIATE_TEST_SUITE_P(
    Strokes, X11KeyMapping,
    ::testing::Values(
        Stroke{"Tab", FL_Tab, 0, "\t", Key::Tab, 0, false, false, false},
        Stroke{"IsoLeftTabIsShiftTab", kIsoLeftTab, 0, "", Key::Tab, 0, true, false, false},
        Stroke{"ShiftTab", FL_Tab, FL_SHIFT, "", Key::Tab, 0, true, false, false},
        Stroke{"Return", FL_Enter, 0, "\r", Key::Enter, 0, false, false, false},
        Stroke{"KeypadEnter", FL_KP_Enter, 0, "\r", Key::Enter, 0, false, false, false},
        Stroke{"Space", ' ', 0, " ", Key::Space, 0, false, false, false},
        Stroke{"Escape", FL_Escape, 0, "\x1b", Key::Escape, 0, false, false, false},
        Stroke{"PageUp", FL_Page_Up, 0, "", Key::PageUp, 0, false, false, false},
        Stroke{"AltF4", FL_F + 4, FL_ALT, "", Key::F4, 0, false, false, true},
        Stroke{"ShiftAIsLowerCaseA", 'a', FL_SHIFT, "A", Key::Character, U'a', true, false, false},
        Stroke{"UpperCaseSymbolIsLowered", 'A', 0, "A", Key::Character, U'a', false, false, false},
        Stroke{"Digit", '7', 0, "7", Key::Character, U'7', false, false, false},
        Stroke{"Keypad4WithNumLock", FL_KP + '4', 0, "4", Key::Character, U'4', false, false, false},
        Stroke{"Keypad4WithoutNumLock", FL_KP + '4', 0, "", Key::Left, 0, false, false, false},
        Stroke{"ShiftAlone", FL_Shift_L, 0, "", Key::Other, 0, false, false, false},
        Stroke{"CtrlC", 'c', FL_CTRL, "\x03", Key::Character, U'c', false, true, false},
        Stroke{"AltC", 'c', FL_ALT, "c", Key::Character, U'c', false, false, true}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
