#pragma once
// Where a pixel canvas gets its text from: the fonts' metrics, the width
// of a text, and its glyphs blended into a picture. The system's fonts
// (SystemText.h: fontconfig and FreeType) are one; a build without them
// uses a stand-in with fixed proportions.

#include <string_view>

#include "classlib/backends/pixels/PixelBuffer.h"
#include "classlib/platform/Backend.h"

namespace classlib::pixels {

class TextRasteriser {
public:
    virtual ~TextRasteriser() = default;
    [[nodiscard]] virtual platform::FontMetrics metrics(const platform::FontSpec& font) = 0;
    // The advance of one line of `utf8`: where the next text would start.
    [[nodiscard]] virtual int width(const platform::FontSpec& font, std::string_view utf8) = 0;
    // One line of `utf8` whose line box has its top-left at `origin`,
    // blended into `target` only inside `clip` (within the picture).
    virtual void draw(PixelBuffer& target, const platform::Rect& clip, platform::Point origin,
                      const platform::FontSpec& font, std::string_view utf8, platform::Rgb colour) = 0;
};

}  // namespace classlib::pixels
