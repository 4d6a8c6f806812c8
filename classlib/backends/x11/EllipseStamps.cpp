/*
 * Draws an ellipse by copying a pixmap kept on the X server, either through a GC clipped to the
 * ellipse (stamp) or as an opaque rectangle that includes the background (tile). Both first check
 * that the size and position can be kept, then look up what they need by geometry and colour,
 * paint it from the runs on a miss, and issue one XCopyArea. The keys hold neither the target nor
 * the runs, so targets must share the depth of FLTK's visual, and the runs passed must be those of
 * the given bounds and pen width. Each cache is emptied whole when it reaches kLimit.
 */
#include "classlib/backends/x11/EllipseStamps.h"

#include <initializer_list>
#include <utility>
#include <vector>

#include <FL/Fl.H>
#include <FL/x.H>

namespace classlib::x11 {
namespace {

// Larger ellipses are not kept: a pixmap of their size would cost the
// server more memory than their runs cost time.
constexpr int kLargest = 1024;
// Bounds an XRectangle and the copy's 16-bit coordinates hold.
constexpr int kReach = 16384;

// Empty bounds are refused because X rejects a pixmap of zero width or height. Bounds from 100 to
// 1124 are 1024 wide and still pass; one pixel more does not.
bool keptAsPixmap(const platform::Rect& bounds) {
    return !bounds.empty() && bounds.width() <= kLargest && bounds.height() <= kLargest && bounds.left >= -kReach &&
           bounds.top >= -kReach && bounds.right <= kReach && bounds.bottom <= kReach;
}

// Used only to build map keys, never as an X pixel value: red 1, green 2, blue 3 gives 0x010203,
// so distinct colours never share a key.
unsigned packed(platform::Rgb c) { return (unsigned{c.r} << 16) | (unsigned{c.g} << 8) | unsigned{c.b}; }

// Fills `runs`, moved so that the corner of `origin` is at 0,0, on `target`.
void fillRuns(Drawable target, GC gc, const std::vector<XRectangle>& runs, const platform::Rect& origin) {
    if (runs.empty()) return;
    // Works on a copy, since the caller's runs stay in window coordinates and are used again for
    // other pixmaps.
    std::vector<XRectangle> moved(runs);
    for (XRectangle& r : moved) {
        // With an origin whose left is 100, a run at x 105 lands at 5 in the pixmap.
        r.x = static_cast<short>(r.x - origin.left);
        r.y = static_cast<short>(r.y - origin.top);
    }
    XFillRectangles(fl_display, target, gc, moved.data(), static_cast<int>(moved.size()));
}

// A pixmap over `area`, in the screen's depth: all of it `ground`, then
// each layer's runs (in `area`'s coordinates) in its colour, in order.
using Layer = std::pair<platform::Rgb, const std::vector<XRectangle>*>;
// The caller owns the pixmap returned and must free it; here it goes into a cache that does so.
Pixmap paintedPixmap(Drawable target, const platform::Rect& area, platform::Rgb ground,
                     std::initializer_list<Layer> layers) {
    const auto width = static_cast<unsigned>(area.width());
    const auto height = static_cast<unsigned>(area.height());
    // `target` only tells the server which screen to use. The depth must equal that of the window
    // copied to, or XCopyArea fails with BadMatch.
    const Pixmap pixmap = XCreatePixmap(fl_display, target, width, height, static_cast<unsigned>(fl_visual->depth));
    GC gc = XCreateGC(fl_display, pixmap, 0, nullptr);
    XSetForeground(fl_display, gc, fl_xpixel(ground.r, ground.g, ground.b));
    XFillRectangle(fl_display, pixmap, gc, 0, 0, width, height);
    for (const auto& [colour, runs] : layers) {
        XSetForeground(fl_display, gc, fl_xpixel(colour.r, colour.g, colour.b));
        fillRuns(pixmap, gc, *runs, area);
    }
    XFreeGC(fl_display, gc);
    return pixmap;
}

}  // namespace

EllipseStamps::~EllipseStamps() {
    // The display outlives every window; without it there is nothing to free.
    if (fl_display == nullptr) return;
    releaseShapes();
    releaseColours();
    releaseTiles();
    if (tileGc_ != nullptr) XFreeGC(fl_display, tileGc_);
}

// Frees each mask together with the GC that clips to it, so any GC handed out by shapeGc earlier
// is dead after this.
void EllipseStamps::releaseShapes() {
    for (const auto& [key, shape] : shapes_) {
        XFreeGC(fl_display, shape.second);
        XFreePixmap(fl_display, shape.first);
    }
    shapes_.clear();
}

void EllipseStamps::releaseColours() {
    for (const auto& [key, pixmap] : colours_) XFreePixmap(fl_display, pixmap);
    colours_.clear();
}

void EllipseStamps::releaseTiles() {
    for (const auto& [key, pixmap] : tiles_) XFreePixmap(fl_display, pixmap);
    tiles_.clear();
}

// The GC returned stays owned by the cache and is good until the next flush of shapes_, so callers
// use it at once and don't keep it.
GC EllipseStamps::shapeGc(Drawable target, const ShapeKey& key, const platform::Rect& bounds,
                          const EllipseRuns& runs) {
    if (const auto found = shapes_.find(key); found != shapes_.end()) return found->second.second;
    // Flushing comes before the new entry is built, so the GC about to be returned is not among
    // those freed.
    if (shapes_.size() >= kLimit) releaseShapes();
    const auto width = static_cast<unsigned>(bounds.width());
    const auto height = static_cast<unsigned>(bounds.height());
    // A clip mask must have depth 1, whatever the depth of the window.
    const Pixmap mask = XCreatePixmap(fl_display, target, width, height, 1);
    GC maskGc = XCreateGC(fl_display, mask, 0, nullptr);
    // A new pixmap's contents are undefined, so every bit is cleared before the runs set theirs.
    XSetForeground(fl_display, maskGc, 0);
    XFillRectangle(fl_display, mask, maskGc, 0, 0, width, height);
    XSetForeground(fl_display, maskGc, 1);
    fillRuns(mask, maskGc, runs.pen, bounds);
    fillRuns(mask, maskGc, runs.fill, bounds);
    XFreeGC(fl_display, maskGc);

    // No exposure events: the source is a pixmap, always complete.
    XGCValues values{};
    // Left on, each copy would make the server send back a NoExpose event.
    values.graphics_exposures = False;
    values.clip_mask = mask;
    // The clip origin is in the target's coordinates, which is why position is part of the key:
    // the same ellipse moved by one pixel gets a GC of its own.
    values.clip_x_origin = bounds.left;
    values.clip_y_origin = bounds.top;
    GC gc = XCreateGC(fl_display, target, GCGraphicsExposures | GCClipMask | GCClipXOrigin | GCClipYOrigin,
                      &values);
    shapes_.emplace(key, std::make_pair(mask, gc));
    return gc;
}

Pixmap EllipseStamps::colourPixmap(Drawable target, const ColourKey& key, const platform::Rect& bounds,
                                   platform::Rgb pen, platform::Rgb fill, const EllipseRuns& runs) {
    if (const auto found = colours_.find(key); found != colours_.end()) return found->second;
    if (colours_.size() >= kLimit) releaseColours();
    // Everything the fill colour, then the outline over it: the mask keeps
    // only the ellipse's own pixels.
    const Pixmap pixmap = paintedPixmap(target, bounds, fill, {{pen, &runs.pen}});
    colours_.emplace(key, pixmap);
    return pixmap;
}

Pixmap EllipseStamps::tilePixmap(Drawable target, const platform::Rect& area, const platform::Rect& bounds,
                                  int penWidth, platform::Rgb pen, platform::Rgb fill, platform::Rgb background,
                                  const EllipseRuns& runs) {
    // Both rectangles are in the key because the ellipse's place inside the tile depends on them:
    // area left 90 and bounds left 100 paint it 10 pixels in.
    const TileKey key{area.left, area.top, area.right, area.bottom, bounds.left, bounds.top, bounds.right,
                      bounds.bottom, penWidth, packed(pen), packed(fill), packed(background)};
    if (const auto found = tiles_.find(key); found != tiles_.end()) return found->second;
    if (tiles_.size() >= kLimit) releaseTiles();
    // In the order stamp() gives the pixels: the outline wins over the fill.
    const Pixmap pixmap = paintedPixmap(target, area, background, {{fill, &runs.fill}, {pen, &runs.pen}});
    tiles_.emplace(key, pixmap);
    return pixmap;
}

bool EllipseStamps::tile(Drawable target, const platform::Rect& area, const platform::Rect& bounds, int penWidth,
                         platform::Rgb pen, platform::Rgb fill, platform::Rgb background, const EllipseRuns& runs) {
    // The intersection equals the bounds only when the area holds the whole ellipse; otherwise the
    // tile would cut it off.
    if (!keptAsPixmap(area) || area.intersected(bounds) != bounds) return false;
    // Made on first use because XCreateGC needs a drawable, and kept when the tiles are flushed
    // since it depends on none of them.
    if (tileGc_ == nullptr) {
        XGCValues values{};
        values.graphics_exposures = False;
        tileGc_ = XCreateGC(fl_display, target, GCGraphicsExposures, &values);
    }
    const Pixmap source = tilePixmap(target, area, bounds, penWidth, pen, fill, background, runs);
    XCopyArea(fl_display, source, target, tileGc_, 0, 0, static_cast<unsigned>(area.width()),
              static_cast<unsigned>(area.height()), area.left, area.top);
    return true;
}

bool EllipseStamps::stamp(Drawable target, const platform::Rect& bounds, int penWidth, platform::Rgb pen,
                          platform::Rgb fill, const EllipseRuns& runs) {
    if (!keptAsPixmap(bounds)) return false;
    const ShapeKey shape{bounds.left, bounds.top, bounds.right, bounds.bottom, penWidth};
    const ColourKey colour{bounds.left, bounds.top, bounds.right, bounds.bottom, penWidth, packed(pen),
                           packed(fill)};
    // Fetching the colours next may flush colours_ but never shapes_, so this GC is still valid at
    // the copy.
    GC gc = shapeGc(target, shape, bounds, runs);
    const Pixmap source = colourPixmap(target, colour, bounds, pen, fill, runs);
    XCopyArea(fl_display, source, target, gc, 0, 0, static_cast<unsigned>(bounds.width()),
              static_cast<unsigned>(bounds.height()), bounds.left, bounds.top);
    return true;
}

}  // namespace classlib::x11
