// The order in which a backend takes a face for the captions when the one
// the library asks for is missing: what the system gives counts only if it
// is that face, proportional Gothics beat fixed-pitch ones, and a face is
// taken only with glyphs for the whole text.

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "classlib/backends/common/FaceChoice.h"

namespace shingo::test {
namespace {

using classlib::backends::chooseFace;
using classlib::backends::FaceFacts;

struct Machine {
    const char* name;
    std::vector<FaceFacts> faces;  // the library's face first
    std::set<std::string> covering;  // faces with every glyph of the text
    const char* chosen;  // nullptr: nothing to choose
};

void PrintTo(const Machine& machine, std::ostream* out) { *out << machine.name; }

const FaceFacts kAsked{"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF", false, true};
const FaceFacts kAskedInstalled{kAsked.name, true, true};
const FaceFacts kIpaP{"IPAPGothic", true, true};
const FaceFacts kIpaFixed{"IPAGothic", true, false};
const FaceFacts kMeiryo{"Meiryo", true, true};
const FaceFacts kMissing{"VL PGothic", false, true};
const FaceFacts kLatin{"Tahoma", true, true};

class FaceChoice : public ::testing::TestWithParam<Machine> {};

TEST_P(FaceChoice, TakesTheBestFaceThatHasEveryGlyph) {
    const Machine& m = GetParam();
    std::vector<std::size_t> asked;
    const auto chosen = chooseFace(m.faces, [&](std::size_t i) {
        asked.push_back(i);
        EXPECT_TRUE(m.faces[i].installed) << "coverage asked of a face that is not there";
        return m.covering.count(m.faces[i].name) > 0;
    });
    if (m.chosen == nullptr) {
        EXPECT_FALSE(chosen.has_value());
    } else {
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(m.faces[*chosen].name, m.chosen);
    }
    // Each face's coverage is asked at most once.
    EXPECT_EQ(std::set<std::size_t>(asked.begin(), asked.end()).size(), asked.size());
}

INSTANTIATE_TEST_SUITE_P(
    Machines, FaceChoice,
    ::testing::Values(
        // Japanese Windows: the real face, even before a proportional stand-in.
        Machine{"JapaneseWindows", {kAskedInstalled, kMeiryo, kIpaP}, {kAsked.name, "Meiryo", "IPAPGothic"}, kAsked.name.c_str()},
        // Wine with the IPA fonts: the proportional one, though the fixed-pitch
        // one comes first in the system's list.
        Machine{"WineIpaFonts", {kAsked, kMissing, kIpaFixed, kIpaP}, {"IPAGothic", "IPAPGothic"}, "IPAPGothic"},
        // A face that lacks a glyph of the text is passed over.
        Machine{"FirstLacksAGlyph", {kAsked, kMeiryo, kIpaP}, {"IPAPGothic"}, "IPAPGothic"},
        // The real face without the glyphs (a Latin text, say, in a face
        // that has none) gives way to one that has them.
        Machine{"AskedLacksTheGlyphs", {kAskedInstalled, kLatin}, {"Tahoma"}, "Tahoma"},
        // Only a fixed-pitch Gothic has the glyphs: it still shows the text.
        Machine{"OnlyFixedPitch", {kAsked, kLatin, kIpaFixed}, {"IPAGothic"}, "IPAGothic"},
        // Nothing covers the text: a proportional face rather than none.
        Machine{"NothingCovers", {kAsked, kIpaFixed, kLatin}, {}, "Tahoma"},
        // Nothing installed at all: the system's own substitute stays.
        Machine{"NothingInstalled", {kAsked, kMissing}, {}, nullptr}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace shingo::test
