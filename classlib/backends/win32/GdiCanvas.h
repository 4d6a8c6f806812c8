#pragma once
// The Canvas on a window's back buffer. Rectangles, ellipses, lines, dots
// and pictures are written as pixels, by the same rules as on every other
// backend (an ellipse from common/EllipseSpans), so that the screens agree
// pixel for pixel; GDI draws the text. Everything is clipped to the region
// being painted and to the current clip rectangle.

#include <windows.h>

#include "classlib/backends/win32/BackBuffer.h"
#include "classlib/backends/win32/FontResolver.h"
#include "classlib/platform/Backend.h"

namespace classlib::win32 {

class GdiCanvas final : public platform::Canvas {
public:
    // `region` is the part of the window being painted.
    GdiCanvas(BackBuffer& buffer, FontResolver& fonts, const platform::Rect& region);
    ~GdiCanvas() override;
    GdiCanvas(const GdiCanvas&) = delete;
    GdiCanvas& operator=(const GdiCanvas&) = delete;

    void setClip(const platform::Rect& clip) override;
    void fillRect(const platform::Rect& rect, platform::Rgb colour) override;
    void ellipse(const platform::Rect& bounds, platform::Rgb pen, int penWidth, platform::Rgb fill) override;
    void line(platform::Point from, platform::Point to, platform::Rgb colour) override;
    void dottedRect(const platform::Rect& rect, platform::Rgb colour) override;
    void text(platform::Point origin, const platform::FontSpec& font, std::string_view utf8,
              platform::Rgb colour) override;
    void image(platform::Point origin, const platform::Image& image, const platform::Rect& source) override;
    [[nodiscard]] std::optional<platform::Rgb> systemColour(platform::SystemColour colour) override;

private:
    // Pixels are ours again once GDI has finished what it queued.
    void pixelsNext();
    void span(int y, int left, int right, std::uint32_t pixel);
    void plot(int x, int y, std::uint32_t pixel);

    BackBuffer& buffer_;
    FontResolver& fonts_;
    platform::Rect region_;
    platform::Rect clip_;
    HGDIOBJ savedFont_;
    bool gdiPending_ = false;
};

}  // namespace classlib::win32
