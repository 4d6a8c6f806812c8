// The windows' shared memory is one pool that grows; its blocks must never
// overlap (two windows drawing into one another's pixels), must come back
// when a buffer goes, and must join up again so that the pool does not
// grow for ever as windows change size.

#include "classlib/backends/wayland/ShmBlocks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <vector>

namespace {

using classlib::wayland::ShmBlocks;
constexpr std::size_t kPage = ShmBlocks::kPage;

// What every state of the pool must be: blocks in order, touching, covering
// it, none empty, and never two free ones side by side.
void expectSound(const ShmBlocks& blocks) {
    std::size_t at = 0;
    bool lastFree = false;
    for (const ShmBlocks::Block& b : blocks.blocks()) {
        EXPECT_EQ(b.offset, at);
        EXPECT_GT(b.size, 0u);
        EXPECT_EQ(b.offset % kPage, 0u);
        EXPECT_FALSE(lastFree && !b.used) << "two free blocks side by side at " << b.offset;
        lastFree = !b.used;
        at += b.size;
    }
    EXPECT_EQ(at, blocks.size());
}

std::size_t take(ShmBlocks& blocks, std::size_t bytes) {
    if (auto offset = blocks.take(bytes)) return *offset;
    blocks.extend(blocks.grownSizeFor(bytes));
    auto offset = blocks.take(bytes);
    EXPECT_TRUE(offset.has_value()) << "no room for " << bytes << " bytes after growing";
    return offset.value_or(0);
}

TEST(ShmBlocks, AnEmptyPoolHasNoRoomAndGrowsForTwoOfTheSameSize) {
    ShmBlocks blocks;
    EXPECT_FALSE(blocks.take(100).has_value());
    // 692 x 249 pixels, the main window at scale 1.
    const std::size_t window = 692u * 249u * 4u;
    const std::size_t first = take(blocks, window);
    const std::size_t second = take(blocks, window);
    EXPECT_EQ(first, 0u);
    EXPECT_GE(second, window) << "the second buffer overlaps the first";
    // Both fitted in one growth.
    EXPECT_EQ(blocks.size(), 2 * ((window + kPage - 1) / kPage * kPage));
    expectSound(blocks);
}

TEST(ShmBlocks, AReleasedBlockIsUsedAgainBeforeThePoolGrows) {
    ShmBlocks blocks;
    const std::size_t a = take(blocks, 10 * kPage);
    take(blocks, 10 * kPage);
    const std::size_t size = blocks.size();
    blocks.give(a);
    EXPECT_EQ(take(blocks, 10 * kPage), a);
    EXPECT_EQ(blocks.size(), size);
    expectSound(blocks);
}

TEST(ShmBlocks, FreeNeighboursJoinSoThatALargerBufferFitsWhereTwoSmallOnesWere) {
    ShmBlocks blocks;
    blocks.extend(30 * kPage);
    const std::size_t a = *blocks.take(10 * kPage);
    const std::size_t b = *blocks.take(10 * kPage);
    const std::size_t c = *blocks.take(10 * kPage);
    // Released in an order that joins on the right, then on the left.
    blocks.give(a);
    blocks.give(c);
    blocks.give(b);
    expectSound(blocks);
    ASSERT_EQ(blocks.blocks().size(), 1u);
    EXPECT_EQ(blocks.take(30 * kPage), 0u);
}

TEST(ShmBlocks, GrowingJoinsTheFreeEnd) {
    ShmBlocks blocks;
    blocks.extend(4 * kPage);
    ASSERT_TRUE(blocks.take(2 * kPage).has_value());
    // Six pages wanted, two free at the end: the pool grows by what is
    // missing and as much again.
    EXPECT_EQ(blocks.grownSizeFor(6 * kPage), 4 * kPage + 4 * kPage + 6 * kPage);
    blocks.extend(blocks.grownSizeFor(6 * kPage));
    EXPECT_EQ(blocks.take(6 * kPage), 2 * kPage);
    expectSound(blocks);
}

TEST(ShmBlocks, ReleasingWhatIsNotTakenChangesNothing) {
    ShmBlocks blocks;
    const std::size_t a = take(blocks, kPage);
    const auto before = blocks.blocks();
    blocks.give(a + kPage);  // the free rest
    blocks.give(12345);      // no block starts there
    EXPECT_EQ(blocks.blocks(), before);
    blocks.give(a);
    blocks.give(a);  // twice
    expectSound(blocks);
}

TEST(ShmBlocks, UsedBlocksNeverOverlapThroughAnyRunOfTakesAndReleases) {
    ShmBlocks blocks;
    std::mt19937 random(24);
    std::vector<std::pair<std::size_t, std::size_t>> taken;  // offset, bytes
    for (int step = 0; step < 2000; ++step) {
        if (!taken.empty() && random() % 3 == 0) {
            const std::size_t i = random() % taken.size();
            blocks.give(taken[i].first);
            taken.erase(taken.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            const std::size_t bytes = 1 + random() % (40 * kPage);
            taken.emplace_back(take(blocks, bytes), bytes);
        }
        for (std::size_t i = 0; i < taken.size(); ++i)
            for (std::size_t j = i + 1; j < taken.size(); ++j) {
                const auto& [ao, an] = taken[i];
                const auto& [bo, bn] = taken[j];
                ASSERT_TRUE(ao + an <= bo || bo + bn <= ao) << "blocks at " << ao << " and " << bo << " overlap";
            }
    }
    expectSound(blocks);
    for (const auto& t : taken) blocks.give(t.first);
    EXPECT_EQ(blocks.blocks().size(), 1u) << "all given back, the pool is one free block";
}

}  // namespace
