#pragma once
// Which parts of the windows' shared memory are taken: blocks in order of
// offset that cover the whole pool, each used or free, page-aligned. Pure
// bookkeeping, kept apart from the memory itself so that it is tested on
// its own.

#include <cstddef>
#include <optional>
#include <vector>

namespace classlib::wayland {

class ShmBlocks {
public:
    static constexpr std::size_t kPage = 4096;

    // A free block of at least `bytes` (rounded up to pages), now used;
    // nothing when none is free that large.
    [[nodiscard]] std::optional<std::size_t> take(std::size_t bytes);
    // The block at `offset` is free again, and joins free neighbours.
    void give(std::size_t offset);
    // How large the pool must grow for take(bytes) to succeed: this and as
    // much again beyond what its free end already has, so that the next
    // buffers of the same size fit without growing again.
    [[nodiscard]] std::size_t grownSizeFor(std::size_t bytes) const;
    // The pool now has `size` bytes (never fewer than before).
    void extend(std::size_t size);
    [[nodiscard]] std::size_t size() const { return size_; }

    struct Block {
        std::size_t offset;
        std::size_t size;
        bool used;
        friend bool operator==(const Block&, const Block&) = default;
    };
    [[nodiscard]] const std::vector<Block>& blocks() const { return blocks_; }

private:
    std::size_t size_ = 0;
    std::vector<Block> blocks_;
};

}  // namespace classlib::wayland
