// Accelerator markers in captions: what is shown, which key acts, and where
// the underline goes.

#include <gtest/gtest.h>

#include "app/MainIcon.h"
#include "classlib/backends/headless/HeadlessBackend.h"
#include "classlib/controls/Accelerator.h"
#include "classlib/controls/Label.h"
#include "classlib/forms/Application.h"
#include "classlib/forms/Form.h"

namespace {

using classlib::ParseAccelerator;

// Each row gives a caption and its parsed form; key 0 with npos means no accelerator. The
// underline is a byte offset into the shown UTF-8 text, not a character index: the three kana and
// kanji of the first row take 9 bytes and the bracket one, so C sits at 10. In "&&&x" the first
// two markers give a literal ampersand and the third marks x, at byte 1.
TEST(Accelerator, CaptionsParseToShownTextKeyAndUnderline) {
    struct Case {
        const char* caption;
        const char* text;
        char32_t key;
        std::size_t underlineByte;
    };
    constexpr auto none = std::string::npos;
    for (const Case& c : {Case{"閉じる(&C)", "閉じる(C)", U'c', 10}, Case{"&File", "File", U'f', 0},
                          Case{"a&&b", "a&b", 0, none}, Case{"trailing&", "trailing&", 0, none},
                          Case{"&&&x", "&x", U'x', 1}, Case{"&閉", "閉", U'閉', 0}, Case{"plain", "plain", 0, none}}) {
        SCOPED_TRACE(c.caption);
        const auto parsed = ParseAccelerator(c.caption);
        EXPECT_EQ(parsed.text, c.text);
        EXPECT_EQ(parsed.accelerator, c.key);
        EXPECT_EQ(parsed.underlineByte, c.underlineByte);
    }
    // Either case of the key matches, and a doubled marker makes no accelerator of the letter
    // after it.
    EXPECT_TRUE(classlib::IsAccelerator(U'C', "閉じる(&C)"));
    EXPECT_TRUE(classlib::IsAccelerator(U'c', "閉じる(&C)"));
    EXPECT_FALSE(classlib::IsAccelerator(U'x', "閉じる(&C)"));
    EXPECT_FALSE(classlib::IsAccelerator(U'a', "a&&b"));
}

TEST(Accelerator, ALabelUnderlinesItsAcceleratorAfterExpandedTabs) {
    classlib::headless::HeadlessBackend backend;
    classlib::TApplication app(backend, "t", MainIcon());
    auto* form = new classlib::TForm(&app);  // owned by the application
    form->SetClientWidth(200);
    form->SetClientHeight(40);
    auto* label = new classlib::TLabel(form);
    label->SetParent(form);
    label->Font.SetHeight(-10);
    label->SetCaption("a\t&Go");  // "a" + 7 spaces, then "Go" with G underlined
    EXPECT_EQ(label->DisplayText(), "a       Go");
    const classlib::platform::FontSpec font = label->Font.ToFontSpec();
    // The label measures the text as shown: tabs expanded, no marker.
    EXPECT_EQ(label->Width(), backend.textWidth(font, "a       Go"));
    form->HandleNeeded();
    form->Show();
    backend.paintPending();
    std::vector<classlib::platform::Rect> lines;
    for (const auto& op : backend.frames.back().ops)
        if (op.kind == classlib::headless::DrawOp::Kind::Line) lines.push_back(op.rect);
    ASSERT_EQ(lines.size(), 1u);
    // Under the G alone: after the eight columns "a" and seven spaces
    // take, as wide as the G.
    const int before = backend.textWidth(font, "a       ");
    EXPECT_GT(before, backend.textWidth(font, "a"));
    EXPECT_EQ(lines[0].left, label->Left() + before);
    EXPECT_EQ(lines[0].right, label->Left() + before + backend.textWidth(font, "G"));
}

}  // namespace
