// UTF-8 as the library reads it: one reading of lead bytes, malformed
// sequences replaced, and text from outside made valid before it reaches a
// window.

#include <string>

#include "SignalFixture.h"
#include "classlib/controls/Accelerator.h"
#include "classlib/core/SysUtils.h"

namespace shingo::test {
namespace {

using classlib::Utf8ToCodePoints;
using classlib::ValidUtf8;

TEST(Utf8, MalformedSequencesBecomeOneReplacementEach) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u32string decoded;
    };
    for (const Case& c : {
             Case{"ascii", "Ab1", U"Ab1"},
             Case{"japanese", "赤い", U"赤い"},
             Case{"stray continuation", "a\x80" "b", U"a\uFFFDb"},
             Case{"two strays", "\xBF\xBF", U"\uFFFD\uFFFD"},
             Case{"lead without its continuation", "\xE3" "A", U"\uFFFDA"},
             Case{"cut short at the end", "x\xE3\x81", U"x\uFFFD"},
             Case{"overlong slash", "\xC0\xAF", U"\uFFFD"},
             Case{"overlong three bytes", "\xE0\x80\xAF", U"\uFFFD"},
             Case{"surrogate", "\xED\xA0\x80", U"\uFFFD"},
             Case{"past U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD"},
             Case{"not a lead byte", "\xFF\xFE", U"\uFFFD\uFFFD"},
             Case{"largest", "\xF4\x8F\xBF\xBF", U"\U0010FFFF"},
         }) {
        EXPECT_EQ(Utf8ToCodePoints(c.bytes), c.decoded) << c.name;
        // Valid text passes unchanged; anything else comes out valid.
        const std::string valid = ValidUtf8(c.bytes);
        EXPECT_EQ(Utf8ToCodePoints(valid), c.decoded) << c.name;
        EXPECT_EQ(ValidUtf8(valid), valid) << c.name;
    }
    EXPECT_EQ(ValidUtf8("信号 shingo"), "信号 shingo");
}

TEST(Utf8, AnAcceleratorBeforeAStrayByteTakesOnlyThatByte) {
    // The marker is followed by a byte that starts no sequence: it stands
    // for itself and the text after it is kept.
    const auto parsed = classlib::ParseAccelerator("&\x80" "Close");
    EXPECT_EQ(parsed.underlineLength, 1u);
    EXPECT_EQ(parsed.text, "\x80" "Close");
}

// The title reaches the window system (the window's class, every error
// box's caption) as valid UTF-8, whatever bytes the file name held.
TEST(ApplicationTitle, IsValidUtf8WhateverTheFileNameHeld) {
    HeadlessBackend backend;
    classlib::TApplication app(backend, classlib::ApplicationTitleFromPath("/tmp/\xFF\xFESignal.bin"),
                               MainIcon());
    ErrorBoxes boxes(backend, app);
    EXPECT_EQ(app.Title(), "\uFFFD\uFFFDsignal");
    TForm1* form = nullptr;
    app.CreateForm(form);
    EXPECT_EQ(backend.window().className(), "\uFFFD\uFFFDsignal");
    app.ShowException(classlib::Exception("x"));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].caption, "\uFFFD\uFFFDsignal");
    Form1 = nullptr;
}

}  // namespace
}  // namespace shingo::test
