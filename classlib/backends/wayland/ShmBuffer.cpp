#include "classlib/backends/wayland/ShmBuffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace classlib::wayland {
namespace {

// An anonymous file the compositor can map: sealed so that neither side
// can shrink it under the other.
int sharedMemory(std::size_t bytes) {
    const int fd = ::memfd_create("shingo-window", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    int result = 0;
    do {
        result = ::ftruncate(fd, static_cast<off_t>(bytes));
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
    return fd;
}

}  // namespace

std::unique_ptr<ShmBuffer> ShmBuffer::create(wl_shm* shm, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const std::size_t bytes = stride * static_cast<std::size_t>(height);
    const int fd = sharedMemory(bytes);
    if (fd < 0) return nullptr;
    void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, static_cast<std::int32_t>(stride),
                                                  WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory; the pool and our descriptor can go.
    wl_shm_pool_destroy(pool);
    ::close(fd);
    return std::unique_ptr<ShmBuffer>(new ShmBuffer(buffer, static_cast<std::uint32_t*>(mapped), bytes, width, height));
}

ShmBuffer::ShmBuffer(wl_buffer* buffer, std::uint32_t* pixels, std::size_t bytes, int width, int height)
    : buffer_(buffer), pixels_(pixels), bytes_(bytes), width_(width), height_(height) {
    static const wl_buffer_listener listener{&ShmBuffer::released};
    wl_buffer_add_listener(buffer_, &listener, this);
}

void ShmBuffer::released(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy_ = false; }

ShmBuffer::~ShmBuffer() {
    wl_buffer_destroy(buffer_);
    ::munmap(pixels_, bytes_);
}

}  // namespace classlib::wayland
