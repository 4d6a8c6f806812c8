/*
 * Paints shapes, text and images straight into the rows of a PixelBuffer. Shapes come down to
 * fillRow() for runs and plot() for single points, which do the cutting; image() cuts its own
 * rectangle and text() hands the clip to the rasteriser. The writes rely on clip_ lying inside
 * region_, and region_ inside the picture as it was at construction, so the buffer must not shrink
 * while a canvas draws on it.
 */
#include "classlib/backends/pixels/PixelCanvas.h"

#include <algorithm>
#include <cstdlib>

#include "classlib/backends/common/DottedOutline.h"
#include "classlib/backends/common/EllipseSpans.h"

namespace classlib::pixels {

using platform::Point;
using platform::Rect;
using platform::Rgb;

PixelCanvas::PixelCanvas(PixelBuffer& target, const Rect& region, TextRasteriser& text)
    : target_(target), text_(text), region_(region.intersected(target.bounds())), clip_(region_) {}

// Cuts against region_ and not the previous clip, so a later call can widen the clip again.
void PixelCanvas::setClip(const Rect& clip) { clip_ = clip.intersected(region_); }

void PixelCanvas::plot(int x, int y, std::uint32_t pixel) {
    if (clip_.contains({x, y})) target_.row(y)[x] = pixel;
}

void PixelCanvas::fillRow(int y, int left, int right, std::uint32_t pixel) {
    if (y < clip_.top || y >= clip_.bottom) return;
    left = std::max(left, clip_.left);
    right = std::min(right, clip_.right);
    // A run wholly outside the clip ends up with left at or past right, and std::fill must not get
    // a reversed range.
    if (left >= right) return;
    std::uint32_t* row = target_.row(y);
    std::fill(row + left, row + right, pixel);
}

void PixelCanvas::fillRect(const Rect& rect, Rgb colour) {
    const Rect r = rect.intersected(clip_);
    const std::uint32_t pixel = packRgb(colour);
    for (int y = r.top; y < r.bottom; ++y) fillRow(y, r.left, r.right, pixel);
}

void PixelCanvas::ellipse(const Rect& bounds, Rgb pen, int penWidth, Rgb fill) {
    // Spares working out the spans of an ellipse that cannot show.
    if (bounds.intersected(clip_).empty()) return;
    const backends::EllipseSpanSet spans = backends::outlinedEllipseSpans(bounds, penWidth);
    const std::uint32_t penPixel = packRgb(pen);
    const std::uint32_t fillPixel = packRgb(fill);
    for (const backends::Span& s : spans.pen) fillRow(s.y, s.left, s.right, penPixel);
    for (const backends::Span& s : spans.fill) fillRow(s.y, s.left, s.right, fillPixel);
}

void PixelCanvas::line(Point from, Point to, Rgb colour) {
    const std::uint32_t pixel = packRgb(colour);
    // From x = 2 to 5 this fills 2, 3, 4; from 5 to 2 it fills 5, 4, 3, as the range 3 to 6
    // exclusive.
    if (from.y == to.y) {
        // The end point is left out whichever way the line runs.
        if (from.x <= to.x) fillRow(from.y, from.x, to.x, pixel);
        else fillRow(from.y, to.x + 1, from.x + 1, pixel);
        return;
    }
    // Any other line by Bresenham's walk, every point but the last.
    const int dx = std::abs(to.x - from.x);
    // Kept negative, so that one error term serves both axes in the tests below.
    const int dy = -std::abs(to.y - from.y);
    const int sx = from.x < to.x ? 1 : -1;
    const int sy = from.y < to.y ? 1 : -1;
    int error = dx + dy;
    Point p = from;
    while (p != to) {
        plot(p.x, p.y, pixel);
        // Both tests use the error from before either step, so one turn can move diagonally. From
        // (0, 0) to (2, 1) the error starts at 1, both tests pass, and the points plotted are (0,
        // 0) and (1, 1).
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            p.x += sx;
        }
        if (twice <= dx) {
            error += dx;
            p.y += sy;
        }
    }
}

void PixelCanvas::dottedRect(const Rect& rect, Rgb colour) {
    // The clip is widened by a pixel so that an outline just touching it is still walked; plot()
    // then cuts each dot.
    if (rect.intersected(clip_.inflated(1)).empty()) return;
    const std::uint32_t pixel = packRgb(colour);
    for (const Point p : backends::dottedOutline(rect)) plot(p.x, p.y, pixel);
}

void PixelCanvas::text(Point origin, const platform::FontSpec& font, std::string_view utf8, Rgb colour) {
    if (utf8.empty() || clip_.empty()) return;
    text_.draw(target_, clip_, origin, font, utf8, colour);
}

void PixelCanvas::image(Point origin, const platform::Image& picture, const Rect& source) {
    // A picture holding fewer pixels than its size calls for is not drawn, since the copy would
    // read past its end.
    const Rect src = source.intersected({0, 0, picture.width, picture.height});
    if (src.empty() ||
        picture.argb.size() < static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
        return;
    // Where the part lands, cut to the clip, back in the picture's own
    // coordinates.
    const int dx = origin.x - src.left;
    const int dy = origin.y - src.top;
    // With origin.x 10 and src.left 4, dx is 6, so target column 10 reads picture column 4.
    const Rect drawn = src.offset(dx, dy).intersected(clip_);
    for (int y = drawn.top; y < drawn.bottom; ++y) {
        const std::uint32_t* in = picture.argb.data() + static_cast<std::size_t>(y - dy) * picture.width;
        std::uint32_t* out = target_.row(y);
        for (int x = drawn.left; x < drawn.right; ++x) {
            // The alpha byte is masked off on writing because the buffer's pixels are 0x00RRGGBB
            // and are compared whole.
            const std::uint32_t p = in[x - dx];
            // Alpha 0 is the picture's transparent colour; anything else is
            // drawn opaque.
            if ((p >> 24) != 0) out[x] = p & 0x00FFFFFFu;
        }
    }
}

}  // namespace classlib::pixels
