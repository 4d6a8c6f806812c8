// A picture's pixel as each TrueColor visual that test_visuals covers holds
// it: the lamps' colours and the face must keep their top bits in the right
// channel at 15, 16 and 24 bits.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "classlib/backends/xlib/PixelFormat.h"

namespace {

struct Case {
    const char* name;
    std::uint32_t rgb;
    unsigned long red, green, blue;
    unsigned long pixel;
};

class TrueColourPixel : public ::testing::TestWithParam<Case> {};

TEST_P(TrueColourPixel, KeepsEachChannelsTopBitsInItsMask) {
    const Case& c = GetParam();
    EXPECT_EQ(classlib::xlib::trueColourPixel(c.rgb, c.red, c.green, c.blue), c.pixel);
}

INSTANTIATE_TEST_SUITE_P(
    Visuals, TrueColourPixel,
    ::testing::Values(Case{"Depth24Red", 0xff0000, 0xff0000, 0xff00, 0xff, 0xff0000},
                      Case{"Depth24Face", 0xf0f0f0, 0xff0000, 0xff00, 0xff, 0xf0f0f0},
                      Case{"Depth24Bgr", 0x123456, 0xff, 0xff00, 0xff0000, 0x563412},
                      // 5-6-5: red 0xff -> 31, green 0x80 -> 32, blue 0x08 -> 1.
                      Case{"Depth16", 0xff8008, 0xf800, 0x07e0, 0x001f, (31ul << 11) | (32ul << 5) | 1ul},
                      Case{"Depth16White", 0xffffff, 0xf800, 0x07e0, 0x001f, 0xffff},
                      // 5-5-5: green 0x80 -> 16.
                      Case{"Depth15", 0x008000, 0x7c00, 0x03e0, 0x001f, 16ul << 5},
                      Case{"Depth15Black", 0x000000, 0x7c00, 0x03e0, 0x001f, 0}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
