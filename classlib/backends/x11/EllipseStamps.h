#pragma once
// Ellipses drawn with one request each. The lamps repaint the same bounds
// in a few colours at every step, and an ellipse sent as its runs costs the
// server some two hundred rectangles. So each (bounds, pen width) gets a
// 1-bit mask of its pixels (pen and fill, from the same runs) held as the
// clip mask of a GC of its own, and each colour pair a pixmap painted once
// from the runs; a repaint is then one XCopyArea through that GC. The pixels
// are the runs' pixels exactly.
//
// Where the ellipse lies on a plain colour that nothing has drawn over yet
// (the form's background, filled just before), a tile of that colour with
// the ellipse on it, as large as the plain area allows, is copied instead: opaque, with no mask, which
// costs the server one block copy where a mask clips the copy to the
// ellipse's runs, and the background under it need not be filled first.

#include <map>
#include <tuple>

#include <X11/Xlib.h>

#include "classlib/backends/x11/EllipseRuns.h"
#include "classlib/platform/Backend.h"

namespace classlib::x11 {

class EllipseStamps {
public:
    EllipseStamps() = default;
    ~EllipseStamps();
    EllipseStamps(const EllipseStamps&) = delete;
    EllipseStamps& operator=(const EllipseStamps&) = delete;

    // Copies the ellipse with outline `pen` (penWidth wide) and fill `fill`
    // onto `target` (of FLTK's visual) with one request. The caller has made
    // sure that no clip applies to the bounds. False, with nothing drawn,
    // for bounds too large to keep as pixmaps; the caller sends the runs.
    bool stamp(Drawable target, const platform::Rect& bounds, int penWidth, platform::Rgb pen,
               platform::Rgb fill, const EllipseRuns& runs);
    // The same ellipse over `background`, on all of `area` (which holds the
    // bounds): every pixel of the area is written, those outside the
    // ellipse in `background`. False, with nothing drawn, where stamp()
    // would be.
    bool tile(Drawable target, const platform::Rect& area, const platform::Rect& bounds, int penWidth,
              platform::Rgb pen, platform::Rgb fill, platform::Rgb background, const EllipseRuns& runs);

private:
    using ShapeKey = std::tuple<int, int, int, int, int>;  // bounds, pen width
    using ColourKey = std::tuple<int, int, int, int, int, unsigned, unsigned>;  // + pen, fill

    // A GC whose clip mask is the ellipse's pixels, placed at its bounds.
    GC shapeGc(Drawable target, const ShapeKey& key, const platform::Rect& bounds, const EllipseRuns& runs);
    // The ellipse's colours over the whole of its bounds.
    Pixmap colourPixmap(Drawable target, const ColourKey& key, const platform::Rect& bounds, platform::Rgb pen,
                        platform::Rgb fill, const EllipseRuns& runs);
    // The ellipse painted over its background, for tile().
    Pixmap tilePixmap(Drawable target, const platform::Rect& area, const platform::Rect& bounds, int penWidth,
                      platform::Rgb pen, platform::Rgb fill, platform::Rgb background, const EllipseRuns& runs);
    void releaseShapes();
    void releaseColours();
    void releaseTiles();

    // A window draws few distinct ellipses; should it draw many (resized
    // through many scales), the caches start again.
    static constexpr std::size_t kLimit = 32;
    std::map<ShapeKey, std::pair<Pixmap, GC>> shapes_;
    std::map<ColourKey, Pixmap> colours_;
    // area, bounds, pen width, pen, fill, background
    using TileKey = std::tuple<int, int, int, int, int, int, int, int, int, unsigned, unsigned, unsigned>;
    std::map<TileKey, Pixmap> tiles_;
    // Copies tiles: no clip, no exposure events (the source is complete).
    GC tileGc_ = nullptr;
};

}  // namespace classlib::x11
