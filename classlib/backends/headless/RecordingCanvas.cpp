/*
 * Turns each drawing call into a DrawOp in the caller's list and, when rasterising, passes the
 * same call on to a pixel canvas. The record is made first and in call order, whether or not
 * pixels are drawn. The raster and the list belong to the caller and must outlive the canvas.
 */
#include "classlib/backends/headless/RecordingCanvas.h"

#include <utility>

namespace classlib::headless {

RecordingCanvas::RecordingCanvas(Raster& raster, std::vector<DrawOp>& ops, const Rect& region,
                                 pixels::TextRasteriser& text, bool rasterise)
    : pixels_(raster, region, text), ops_(ops), rasterise_(rasterise) {}

// The clip is filled in here, so callers leave that field empty.
void RecordingCanvas::record(DrawOp op) {
    op.clip = pixels_.clip();
    ops_.push_back(std::move(op));
}

// Forwarded even when not rasterising, because record() reads the clip back from the pixel canvas.
void RecordingCanvas::setClip(const Rect& clip) { pixels_.setClip(clip); }

void RecordingCanvas::fillRect(const Rect& rect, Rgb colour) {
    record({DrawOp::Kind::FillRect, rect, {}, colour, {}, 0, {}, {}});
    if (rasterise_) pixels_.fillRect(rect, colour);
}

void RecordingCanvas::ellipse(const Rect& bounds, Rgb pen, int penWidth, Rgb fill) {
    record({DrawOp::Kind::Ellipse, bounds, {}, pen, fill, penWidth, {}, {}});
    if (rasterise_) pixels_.ellipse(bounds, pen, penWidth, fill);
}

void RecordingCanvas::line(Point from, Point to, Rgb colour) {
    record({DrawOp::Kind::Line, {from.x, from.y, to.x, to.y}, {}, colour, {}, 1, {}, {}});
    if (rasterise_) pixels_.line(from, to, colour);
}

void RecordingCanvas::dottedRect(const Rect& rect, Rgb colour) {
    record({DrawOp::Kind::DottedRect, rect, {}, colour, {}, 1, {}, {}});
    if (rasterise_) pixels_.dottedRect(rect, colour);
}

void RecordingCanvas::text(Point origin, const platform::FontSpec& font, std::string_view utf8, Rgb colour) {
    record({DrawOp::Kind::Text, {origin.x, origin.y, origin.x, origin.y}, {}, colour, {}, 0, std::string(utf8), font});
    if (rasterise_) pixels_.text(origin, font, utf8, colour);
}

void RecordingCanvas::image(Point origin, const platform::Image& img, const Rect& source) {
    // Only the destination is kept, sized by the source: a 16 by 16 source at (10, 20) records 10,
    // 20, 26, 36.
    record({DrawOp::Kind::Image, {origin.x, origin.y, origin.x + source.width(), origin.y + source.height()}, {}, {},
            {}, 0, {}, {}});
    if (rasterise_) pixels_.image(origin, img, source);
}

std::optional<Rgb> RecordingCanvas::systemColour(platform::SystemColour colour) {
    if (scheme_ == nullptr) return std::nullopt;
    const auto it = scheme_->find(colour);
    // A scheme may hold only some colours; a missing one answers as if there were no scheme.
    if (it == scheme_->end()) return std::nullopt;
    return it->second;
}

}  // namespace classlib::headless
