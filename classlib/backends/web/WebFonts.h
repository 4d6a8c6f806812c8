#pragma once
// Fonts in the page: every face the library asks for is drawn in the
// proportional Japanese Gothic that the page loads as a web font (the
// desktop programs choose the same face when the Windows one is missing),
// with the browser's own sans-serif behind it. Metrics come from the font's
// own tables, which the page carries beside it (the same line height and
// widths in every engine, and the same text height as the desktop
// programs); without them, from the canvas's measureText. Remembered per
// size and per text.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "classlib/platform/Backend.h"

namespace classlib::web {

class WebFonts {
public:
    WebFonts();
    [[nodiscard]] platform::FontMetrics metrics(const platform::FontSpec& font);
    [[nodiscard]] int textWidth(const platform::FontSpec& font, std::string_view utf8);

private:
    struct Design {
        int unitsPerEm;
        int ascender;
        int descender;  // below the baseline, positive
    };
    std::optional<Design> design_;
    std::map<int, platform::FontMetrics> metrics_;
    std::map<std::pair<int, std::string>, int> widths_;
};

}  // namespace classlib::web
