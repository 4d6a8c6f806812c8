// The rules by which a form window holds the mouse and hears keys, as
// sequences of what the window procedure sees and what each step must give.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "classlib/backends/win32/HeldInput.h"

namespace {

using classlib::platform::MouseButton;
using classlib::win32::HeldButtons;
using classlib::win32::HeldKeys;

// What the window procedure sees.
enum class Seen { Press, Release, Deactivated, CaptureToOther, CaptureToSelf };

// What the rules answer, in words:
//   "take"     the first press: the window takes the mouse
//   "deliver"  a release the library hears, the window keeps the mouse
//   "let go"   a release the library hears, the window releases the mouse
//              (for Deactivated: a press ended, the window lets go)
//   "lost"     the mouse went elsewhere during a press: captureLost
//   "-"        nothing for the window to do, nothing for the library
struct MouseStep {
    Seen seen;
    MouseButton button;
    const char* answer;
};

std::string answer(HeldButtons& buttons, const MouseStep& step) {
    switch (step.seen) {
        case Seen::Press: return buttons.press(step.button) ? "take" : "-";
        case Seen::Release:
            switch (buttons.release(step.button)) {
                case HeldButtons::Release::Ignore: return "-";
                case HeldButtons::Release::Deliver: return "deliver";
                case HeldButtons::Release::DeliverAndLetGo: return "let go";
            }
            return "?";
        case Seen::Deactivated: return buttons.deactivated() ? "let go" : "-";
        case Seen::CaptureToOther: return buttons.captureChanged(false) ? "lost" : "-";
        case Seen::CaptureToSelf: return buttons.captureChanged(true) ? "lost" : "-";
    }
    return "?";
}

struct MouseCase {
    const char* name;
    std::vector<MouseStep> steps;
};

void PrintTo(const MouseCase& c, std::ostream* out) { *out << c.name; }

class MouseCapture : public ::testing::TestWithParam<MouseCase> {};

TEST_P(MouseCapture, EachStepGivesItsAnswer) {
    HeldButtons buttons;
    std::vector<std::string> expected;
    std::vector<std::string> actual;
    for (const MouseStep& step : GetParam().steps) {
        expected.emplace_back(step.answer);
        actual.push_back(answer(buttons, step));
    }
    EXPECT_EQ(actual, expected);
}

constexpr MouseButton kLeft = MouseButton::Left;
constexpr MouseButton kRight = MouseButton::Right;
constexpr MouseButton kMiddle = MouseButton::Middle;
constexpr Seen kPress = Seen::Press;
constexpr Seen kRelease = Seen::Release;

INSTANTIATE_TEST_SUITE_P(
    Sequences, MouseCapture,
    ::testing::Values(
        MouseCase{"OneClick", {{kPress, kLeft, "take"}, {kRelease, kLeft, "let go"}}},
        MouseCase{"SecondButtonDuringAPress",
                  {{kPress, kLeft, "take"}, {kPress, kRight, "-"}, {kRelease, kRight, "deliver"},
                   {kRelease, kLeft, "let go"}}},
        MouseCase{"FirstButtonReleasedFirst",
                  {{kPress, kLeft, "take"}, {kPress, kMiddle, "-"}, {kRelease, kLeft, "deliver"},
                   {kRelease, kMiddle, "let go"}}},
        MouseCase{"ReleaseWhosePressWasNotSeen", {{kRelease, kLeft, "-"}}},
        MouseCase{"OtherButtonsReleaseMeansNothing",
                  {{kPress, kLeft, "take"}, {kRelease, kRight, "-"}, {kRelease, kLeft, "let go"}}},
        MouseCase{"ReleasedTwice", {{kPress, kLeft, "take"}, {kRelease, kLeft, "let go"}, {kRelease, kLeft, "-"}}},
        MouseCase{"MouseTakenByAnotherWindow",
                  {{kPress, kLeft, "take"}, {Seen::CaptureToOther, kLeft, "lost"}, {kRelease, kLeft, "-"},
                   {kPress, kLeft, "take"}}},
        MouseCase{"MouseCapturedBySelf",
                  {{kPress, kLeft, "take"}, {Seen::CaptureToSelf, kLeft, "-"}, {kRelease, kLeft, "let go"}}},
        MouseCase{"OwnLettingGoIsNoLoss",
                  {{kPress, kLeft, "take"}, {kRelease, kLeft, "let go"}, {Seen::CaptureToOther, kLeft, "-"}}},
        MouseCase{"CaptureChangeWithNothingPressed", {{Seen::CaptureToOther, kLeft, "-"}}},
        MouseCase{"DeactivatedDuringAPress",
                  {{kPress, kLeft, "take"}, {kPress, kRight, "-"}, {Seen::Deactivated, kLeft, "let go"},
                   {Seen::CaptureToOther, kLeft, "-"}, {kRelease, kRight, "-"}, {kRelease, kLeft, "-"}}},
        MouseCase{"DeactivatedWithNothingPressed", {{Seen::Deactivated, kLeft, "-"}, {kPress, kLeft, "take"}}}),
    [](const auto& row) { return std::string(row.param.name); });

struct KeyStep {
    bool down;
    std::uintptr_t virtualKey;
    bool heard;  // for a release: whether the library hears it
};

struct KeyCase {
    const char* name;
    std::vector<KeyStep> steps;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class KeyStrokes : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyStrokes, ALibraryHearsAReleaseOnlyAfterItsPress) {
    HeldKeys keys;
    int step = 0;
    for (const KeyStep& s : GetParam().steps) {
        ++step;
        if (s.down) {
            keys.press(s.virtualKey);
        } else {
            EXPECT_EQ(keys.release(s.virtualKey), s.heard) << "step " << step;
        }
    }
}

constexpr std::uintptr_t kEnter = 0x0D;
constexpr std::uintptr_t kA = 'A';
constexpr std::uintptr_t kB = 'B';

INSTANTIATE_TEST_SUITE_P(
    Sequences, KeyStrokes,
    ::testing::Values(KeyCase{"PressThenRelease", {{true, kEnter, true}, {false, kEnter, true}}},
                      // The Enter that closed an error box: its press went to the box.
                      KeyCase{"ReleaseWithoutItsPress", {{false, kEnter, false}}},
                      KeyCase{"AutoRepeatIsOneStroke",
                              {{true, kA, true}, {true, kA, true}, {true, kA, true}, {false, kA, true},
                               {false, kA, false}}},
                      KeyCase{"TwoKeysOverlapping",
                              {{true, kA, true}, {true, kB, true}, {false, kA, true}, {false, kB, true}}},
                      KeyCase{"AnotherKeysReleaseMeansNothing",
                              {{true, kA, true}, {false, kB, false}, {false, kA, true}}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
