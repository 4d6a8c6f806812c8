// The ellipse rows that every backend paints (X11, GDI and the headless
// raster the other tests read): exact pictures of small shapes, the lamp's
// outline where the screen shows it, and the rules every size keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "classlib/backends/common/EllipseSpans.h"
#include "classlib/backends/pixels/ModelText.h"
#include "classlib/backends/pixels/PixelCanvas.h"

namespace {

using classlib::backends::ellipseSpans;
using classlib::backends::EllipseSpanSet;
using classlib::backends::outlinedEllipseSpans;
using classlib::backends::Span;
using classlib::platform::Rect;

// The shape as rows of text: '#' the pen, 'o' the brush, '.' untouched.
std::vector<std::string> picture(int width, int height, int penWidth) {
    // Spans are half-open, covering left up to but not including right. The at() calls make a span
    // outside the rectangle throw, which fails the test instead of writing past the picture.
    std::vector<std::string> rows(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '.'));
    const EllipseSpanSet spans = outlinedEllipseSpans(Rect{0, 0, width, height}, penWidth);
    auto paint = [&](const std::vector<Span>& list, char mark) {
        for (const Span& s : list)
            for (int x = s.left; x < s.right; ++x)
                rows.at(static_cast<std::size_t>(s.y)).at(static_cast<std::size_t>(x)) = mark;
    };
    // The brush goes on after the pen, so where the two overlapped the picture would show 'o' in
    // place of '#' and differ from the expected rows.
    paint(spans.pen, '#');
    paint(spans.fill, 'o');
    return rows;
}

struct Shape {
    const char* name;
    int width;
    int height;
    int penWidth;
    std::vector<std::string> rows;
};

// GoogleTest finds this by argument-dependent lookup and prints the shape's name in failures in
// place of its raw contents.
void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

class EllipsePicture : public ::testing::TestWithParam<Shape> {};

// With pen 0 the whole ellipse is brush. Otherwise the brush is a smaller ellipse inside:
// RingOfOne is 8 x 8 with pen 1, so its brush is a 6 x 6 ellipse. In the second row the ellipse
// covers columns 1 to 6 and the brush 2 to 5, which leaves '#' at 1 and 6.
TEST_P(EllipsePicture, PaintsExactlyThesePixels) {
    const Shape& shape = GetParam();
    EXPECT_EQ(picture(shape.width, shape.height, shape.penWidth), shape.rows);
}

// The last argument names each case after its shape. GoogleTest needs these names to be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    SmallShapes, EllipsePicture,
    ::testing::Values(
        Shape{"Dot", 1, 1, 0, {"o"}},
        Shape{"OddCircle", 5, 5, 0, {".ooo.", "ooooo", "ooooo", "ooooo", ".ooo."}},
        Shape{"EvenCircle", 4, 4, 0, {".oo.", "oooo", "oooo", ".oo."}},
        Shape{"TallAndThin", 2, 7, 0, {"oo", "oo", "oo", "oo", "oo", "oo", "oo"}},
        Shape{"RingOfOne", 8, 8, 1,
              {"..####..", ".#oooo#.", "#oooooo#", "#oooooo#", "#oooooo#", "#oooooo#", ".#oooo#.", "..####.."}},
        Shape{"RingOfTwo", 11, 11, 2,
              {"...#####...", "..#######..", ".###ooo###.", "###ooooo###", "##ooooooo##", "##ooooooo##",
               "##ooooooo##", "###ooooo###", ".###ooo###.", "..#######..", "...#####..."}},
        Shape{"FlatRing", 9, 5, 1, {"..#####..", "##ooooo##", "#ooooooo#", "##ooooo##", "..#####.."}},
        Shape{"VeryFlatRing", 12, 3, 1, {"..########..", "#oooooooooo#", "..########.."}}),
    [](const auto& row) { return std::string(row.param.name); });

// The signal's lamp: a 113 px circle whose outline the screen shows at
// x = 24 and 136, y = 16 and 128 (the desktop tests read those pixels).
TEST(EllipseSpans, LampCircleCoversRows16To128AndColumns24To136) {
    // Right and bottom are exclusive: 137 - 24 and 129 - 16 both give 113, so the last column
    // painted is 136 and the last row 128.
    const auto spans = ellipseSpans(Rect{24, 16, 137, 129});
    ASSERT_EQ(spans.size(), 113u);
    EXPECT_EQ(spans.front().y, 16);
    EXPECT_EQ(spans.back().y, 128);
    // No single row gives the width, since the top and bottom rows are short. The extremes are
    // gathered over all rows, and right stays exclusive, hence 137 below.
    int left = spans.front().left;
    int right = spans.front().right;
    for (const Span& s : spans) {
        left = std::min(left, s.left);
        right = std::max(right, s.right);
    }
    EXPECT_EQ(left, 24);
    EXPECT_EQ(right, 137);
}

// The pixel canvas paints the same spans, so the outline lies where the
// screen has it, with the background just outside.
TEST(EllipseSpans, ThePixelCanvasPaintsTheLampOutlineWhereTheScreenDoes) {
    using classlib::pixels::ModelText;
    using classlib::pixels::PixelBuffer;
    using classlib::pixels::PixelCanvas;
    using classlib::platform::Rgb;
    const Rgb ground{0xF0, 0xF0, 0xF0};
    const Rgb pen{0, 0, 0};
    const Rgb brush{0, 0, 0x44};
    PixelBuffer raster;
    raster.resize(160, 150);
    ModelText text;
    PixelCanvas canvas(raster, Rect{0, 0, 160, 150}, text);
    // Gives every pixel a known colour first, so that one the ellipse leaves alone can be told
    // from one it painted.
    canvas.fillRect(Rect{0, 0, 160, 150}, ground);
    canvas.ellipse(Rect{24, 16, 137, 129}, pen, 1, brush);
    struct Pixel {
        int x;
        int y;
        Rgb colour;
    };
    // Column 80 and row 72 run through the centre, (24 + 136) / 2 and (16 + 128) / 2. On each of
    // the four sides one pixel on the outline is paired with its neighbour outside, and (25,72)
    // shows that the pen is just one pixel thick there.
    for (const Pixel& p : {Pixel{24, 72, pen}, Pixel{23, 72, ground}, Pixel{136, 72, pen}, Pixel{137, 72, ground},
                           Pixel{80, 16, pen}, Pixel{80, 15, ground}, Pixel{80, 128, pen}, Pixel{80, 129, ground},
                           Pixel{25, 72, brush}, Pixel{80, 72, brush}}) {
        SCOPED_TRACE("pixel (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")");
        EXPECT_EQ(raster.at(p.x, p.y), p.colour);
    }
}

// Zero width and zero height are tried separately. The outlined form is tried with a pen too,
// because its inset turns a zero width into a negative one.
TEST(EllipseSpans, AnEmptyRectangleHasNoPixels) {
    EXPECT_TRUE(ellipseSpans(Rect{5, 5, 5, 9}).empty());
    EXPECT_TRUE(ellipseSpans(Rect{5, 5, 9, 5}).empty());
    const EllipseSpanSet none = outlinedEllipseSpans(Rect{5, 5, 5, 9}, 1);
    EXPECT_TRUE(none.pen.empty() && none.fill.empty());
}

// Every size from 1 x 1 to 64 x 64: one span per row, inside the bounds,
// touching all four sides, mirror-symmetric both ways.
TEST(EllipseSpans, EverySizeStaysInsideTouchesEachSideAndIsSymmetric) {
    for (int w = 1; w <= 64; ++w) {
        for (int h = 1; h <= 64; ++h) {
            // The origin is away from zero and its left is negative, so wider shapes cross x = 0
            // and a mistake in offsets or in rounding negative numbers would show.
            const Rect b = Rect::fromBounds(-3, 7, w, h);
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
            const auto spans = ellipseSpans(b);
            // Together with the check that row i lies at top + i and is not empty, this proves
            // that the top and bottom sides are touched. Only left and right need flags.
            ASSERT_EQ(spans.size(), static_cast<std::size_t>(h));
            bool touchesLeft = false;
            bool touchesRight = false;
            for (std::size_t i = 0; i < spans.size(); ++i) {
                const Span& s = spans[i];
                // The row at the same distance from the other end: of 5 rows, 0 pairs with 4 and 1
                // with 3, while the middle one is compared with itself.
                const Span& mirror = spans[spans.size() - 1 - i];
                ASSERT_EQ(s.y, b.top + static_cast<int>(i));
                ASSERT_TRUE(s.left >= b.left && s.right <= b.right && s.left < s.right);
                // Both gaps to the bounds must be equal, so an odd pixel left over in a row cannot
                // be given to one side.
                ASSERT_EQ(s.left - b.left, b.right - s.right) << "row " << s.y << " is lopsided";
                ASSERT_TRUE(s.left == mirror.left && s.right == mirror.right) << "row " << s.y;
                touchesLeft = touchesLeft || s.left == b.left;
                touchesRight = touchesRight || s.right == b.right;
            }
            EXPECT_TRUE(touchesLeft && touchesRight);
        }
    }
}

// Pen and brush never share a pixel, together they paint the whole ellipse,
// and the brush is the ellipse inset by the pen.
TEST(EllipseSpans, PenAndBrushSplitTheEllipseWithoutOverlap) {
    for (int size : {3, 8, 17, 57, 113}) {
        for (int penWidth : {0, 1, 2, 5}) {
            SCOPED_TRACE(std::to_string(size) + " px, pen " + std::to_string(penWidth));
            // The height is about two thirds of the width, in whole numbers: 8 gives 16 / 3 + 1 =
            // 6 and 113 gives 76. Flat shapes are used so that the inset is also tested where
            // width and height differ.
            const Rect b{10, 20, 10 + size, 20 + size * 2 / 3 + 1};
            const EllipseSpanSet set = outlinedEllipseSpans(b, penWidth);
            std::vector<std::string> rows(static_cast<std::size_t>(b.height()),
                                          std::string(static_cast<std::size_t>(b.width()), '.'));
            bool overlap = false;
            auto mark = [&](const std::vector<Span>& list) {
                for (const Span& s : list)
                    for (int x = s.left; x < s.right; ++x) {
                        char& c = rows.at(static_cast<std::size_t>(s.y - b.top)).at(static_cast<std::size_t>(x - b.left));
                        // A cell that is already marked has been painted before, by the other list
                        // or by an earlier span of the same one.
                        overlap = overlap || c != '.';
                        c = '*';
                    }
            };
            mark(set.pen);
            mark(set.fill);
            EXPECT_FALSE(overlap);
            std::vector<std::string> whole(rows.size(), std::string(static_cast<std::size_t>(b.width()), '.'));
            for (const Span& s : ellipseSpans(b))
                for (int x = s.left; x < s.right; ++x)
                    whole.at(static_cast<std::size_t>(s.y - b.top)).at(static_cast<std::size_t>(x - b.left)) = '*';
            // Equality works both ways: no pixel of the plain ellipse is left unpainted, and none
            // outside it is touched.
            EXPECT_EQ(rows, whole);
            if (penWidth > 0) {
                // The inset takes the pen off every side, so 8 x 6 with pen 2 leaves 4 x 2. A pen
                // wider than the shape gives a negative size, as 3 x 3 with pen 5 gives -7 by -7,
                // which covers the case with no room for a brush.
                std::vector<Span> inner = ellipseSpans(b.inflated(-penWidth));
                // Spans that paint nothing are dropped, so that the lists are compared only by
                // rows that have pixels.
                inner.erase(std::remove_if(inner.begin(), inner.end(), [](const Span& s) { return s.left >= s.right; }),
                            inner.end());
                // Has to stop the test on a mismatch, because the loop below indexes both lists
                // with the same i.
                ASSERT_EQ(set.fill.size(), inner.size());
                for (std::size_t i = 0; i < inner.size(); ++i)
                    EXPECT_TRUE(set.fill[i].y == inner[i].y && set.fill[i].left == inner[i].left &&
                                set.fill[i].right == inner[i].right);
            }
        }
    }
}

}  // namespace
