#pragma once
// Fonts in the page: every face the library asks for is drawn in the
// proportional Japanese Gothic that the page loads as a web font (the
// desktop programs choose the same face when the Windows one is missing),
// with the browser's own sans-serif behind it. Metrics come from the
// canvas's measureText, remembered per size and per text.

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "classlib/platform/Backend.h"

namespace classlib::web {

class WebFonts {
public:
    [[nodiscard]] platform::FontMetrics metrics(const platform::FontSpec& font);
    [[nodiscard]] int textWidth(const platform::FontSpec& font, std::string_view utf8);

private:
    std::map<int, platform::FontMetrics> metrics_;
    std::map<std::pair<int, std::string>, int> widths_;
};

}  // namespace classlib::web
