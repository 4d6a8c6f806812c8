#pragma once
// The canvas a window hands to the library while it paints: Xlib primitives
// and FLTK's Xft text on the window's back buffer, clipped to the damaged
// region of this repaint and to the library's own clip.

#include <vector>

#include "classlib/backends/common/PendingFill.h"
#include "classlib/backends/x11/EllipseRuns.h"
#include "classlib/backends/x11/EllipseStamps.h"
#include "classlib/backends/x11/FontResolver.h"
#include "classlib/platform/Backend.h"

#include <FL/x.H>

namespace classlib::x11 {

class X11Canvas final : public platform::Canvas {
public:
    // Valid only while the window repaints, with the back buffer as
    // FLTK's current drawable. `damage` is the region to repaint (null: the
    // whole window); `fltkClipped` says whether FLTK's clip stack and GC
    // hold it already, or still an earlier repaint's clip, which is then
    // replaced only if something is drawn with FLTK's GC. `fillGc` draws on
    // the buffer with no clip; the canvas sets its colour.
    X11Canvas(FontResolver& fonts, EllipseCache& ellipses, EllipseStamps& stamps, GC fillGc,
              platform::Size client, Fl_Region damage, bool fltkClipped);
    ~X11Canvas() override;
    X11Canvas(const X11Canvas&) = delete;
    X11Canvas& operator=(const X11Canvas&) = delete;

    void setClip(const platform::Rect& clip) override;
    void fillRect(const platform::Rect& rect, platform::Rgb colour) override;
    void ellipse(const platform::Rect& bounds, platform::Rgb pen, int penWidth,
                 platform::Rgb fill) override;
    void line(platform::Point from, platform::Point to, platform::Rgb colour) override;
    void dottedRect(const platform::Rect& rect, platform::Rgb colour) override;
    void text(platform::Point origin, const platform::FontSpec& font, std::string_view utf8,
              platform::Rgb colour) override;
    void image(platform::Point origin, const platform::Image& image,
               const platform::Rect& source) override;

private:
    // The clip the library asked for last is kept as a rectangle over the
    // damaged region and made a region for FLTK's clip stack only when
    // something drawn with FLTK's GC needs it on the server. Lamps copied
    // from their pixmaps and fills clip on our side, so a control that
    // only shows a lamp costs no clip request and no region.
    void applyClip();
    // Xlib's RectangleIn, RectanglePart or RectangleOut for `rect` against
    // the clip the library set and the damaged region.
    [[nodiscard]] int visibility(const platform::Rect& rect) const;
    // `rect` cut to that clip, as disjoint rectangles.
    [[nodiscard]] std::vector<platform::Rect> clipped(const platform::Rect& rect) const;
    // Sends the held fill where the next drawing lands, or all of it.
    void sendHeldFillWithin(const platform::Rect& rect);
    void sendHeldFill();
    void sendFill(const std::vector<platform::Rect>& pieces, platform::Rgb colour);

    FontResolver& fonts_;
    EllipseCache& ellipses_;
    EllipseStamps& stamps_;
    GC fillGc_;
    platform::Rect client_;
    // Fills go out already cut to the clip, with a GC of our own: they
    // need no clip request, and a lamp drawn on the form's background as
    // an opaque tile takes its bounds out of the fill under it.
    backends::PendingFill heldFill_;
    // The damaged region (null: the whole window), whether FLTK's clip
    // stack holds it yet, and our own entry above it on that stack.
    Fl_Region damage_ = nullptr;
    bool fltkClipped_ = true;
    platform::Rect clip_;
    bool clipSet_ = false;
    bool clipUnsent_ = false;
    bool clipPushed_ = false;
};

}  // namespace classlib::x11
