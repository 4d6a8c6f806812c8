/*
 * Keeps one memory DC and its DIB section for reuse while requests fit, and replaces both when
 * either dimension is too small, which discards the pixels drawn so far.
 */
#include "classlib/backends/win32/BackBuffer.h"

#include <algorithm>

namespace classlib::win32 {

BackBuffer::~BackBuffer() { release(); }

void BackBuffer::release() {
    if (dc_ != nullptr) {
        // GDI does not delete a bitmap that is still selected into a DC, so the original one goes
        // back in first.
        SelectObject(dc_, previous_);
        DeleteDC(dc_);
    }
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    dc_ = nullptr;
    bitmap_ = nullptr;
    previous_ = nullptr;
    bits_ = nullptr;
    size_ = {};
}

bool BackBuffer::reserve(platform::Size size) {
    if (size.width <= size_.width && size.height <= size_.height && dc_ != nullptr) return true;
    // Grow in both directions at once, so that enlarging a window by hand
    // does not allocate at every step.
    const platform::Size wanted{std::max({size.width, size_.width, 1}), std::max({size.height, size_.height, 1})};
    // From here a failure leaves the buffer empty with size 0x0, so the next call tries to
    // allocate again.
    release();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = wanted.width;
    info.bmiHeader.biHeight = -wanted.height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    dc_ = CreateCompatibleDC(nullptr);
    if (dc_ == nullptr) return false;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap_ == nullptr || bits == nullptr) {
        release();
        return false;
    }
    previous_ = SelectObject(dc_, bitmap_);
    bits_ = static_cast<std::uint32_t*>(bits);
    // The allocated size, not the requested one, because row() uses the width as its stride:
    // 800x600 asked for 640x700 becomes 800x700.
    size_ = wanted;
    return true;
}

}  // namespace classlib::win32
