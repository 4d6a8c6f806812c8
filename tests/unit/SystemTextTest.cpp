// Text in the system's fonts as the pixel canvas draws it: the face choice
// every backend shares, the design line of the Japanese Gothic, and
// fontconfig's rendering settings reaching the glyphs.

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <memory>
#include <set>
#include <string>

#include "classlib/backends/pixels/PixelCanvas.h"
#include "classlib/backends/pixels/SystemText.h"

namespace {

using classlib::pixels::PixelBuffer;
using classlib::pixels::PixelCanvas;
using classlib::pixels::SystemText;
using classlib::platform::FontSpec;
using classlib::platform::Rect;
using classlib::platform::Rgb;

const std::string kMsPGothic = "ＭＳ Ｐゴシック";

TEST(SystemText, AJapaneseGothicStandsInForAMissingFaceAndAFaceThatLacksTheText) {
    SystemText text("test");
    struct Case {
        std::string face, utf8, family;
    };
    for (const Case& c : {
             Case{kMsPGothic, "青", "IPAPGothic"},
             Case{kMsPGothic, "Label3", "IPAPGothic"},
             Case{"No Such Face", "閉じる(C)", "IPAPGothic"},
             // Installed and covering the text: the face asked for, though
             // its pitch is fixed.
             Case{"IPAGothic", "自動：開始", "IPAGothic"},
         }) {
        EXPECT_EQ(text.familyFor({c.face, 24}, c.utf8), c.family) << c.face << " / " << c.utf8;
    }
}

// IPAPGothic's line is its em, as MS PGothic's is: the layout's sizes hold.
TEST(SystemText, TheJapaneseGothicsLineIsItsEm) {
    SystemText text("test");
    struct Case {
        int px, height, ascent;
    };
    for (const Case& c : {Case{12, 12, 11}, Case{15, 15, 13}, Case{19, 19, 17}, Case{24, 24, 21}}) {
        const auto m = text.metrics({kMsPGothic, c.px});
        EXPECT_EQ(m.height, c.height) << c.px;
        EXPECT_EQ(m.ascent, c.ascent) << c.px;
    }
    // Kanji are an em wide; Latin letters narrower.
    EXPECT_EQ(text.width({kMsPGothic, 24}, "青黄赤"), 3 * 24);
    EXPECT_LT(text.width({kMsPGothic, 24}, "ll"), 24);
    EXPECT_EQ(text.width({kMsPGothic, 24}, ""), 0);
}

// A configuration of fontconfig's own: the system's, with one rule added.
class ConfiguredText : public ::testing::Test {
protected:
    std::unique_ptr<SystemText> withRule(const std::string& edit) {
        FcConfig* config = FcConfigCreate();
        const std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>"
                                "<include ignore_missing=\"no\">/etc/fonts/fonts.conf</include>"
                                "<match target=\"font\">" +
                                edit + "</match></fontconfig>";
        EXPECT_TRUE(FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.c_str()), FcTrue));
        EXPECT_TRUE(FcConfigBuildFonts(config));
        auto text = std::make_unique<SystemText>("test", config);
        FcConfigDestroy(config);  // the text keeps its own reference
        return text;
    }
    // "青" in black on white, 24 px, and what that made of the pixels.
    struct Drawn {
        int colours = 0;       // distinct colours
        bool fringed = false;  // some pixel whose channels differ
    };
    Drawn draw(SystemText& text) {
        PixelBuffer buffer;
        buffer.resize(40, 30);
        PixelCanvas canvas(buffer, buffer.bounds(), text);
        canvas.fillRect(buffer.bounds(), Rgb{255, 255, 255});
        canvas.text({4, 2}, {kMsPGothic, 24}, "青", Rgb{0, 0, 0});
        std::set<std::uint32_t> colours(buffer.pixels().begin(), buffer.pixels().end());
        Drawn d;
        d.colours = static_cast<int>(colours.size());
        for (std::uint32_t p : colours) {
            const Rgb c = classlib::pixels::unpackRgb(p);
            d.fringed = d.fringed || c.r != c.g || c.g != c.b;
        }
        return d;
    }
};

TEST_F(ConfiguredText, AntialiasingOffDrawsTheGlyphsInTheTextColourAlone) {
    auto text = withRule("<edit name=\"antialias\" mode=\"assign\"><bool>false</bool></edit>");
    EXPECT_FALSE(text->renderingFor({kMsPGothic, 24}, "青").antialias);
    const Drawn drawn = draw(*text);
    EXPECT_EQ(drawn.colours, 2);
}

TEST_F(ConfiguredText, GreyAntialiasingBlendsEvenlyAndSubpixelOrderColoursTheEdges) {
    auto grey = withRule("<edit name=\"antialias\" mode=\"assign\"><bool>true</bool></edit>"
                         "<edit name=\"rgba\" mode=\"assign\"><const>none</const></edit>");
    const Drawn greyDrawn = draw(*grey);
    EXPECT_GT(greyDrawn.colours, 2);
    EXPECT_FALSE(greyDrawn.fringed);

    auto subpixel = withRule("<edit name=\"antialias\" mode=\"assign\"><bool>true</bool></edit>"
                             "<edit name=\"rgba\" mode=\"assign\"><const>rgb</const></edit>"
                             "<edit name=\"lcdfilter\" mode=\"assign\"><const>lcddefault</const></edit>");
    EXPECT_EQ(subpixel->renderingFor({kMsPGothic, 24}, "青").rgba, FC_RGBA_RGB);
    EXPECT_TRUE(draw(*subpixel).fringed);
}

}  // namespace
