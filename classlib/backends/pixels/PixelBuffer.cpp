/*
 * Keeps a picture's pixels either in a store's memory or in a heap vector, and copies, moves,
 * resizes and compares them. While stored_ is set the picture is in the store and heap_ stays
 * unused; resize() picks between the two anew each time. Moving hands over the store as well,
 * copying does not.
 */
#include "classlib/backends/pixels/PixelBuffer.h"

#include <algorithm>
#include <utility>

namespace classlib::pixels {

PixelBuffer::PixelBuffer(const PixelBuffer& other)
    : width_(other.width_), height_(other.height_), heap_(other.pixels().begin(), other.pixels().end()) {}

PixelBuffer& PixelBuffer::operator=(const PixelBuffer& other) {
    if (this == &other) return *this;
    width_ = other.width_;
    height_ = other.height_;
    // Letting go of the store here also keeps later resizes on the heap.
    store_ = nullptr;
    stored_ = nullptr;
    heap_.assign(other.pixels().begin(), other.pixels().end());
    return *this;
}

PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : width_(std::exchange(other.width_, 0)), height_(std::exchange(other.height_, 0)),
      store_(std::exchange(other.store_, nullptr)), stored_(std::exchange(other.stored_, nullptr)),
      heap_(std::move(other.heap_)) {
    other.heap_.clear();
}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept {
    if (this == &other) return *this;
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    store_ = std::exchange(other.store_, nullptr);
    stored_ = std::exchange(other.stored_, nullptr);
    heap_ = std::move(other.heap_);
    // A moved-from vector has unspecified contents; clearing it matches the 0 x 0 size left
    // behind.
    other.heap_.clear();
    return *this;
}

void PixelBuffer::resize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    // count() reads the new width_ and height_, so both are set first. An empty picture asks the
    // store for nothing.
    stored_ = store_ != nullptr && count() > 0 ? store_->reserve(width_, height_) : nullptr;
    if (stored_ != nullptr) {
        // Whatever the store held before is not this picture's.
        heap_ = {};
        std::fill_n(stored_, count(), 0u);
        return;
    }
    heap_.assign(count(), 0);
}

platform::Rgb PixelBuffer::at(int x, int y) const {
    // The check comes before index(), which would turn a negative coordinate into a huge offset.
    if (!bounds().contains({x, y})) return {};
    return unpackRgb(data()[index(x, y)]);
}

void PixelBuffer::set(int x, int y, platform::Rgb colour) {
    if (!bounds().contains({x, y})) return;
    data()[index(x, y)] = packRgb(colour);
}

bool operator==(const PixelBuffer& a, const PixelBuffer& b) {
    return a.width_ == b.width_ && a.height_ == b.height_ && std::ranges::equal(a.pixels(), b.pixels());
}

}  // namespace classlib::pixels
