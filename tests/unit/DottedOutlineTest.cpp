// The dotted focus frame's pixels, which every backend draws from one walk.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "classlib/backends/common/DottedOutline.h"

namespace {

using classlib::backends::dottedOutline;
using classlib::platform::Point;
using classlib::platform::Rect;

// Checks dottedOutline against hand-written dot lists for small rectangles, then against general
// rules for a button-sized one. The lists are compared as vectors, so the order of the walk counts
// as well as the pixels. Right and bottom edges are exclusive throughout.
struct OutlineCase {
    std::string name;
    Rect rect;
    std::vector<Point> dots;
};

// GoogleTest finds this by argument lookup and shows the case's name in failure messages.
void PrintTo(const OutlineCase& c, std::ostream* os) { *os << c.name; }

class DottedOutline : public ::testing::TestWithParam<OutlineCase> {};

TEST_P(DottedOutline, KeepsEveryOtherPixelClockwiseFromTheTopLeft) {
    EXPECT_EQ(dottedOutline(GetParam().rect), GetParam().dots);
}

INSTANTIATE_TEST_SUITE_P(
    Rectangles, DottedOutline,
    ::testing::Values(
        OutlineCase{"Empty", {5, 5, 5, 9}, {}},
        OutlineCase{"OnePixel", {3, 4, 4, 5}, {{3, 4}}},
        // One pixel high or wide: a dotted line, each pixel visited once.
        OutlineCase{"OneRow", {0, 2, 5, 3}, {{0, 2}, {2, 2}, {4, 2}}},
        OutlineCase{"OneColumn", {7, 0, 8, 4}, {{7, 0}, {7, 2}}},
        // 4 x 3: the outline is 10 pixels, (0,0) (1,0) (2,0) (3,0) (3,1)
        // (3,2) (2,2) (1,2) (0,2) (0,1); every other one is kept.
        OutlineCase{"FourByThree", {0, 0, 4, 3}, {{0, 0}, {2, 0}, {3, 1}, {2, 2}, {0, 2}}},
        OutlineCase{"TwoByTwoOffset", {10, 20, 12, 22}, {{10, 20}, {11, 21}}}),
    [](const ::testing::TestParamInfo<OutlineCase>& param) { return param.param.name; });

TEST(DottedOutlineOfAButton, LiesOnTheOutlineWithNoPixelTwice) {
    const Rect face{4, 4, 71, 21};
    const std::vector<Point> dots = dottedOutline(face);
    // The four corners belong to two sides each, hence the 4 taken off: 67 x 17 gives 2 * 84 - 4 =
    // 164.
    const int perimeter = 2 * (face.width() + face.height()) - 4;
    // Every other pixel, counting the first, rounds up for an odd outline; here 164 gives 82.
    EXPECT_EQ(static_cast<int>(dots.size()), (perimeter + 1) / 2);
    for (const Point p : dots) {
        // The last column is right - 1 and the last row bottom - 1, since the rectangle excludes
        // its far edges.
        const bool onEdge = p.x == face.left || p.x == face.right - 1 || p.y == face.top || p.y == face.bottom - 1;
        EXPECT_TRUE(onEdge && face.contains(p)) << p.x << "," << p.y;
        // Counting each dot over the whole list catches a walk that passes a corner twice.
        EXPECT_EQ(std::count(dots.begin(), dots.end(), p), 1);
    }
}

}  // namespace
