#include "classlib/backends/x11/X11Canvas.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xutil.h>
// The rectangles of a region; Xlib offers no call that lists them.
#include <X11/Xregion.h>

#include "classlib/backends/common/DottedOutline.h"
#include "classlib/backends/x11/EllipseRuns.h"

namespace classlib::x11 {
namespace {

using platform::Rect;

void useColour(platform::Rgb c) { fl_color(c.r, c.g, c.b); }

// X takes 16-bit coordinates and sizes; a rectangle reduced to the window
// (or a little beyond it) cannot overflow them.
XRectangle toXRectangle(const Rect& r) {
    return XRectangle{static_cast<short>(r.left), static_cast<short>(r.top), static_cast<unsigned short>(r.width()),
                      static_cast<unsigned short>(r.height())};
}

// Fills a batch of runs in the current colour with one request.
void fillSpans(const std::vector<XRectangle>& runs) {
    if (runs.empty()) return;
    XFillRectangles(fl_display, fl_window, fl_gc, const_cast<XRectangle*>(runs.data()),
                    static_cast<int>(runs.size()));
}

}  // namespace

X11Canvas::X11Canvas(FontResolver& fonts, EllipseCache& ellipses, EllipseStamps& stamps, GC fillGc,
                     platform::Size client, Fl_Region damage, bool fltkClipped)
    : fonts_(fonts),
      ellipses_(ellipses),
      stamps_(stamps),
      fillGc_(fillGc),
      client_{0, 0, client.width, client.height},
      damage_(damage),
      fltkClipped_(fltkClipped) {}

X11Canvas::~X11Canvas() {
    sendHeldFill();
    if (clipPushed_) fl_pop_clip();
    // Leave the GC as FLTK expects to find it.
    XSetLineAttributes(fl_display, fl_gc, 0, LineSolid, CapButt, JoinMiter);
}

void X11Canvas::setClip(const Rect& clip) {
    const Rect r = clip.intersected(client_.inflated(1));
    // Every control sets its clip twice (its canvas, then the form).
    if (clipSet_ && r == clip_) return;
    clip_ = r;
    clipSet_ = true;
    clipUnsent_ = true;
}

int X11Canvas::visibility(const Rect& rect) const {
    const Rect inClip = clipSet_ ? rect.intersected(clip_) : rect;
    if (inClip.empty()) return RectangleOut;
    const int inDamage = damage_ == nullptr ? RectangleIn
                                            : XRectInRegion(damage_, inClip.left, inClip.top,
                                                            static_cast<unsigned>(inClip.width()),
                                                            static_cast<unsigned>(inClip.height()));
    if (inDamage == RectangleOut) return RectangleOut;
    return inClip == rect ? inDamage : RectanglePart;
}

std::vector<Rect> X11Canvas::clipped(const Rect& rect) const {
    const Rect inClip = clipSet_ ? rect.intersected(clip_) : rect;
    if (inClip.empty()) return {};
    if (damage_ == nullptr) return {inClip};
    std::vector<Rect> pieces;
    for (long index = 0; index < damage_->numRects; ++index) {
        const BOX& box = damage_->rects[index];
        const Rect piece = inClip.intersected(Rect{box.x1, box.y1, box.x2, box.y2});
        if (!piece.empty()) pieces.push_back(piece);
    }
    return pieces;
}

void X11Canvas::applyClip() {
    if (!fltkClipped_) {
        // FLTK's stack (which its text drawing reads) and its GC get the
        // damaged region now, as FLTK's own repaint would have given them.
        fltkClipped_ = true;
        Fl_Region copy = nullptr;
        if (damage_ != nullptr) {
            copy = XCreateRegion();
            XUnionRegion(damage_, copy, copy);
        }
        fl_clip_region(copy);
    }
    if (!clipUnsent_) return;
    clipUnsent_ = false;
    Fl_Region wanted = XCreateRegion();
    for (const Rect& piece : clipped(clip_)) {
        XRectangle box = toXRectangle(piece);
        XUnionRectWithRegion(&box, wanted, wanted);
    }
    // A clip equal to the one the server has (the form's, which is the
    // damaged region itself) is not sent again.
    if (Fl_Region current = fl_clip_region(); current != nullptr && XEqualRegion(current, wanted)) {
        XDestroyRegion(wanted);
        return;
    }
    if (!clipPushed_) {
        // fl_push_clip intersects with what is below it on FLTK's clip
        // stack, i.e. the damaged region: the same region as `wanted`.
        XDestroyRegion(wanted);
        fl_push_clip(clip_.left, clip_.top, clip_.width(), clip_.height());
        clipPushed_ = true;
        return;
    }
    // Replacing our own entry costs one request where a pop and a push
    // cost two; the stack stays right for FLTK's text drawing, which reads
    // its top.
    fl_clip_region(wanted);
}

void X11Canvas::sendFill(const std::vector<Rect>& pieces, platform::Rgb colour) {
    if (pieces.empty()) return;
    // Xlib sends the colour only when it differs from the GC's.
    XSetForeground(fl_display, fillGc_, fl_xpixel(colour.r, colour.g, colour.b));
    std::vector<XRectangle> boxes;
    boxes.reserve(pieces.size());
    for (const Rect& piece : pieces) boxes.push_back(toXRectangle(piece));
    XFillRectangles(fl_display, fl_window, fillGc_, boxes.data(), static_cast<int>(boxes.size()));
}

void X11Canvas::sendHeldFillWithin(const Rect& rect) {
    if (heldFill_.empty()) return;
    sendFill(heldFill_.takeWithin(rect), heldFill_.colour());
}

void X11Canvas::sendHeldFill() {
    if (heldFill_.empty()) return;
    sendFill(heldFill_.takeAll(), heldFill_.colour());
}

void X11Canvas::fillRect(const Rect& rect, platform::Rgb colour) {
    const Rect r = rect.intersected(client_.inflated(1));
    if (r.empty()) return;
    sendHeldFill();
    heldFill_.hold(clipped(r), colour);
}

void X11Canvas::ellipse(const Rect& bounds, platform::Rgb pen, int penWidth, platform::Rgb fill) {
    if (bounds.empty()) return;
    // The form repaints the bounding box of what was invalidated, so a lamp
    // between two that changed comes here too although FLTK's damage region
    // clips all of it away; skip it before sending its runs.
    // (Asked of the clip as the library set it, which may not have been
    // sent to the server: a stamped lamp does not need it there.)
    if (bounds.right <= 0 || bounds.bottom <= 0 || bounds.left >= SHRT_MAX || bounds.top >= SHRT_MAX) return;
    const int visible = visibility(bounds);
    if (visible == RectangleOut) return;
    const EllipseRuns& runs = ellipses_.runs(bounds, penWidth);
    // On a fill still held, wholly inside it and the clip, the ellipse and
    // the fill around it are one opaque copy, and the fill is not sent
    // there at all. The tile spans what the control shows of the piece of
    // the fill it lies on (a lamp's box, beside the lamp), so that no
    // strips of fill are left beside it; on a fill held in several pieces
    // (a damaged region of many rectangles) it spans the lamp's bounds.
    if (visible == RectangleIn) {
        std::optional<Rect> area = heldFill_.pieceHolding(bounds);
        if (area && clipSet_) area = area->intersected(clip_);
        if (!area && heldFill_.covers(bounds)) area = bounds;
        if (area && stamps_.tile(fl_window, *area, bounds, penWidth, pen, fill, heldFill_.colour(), runs)) {
            heldFill_.drop(*area);
            return;
        }
    }
    sendHeldFillWithin(bounds);
    // Wholly inside the clip (Xlib's RectangleIn), the ellipse's own mask
    // is the only clip it needs: one copy draws it. Cut by the clip, it is
    // sent as runs, which the server clips.
    if (visible == RectangleIn && stamps_.stamp(fl_window, bounds, penWidth, pen, fill, runs)) return;
    applyClip();
    useColour(pen);
    fillSpans(runs.pen);
    useColour(fill);
    fillSpans(runs.fill);
}

void X11Canvas::line(platform::Point from, platform::Point to, platform::Rgb colour) {
    sendHeldFillWithin(Rect{std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x) + 1,
                            std::max(from.y, to.y) + 1});
    applyClip();
    useColour(colour);
    // CapNotLast leaves out the final point of a zero-width line, which is
    // the convention the library draws its bevels with.
    XSetLineAttributes(fl_display, fl_gc, 0, LineSolid, CapNotLast, JoinMiter);
    XDrawLine(fl_display, fl_window, fl_gc, from.x, from.y, to.x, to.y);
    XSetLineAttributes(fl_display, fl_gc, 0, LineSolid, CapButt, JoinMiter);
}

void X11Canvas::dottedRect(const Rect& rect, platform::Rgb colour) {
    std::vector<XPoint> points;
    for (const platform::Point p : backends::dottedOutline(rect)) {
        if (client_.inflated(1).contains(p))
            points.push_back(XPoint{static_cast<short>(p.x), static_cast<short>(p.y)});
    }
    if (points.empty()) return;
    sendHeldFillWithin(rect);
    applyClip();
    useColour(colour);
    XDrawPoints(fl_display, fl_window, fl_gc, points.data(), static_cast<int>(points.size()),
                CoordModeOrigin);
}

void X11Canvas::text(platform::Point origin, const platform::FontSpec& font, std::string_view utf8,
                     platform::Rgb colour) {
    if (utf8.empty()) return;
    const platform::FontMetrics metrics = fonts_.select(font, utf8);
    // Where the glyphs land is Xft's to say.
    sendHeldFill();
    applyClip();
    useColour(colour);
    fl_draw(utf8.data(), static_cast<int>(std::min<std::size_t>(utf8.size(), INT_MAX)), origin.x,
            origin.y + metrics.ascent);
}

void X11Canvas::image(platform::Point origin, const platform::Image& image, const Rect& source) {
    const Rect src = source.intersected(Rect{0, 0, image.width, image.height});
    if (src.empty() || image.argb.size() < static_cast<std::size_t>(image.width) *
                                               static_cast<std::size_t>(image.height))
        return;
    sendHeldFillWithin(Rect::fromBounds(origin.x, origin.y, src.width(), src.height()));
    applyClip();
    // Transparent pixels are skipped by drawing each row as runs of opaque
    // pixels; the pictures are small glyphs, so a few requests per row cost
    // nothing worth a mask pixmap.
    std::vector<unsigned char> rgb(static_cast<std::size_t>(src.width()) * 3);
    for (int y = src.top; y < src.bottom; ++y) {
        const std::uint32_t* row =
            image.argb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
        int x = src.left;
        while (x < src.right) {
            while (x < src.right && (row[x] >> 24) == 0) ++x;
            const int runStart = x;
            while (x < src.right && (row[x] >> 24) != 0) {
                const std::uint32_t p = row[x];
                unsigned char* out = rgb.data() + static_cast<std::size_t>(x - runStart) * 3;
                out[0] = static_cast<unsigned char>(p >> 16);
                out[1] = static_cast<unsigned char>(p >> 8);
                out[2] = static_cast<unsigned char>(p);
                ++x;
            }
            if (x > runStart)
                fl_draw_image(rgb.data(), origin.x + runStart - src.left, origin.y + y - src.top,
                              x - runStart, 1, 3, 0);
        }
    }
}

}  // namespace classlib::x11
