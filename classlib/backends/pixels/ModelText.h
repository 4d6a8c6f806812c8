#pragma once
// Text with fixed proportions and no glyphs, for a build that has no font
// library (the Windows build of the unit tests): half an em for each ASCII
// character and a full em for everything else (kana, kanji, full-width
// forms), the proportions of a Japanese Gothic, with a line one em high.
// Nothing is drawn: without a font there is nothing true to show.

#include "classlib/backends/pixels/TextRasteriser.h"

namespace classlib::pixels {

class ModelText final : public TextRasteriser {
public:
    [[nodiscard]] platform::FontMetrics metrics(const platform::FontSpec& font) override;
    [[nodiscard]] int width(const platform::FontSpec& font, std::string_view utf8) override;
    void draw(PixelBuffer&, const platform::Rect&, platform::Point, const platform::FontSpec&, std::string_view,
              platform::Rgb) override {}
};

}  // namespace classlib::pixels
