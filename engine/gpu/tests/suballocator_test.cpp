// Device-memory blocks and the staging ring as bookkeeping.

#include "vulkan/suballocator.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace engine::gpu::vulkan {
namespace {

struct Blocks {
    std::vector<std::uint64_t> made;
    bool refuse = false;
    BlockSuballocator::NewBlock hook() {
        return [this](std::uint64_t size) {
            if (refuse) return false;
            made.push_back(size);
            return true;
        };
    }
};

bool overlap(const SubAllocation& a, const SubAllocation& b) {
    return a.block == b.block && a.offset < b.offset + b.size && b.offset < a.offset + a.size;
}

TEST(BlockSuballocator, CarvesAlignedDisjointRangesAndMergesWhatIsFreed) {
    Blocks blocks;
    BlockSuballocator alloc(1024);
    struct Request {
        std::uint64_t size, alignment;
    };
    const Request requests[] = {{100, 1}, {64, 256}, {10, 16}, {300, 64}, {1, 1}, {200, 128}};
    std::vector<SubAllocation> live;
    for (const Request& r : requests) {
        SCOPED_TRACE(r.size);
        auto a = alloc.allocate(r.size, r.alignment, blocks.hook());
        ASSERT_TRUE(a);
        EXPECT_EQ(a->offset % r.alignment, 0u);
        EXPECT_LE(a->offset + a->size, alloc.block_size(a->block));
        for (const auto& other : live) EXPECT_FALSE(overlap(*a, other));
        live.push_back(*a);
    }
    EXPECT_EQ(blocks.made, (std::vector<std::uint64_t>{1024}));
    // Freed in a scattered order, the block becomes one free range again.
    for (std::size_t i : {3u, 0u, 5u, 1u, 4u, 2u}) alloc.free(live[i]);
    EXPECT_EQ(alloc.used_bytes(), 0u);
    auto whole = alloc.allocate(1024, 1, blocks.hook());
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->offset, 0u);
    EXPECT_EQ(blocks.made.size(), 1u);
}

TEST(BlockSuballocator, GrowsByBlocksAndKeepsThemForASteadyFrame) {
    Blocks blocks;
    BlockSuballocator alloc(1024);
    auto a = alloc.allocate(800, 1, blocks.hook());
    auto b = alloc.allocate(800, 1, blocks.hook());  // no room left in the first block
    auto big = alloc.allocate(5000, 256, blocks.hook());  // larger than a block: a block of its own
    ASSERT_TRUE(a && b && big);
    EXPECT_EQ(blocks.made, (std::vector<std::uint64_t>{1024, 1024, 5000}));
    alloc.free(*a);
    alloc.free(*b);
    for (int frame = 0; frame < 100; ++frame) {
        auto x = alloc.allocate(512, 64, blocks.hook());
        auto y = alloc.allocate(512, 64, blocks.hook());
        ASSERT_TRUE(x && y);
        alloc.free(*x);
        alloc.free(*y);
    }
    EXPECT_EQ(blocks.made.size(), 3u);
    blocks.refuse = true;
    EXPECT_FALSE(alloc.allocate(6000, 1, blocks.hook()));
    EXPECT_FALSE(alloc.allocate(0, 1, blocks.hook()));
}

TEST(StagingRing, HandsOutSpaceUntilInFlightFramesRetire) {
    StagingRing ring(1000);
    EXPECT_EQ(ring.reserve(300, 4), 0u);
    EXPECT_EQ(ring.reserve(300, 256), 512u);  // aligned past the first upload
    ring.submit(1);
    EXPECT_FALSE(ring.reserve(400, 4));        // 188 left at the end, the front still in flight
    EXPECT_EQ(ring.reserve(100, 4), 812u);
    ring.submit(2);
    EXPECT_FALSE(ring.reserve(200, 4));
    ring.retire(1);                            // frame 1's fence signalled: the front is free
    EXPECT_EQ(ring.reserve(500, 4), 0u);       // wraps; the tail end is padding
    ring.submit(3);
    EXPECT_FALSE(ring.reserve(1001, 1));       // never fits
    ring.retire(3);
    EXPECT_EQ(ring.in_flight_bytes(), 0u);
    EXPECT_EQ(ring.reserve(1000, 1), 0u);      // the whole ring once nothing is in flight
}

}  // namespace
}  // namespace engine::gpu::vulkan
