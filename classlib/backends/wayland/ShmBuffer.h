#pragma once
// The windows' pictures in memory shared with the compositor (wl_shm,
// XRGB8888: the pixel canvas's own 0x00RRGGBB layout).
//
// All of it is one pool, one descriptor for the life of the connection,
// grown as windows need more: a program that has run out of descriptors
// (which is how a refused timer comes about) can still show the box that
// says so.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <wayland-client.h>

#include "classlib/backends/wayland/ShmBlocks.h"

namespace classlib::wayland {

class ShmPool {
public:
    explicit ShmPool(wl_shm* shm) : shm_(shm) {}
    ~ShmPool();
    ShmPool(const ShmPool&) = delete;
    ShmPool& operator=(const ShmPool&) = delete;

    // A block of `bytes`, and where it starts in the pool; false when the
    // system refuses the memory.
    bool allocate(std::size_t bytes, std::size_t& offset);
    void release(std::size_t offset);
    [[nodiscard]] wl_shm_pool* pool() const { return pool_; }
    [[nodiscard]] std::uint8_t* base() const { return static_cast<std::uint8_t*>(memory_); }

private:
    bool grow(std::size_t size);

    wl_shm* shm_;
    int fd_ = -1;
    void* memory_ = nullptr;
    std::size_t mapped_ = 0;
    wl_shm_pool* pool_ = nullptr;
    ShmBlocks blocks_;
};

// One wl_buffer in the pool, busy from its commit until the compositor
// releases it.
class ShmBuffer {
public:
    // Null when the system refuses the memory.
    [[nodiscard]] static std::unique_ptr<ShmBuffer> create(ShmPool& pool, int width, int height);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    [[nodiscard]] wl_buffer* buffer() const { return buffer_; }
    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }
    // Row y; valid until the pool next grows (the next create).
    [[nodiscard]] std::uint32_t* row(int y) const {
        return reinterpret_cast<std::uint32_t*>(pool_.base() + offset_) +
               static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    }
    // Attached and not yet released by the compositor: not to be touched.
    [[nodiscard]] bool busy() const { return busy_; }
    void attached() { busy_ = true; }

private:
    ShmBuffer(ShmPool& pool, wl_buffer* buffer, std::size_t offset, int width, int height);
    static void released(void* data, wl_buffer* buffer);

    ShmPool& pool_;
    wl_buffer* buffer_;
    std::size_t offset_;
    int width_;
    int height_;
    bool busy_ = false;
};

}  // namespace classlib::wayland
