#pragma once
// Drawing on a window's <canvas> through its 2D context, in the canvas's
// own pixels, which are the screen's device pixels: the library lays the
// window out for the screen's real resolution, as on a desktop, so the page
// shows what a desktop shows at that resolution. Lamps are the same pixel
// runs as on the desktop (common/EllipseSpans), drawn once per size and
// colour into an offscreen canvas and copied from there after.

#include <string_view>

#include "classlib/backends/web/WebFonts.h"
#include "classlib/platform/Backend.h"

namespace classlib::web {

class WebCanvas final : public platform::Canvas {
public:
    // Begins painting `dirty` of window `windowId`; the destructor ends it.
    WebCanvas(int windowId, const platform::Rect& dirty, WebFonts& fonts);
    ~WebCanvas() override;
    WebCanvas(const WebCanvas&) = delete;
    WebCanvas& operator=(const WebCanvas&) = delete;

    void setClip(const platform::Rect& clip) override;
    void fillRect(const platform::Rect& rect, platform::Rgb colour) override;
    void ellipse(const platform::Rect& bounds, platform::Rgb pen, int penWidth, platform::Rgb fill) override;
    void line(platform::Point from, platform::Point to, platform::Rgb colour) override;
    void dottedRect(const platform::Rect& rect, platform::Rgb colour) override;
    void text(platform::Point origin, const platform::FontSpec& font, std::string_view utf8,
              platform::Rgb colour) override;
    void image(platform::Point origin, const platform::Image& image, const platform::Rect& source) override;

private:
    int windowId_;
    platform::Rect dirty_;
    WebFonts& fonts_;
};

}  // namespace classlib::web
