/*
 * Turns each drawing call into an entry in the op list and, for everything but text, into pixels
 * in the raster. The op is stored first, with its unclipped geometry and the clip in force, so a
 * shape the clip hides is still listed. Pixels then have to pass the clip, which cannot reach
 * outside the region given at construction, and the raster's own bounds check. With rasterising
 * off the list fills as before and the raster stays untouched.
 */
#include "classlib/backends/headless/RecordingCanvas.h"

#include "classlib/backends/common/DottedOutline.h"
#include "classlib/backends/common/EllipseSpans.h"

namespace classlib::headless {

void Raster::resize(int width, int height) {
    width_ = width;
    height_ = height;
    // Overwrites every pixel, so a resize drops the old picture even when the size stays the same.
    // Neither dimension may be negative, since the cast would turn it into a huge count.
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), Rgb{});
}

Rgb Raster::at(int x, int y) const {
    // A point outside reads as a default colour, the same as a pixel not yet painted.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

void Raster::set(int x, int y, Rgb colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = colour;
}

RecordingCanvas::RecordingCanvas(Raster& raster, std::vector<DrawOp>& ops, const Rect& region, bool rasterise)
    : raster_(raster), ops_(ops), region_(region), clip_(region), rasterise_(rasterise) {}

// Each clip replaces the last one instead of narrowing it: the intersection is with the region, so
// a later call can widen the clip again.
void RecordingCanvas::setClip(const Rect& clip) { clip_ = clip.intersected(region_); }

void RecordingCanvas::plot(int x, int y, Rgb colour) {
    if (rasterise_ && clip_.contains({x, y})) raster_.set(x, y, colour);
}

void RecordingCanvas::fillRect(const Rect& rect, Rgb colour) {
    ops_.push_back({DrawOp::Kind::FillRect, rect, clip_, colour, {}, 0, {}, {}});
    if (!rasterise_) return;
    // Clipping once here spares a test per pixel. Right and bottom are exclusive: left 2 and right
    // 5 fill columns 2, 3 and 4.
    const Rect r = rect.intersected(clip_);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) raster_.set(x, y, colour);
}

void RecordingCanvas::ellipse(const Rect& bounds, Rgb pen, int penWidth, Rgb fill) {
    ops_.push_back({DrawOp::Kind::Ellipse, bounds, clip_, pen, fill, penWidth, {}, {}});
    if (!rasterise_) return;
    // The spans both real backends paint, so that what the tests read here
    // is what a screen shows, pixel for pixel.
    const backends::EllipseSpanSet spans = backends::outlinedEllipseSpans(bounds, penWidth);
    auto paint = [&](const backends::Span& span, Rgb colour) {
        for (int x = span.left; x < span.right; ++x) plot(x, span.y, colour);
    };
    for (const backends::Span& span : spans.pen) paint(span, pen);
    for (const backends::Span& span : spans.fill) paint(span, fill);
}

void RecordingCanvas::line(Point from, Point to, Rgb colour) {
    ops_.push_back({DrawOp::Kind::Line, {from.x, from.y, to.x, to.y}, clip_, colour, {}, 1, {}, {}});
    // Only the straight lines the library draws: horizontal or vertical.
    if (from.y == to.y) {
        // The far end is left out and direction does not matter: 2 to 5 and 5 to 2 both plot 2, 3
        // and 4 or 3 and 4 with 2, and equal ends plot nothing.
        for (int x = std::min(from.x, to.x); x < std::max(from.x, to.x); ++x) plot(x, from.y, colour);
    } else if (from.x == to.x) {
        for (int y = std::min(from.y, to.y); y < std::max(from.y, to.y); ++y) plot(from.x, y, colour);
    }
}

void RecordingCanvas::dottedRect(const Rect& rect, Rgb colour) {
    ops_.push_back({DrawOp::Kind::DottedRect, rect, clip_, colour, {}, 1, {}, {}});
    for (const Point p : backends::dottedOutline(rect)) plot(p.x, p.y, colour);
}

void RecordingCanvas::text(Point origin, const platform::FontSpec& font, std::string_view utf8, Rgb colour) {
    ops_.push_back({DrawOp::Kind::Text, {origin.x, origin.y, origin.x, origin.y}, clip_, colour, {}, 0,
                    std::string(utf8), font});
}

void RecordingCanvas::image(Point origin, const platform::Image& img, const Rect& source) {
    ops_.push_back({DrawOp::Kind::Image, {origin.x, origin.y, origin.x + source.width(), origin.y + source.height()},
                    clip_, {}, {}, 0, {}, {}});
    for (int y = source.top; y < source.bottom; ++y) {
        for (int x = source.left; x < source.right; ++x) {
            if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
            const std::uint32_t p = img.argb[static_cast<std::size_t>(y * img.width + x)];
            // Alpha only decides whether a pixel is drawn. Zero skips it and leaves what lies
            // beneath; any other value paints the full colour without blending.
            if ((p >> 24) == 0) continue;
            // The corner of `source` lands on `origin`: with source.left 16 and origin.x 100,
            // image column 18 goes to 102.
            plot(origin.x + x - source.left, origin.y + y - source.top,
                 {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)});
        }
    }
}

std::optional<Rgb> RecordingCanvas::systemColour(platform::SystemColour colour) {
    // The answer is per colour: a scheme that lacks this one gives nullopt, just as having no
    // scheme does.
    if (scheme_ == nullptr) return std::nullopt;
    const auto it = scheme_->find(colour);
    if (it == scheme_->end()) return std::nullopt;
    return it->second;
}

}  // namespace classlib::headless
