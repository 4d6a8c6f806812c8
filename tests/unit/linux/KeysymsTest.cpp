// X keysyms (as the X server and xkbcommon report them) to the library's
// keys: the same strokes as the FLTK program's table, by keysym.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "classlib/backends/linux/Keysyms.h"

namespace {

using classlib::platform::Key;
using classlib::platform::Modifiers;

// One row of the table: the two keysyms and held modifiers given to mapKeysym, then the key,
// character and shift state it must return.
struct Stroke {
    const char* name;
    std::uint32_t unshifted;
    // The keysym with modifiers and locks applied. It settles the keypad rows: 0xff96 typed as
    // 0xffb4 is the character 4, but typed as 0xff96 it is Left.
    std::uint32_t typed;
    Modifiers held;
    Key key;
    // Zero in the rows whose key is not Key::Character.
    char32_t character;
    // Kept apart from held.shift because the keysym alone can imply Shift: 0xfe20 with nothing
    // held must still report it.
    bool shift;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Stroke's namespace; a
// failing row then prints its name instead of its bytes.
void PrintTo(const Stroke& stroke, std::ostream* out) { *out << stroke.name; }

class Keysyms : public ::testing::TestWithParam<Stroke> {};

TEST_P(Keysyms, GiveTheLibrarysKey) {
    const Stroke& s = GetParam();
    const auto event = classlib::linuxdesktop::mapKeysym(s.unshifted, s.typed, s.held);
    EXPECT_EQ(event.key, s.key);
    EXPECT_EQ(static_cast<std::uint32_t>(event.character), static_cast<std::uint32_t>(s.character));
    // Shift is checked against the row's own expectation, while Control and Alt must come back
    // just as they were held.
    EXPECT_EQ(event.modifiers.shift, s.shift);
    EXPECT_EQ(event.modifiers.control, s.held.control);
    EXPECT_EQ(event.modifiers.alt, s.held.alt);
}

// The initialisers are positional, in the order shift, control, alt.
constexpr Modifiers none{};
constexpr Modifiers shift{true, false, false};
constexpr Modifiers control{false, true, false};
constexpr Modifiers alt{false, false, true};

// Letters are lowered by adding 0x20, so 0xc9 gives 0xe9. The multiplication sign 0xd7 lies among
// the Latin-1 capitals but is no letter; the same step would turn it into the division sign 0xf7.
// Row names become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Strokes, Keysyms,
    ::testing::Values(Stroke{"Tab", 0xff09, 0xff09, none, Key::Tab, 0, false},
                      // ISO_Left_Tab: what most layouts send for Shift+Tab,
                      // at the first level on some and the second on others.
                      Stroke{"IsoLeftTabIsShiftTab", 0xfe20, 0xfe20, none, Key::Tab, 0, true},
                      Stroke{"ShiftTabTypedAsIsoLeftTab", 0xff09, 0xfe20, shift, Key::Tab, 0, true},
                      Stroke{"Return", 0xff0d, 0xff0d, none, Key::Enter, 0, false},
                      Stroke{"KeypadEnter", 0xff8d, 0xff8d, none, Key::Enter, 0, false},
                      Stroke{"Space", ' ', ' ', none, Key::Space, 0, false},
                      Stroke{"Escape", 0xff1b, 0xff1b, none, Key::Escape, 0, false},
                      Stroke{"PageUp", 0xff55, 0xff55, none, Key::PageUp, 0, false},
                      Stroke{"AltF4", 0xffc1, 0xffc1, alt, Key::F4, 0, false},
                      Stroke{"ShiftAIsSmallA", 'a', 'A', shift, Key::Character, U'a', true},
                      Stroke{"CapitalKeysymIsLowered", 'A', 'A', none, Key::Character, U'a', false},
                      Stroke{"LatinCapitalIsLowered", 0xc9, 0xc9, none, Key::Character, 0xe9, false},
                      Stroke{"MultiplicationSignStays", 0xd7, 0xd7, none, Key::Character, 0xd7, false},
                      Stroke{"Digit", '7', '7', none, Key::Character, U'7', false},
                      Stroke{"Keypad4WithNumLock", 0xff96, 0xffb4, none, Key::Character, U'4', false},
                      Stroke{"Keypad4WithoutNumLock", 0xff96, 0xff96, none, Key::Left, 0, false},
                      Stroke{"Keypad7WithoutNumLock", 0xff95, 0xff95, none, Key::Home, 0, false},
                      Stroke{"ShiftAlone", 0xffe1, 0xffe1, none, Key::Other, 0, false},
                      Stroke{"CtrlC", 'c', 'c', control, Key::Character, U'c', false},
                      Stroke{"AltC", 'c', 'c', alt, Key::Character, U'c', false}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
