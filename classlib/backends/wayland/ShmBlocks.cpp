/*
 * Keeps account of which page-sized parts of an area are in use, as offsets only, without touching
 * the memory. take() cuts from the first free block that fits, give() joins a returned block with
 * its free neighbours, and grownSizeFor() works out a larger size that extend() can then add at
 * the end.
 */
#include "classlib/backends/wayland/ShmBlocks.h"

#include <algorithm>

namespace classlib::wayland {
namespace {

std::size_t pages(std::size_t bytes) { return (bytes + ShmBlocks::kPage - 1) / ShmBlocks::kPage * ShmBlocks::kPage; }

}  // namespace

std::optional<std::size_t> ShmBlocks::take(std::size_t bytes) {
    // A request for 0 bytes still takes one page, so no block is empty.
    const std::size_t wanted = std::max(pages(bytes), kPage);
    const auto block =
        std::find_if(blocks_.begin(), blocks_.end(), [wanted](const Block& b) { return !b.used && b.size >= wanted; });
    if (block == blocks_.end()) return std::nullopt;
    const std::size_t offset = block->offset;
    if (block->size > wanted) {
        const Block rest{offset + wanted, block->size - wanted, false};
        block->size = wanted;
        block->used = true;
        blocks_.insert(block + 1, rest);
    } else {
        block->used = true;
    }
    return offset;
}

void ShmBlocks::give(std::size_t offset) {
    auto block = std::find_if(blocks_.begin(), blocks_.end(),
                              [offset](const Block& b) { return b.offset == offset && b.used; });
    if (block == blocks_.end()) return;
    block->used = false;
    // Joining on both sides keeps free blocks from lying next to each other, so one neighbour each
    // way is enough.
    if (block + 1 != blocks_.end() && !(block + 1)->used) {
        block->size += (block + 1)->size;
        block = blocks_.erase(block + 1) - 1;
    }
    if (block != blocks_.begin() && !(block - 1)->used) {
        (block - 1)->size += block->size;
        blocks_.erase(block);
    }
}

std::size_t ShmBlocks::grownSizeFor(std::size_t bytes) const {
    const std::size_t wanted = std::max(pages(bytes), kPage);
    const std::size_t tail = !blocks_.empty() && !blocks_.back().used ? blocks_.back().size : 0;
    // A free tail counts towards the request, and room for a second such block is added: 3 pages
    // wanted with 1 free at the end grows the area by 5.
    return size_ + (wanted > tail ? wanted - tail : 0) + wanted;
}

void ShmBlocks::extend(std::size_t size) {
    if (size <= size_) return;
    if (!blocks_.empty() && !blocks_.back().used)
        blocks_.back().size += size - size_;
    else
        blocks_.push_back({size_, size - size_, false});
    size_ = size;
}

}  // namespace classlib::wayland
