#pragma once
// How much of each pixel a glyph covers, and how that coverage blends the
// text colour into the picture. The blend is the one X's Render extension
// (pixman) performs for Xft's text, an "over" of a solid colour through the
// coverage as a mask, rounded as pixman rounds, so that text drawn here
// matches text Xft drew on the same ground.

#include <cstdint>
#include <vector>

#include "classlib/backends/pixels/PixelBuffer.h"

namespace classlib::pixels {

// A glyph's coverage, one value per pixel for grey (and one-bit, widened
// to 0 or 255) glyphs, or one value per colour channel for glyphs rendered
// for a screen's subpixels: red, green, blue in that order whatever the
// screen's order was (the renderer sorts them).
struct Coverage {
    enum class Kind { Grey, PerChannel };
    Kind kind = Kind::Grey;
    int width = 0;
    int height = 0;
    // Grey: width × height values; PerChannel: 3 × width × height (r, g, b).
    std::vector<std::uint8_t> values;
};

// pixman's MUL_UN8: a × b / 255, rounded.
[[nodiscard]] constexpr std::uint8_t multiplyUnit(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t t = a * b + 0x80;
    return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

// One channel of `colour` over `ground` through coverage `m`.
[[nodiscard]] constexpr std::uint8_t blendChannel(std::uint8_t colour, std::uint8_t ground, std::uint8_t m) {
    const std::uint32_t sum = static_cast<std::uint32_t>(multiplyUnit(colour, m)) + multiplyUnit(ground, 255u - m);
    return static_cast<std::uint8_t>(sum > 255 ? 255 : sum);
}

// Blends `colour` through `coverage` with its top-left at (x, y), only
// inside `clip` (which must lie within the picture).
void blendCoverage(PixelBuffer& target, const platform::Rect& clip, int x, int y, const Coverage& coverage,
                   platform::Rgb colour);

}  // namespace classlib::pixels
