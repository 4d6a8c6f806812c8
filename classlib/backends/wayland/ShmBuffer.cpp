/*
 * Hands out pixel buffers from one growing shared memory file that the compositor maps too.
 * Creating a buffer takes a block from the pool's bookkeeping, first growing the file, the mapping
 * and the wl_shm pool together when no block fits, then wraps the block's offset in a wl_buffer.
 * The compositor's release event clears the busy mark; destroying the buffer gives its block back.
 * Buffers hold a reference to the pool, so they must go before it.
 */
#include "classlib/backends/wayland/ShmBuffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace classlib::wayland {
ShmPool::~ShmPool() {
    if (pool_ != nullptr) wl_shm_pool_destroy(pool_);
    if (memory_ != nullptr) ::munmap(memory_, mapped_);
    if (fd_ >= 0) ::close(fd_);
}

bool ShmPool::grow(std::size_t size) {
    // wl_shm pools are sized in an int32.
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return false;
    if (fd_ < 0) {
        // An anonymous file the compositor maps: sealed so that it can
        // never shrink under the compositor.
        fd_ = ::memfd_create("shingo-windows", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        if (fd_ < 0) return false;
        ::fcntl(fd_, F_ADD_SEALS, F_SEAL_SHRINK);
    }
    int result = 0;
    do {
        result = ::ftruncate(fd_, static_cast<off_t>(size));
    } while (result < 0 && errno == EINTR);
    if (result < 0) return false;
    // Mapped afresh at the new size: no descriptor is needed for that.
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (memory == MAP_FAILED) return false;
    // The old mapping goes only once the new one stands, so a failed grow leaves earlier rows
    // usable. Both map the same file, so pixels survive though the address may change.
    if (memory_ != nullptr) ::munmap(memory_, mapped_);
    memory_ = memory;
    mapped_ = size;
    if (pool_ == nullptr)
        pool_ = wl_shm_create_pool(shm_, fd_, static_cast<std::int32_t>(size));
    else
        wl_shm_pool_resize(pool_, static_cast<std::int32_t>(size));
    // Last, so that no offset is handed out before the mapping reaches it.
    blocks_.extend(size);
    return true;
}

bool ShmPool::allocate(std::size_t bytes, std::size_t& offset) {
    std::optional<std::size_t> taken = blocks_.take(bytes);
    if (!taken) {
        if (!grow(blocks_.grownSizeFor(bytes))) return false;
        taken = blocks_.take(bytes);
        if (!taken) return false;
    }
    offset = *taken;
    return true;
}

void ShmPool::release(std::size_t offset) { blocks_.give(offset); }

std::unique_ptr<ShmBuffer> ShmBuffer::create(ShmPool& pool, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    // Four bytes a pixel without padding, as row() assumes: 800 by 600 gives a stride of 3200 and
    // 1920000 bytes.
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const std::size_t bytes = stride * static_cast<std::size_t>(height);
    if (stride > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return nullptr;
    std::size_t offset = 0;
    if (!pool.allocate(bytes, offset)) return nullptr;
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool.pool(), static_cast<std::int32_t>(offset), width, height,
                                                  static_cast<std::int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
    return std::unique_ptr<ShmBuffer>(new ShmBuffer(pool, buffer, offset, width, height));
}

ShmBuffer::ShmBuffer(ShmPool& pool, wl_buffer* buffer, std::size_t offset, int width, int height)
    : pool_(pool), buffer_(buffer), offset_(offset), width_(width), height_(height) {
    // libwayland keeps both pointers, so the listener is static and the object must stay at one
    // address.
    static const wl_buffer_listener listener{&ShmBuffer::released};
    wl_buffer_add_listener(buffer_, &listener, this);
}

void ShmBuffer::released(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy_ = false; }

ShmBuffer::~ShmBuffer() {
    wl_buffer_destroy(buffer_);
    pool_.release(offset_);
}

}  // namespace classlib::wayland
