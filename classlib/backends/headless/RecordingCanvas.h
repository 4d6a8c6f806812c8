#pragma once
// A canvas that records every drawing call and draws it with the pixel
// canvas the desktops show, so tests can check both what was asked for and
// how it looks, pixel for pixel.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "classlib/backends/pixels/PixelBuffer.h"
#include "classlib/backends/pixels/PixelCanvas.h"
#include "classlib/platform/Backend.h"

namespace classlib::headless {

using platform::Point;
using platform::Rect;
using platform::Rgb;

struct DrawOp {
    enum class Kind { FillRect, Ellipse, Line, DottedRect, Text, Image };
    Kind kind = Kind::FillRect;
    Rect rect;        // the shape's rectangle, the line's end points, the text's origin
    Rect clip;        // the clip in force
    Rgb colour;       // fill, line, pen or text colour
    Rgb fill;         // an ellipse's fill
    int penWidth = 0;
    std::string text;
    platform::FontSpec font;
};

// The window's client area as painted, one 0x00RRGGBB value per pixel.
using Raster = pixels::PixelBuffer;

class RecordingCanvas : public platform::Canvas {
public:
    // With `rasterise` false only the calls are recorded: the pixels are
    // left alone, which keeps long state-only runs fast.
    RecordingCanvas(Raster& raster, std::vector<DrawOp>& ops, const Rect& region, pixels::TextRasteriser& text,
                    bool rasterise = true);

    void setClip(const Rect& clip) override;
    void fillRect(const Rect& rect, Rgb colour) override;
    void ellipse(const Rect& bounds, Rgb pen, int penWidth, Rgb fill) override;
    void line(Point from, Point to, Rgb colour) override;
    void dottedRect(const Rect& rect, Rgb colour) override;
    void text(Point origin, const platform::FontSpec& font, std::string_view utf8, Rgb colour) override;
    void image(Point origin, const platform::Image& image, const Rect& source) override;
    [[nodiscard]] std::optional<Rgb> systemColour(platform::SystemColour colour) override;

    // A colour scheme of the user's, by system colour index; without one
    // the library's classic scheme applies.
    void useScheme(const std::map<platform::SystemColour, Rgb>* scheme) { scheme_ = scheme; }

private:
    void record(DrawOp op);
    pixels::PixelCanvas pixels_;
    std::vector<DrawOp>& ops_;
    bool rasterise_;
    const std::map<platform::SystemColour, Rgb>* scheme_ = nullptr;
};

}  // namespace classlib::headless
