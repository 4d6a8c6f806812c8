#pragma once
// One wl_buffer in shared memory (wl_shm, XRGB8888: the pixel canvas's own
// 0x00RRGGBB layout), which the compositor reads until it releases it.

#include <cstdint>
#include <memory>

#include <wayland-client.h>

namespace classlib::wayland {

class ShmBuffer {
public:
    // Null when the system refuses the memory (no descriptor, no space).
    [[nodiscard]] static std::unique_ptr<ShmBuffer> create(wl_shm* shm, int width, int height);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    [[nodiscard]] wl_buffer* buffer() const { return buffer_; }
    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }
    [[nodiscard]] std::uint32_t* row(int y) const { return pixels_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_); }
    // Attached and not yet released by the compositor: not to be touched.
    [[nodiscard]] bool busy() const { return busy_; }
    void attached() { busy_ = true; }

private:
    ShmBuffer(wl_buffer* buffer, std::uint32_t* pixels, std::size_t bytes, int width, int height);
    static void released(void* data, wl_buffer* buffer);

    wl_buffer* buffer_;
    std::uint32_t* pixels_;
    std::size_t bytes_;
    int width_;
    int height_;
    bool busy_ = false;
};

}  // namespace classlib::wayland
