#include "classlib/backends/pixels/PixelBuffer.h"

#include <algorithm>

namespace classlib::pixels {

void PixelBuffer::resize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
}

platform::Rgb PixelBuffer::at(int x, int y) const {
    if (!bounds().contains({x, y})) return {};
    return unpackRgb(pixels_[index(x, y)]);
}

void PixelBuffer::set(int x, int y, platform::Rgb colour) {
    if (!bounds().contains({x, y})) return;
    pixels_[index(x, y)] = packRgb(colour);
}

}  // namespace classlib::pixels
