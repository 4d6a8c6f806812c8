// The software canvas every picture-showing backend draws with: exact
// shapes cut to the clip, lines without their end point, pictures with
// their transparent colour left out, and text blended as the Render
// extension blends Xft's.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "classlib/backends/pixels/Coverage.h"
#include "classlib/backends/pixels/ModelText.h"
#include "classlib/backends/pixels/PixelCanvas.h"

namespace {

using classlib::pixels::Coverage;
using classlib::pixels::ModelText;
using classlib::pixels::PixelBuffer;
using classlib::pixels::PixelCanvas;
using classlib::platform::Point;
using classlib::platform::Rect;
using classlib::platform::Rgb;

constexpr Rgb kGround{0xD4, 0xD0, 0xC8};
constexpr Rgb kInk{0, 0, 0};

// A small picture on a known ground, and what a drawing changed in it.
class Picture : public ::testing::Test {
protected:
    Picture() {
        buffer.resize(40, 30);
        PixelCanvas(buffer, buffer.bounds(), text).fillRect(buffer.bounds(), kGround);
    }
    // Every pixel that is no longer the ground, as "x,y" in row order.
    [[nodiscard]] std::vector<std::string> changed() const {
        std::vector<std::string> out;
        for (int y = 0; y < buffer.height(); ++y)
            for (int x = 0; x < buffer.width(); ++x)
                if (buffer.at(x, y) != kGround) out.push_back(std::to_string(x) + "," + std::to_string(y));
        return out;
    }
    ModelText text;
    PixelBuffer buffer;
};

TEST_F(Picture, LinesLeaveOutTheirEndPointWhicheverWayTheyRun) {
    struct Case {
        const char* name;
        Point from, to;
        std::vector<std::string> pixels;
    };
    for (const Case& c : {
             Case{"rightwards", {2, 3}, {5, 3}, {"2,3", "3,3", "4,3"}},
             Case{"leftwards", {5, 3}, {2, 3}, {"3,3", "4,3", "5,3"}},
             Case{"downwards", {7, 1}, {7, 4}, {"7,1", "7,2", "7,3"}},
             Case{"upwards", {7, 4}, {7, 1}, {"7,2", "7,3", "7,4"}},
             Case{"diagonal", {1, 1}, {4, 4}, {"1,1", "2,2", "3,3"}},
             Case{"a point", {6, 6}, {6, 6}, {}},
         }) {
        SCOPED_TRACE(c.name);
        PixelCanvas(buffer, buffer.bounds(), text).fillRect(buffer.bounds(), kGround);
        PixelCanvas canvas(buffer, buffer.bounds(), text);
        canvas.line(c.from, c.to, kInk);
        EXPECT_EQ(changed(), c.pixels);
    }
}

TEST_F(Picture, EveryDrawingStaysInsideTheClipAndTheRepaintedRegion) {
    // Painting the region (10,10)-(30,20) with the clip (0,0)-(20,30):
    // only (10,10)-(20,20) may change, whatever is drawn.
    PixelCanvas canvas(buffer, Rect{10, 10, 30, 20}, text);
    canvas.setClip(Rect{0, 0, 20, 30});
    canvas.fillRect(Rect{0, 0, 40, 30}, Rgb{1, 2, 3});
    canvas.ellipse(Rect{0, 0, 40, 30}, kInk, 1, Rgb{4, 5, 6});
    canvas.line({0, 15}, {40, 15}, Rgb{7, 8, 9});
    canvas.line({15, 0}, {15, 30}, Rgb{7, 8, 9});
    canvas.dottedRect(Rect{0, 0, 40, 30}, kInk);
    classlib::platform::Image opaque{40, 30, std::vector<std::uint32_t>(40 * 30, 0xFF102030u)};
    canvas.image({0, 0}, opaque, Rect{0, 0, 40, 30});
    for (int y = 0; y < buffer.height(); ++y) {
        for (int x = 0; x < buffer.width(); ++x) {
            const bool inside = x >= 10 && x < 20 && y >= 10 && y < 20;
            if (!inside) ASSERT_EQ(buffer.at(x, y), kGround) << x << "," << y;
            else ASSERT_NE(buffer.at(x, y), kGround) << x << "," << y;
        }
    }
}

TEST_F(Picture, APictureLeavesItsTransparentPixelsOutAndDrawsTheRestOpaque) {
    // Two by two: transparent, opaque red, half-transparent green (drawn
    // opaque), transparent; drawn from its second column only.
    const classlib::platform::Image picture{2, 2, {0x00FF00FFu, 0xFFFF0000u, 0x8000FF00u, 0x00000000u}};
    PixelCanvas canvas(buffer, buffer.bounds(), text);
    canvas.image({5, 5}, picture, Rect{0, 0, 2, 2});
    EXPECT_EQ(buffer.at(5, 5), kGround);
    EXPECT_EQ(buffer.at(6, 5), (Rgb{255, 0, 0}));
    EXPECT_EQ(buffer.at(5, 6), (Rgb{0, 255, 0}));
    EXPECT_EQ(buffer.at(6, 6), kGround);
    canvas.image({10, 10}, picture, Rect{1, 0, 2, 2});
    EXPECT_EQ(changed(), (std::vector<std::string>{"6,5", "5,6", "10,10"}));
}

TEST_F(Picture, TheFocusFrameKeepsEveryOtherPixelFromItsTopLeftCorner) {
    PixelCanvas canvas(buffer, buffer.bounds(), text);
    canvas.dottedRect(Rect{2, 2, 7, 5}, kInk);
    // The 5 × 3 outline has twelve pixels; walked clockwise from (2,2),
    // every other one is kept, so (6,3) and (2,3) are not.
    EXPECT_EQ(changed(), (std::vector<std::string>{"2,2", "4,2", "6,2", "2,4", "4,4", "6,4"}));
}

// Text is drawn with its line box's top-left where the caller put it: a
// caption a pixel off in the canvas would be a pixel off in every window
// the headless backend pictures, however well centred its box is.
class RecordedText final : public classlib::pixels::TextRasteriser {
public:
    [[nodiscard]] classlib::platform::FontMetrics metrics(const classlib::platform::FontSpec& font) override {
        return model.metrics(font);
    }
    [[nodiscard]] int width(const classlib::platform::FontSpec& font, std::string_view utf8) override {
        return model.width(font, utf8);
    }
    void draw(PixelBuffer&, const Rect& clip, Point origin, const classlib::platform::FontSpec&,
              std::string_view utf8, Rgb) override {
        drawn.push_back({origin, clip, std::string(utf8)});
    }
    struct Call {
        Point origin;
        Rect clip;
        std::string text;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> drawn;
    ModelText model;
};

TEST(PictureText, GoesToTheRasteriserAtItsOriginCutToTheClip) {
    PixelBuffer buffer;
    buffer.resize(40, 30);
    RecordedText text;
    PixelCanvas canvas(buffer, Rect{0, 0, 30, 20}, text);
    const classlib::platform::FontSpec font{};
    canvas.text({3, 4}, font, "青", kInk);
    canvas.text({-5, 25}, font, "ab", kInk);  // partly outside: still asked for
    canvas.setClip(Rect{2, 2, 10, 10});
    canvas.text({7, 1}, font, "黄", kInk);
    canvas.text({7, 1}, font, "", kInk);  // nothing to draw
    canvas.setClip(Rect{35, 25, 40, 30});  // outside the repainted region
    canvas.text({36, 26}, font, "赤", kInk);
    EXPECT_EQ(text.drawn, (std::vector<RecordedText::Call>{{{3, 4}, Rect{0, 0, 30, 20}, "青"},
                                                           {{-5, 25}, Rect{0, 0, 30, 20}, "ab"},
                                                           {{7, 1}, Rect{2, 2, 10, 10}, "黄"}}));
}

// Coverage blends as pixman blends Xft's glyphs: colour × m + ground ×
// (1 − m), each product rounded on its own.
TEST(Coverage, BlendsAsTheRenderExtensionDoes) {
    using classlib::pixels::blendChannel;
    struct Case {
        std::uint8_t colour, ground, m, result;
    };
    for (const Case& c : {Case{0, 255, 0, 255}, Case{0, 255, 255, 0}, Case{0, 212, 128, 106},
                          Case{255, 0, 128, 128}, Case{255, 212, 64, 223}, Case{10, 200, 1, 199}}) {
        EXPECT_EQ(blendChannel(c.colour, c.ground, c.m), c.result)
            << int(c.colour) << " over " << int(c.ground) << " at " << int(c.m);
    }
}

TEST(Coverage, PerChannelCoverageBlendsEachChannelByItsOwnValue) {
    PixelBuffer buffer;
    buffer.resize(3, 1);
    const Rgb ground{200, 200, 200};
    for (int x = 0; x < 3; ++x) buffer.set(x, 0, ground);
    Coverage subpixels{Coverage::Kind::PerChannel, 2, 1, {255, 0, 0, 0, 0, 255}};
    classlib::pixels::blendCoverage(buffer, buffer.bounds(), 1, 0, subpixels, Rgb{0, 0, 0});
    EXPECT_EQ(buffer.at(0, 0), ground);
    EXPECT_EQ(buffer.at(1, 0), (Rgb{0, 200, 200}));
    EXPECT_EQ(buffer.at(2, 0), (Rgb{200, 200, 0}));
    // Cut by the clip: nothing outside it changes.
    Coverage grey{Coverage::Kind::Grey, 3, 1, {255, 255, 255}};
    classlib::pixels::blendCoverage(buffer, Rect{0, 0, 1, 1}, 0, 0, grey, Rgb{9, 9, 9});
    EXPECT_EQ(buffer.at(0, 0), (Rgb{9, 9, 9}));
    EXPECT_EQ(buffer.at(1, 0), (Rgb{0, 200, 200}));
}

}  // namespace
