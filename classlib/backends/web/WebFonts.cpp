#include "classlib/backends/web/WebFonts.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <string>

// The web font's own metrics (Module.shingoFontDesign, made from the font
// when the page is built): its units per em and design line, and a text's
// advance in font units, or -1 where a character is not in the font.
// Engines read a font's line differently (Firefox takes the OS/2
// winDescent, the others the horizontal header), and the layout scales by
// the text height, so the engine's own reading is only the fallback.
EM_JS(int, shingo_web_font_design, (int* out), {
    const design = Module.shingoFontDesign;
    if (!design) return 0;
    HEAP32[out >> 2] = design.unitsPerEm;
    HEAP32[(out >> 2) + 1] = design.ascender;
    HEAP32[(out >> 2) + 2] = design.descender;
    return 1;
});
EM_JS(int, shingo_web_design_advance, (const char* utf8), {
    const advances = Module.shingoFontDesign.advances;
    let units = 0;
    for (const c of UTF8ToString(utf8)) {
        const advance = advances[c.codePointAt(0)];
        if (advance === undefined) return -1;
        units += advance;
    }
    return units;
});
// The engine's reading, in 1/64 pixel: the font's ascent and descent at
// `px` pixels (the line the font itself declares, not the ink of one
// text) and a text's width.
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

WebFonts::WebFonts() {
    int design[3] = {0, 0, 0};
    if (shingo_web_font_design(design) != 0 && design[0] > 0 && design[1] + design[2] > 0) {
        design_ = Design{design[0], design[1], design[2]};
    }
}

platform::FontMetrics WebFonts::metrics(const platform::FontSpec& font) {
    const int px = std::max(font.pixelHeight, 1);
    auto found = metrics_.find(px);
    if (found != metrics_.end()) return found->second;
    double ascent = 0;
    double descent = 0;
    if (design_) {
        ascent = static_cast<double>(px) * design_->ascender / design_->unitsPerEm;
        descent = static_cast<double>(px) * design_->descender / design_->unitsPerEm;
    } else {
        ascent = shingo_web_font_ascent64(px) / 64.0;
        descent = shingo_web_font_descent64(px) / 64.0;
    }
    platform::FontMetrics m;
    m.ascent = static_cast<int>(std::lround(ascent));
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
    const int units = design_ ? shingo_web_design_advance(key.second.c_str()) : -1;
    const int width = units >= 0
        ? static_cast<int>(std::lround(static_cast<double>(units) * px / design_->unitsPerEm))
        : static_cast<int>(std::lround(shingo_web_text_width64(px, key.second.c_str()) / 64.0));
    widths_.emplace(std::move(key), width);
    return width;
}

}  // namespace classlib::web
