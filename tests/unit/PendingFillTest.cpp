// A fill held back and sent piece by piece must leave the same pixels as the
// fill sent at once with everything drawn after it on top.

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

#include "classlib/backends/common/PendingFill.h"

namespace {

using classlib::backends::PendingFill;
using classlib::platform::Rect;
using classlib::platform::Rgb;

constexpr int kWidth = 48;
constexpr int kHeight = 32;
constexpr Rgb kFillColour{212, 208, 200};

// A picture of numbered colours; 0 is what was there before the fill.
struct Picture {
    std::vector<int> pixels = std::vector<int>(kWidth * kHeight, 0);
    void paint(const Rect& r, int colour, bool everyPixel) {
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, kHeight); ++y)
            for (int x = std::max(r.left, 0); x < std::min(r.right, kWidth); ++x)
                // A drawing that is not opaque over its bounds (an outline,
                // text) leaves some pixels as they were.
                if (everyPixel || (x + y) % 3 == 0) pixels[static_cast<std::size_t>(y * kWidth + x)] = colour;
    }
    void paint(const std::vector<Rect>& pieces, int colour) {
        for (const Rect& r : pieces) paint(r, colour, true);
    }
};

constexpr int kFill = 1;

TEST(PendingFill, CoversOnlyWhereEveryPixelIsStillHeld) {
    PendingFill held;
    EXPECT_FALSE(held.covers({0, 0, 1, 1}));
    // Two lamps' boxes, side by side with a gap, as a damaged region.
    held.hold({{0, 0, 10, 10}, {20, 0, 30, 10}}, kFillColour);
    EXPECT_TRUE(held.covers({2, 2, 8, 8}));
    EXPECT_TRUE(held.covers({0, 0, 10, 10}));
    EXPECT_FALSE(held.covers({8, 2, 12, 8}));   // reaches into the gap
    EXPECT_FALSE(held.covers({5, 5, 25, 8}));   // spans the gap
    EXPECT_FALSE(held.covers({2, 2, 2, 8}));    // nothing to cover
    held.drop({2, 2, 8, 8});
    EXPECT_FALSE(held.covers({2, 2, 8, 8}));
    EXPECT_FALSE(held.covers({1, 1, 3, 3}));
    EXPECT_TRUE(held.covers({0, 0, 10, 2}));
    EXPECT_TRUE(held.covers({21, 1, 29, 9}));
    EXPECT_EQ(held.colour(), kFillColour);
}

TEST(PendingFill, NamesThePieceThatHoldsARectangle) {
    PendingFill held;
    held.hold({{0, 0, 10, 10}, {20, 0, 30, 10}}, kFillColour);
    EXPECT_EQ(held.pieceHolding({22, 2, 28, 8}), (Rect{20, 0, 30, 10}));
    EXPECT_EQ(held.pieceHolding({0, 0, 10, 10}), (Rect{0, 0, 10, 10}));
    EXPECT_EQ(held.pieceHolding({8, 2, 22, 8}), std::nullopt);  // across the gap
    EXPECT_EQ(held.pieceHolding({3, 3, 3, 3}), std::nullopt);
    // The left lamp's box taken: what is left of its neighbour's piece.
    held.hold({{0, 0, 30, 10}}, kFillColour);
    held.drop({0, 0, 12, 10});
    EXPECT_EQ(held.pieceHolding({14, 2, 28, 8}), (Rect{12, 0, 30, 10}));
}

TEST(PendingFill, TakingAllEmptiesIt) {
    PendingFill held;
    held.hold({{0, 0, 4, 4}, {6, 6, 6, 9}}, kFillColour);  // the empty piece is not kept
    EXPECT_EQ(held.takeAll(), (std::vector<Rect>{{0, 0, 4, 4}}));
    EXPECT_TRUE(held.empty());
    EXPECT_TRUE(held.takeWithin({0, 0, 10, 10}).empty());
}

// Random fills and drawings over them, as the canvas sends them: an opaque
// drawing wholly on the held fill takes its bounds out of it, or the whole
// piece holding it when drawn as a tile with the fill's colour around it;
// any other drawing first has the held fill sent where it lands.
TEST(PendingFill, LeavesThePixelsOfAFillSentAtOnce) {
    std::mt19937 random(20261216);
    auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    auto anyRect = [&] {
        const int left = between(-4, kWidth);
        const int top = between(-4, kHeight);
        return Rect{left, top, left + between(0, 20), top + between(0, 16)};
    };
    for (int trial = 0; trial < 300; ++trial) {
        Picture direct;
        Picture deferred;
        // A clipped fill: up to three disjoint bands of one rectangle.
        const Rect area = anyRect();
        std::vector<Rect> pieces;
        for (int band = area.top; band < area.bottom; band += 4) {
            if (between(0, 2) != 0) pieces.push_back(Rect{area.left, band, area.right, std::min(band + 3, area.bottom)});
        }
        direct.paint(pieces, kFill);
        PendingFill held;
        held.hold(pieces, kFillColour);
        const int drawings = between(0, 6);
        for (int d = 0; d < drawings; ++d) {
            const Rect bounds = anyRect();
            const bool opaque = between(0, 1) == 0;
            const int colour = 2 + d;
            direct.paint(bounds, colour, opaque);
            if (const auto piece = held.pieceHolding(bounds); opaque && piece && between(0, 1) == 0) {
                // The lamps' tile: the fill's colour over the whole piece
                // that holds the bounds, the drawing on it.
                deferred.paint(*piece, kFill, true);
                held.drop(*piece);
            } else if (opaque && held.covers(bounds)) {
                held.drop(bounds);
            } else {
                deferred.paint(held.takeWithin(bounds), kFill);
            }
            deferred.paint(bounds, colour, opaque);
        }
        deferred.paint(held.takeAll(), kFill);
        ASSERT_EQ(deferred.pixels, direct.pixels) << "trial " << trial;
    }
}

}  // namespace
