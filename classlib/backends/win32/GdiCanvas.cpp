/*
 * Draws one paint's worth of shapes, pictures and text into a back buffer. Shapes and pictures go
 * straight into the pixel rows through span() and plot(), while text goes through GDI on the
 * buffer's DC. GDI may queue its work, so text() sets gdiPending_, and the drawing methods that
 * write pixels call pixelsNext() first; that keeps overlapping output in the order of the calls.
 * Both routes obey clip_, which always lies inside region_.
 */
#include "classlib/backends/win32/GdiCanvas.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "classlib/backends/common/DottedOutline.h"
#include "classlib/backends/common/EllipseSpans.h"
#include "classlib/backends/win32/WideText.h"

namespace classlib::win32 {
namespace {

// Packs a colour as 0x00RRGGBB, so r=0x12, g=0x34, b=0x56 gives 0x00123456. A COLORREF holds red
// in the low byte instead, which is why text() uses RGB() and not this.
std::uint32_t pixelOf(platform::Rgb c) {
    return (static_cast<std::uint32_t>(c.r) << 16) | (static_cast<std::uint32_t>(c.g) << 8) | c.b;
}

// Windows' number for each colour of its scheme.
int SystemColourIndex(platform::SystemColour colour) {
    using platform::SystemColour;
    switch (colour) {
        case SystemColour::ScrollBar: return COLOR_SCROLLBAR;
        case SystemColour::Window: return COLOR_WINDOW;
        case SystemColour::WindowText: return COLOR_WINDOWTEXT;
        case SystemColour::Highlight: return COLOR_HIGHLIGHT;
        case SystemColour::ButtonFace: return COLOR_BTNFACE;
        case SystemColour::ButtonShadow: return COLOR_BTNSHADOW;
        case SystemColour::GrayText: return COLOR_GRAYTEXT;
        case SystemColour::ButtonText: return COLOR_BTNTEXT;
        case SystemColour::ButtonHighlight: return COLOR_BTNHIGHLIGHT;
        case SystemColour::DarkShadow3D: return COLOR_3DDKSHADOW;
        case SystemColour::Light3D: return COLOR_3DLIGHT;
    }
    return COLOR_WINDOWTEXT;
}

}  // namespace

// Cutting the region to the buffer's size is what keeps span() and plot() within the rows, as
// neither checks the buffer's bounds itself. The font selected now is remembered for the
// destructor to put back.
GdiCanvas::GdiCanvas(BackBuffer& buffer, FontResolver& fonts, const platform::Rect& region)
    : buffer_(buffer),
      fonts_(fonts),
      region_(region.intersected({0, 0, buffer.size().width, buffer.size().height})),
      clip_(region_),
      savedFont_(GetCurrentObject(buffer.dc(), OBJ_FONT)) {
    SetBkMode(buffer_.dc(), TRANSPARENT);
    SetTextAlign(buffer_.dc(), TA_TOP | TA_LEFT | TA_NOUPDATECP);
}

// Leaves the DC as the next user needs it: the resolver's font is no longer selected, the text
// clip is gone, and queued text has reached the pixels.
GdiCanvas::~GdiCanvas() {
    SelectObject(buffer_.dc(), savedFont_);
    SelectClipRgn(buffer_.dc(), nullptr);
    GdiFlush();
}

void GdiCanvas::pixelsNext() {
    if (!gdiPending_) return;
    GdiFlush();
    gdiPending_ = false;
}

// Fills the half-open run from left up to but not including right. With a clip from 12 to 15, a
// run from 10 to 20 writes pixels 12, 13 and 14. Callers run pixelsNext() first.
void GdiCanvas::span(int y, int left, int right, std::uint32_t pixel) {
    if (y < clip_.top || y >= clip_.bottom) return;
    left = std::max(left, clip_.left);
    right = std::min(right, clip_.right);
    if (left >= right) return;
    std::fill(buffer_.row(y) + left, buffer_.row(y) + right, pixel);
}

void GdiCanvas::plot(int x, int y, std::uint32_t pixel) {
    if (clip_.contains({x, y})) buffer_.row(y)[x] = pixel;
}

// Cut against the region, not the previous clip, so a later call can widen the clip again. The DC
// learns of it only in text().
void GdiCanvas::setClip(const platform::Rect& clip) { clip_ = clip.intersected(region_); }

void GdiCanvas::fillRect(const platform::Rect& rect, platform::Rgb colour) {
    const platform::Rect r = rect.intersected(clip_);
    if (r.empty()) return;
    pixelsNext();
    const std::uint32_t pixel = pixelOf(colour);
    for (int y = r.top; y < r.bottom; ++y) span(y, r.left, r.right, pixel);
}

void GdiCanvas::ellipse(const platform::Rect& bounds, platform::Rgb pen, int penWidth, platform::Rgb fill) {
    if (bounds.intersected(clip_).empty()) return;
    pixelsNext();
    const backends::EllipseSpanSet spans = backends::outlinedEllipseSpans(bounds, penWidth);
    const std::uint32_t penPixel = pixelOf(pen);
    const std::uint32_t fillPixel = pixelOf(fill);
    for (const backends::Span& s : spans.pen) span(s.y, s.left, s.right, penPixel);
    for (const backends::Span& s : spans.fill) span(s.y, s.left, s.right, fillPixel);
}

void GdiCanvas::line(platform::Point from, platform::Point to, platform::Rgb colour) {
    pixelsNext();
    const std::uint32_t pixel = pixelOf(colour);
    // Bresenham from `from`, leaving out the end point like a zero-width
    // X line with CapNotLast and like GDI's LineTo. The library draws
    // horizontal and vertical lines, which every rule draws alike.
    int x = from.x;
    int y = from.y;
    const int dx = std::abs(to.x - x);
    const int dy = -std::abs(to.y - y);
    const int sx = x < to.x ? 1 : -1;
    const int sy = y < to.y ? 1 : -1;
    // From (0,0) to (3,1), dx is 3, dy is -1 and error starts at 2. The loop plots (0,0), (1,0)
    // and (2,1), then stops on reaching (3,1) without plotting it. Equal end points draw nothing.
    int error = dx + dy;
    while (x != to.x || y != to.y) {
        plot(x, y, pixel);
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

void GdiCanvas::dottedRect(const platform::Rect& rect, platform::Rgb colour) {
    if (rect.empty()) return;
    pixelsNext();
    const std::uint32_t pixel = pixelOf(colour);
    for (const platform::Point p : backends::dottedOutline(rect)) plot(p.x, p.y, pixel);
}

void GdiCanvas::text(platform::Point origin, const platform::FontSpec& font, std::string_view utf8,
                     platform::Rgb colour) {
    if (utf8.empty() || clip_.empty()) return;
    const std::wstring wide = toWide(utf8);
    if (wide.empty()) return;
    HDC dc = buffer_.dc();
    HRGN clip = CreateRectRgn(clip_.left, clip_.top, clip_.right, clip_.bottom);
    SelectClipRgn(dc, clip);
    // SelectClipRgn works on a copy of the region, so the handle can go at once.
    if (clip != nullptr) DeleteObject(clip);
    SelectObject(dc, fonts_.fontFor(font, wide));
    SetTextColor(dc, RGB(colour.r, colour.g, colour.b));
    ExtTextOutW(dc, origin.x, origin.y, 0, nullptr, wide.c_str(),
                static_cast<UINT>(std::min<std::size_t>(wide.size(), INT_MAX)), nullptr);
    gdiPending_ = true;
}

void GdiCanvas::image(platform::Point origin, const platform::Image& image, const platform::Rect& source) {
    const platform::Rect src = source.intersected({0, 0, image.width, image.height});
    if (src.empty() ||
        image.argb.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        return;
    pixelsNext();
    for (int y = src.top; y < src.bottom; ++y) {
        const std::uint32_t* row =
            image.argb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
        // The top left of the cut source lands on origin: with src.left 16 and origin.x 100,
        // column 16 is drawn at x 100.
        for (int x = src.left; x < src.right; ++x) {
            // As everywhere in the library: alpha 0 is a hole, any other
            // alpha is drawn opaque.
            if ((row[x] >> 24) != 0)
                plot(origin.x + x - src.left, origin.y + y - src.top, row[x] & 0x00FFFFFFu);
        }
    }
}

std::optional<platform::Rgb> GdiCanvas::systemColour(platform::SystemColour colour) {
    const COLORREF c = GetSysColor(SystemColourIndex(colour));
    return platform::Rgb{GetRValue(c), GetGValue(c), GetBValue(c)};
}

}  // namespace classlib::win32
