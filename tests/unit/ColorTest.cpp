// Plain colours and the system colours that name the user's scheme.

#include <gtest/gtest.h>

#include <set>

#include "classlib/core/Color.h"

namespace {

using classlib::platform::SystemColour;

// Checks how a TColor is sorted into plain or system colour and how it turns into RGB.
// IsSystemColour tells the two kinds apart, SystemColourOf gives the scheme colour or nullopt, and
// ColorToRgb must give an answer for both kinds.
TEST(Color, EachSystemColourConstantNamesItsOwnSchemeColour) {
    const struct {
        classlib::TColor constant;
        SystemColour scheme;
    } table[] = {
        {classlib::clScrollBar, SystemColour::ScrollBar},
        {classlib::clWindow, SystemColour::Window},
        {classlib::clWindowText, SystemColour::WindowText},
        {classlib::clHighlight, SystemColour::Highlight},
        {classlib::clBtnFace, SystemColour::ButtonFace},
        {classlib::clBtnShadow, SystemColour::ButtonShadow},
        {classlib::clGrayText, SystemColour::GrayText},
        {classlib::clBtnText, SystemColour::ButtonText},
        {classlib::clBtnHighlight, SystemColour::ButtonHighlight},
        {classlib::cl3DDkShadow, SystemColour::DarkShadow3D},
        {classlib::cl3DLight, SystemColour::Light3D},
    };
    // A set drops duplicates, so its size matches the table's only if no two rows name the same
    // scheme colour.
    std::set<SystemColour> seen;
    for (const auto& row : table) {
        EXPECT_TRUE(classlib::IsSystemColour(row.constant));
        EXPECT_EQ(classlib::SystemColourOf(row.constant), row.scheme);
        seen.insert(row.scheme);
    }
    EXPECT_EQ(seen.size(), std::size(table));
}

TEST(Color, PlainColoursAndUnknownIndicesNameNoSchemeColour) {
    for (classlib::TColor plain : {classlib::clBlack, classlib::clBlue, classlib::TColor{0x00440000}}) {
        EXPECT_FALSE(classlib::IsSystemColour(plain));
        EXPECT_EQ(classlib::SystemColourOf(plain), std::nullopt);
    }
    // The top byte marks a system colour, but index 0x30 has no name: the value counts as a system
    // colour, yet maps to nullopt and resolves to black.
    const classlib::TColor unknown = 0xFF000030;
    EXPECT_TRUE(classlib::IsSystemColour(unknown));
    EXPECT_EQ(classlib::SystemColourOf(unknown), std::nullopt);
    EXPECT_EQ(classlib::ColorToRgb(unknown), (classlib::platform::Rgb{0, 0, 0}));
    EXPECT_EQ(classlib::ColorToRgb(classlib::clBtnFace), (classlib::platform::Rgb{212, 208, 200}));
    // Red sits in the lowest byte and green in the next, so 0x5555 sets both and leaves blue at 0.
    EXPECT_EQ(classlib::ColorToRgb(0x00005555), (classlib::platform::Rgb{0x55, 0x55, 0}));
}

}  // namespace
