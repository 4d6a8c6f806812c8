#pragma once
// A window's client area in memory, the picture every software-drawing
// backend paints into and then shows: 32 bits a pixel laid out 0x00RRGGBB,
// which is what X's TrueColor images at depth 24 and 32 and Wayland's
// XRGB8888 buffers hold on a little-endian machine, so a backend can hand
// the rows to its window system without converting them. Rows run top to
// bottom with no padding between them.

#include <cstdint>
#include <span>
#include <vector>

#include "classlib/platform/Geometry.h"

namespace classlib::pixels {

[[nodiscard]] constexpr std::uint32_t packRgb(platform::Rgb c) {
    return (static_cast<std::uint32_t>(c.r) << 16) | (static_cast<std::uint32_t>(c.g) << 8) | c.b;
}

[[nodiscard]] constexpr platform::Rgb unpackRgb(std::uint32_t p) {
    return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)};
}

// Memory a picture can live in instead of the heap: memory the window
// system shares with us, say, so that the picture is shown from where it
// was painted and is not held twice.
class PixelStore {
public:
    // Room for width x height pixels, rows with no padding, valid until the
    // next call or the store's end; nullptr where the store has none (the
    // picture then lives on the heap).
    [[nodiscard]] virtual std::uint32_t* reserve(int width, int height) = 0;

protected:
    ~PixelStore() = default;
};

class PixelBuffer {
public:
    PixelBuffer() = default;
    // A picture in `store`'s memory where it has some; the store outlives it.
    explicit PixelBuffer(PixelStore& store) : store_(&store) {}
    // A copy lives on the heap, whatever the original lives in.
    PixelBuffer(const PixelBuffer& other);
    PixelBuffer& operator=(const PixelBuffer& other);
    PixelBuffer(PixelBuffer&& other) noexcept;
    PixelBuffer& operator=(PixelBuffer&& other) noexcept;
    ~PixelBuffer() = default;

    // A new size clears the picture to black: what the old one showed no
    // longer lines up with the window.
    void resize(int width, int height);
    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }
    [[nodiscard]] platform::Rect bounds() const { return {0, 0, width_, height_}; }

    // The colour at (x, y); black outside the picture.
    [[nodiscard]] platform::Rgb at(int x, int y) const;
    // Sets one pixel; outside the picture nothing happens.
    void set(int x, int y, platform::Rgb colour);

    // Row y, width() pixels; y must lie inside the picture.
    [[nodiscard]] std::uint32_t* row(int y) { return data() + index(0, y); }
    [[nodiscard]] const std::uint32_t* row(int y) const { return data() + index(0, y); }
    [[nodiscard]] std::span<const std::uint32_t> pixels() const { return {data(), count()}; }

    friend bool operator==(const PixelBuffer& a, const PixelBuffer& b);

private:
    [[nodiscard]] std::size_t count() const {
        return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    }
    [[nodiscard]] std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
    }
    [[nodiscard]] std::uint32_t* data() { return stored_ != nullptr ? stored_ : heap_.data(); }
    [[nodiscard]] const std::uint32_t* data() const { return stored_ != nullptr ? stored_ : heap_.data(); }

    int width_ = 0;
    int height_ = 0;
    PixelStore* store_ = nullptr;
    std::uint32_t* stored_ = nullptr;  // in store_'s memory; else the picture is heap_
    std::vector<std::uint32_t> heap_;
};

}  // namespace classlib::pixels
