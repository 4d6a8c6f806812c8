// The close button's glyph in a scaled layout: it grows by the whole factor
// nearest to the layout's, each of its pixels a square block.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "SignalFixture.h"
#include "classlib/graphics/ImageScale.h"
#include "classlib/resources/BitmapResources.h"

namespace shingo::test {
namespace {

struct GlyphCase {
    std::string name;
    int dpi;
    int factor;
};

void PrintTo(const GlyphCase& c, std::ostream* os) { *os << c.name; }

class ScaledGlyph : public SignalWindow, public ::testing::WithParamInterface<GlyphCase> {
protected:
    ScaledGlyph() : SignalWindow(GetParam().dpi) {}
};

TEST_P(ScaledGlyph, GrowsByTheWholeFactorNearestTheLayouts) {
    const int factor = GetParam().factor;
    form->Invalidate(Rect{0, 0, form->ClientWidth(), form->ClientHeight()});
    backend.paintPending();
    const classlib::headless::DrawOp* drawn = nullptr;
    for (const auto& op : backend.frames.back().ops)
        if (op.kind == classlib::headless::DrawOp::Kind::Image) drawn = &op;
    ASSERT_NE(drawn, nullptr);
    constexpr int kSide = 18;  // one picture of the stock glyph
    EXPECT_EQ(drawn->rect.width(), kSide * factor);
    EXPECT_EQ(drawn->rect.height(), kSide * factor);
    EXPECT_TRUE(form->BitBtn1->BoundsRect().contains({drawn->rect.left, drawn->rect.top}));
    // Every opaque pixel of the normal picture fills a factor × factor block.
    const classlib::platform::Image& glyph = classlib::resources::CloseGlyph();
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const std::uint32_t p = glyph.argb[static_cast<std::size_t>(y * glyph.width + x)];
            if ((p >> 24) == 0) continue;
            const Rgb colour{static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                             static_cast<std::uint8_t>(p)};
            for (int dy = 0; dy < factor; ++dy) {
                for (int dx = 0; dx < factor; ++dx) {
                    ASSERT_EQ(pixel({drawn->rect.left + x * factor + dx, drawn->rect.top + y * factor + dy}),
                              colour)
                        << "glyph pixel " << x << "," << y;
                }
            }
        }
    }
}

// 120 dpi scales the layout by 1.25: the nearest whole factor is 1. 144 dpi
// scales it by about 1.5, which rounds up to 2.
INSTANTIATE_TEST_SUITE_P(Resolutions, ScaledGlyph,
                         ::testing::Values(GlyphCase{"At96Dpi", 96, 1}, GlyphCase{"At120Dpi", 120, 1},
                                           GlyphCase{"At144Dpi", 144, 2}, GlyphCase{"At192Dpi", 192, 2}),
                         [](const ::testing::TestParamInfo<GlyphCase>& param) { return param.param.name; });

TEST(WholeScaleFactor, IsTheNearestWholeFactorAndNeverBelowOne) {
    const struct {
        int m, d, factor;
    } table[] = {{1, 1, 1}, {5, 4, 1}, {3, 2, 2}, {2, 1, 2}, {12, 5, 2}, {5, 2, 3}, {1, 2, 1}, {1, 4, 1}, {0, 1, 1}};
    for (const auto& row : table)
        EXPECT_EQ(classlib::WholeScaleFactor(row.m, row.d), row.factor) << row.m << "/" << row.d;
}

TEST(ScaleImage, RepeatsEachPixelAcrossAndDown) {
    const classlib::platform::Image image{2, 2, {1, 2, 3, 4}};
    const classlib::platform::Image twice = classlib::ScaleImage(image, 2);
    EXPECT_EQ(twice.width, 4);
    EXPECT_EQ(twice.height, 4);
    EXPECT_EQ(twice.argb, (std::vector<std::uint32_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));
    EXPECT_EQ(classlib::ScaleImage(image, 1).argb, image.argb);
}

}  // namespace
}  // namespace shingo::test
