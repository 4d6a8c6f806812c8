// Windows virtual keys to the library's KeyEvent: the rule as a table with
// the keyboard's part given, then the same through the system's own
// keyboard state.

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

#include "classlib/backends/win32/KeyMapping.h"

namespace {

using classlib::platform::Key;
using classlib::platform::Modifiers;
using classlib::win32::KeyboardAtTheTime;
using classlib::win32::mapKey;

// Bit 29 of a key message's data: Alt was down (the context code).
constexpr LPARAM kAltInMessage = LPARAM{1} << 29;
// The high bit of a layout character: a dead key.
constexpr UINT kDeadKey = 0x80000000u;

// One key press and what it must become: the first four values after the name go into mapKey, the
// last three are the event expected back. Alt has two ways in, bit 29 of keyData and held, so a
// row can set one without the other.
struct Stroke {
    const char* name;
    WPARAM virtualKey;
    LPARAM keyData;
    Modifiers held;
    // What the keyboard layout gives for the key: 0 for no character, with kDeadKey added when the
    // key is a dead one.
    UINT layoutCharacter;
    Key key;
    char32_t character;
    Modifiers modifiers;
};

// googletest finds this by argument type and prints the row's name in place of the struct's raw
// bytes.
void PrintTo(const Stroke& stroke, std::ostream* out) { *out << stroke.name; }

class Win32KeyMapping : public ::testing::TestWithParam<Stroke> {};

TEST_P(Win32KeyMapping, GivesTheLibrarysKey) {
    const Stroke& s = GetParam();
    // The keyboard's part is passed in, so these rows give the same result whatever layout is
    // active or keys are down on the machine.
    const auto event = mapKey(s.virtualKey, s.keyData, KeyboardAtTheTime{s.held, s.layoutCharacter});
    EXPECT_EQ(event.key, s.key);
    // Compared as integers because C++20 deletes narrow stream output for char32_t.
    EXPECT_EQ(static_cast<std::uint32_t>(event.character), static_cast<std::uint32_t>(s.character));
    EXPECT_EQ(event.modifiers, s.modifiers);
}

constexpr Modifiers kNone{};
constexpr Modifiers kShift{.shift = true};
constexpr Modifiers kControl{.control = true};
constexpr Modifiers kAlt{.alt = true};

// Named keys win over the layout: Tab arrives with '\t' and must still give character 0. For a
// dead key only the high bit goes: 0x80000000 | 0x5E must come out as 0x5E, '^'. Row names become
// test names, so each must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Strokes, Win32KeyMapping,
    ::testing::Values(
        Stroke{"Tab", VK_TAB, 0, kNone, '\t', Key::Tab, 0, kNone},
        Stroke{"ShiftTab", VK_TAB, 0, kShift, '\t', Key::Tab, 0, kShift},
        Stroke{"Enter", VK_RETURN, 0, kNone, '\r', Key::Enter, 0, kNone},
        Stroke{"Space", VK_SPACE, 0, kNone, ' ', Key::Space, 0, kNone},
        Stroke{"Escape", VK_ESCAPE, 0, kNone, 0x1B, Key::Escape, 0, kNone},
        Stroke{"Left", VK_LEFT, 0, kNone, 0, Key::Left, 0, kNone},
        Stroke{"Right", VK_RIGHT, 0, kNone, 0, Key::Right, 0, kNone},
        Stroke{"Up", VK_UP, 0, kNone, 0, Key::Up, 0, kNone},
        Stroke{"Down", VK_DOWN, 0, kNone, 0, Key::Down, 0, kNone},
        Stroke{"PageUp", VK_PRIOR, 0, kNone, 0, Key::PageUp, 0, kNone},
        Stroke{"PageDown", VK_NEXT, 0, kNone, 0, Key::PageDown, 0, kNone},
        Stroke{"Home", VK_HOME, 0, kNone, 0, Key::Home, 0, kNone},
        Stroke{"End", VK_END, 0, kNone, 0, Key::End, 0, kNone},
        // A system key: Alt comes in the message, whatever the state says.
        Stroke{"AltF4InTheMessage", VK_F4, kAltInMessage, kNone, 0, Key::F4, 0, kAlt},
        Stroke{"AltCHeld", 'C', 0, kAlt, 'C', Key::Character, U'c', kAlt},
        Stroke{"LetterIsLowerCase", 'C', 0, kNone, 'C', Key::Character, U'c', kNone},
        Stroke{"ShiftLetterIsStillLowerCase", 'C', 0, kShift, 'C', Key::Character, U'c', kShift},
        Stroke{"ControlC", 'C', 0, kControl, 'C', Key::Character, U'c', kControl},
        Stroke{"Digit", '7', 0, kNone, '7', Key::Character, U'7', kNone},
        Stroke{"PunctuationFromTheLayout", VK_OEM_2, 0, kNone, '/', Key::Character, U'/', kNone},
        Stroke{"LayoutLetterOnAPunctuationKeyIsLowered", VK_OEM_1, 0, kNone, 'Q', Key::Character, U'q', kNone},
        Stroke{"DeadKeyGivesItsCharacter", VK_OEM_6, 0, kNone, kDeadKey | '^', Key::Character, U'^', kNone},
        Stroke{"NonAsciiFromTheLayout", VK_OEM_3, 0, kNone, 0xF6, Key::Character, U'\u00f6', kNone},
        Stroke{"ShiftAlone", VK_SHIFT, 0, kShift, 0, Key::Other, 0, kShift},
        Stroke{"DeleteIsNoCharacter", VK_DELETE, 0, kNone, 0x7F, Key::Other, 0, kNone},
        Stroke{"F5IsNoCharacter", VK_F5, 0, kNone, 0, Key::Other, 0, kNone}),
    [](const auto& row) { return std::string(row.param.name); });

// The system's part: the modifier keys come from the thread's keyboard
// state at the time of the message.
class KeyboardState : public ::testing::Test {
protected:
    // The state is kept before a test overwrites it, and TearDown puts it back for later tests on
    // this thread.
    void SetUp() override { ASSERT_TRUE(GetKeyboardState(saved_.data())); }
    void TearDown() override { SetKeyboardState(saved_.data()); }
    // Replaces the whole table, so keys from an earlier call are up again unless named once more.
    // 0x80 is the bit that marks a key as down.
    void hold(std::initializer_list<int> keys) {
        std::array<BYTE, 256> state{};
        for (int key : keys) state[static_cast<std::size_t>(key)] = 0x80;
        ASSERT_TRUE(SetKeyboardState(state.data()));
    }

private:
    std::array<BYTE, 256> saved_{};
};

TEST_F(KeyboardState, ModifiersHeldReachTheEvent) {
    // The table has separate entries for Shift and left Shift, and setting one does not set the
    // other, so both are given as a real press would leave them.
    hold({VK_SHIFT, VK_LSHIFT});
    // With no keyboard argument, mapKey takes the modifiers from the thread's state just set.
    const auto shifted = mapKey('A', 0);
    EXPECT_EQ(shifted.key, Key::Character);
    EXPECT_EQ(static_cast<std::uint32_t>(shifted.character), std::uint32_t{U'a'});
    EXPECT_EQ(shifted.modifiers, kShift);
    hold({VK_CONTROL, VK_LCONTROL, VK_MENU, VK_LMENU});
    // The message data is 0, so Alt here can come only from the keyboard state.
    EXPECT_EQ(mapKey(VK_TAB, 0).modifiers, (Modifiers{.control = true, .alt = true}));
    hold({});
    EXPECT_EQ(mapKey(VK_ESCAPE, 0).modifiers, kNone);
    EXPECT_EQ(mapKey(VK_ESCAPE, 0).key, Key::Escape);
}

}  // namespace
