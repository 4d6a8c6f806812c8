#pragma once
// The library's drawing done in software into a PixelBuffer: the one
// rasteriser behind every backend that shows a picture of its own (the
// headless one, whose pixels the tests read, and the desktops that copy the
// picture to the screen), so what the tests read is what a screen shows.
//
// Every call is cut to the region being repainted and to the clip the
// library set. Shapes are exact: the lamps' rows come from
// common/EllipseSpans and the focus frame's dots from common/DottedOutline,
// never blended; only text is blended, through its glyphs' coverage.

#include "classlib/backends/pixels/PixelBuffer.h"
#include "classlib/backends/pixels/TextRasteriser.h"
#include "classlib/platform/Backend.h"

namespace classlib::pixels {

class PixelCanvas : public platform::Canvas {
public:
    // Draws into `target` within `region` (cut to the picture); text comes
    // from `text`.
    PixelCanvas(PixelBuffer& target, const platform::Rect& region, TextRasteriser& text);

    void setClip(const platform::Rect& clip) override;
    void fillRect(const platform::Rect& rect, platform::Rgb colour) override;
    void ellipse(const platform::Rect& bounds, platform::Rgb pen, int penWidth, platform::Rgb fill) override;
    void line(platform::Point from, platform::Point to, platform::Rgb colour) override;
    void dottedRect(const platform::Rect& rect, platform::Rgb colour) override;
    void text(platform::Point origin, const platform::FontSpec& font, std::string_view utf8,
              platform::Rgb colour) override;
    void image(platform::Point origin, const platform::Image& image, const platform::Rect& source) override;

    [[nodiscard]] const platform::Rect& clip() const { return clip_; }

private:
    void plot(int x, int y, std::uint32_t pixel);
    // Row y from left to right (exclusive), cut to the clip.
    void fillRow(int y, int left, int right, std::uint32_t pixel);

    PixelBuffer& target_;
    TextRasteriser& text_;
    platform::Rect region_;
    platform::Rect clip_;
};

}  // namespace classlib::pixels
