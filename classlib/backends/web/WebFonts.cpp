/*
 * Measures text by asking the page's canvas and remembers each answer, so a repeated question does
 * not leave the program. Lengths come back as integers in 1/64 pixel and are rounded to whole
 * pixels here. Of the font, only the pixel height counts, and it is raised to at least 1.
 */
#include "classlib/backends/web/WebFonts.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

// The font's design ascent and descent at `px` pixels, in 1/64 pixel, from
// the canvas's text metrics (the line the font itself declares, not the
// ink of one text).
EM_JS(int, shingo_web_font_ascent64, (int px), {
    const m = Module.shingoMeasure(px, 'M');
    return Math.round(m.fontBoundingBoxAscent * 64);
});
EM_JS(int, shingo_web_font_descent64, (int px), {
    const m = Module.shingoMeasure(px, 'M');
    return Math.round(m.fontBoundingBoxDescent * 64);
});
EM_JS(int, shingo_web_text_width64, (int px, const char* utf8), {
    return Math.round(Module.shingoMeasure(px, UTF8ToString(utf8)).width * 64);
});

namespace classlib::web {

platform::FontMetrics WebFonts::metrics(const platform::FontSpec& font) {
    const int px = std::max(font.pixelHeight, 1);
    auto found = metrics_.find(px);
    if (found != metrics_.end()) return found->second;
    const double ascent = shingo_web_font_ascent64(px) / 64.0;
    const double descent = shingo_web_font_descent64(px) / 64.0;
    platform::FontMetrics m;
    m.ascent = static_cast<int>(std::lround(ascent));
    // The sum is rounded, not its parts: an ascent of 10.4 and a descent of 2.4 give a height of
    // 13, where rounding each first would give 12.
    m.height = static_cast<int>(std::lround(ascent + descent));
    metrics_.emplace(px, m);
    return m;
}

int WebFonts::textWidth(const platform::FontSpec& font, std::string_view utf8) {
    if (utf8.empty()) return 0;
    const int px = std::max(font.pixelHeight, 1);
    auto key = std::make_pair(px, std::string(utf8));
    auto found = widths_.find(key);
    if (found != widths_.end()) return found->second;
    // Measured from the key's own copy, which ends in a NUL; the key is moved into the map only
    // afterwards.
    const int width = static_cast<int>(std::lround(shingo_web_text_width64(px, key.second.c_str()) / 64.0));
    widths_.emplace(std::move(key), width);
    return width;
}

}  // namespace classlib::web
