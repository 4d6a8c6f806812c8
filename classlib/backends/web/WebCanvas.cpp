/*
 * Paints one window through the 2D context that Module.shingoWindows holds under its id. A
 * WebCanvas lasts for one paint: its constructor saves the context and clips to the dirty
 * rectangle, the drawing methods follow, and its destructor restores the context. Lamps and
 * pictures are cached on the page's window object, so they outlive the WebCanvas; each is first
 * tried as a copy and made only when that returns 0. Colours cross to JavaScript as one packed
 * integer, and lists as a pointer with a count or dimensions.
 */
#include "classlib/backends/web/WebCanvas.h"

#include <emscripten.h>

#include <cstdint>
#include <algorithm>
#include <string>
#include <vector>

#include "classlib/backends/common/DottedOutline.h"
#include "classlib/backends/common/EllipseSpans.h"

// ---- The 2D context of window `id`, clipped. The window's client pixels
// are the canvas's own, one to one: the library lays the window out for
// the screen's real resolution (96 dpi times the device pixel ratio), so
// every edge falls on a device pixel and nothing is blended.
EM_JS(void, shingo_web_begin_paint, (int id, int left, int top, int right, int bottom), {
    const ctx = Module.shingoWindows.get(id).ctx;
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.imageSmoothingEnabled = false;
    ctx.beginPath();
    ctx.rect(left, top, right - left, bottom - top);
    ctx.clip();
    ctx.save();
});
// A canvas clip can only be narrowed, so the old one is dropped by restoring the inner of the two
// saved states. Saving again at once keeps two states on the stack, which end_paint counts on.
EM_JS(void, shingo_web_set_clip, (int id, int left, int top, int right, int bottom), {
    const ctx = Module.shingoWindows.get(id).ctx;
    ctx.restore();
    ctx.save();
    ctx.beginPath();
    ctx.rect(left, top, right - left, bottom - top);
    ctx.clip();
});
// Two restores for the two saves of begin_paint: the first drops the current clip, the second
// brings back the context as it was before painting.
EM_JS(void, shingo_web_end_paint, (int id), {
    const ctx = Module.shingoWindows.get(id).ctx;
    ctx.restore();
    ctx.restore();
});
// The padding matters for colours with little or no red: pure blue is "ff" in hexadecimal and must
// become "#0000ff", as a canvas ignores a colour it cannot parse.
EM_JS(void, shingo_web_fill_rect, (int id, int left, int top, int width, int height, int rgb), {
    const ctx = Module.shingoWindows.get(id).ctx;
    ctx.fillStyle = '#' + rgb.toString(16).padStart(6, '0');
    ctx.fillRect(left, top, width, height);
});
// The focus frame's dots, as (x, y) pairs worked out by the walk every
// backend shares.
EM_JS(void, shingo_web_dots, (int id, const int* xy, int count, int rgb), {
    const ctx = Module.shingoWindows.get(id).ctx;
    ctx.fillStyle = '#' + rgb.toString(16).padStart(6, '0');
    const base = xy >> 2;
    for (let i = 0; i < count; ++i) ctx.fillRect(HEAP32[base + 2 * i], HEAP32[base + 2 * i + 1], 1, 1);
});
// A one-pixel line without its end point, pixel by pixel (Bresenham).
EM_JS(void, shingo_web_line, (int id, int x0, int y0, int x1, int y1, int rgb), {
    const ctx = Module.shingoWindows.get(id).ctx;
    ctx.fillStyle = '#' + rgb.toString(16).padStart(6, '0');
    if (y0 === y1) { ctx.fillRect(Math.min(x0, x1 + 1), y0, Math.abs(x1 - x0), 1); return; }
    if (x0 === x1) { ctx.fillRect(x0, Math.min(y0, y1 + 1), 1, Math.abs(y1 - y0)); return; }
    const dx = Math.abs(x1 - x0), dy = -Math.abs(y1 - y0);
    const sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    let err = dx + dy, x = x0, y = y0;
    while (x !== x1 || y !== y1) {
        // Drawn before the step, so the loop ends on reaching the end point without painting it.
        // From (0, 0) to (3, 1) it paints (0, 0), (1, 0) and (2, 1).
        ctx.fillRect(x, y, 1, 1);
        // Both tests must use this one value, taken before err changes; dy is negative, so err
        // falls with a step in x and rises with a step in y. In the example err starts at 2, and
        // the second pass, with e2 = 2, steps both ways.
        const e2 = 2 * err;
        if (e2 >= dy) { err += dy; x += sx; }
        if (e2 <= dx) { err += dx; y += sy; }
    }
});
EM_JS(void, shingo_web_text, (int id, int x, int baseline, int px, const char* utf8, int rgb), {
    const ctx = Module.shingoWindows.get(id).ctx;
    ctx.font = Module.shingoFont(px);
    ctx.textBaseline = 'alphabetic';
    ctx.fillStyle = '#' + rgb.toString(16).padStart(6, '0');
    ctx.fillText(UTF8ToString(utf8), x, baseline);
});
// Lamps: an offscreen canvas per window, size, pen and fill, made from the
// spans the first time it is drawn, then copied pixel for pixel.
EM_JS(int, shingo_web_copy_lamp, (int id, int x, int y, const char* key), {
    const w = Module.shingoWindows.get(id);
    const lamp = w.lamps.get(UTF8ToString(key));
    if (!lamp) return 0;
    w.ctx.drawImage(lamp.canvas, x, y);
    return 1;
});
// The spans are a flat list of 32-bit integers, four to a span, and count is the number of spans.
// The address is in bytes, so it is shifted by two to index HEAP32.
EM_JS(void, shingo_web_make_lamp, (int id, const char* key, int width, int height, const int* spans, int count), {
    const w = Module.shingoWindows.get(id);
    const canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
    const ctx = canvas.getContext('2d');
    const base = spans >> 2;
    for (let i = 0; i < count; ++i) {
        const rgb = HEAP32[base + 4 * i + 3];
        ctx.fillStyle = '#' + rgb.toString(16).padStart(6, '0');
        // The right edge is exclusive: left 3 and right 7 paint four pixels, 3 to 6.
        const row = HEAP32[base + 4 * i], left = HEAP32[base + 4 * i + 1], right = HEAP32[base + 4 * i + 2];
        ctx.fillRect(left, row, right - left, 1);
    }
    w.lamps.set(UTF8ToString(key), { canvas });
});
// Pictures: made into an offscreen canvas once (alpha 0 stays clear, every
// other pixel opaque), then copied in part.
EM_JS(int, shingo_web_copy_image, (int id, int key, int x, int y, int sx, int sy, int sw, int sh), {
    const w = Module.shingoWindows.get(id);
    const picture = w.images.get(key);
    if (!picture) return 0;
    w.ctx.drawImage(picture, sx, sy, sw, sh, x, y, sw, sh);
    return 1;
});
EM_JS(void, shingo_web_make_image, (int id, int key, int width, int height, const std::uint32_t* argb), {
    Module.shingoWindows.get(id).images.set(key, Module.shingoPictureCanvas(argb, width, height, false));
});

namespace classlib::web {
namespace {

// Red goes in the high byte: (255, 128, 0) becomes 0xFF8000, which the page writes as "#ff8000".
int packed(platform::Rgb c) { return (c.r << 16) | (c.g << 8) | c.b; }

}  // namespace

WebCanvas::WebCanvas(int windowId, const platform::Rect& dirty, WebFonts& fonts)
    : windowId_(windowId), dirty_(dirty), fonts_(fonts) {
    shingo_web_begin_paint(windowId_, dirty.left, dirty.top, dirty.right, dirty.bottom);
}

WebCanvas::~WebCanvas() { shingo_web_end_paint(windowId_); }

// Setting a clip in the page discards the one before it, the dirty rectangle's included, so the
// intersection here is what keeps drawing inside the dirty area.
void WebCanvas::setClip(const platform::Rect& clip) {
    const platform::Rect r = clip.intersected(dirty_);
    shingo_web_set_clip(windowId_, r.left, r.top, r.right, r.bottom);
}

void WebCanvas::fillRect(const platform::Rect& rect, platform::Rgb colour) {
    if (rect.empty()) return;
    shingo_web_fill_rect(windowId_, rect.left, rect.top, rect.width(), rect.height(), packed(colour));
}

void WebCanvas::ellipse(const platform::Rect& bounds, platform::Rgb pen, int penWidth, platform::Rgb fill) {
    if (bounds.empty()) return;
    // The position is left out, so equal lamps share one canvas wherever they stand. A 13 by 13
    // lamp with a black pen of width 1 and a red fill has the key "13x13/1/0/16711680". Anything
    // else that comes to affect the pixels must join the key, or an old lamp would be copied.
    const std::string key = std::to_string(bounds.width()) + "x" + std::to_string(bounds.height()) + "/" +
                            std::to_string(penWidth) + "/" + std::to_string(packed(pen)) + "/" +
                            std::to_string(packed(fill));
    if (shingo_web_copy_lamp(windowId_, bounds.left, bounds.top, key.c_str()) != 0) return;
    // The spans relative to the lamp's own top-left corner, with their colour.
    const platform::Rect local = bounds.offset(-bounds.left, -bounds.top);
    const backends::EllipseSpanSet set = backends::outlinedEllipseSpans(local, penWidth);
    std::vector<int> spans;
    spans.reserve((set.pen.size() + set.fill.size()) * 4);
    // The fill goes in before the pen, and the page paints in list order, so the outline wins
    // wherever the two overlap.
    for (const backends::Span& s : set.fill) spans.insert(spans.end(), {s.y, s.left, s.right, packed(fill)});
    if (penWidth > 0) {
        for (const backends::Span& s : set.pen) spans.insert(spans.end(), {s.y, s.left, s.right, packed(pen)});
    }
    shingo_web_make_lamp(windowId_, key.c_str(), bounds.width(), bounds.height(), spans.data(),
                         static_cast<int>(spans.size() / 4));
    // Making a lamp only stores it, so it still has to be copied to the window. The result needs
    // no check, as the key has just been set.
    shingo_web_copy_lamp(windowId_, bounds.left, bounds.top, key.c_str());
}

// The end point is left out in either direction: from (5, 0) to (2, 0) the pixels at x = 3, 4 and
// 5 are painted. Equal points paint nothing.
void WebCanvas::line(platform::Point from, platform::Point to, platform::Rgb colour) {
    shingo_web_line(windowId_, from.x, from.y, to.x, to.y, packed(colour));
}

void WebCanvas::dottedRect(const platform::Rect& rect, platform::Rgb colour) {
    // All dots are gathered first, so the outline costs one call into the page and not one for
    // each dot.
    std::vector<int> xy;
    for (const platform::Point dot : backends::dottedOutline(rect)) {
        xy.push_back(dot.x);
        xy.push_back(dot.y);
    }
    if (xy.empty()) return;
    shingo_web_dots(windowId_, xy.data(), static_cast<int>(xy.size() / 2), packed(colour));
}

void WebCanvas::text(platform::Point origin, const platform::FontSpec& font, std::string_view utf8,
                     platform::Rgb colour) {
    if (utf8.empty()) return;
    const platform::FontMetrics m = fonts_.metrics(font);
    // UTF8ToString reads up to a zero byte, which a string_view need not have, hence the copy.
    const std::string text(utf8);
    // The origin is the top of the text line, but the canvas draws from the baseline: a y of 10
    // with an ascent of 12 draws at 22. The height is raised to at least 1 just as
    // WebFonts::metrics does, so the ascent belongs to the size drawn.
    shingo_web_text(windowId_, origin.x, origin.y + m.ascent, std::max(font.pixelHeight, 1), text.c_str(),
                    packed(colour));
}

void WebCanvas::image(platform::Point origin, const platform::Image& image, const platform::Rect& source) {
    const platform::Rect part = source.intersected(platform::Rect{0, 0, image.width, image.height});
    // The page is given only a pointer and the dimensions, so an image with fewer pixels than
    // these promise must stop here. The cast comes first so that the product is worked out in
    // std::size_t and not in int.
    if (part.empty() || image.argb.size() < static_cast<std::size_t>(image.width) * image.height) return;
    // A picture is known by its pixels (FNV-1a), so one that changes or a
    // new one at the same address is never taken for another.
    std::uint32_t hash = 2166136261u;
    // Feeds the value in byte by byte, lowest byte first.
    auto mix = [&hash](std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (value >> shift) & 0xFFu;
            hash *= 16777619u;
        }
    };
    // The dimensions count too, or a 2 by 8 and a 4 by 4 picture with the same run of pixels would
    // share a key.
    mix(static_cast<std::uint32_t>(image.width));
    mix(static_cast<std::uint32_t>(image.height));
    // Every pixel is read at each call, even when the picture is already cached, so the cost grows
    // with the whole picture and not with the part drawn.
    for (std::uint32_t pixel : image.argb) mix(pixel);
    // Dropping the top bit keeps the key within a non-negative int.
    const int key = static_cast<int>(hash & 0x7FFFFFFFu);
    if (shingo_web_copy_image(windowId_, key, origin.x, origin.y, part.left, part.top, part.width(),
                              part.height()) != 0)
        return;
    // The whole picture is stored, not just the part asked for, so a later call for another part
    // finds it under the same key.
    shingo_web_make_image(windowId_, key, image.width, image.height, image.argb.data());
    shingo_web_copy_image(windowId_, key, origin.x, origin.y, part.left, part.top, part.width(), part.height());
}

}  // namespace classlib::web
