#pragma once
// A picture's 0x00RRGGBB pixel as a TrueColor visual holds it, by the
// visual's masks: 8 bits a channel shifted into place at depth 24, cut to
// the top 5 or 6 bits at 15 and 16. Pure, so it is checked without a
// display.

#include <bit>
#include <cstdint>

namespace classlib::xlib {

// One 8-bit channel of `rgb` (at `shift`) scaled into `mask`.
[[nodiscard]] constexpr unsigned long channelInMask(std::uint32_t rgb, int shift, unsigned long mask) {
    if (mask == 0) return 0;
    const unsigned long value = (rgb >> shift) & 0xffu;
    const int low = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const unsigned long scaled = bits >= 8 ? value << (bits - 8) : value >> (8 - bits);
    return (scaled << low) & mask;
}

[[nodiscard]] constexpr unsigned long trueColourPixel(std::uint32_t rgb, unsigned long redMask,
                                                      unsigned long greenMask, unsigned long blueMask) {
    return channelInMask(rgb, 16, redMask) | channelInMask(rgb, 8, greenMask) | channelInMask(rgb, 0, blueMask);
}

}  // namespace classlib::xlib
