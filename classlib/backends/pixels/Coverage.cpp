#include "classlib/backends/pixels/Coverage.h"

namespace classlib::pixels {

void blendCoverage(PixelBuffer& target, const platform::Rect& clip, int x, int y, const Coverage& coverage,
                   platform::Rgb colour) {
    const platform::Rect area =
        platform::Rect::fromBounds(x, y, coverage.width, coverage.height).intersected(clip);
    if (area.empty()) return;
    const bool perChannel = coverage.kind == Coverage::Kind::PerChannel;
    const std::size_t step = perChannel ? 3 : 1;
    for (int py = area.top; py < area.bottom; ++py) {
        std::uint32_t* out = target.row(py);
        const std::uint8_t* in =
            coverage.values.data() +
            (static_cast<std::size_t>(py - y) * static_cast<std::size_t>(coverage.width)) * step;
        for (int px = area.left; px < area.right; ++px) {
            const std::uint8_t* m = in + static_cast<std::size_t>(px - x) * step;
            const std::uint8_t mr = m[0];
            const std::uint8_t mg = perChannel ? m[1] : m[0];
            const std::uint8_t mb = perChannel ? m[2] : m[0];
            if ((mr | mg | mb) == 0) continue;
            const platform::Rgb ground = unpackRgb(out[px]);
            out[px] = packRgb({blendChannel(colour.r, ground.r, mr), blendChannel(colour.g, ground.g, mg),
                               blendChannel(colour.b, ground.b, mb)});
        }
    }
}

}  // namespace classlib::pixels
