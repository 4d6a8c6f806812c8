#pragma once
// The memory bitmap a window paints into before one copy to the screen:
// a 32-bit top-down DIB section, so that the canvas can write pixels
// directly where the library's rules fix them (rectangles, ellipses,
// pictures) and let GDI draw only the text.

#include <windows.h>

#include <cstdint>

#include "classlib/platform/Geometry.h"

namespace classlib::win32 {

class BackBuffer {
public:
    BackBuffer() = default;
    ~BackBuffer();
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;

    // Makes the buffer at least `size`; false when the system has no memory
    // for it (the window then stays as it was).
    [[nodiscard]] bool reserve(platform::Size size);

    [[nodiscard]] HDC dc() const { return dc_; }
    [[nodiscard]] platform::Size size() const { return size_; }
    // The pixel row y, 0x00RRGGBB per pixel. GDI may still be drawing into
    // the bitmap: call GdiFlush() before touching pixels after GDI calls.
    [[nodiscard]] std::uint32_t* row(int y) const {
        return bits_ + static_cast<std::ptrdiff_t>(y) * size_.width;
    }

private:
    void release();

    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    std::uint32_t* bits_ = nullptr;
    platform::Size size_;
};

}  // namespace classlib::win32
