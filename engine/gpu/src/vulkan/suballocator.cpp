/*
 * Hands out byte ranges of memory blocks and of an upload ring, working on offsets alone.
 * Allocation tries the existing blocks in order and asks the caller for a new one when none fits;
 * freeing returns a range to its block and merges it with free neighbours. In the ring,
 * reservations advance one head and gather into the open submission, submit closes them under a
 * serial, and retire releases them oldest first.
 */
#include "vulkan/suballocator.hpp"

#include <algorithm>

namespace engine::gpu::vulkan {

namespace {
std::uint64_t align_up(std::uint64_t value, std::uint64_t alignment) {
    const std::uint64_t a = std::max<std::uint64_t>(alignment, 1);
    // The mask works only for a power of two: 13 with alignment 8 gives (13 + 7) & ~7 = 16.
    return (value + a - 1) & ~(a - 1);
}
}  // namespace

std::optional<SubAllocation> BlockSuballocator::carve(std::uint32_t index, std::uint64_t size,
                                                      std::uint64_t alignment) {
    Block& b = blocks_[index];
    for (auto it = b.free.begin(); it != b.free.end(); ++it) {
        // Copies, because start is still needed after the entry is erased.
        const auto [start, length] = *it;
        const std::uint64_t at = align_up(start, alignment);
        const std::uint64_t end = start + length;
        if (at < start || at > end || size > end - at) continue;
        b.free.erase(it);
        // The alignment gap stays free: 16 bytes at alignment 16 out of a free range 8..64 leave
        // 8..16 and 32..64.
        if (at > start) b.free.emplace(start, at - start);
        if (at + size < end) b.free.emplace(at + size, end - (at + size));
        used_ += size;
        return SubAllocation{index, at, size};
    }
    return std::nullopt;
}

std::optional<SubAllocation> BlockSuballocator::allocate(std::uint64_t size, std::uint64_t alignment,
                                                         const NewBlock& new_block) {
    if (size == 0) return std::nullopt;
    for (std::uint32_t i = 0; i < blocks_.size(); ++i)
        if (auto a = carve(i, size, alignment)) return a;
    const std::uint64_t bytes = std::max(block_size_, size);
    if (!new_block(bytes)) return std::nullopt;
    Block block;
    block.size = bytes;
    block.free.emplace(0, bytes);
    blocks_.push_back(std::move(block));
    return carve(static_cast<std::uint32_t>(blocks_.size() - 1), size, alignment);
}

void BlockSuballocator::free(const SubAllocation& a) {
    if (a.block >= blocks_.size() || a.size == 0) return;
    auto& free = blocks_[a.block].free;
    std::uint64_t start = a.offset;
    std::uint64_t end = a.offset + a.size;
    auto next = free.lower_bound(start);
    if (next != free.begin()) {
        auto prev = std::prev(next);
        if (prev->first + prev->second == start) {
            start = prev->first;
            free.erase(prev);
        }
    }
    if (next != free.end() && next->first == end) {
        end += next->second;
        free.erase(next);
    }
    free.emplace(start, end - start);
    used_ -= std::min(used_, a.size);
}

std::optional<std::uint64_t> StagingRing::reserve(std::uint64_t size, std::uint64_t alignment) {
    if (size == 0 || size > capacity_) return std::nullopt;
    if (used_ == 0) head_ = 0;  // nothing in flight: start over at the front
    const std::uint64_t free_bytes = capacity_ - used_;
    std::uint64_t at = align_up(head_, alignment);
    std::uint64_t padding = at - head_;
    // With capacity 256 and head 240, 32 bytes at alignment 16 do not fit before the end, so they
    // go to offset 0 and 48 bytes are charged, 16 of them padding.
    if (at + size > capacity_) {
        // Wrap: the bytes up to the end of the ring are given up as padding.
        padding = capacity_ - head_;
        at = 0;
    }
    if (padding + size > free_bytes) return std::nullopt;
    head_ = at + size;
    if (head_ == capacity_) head_ = 0;
    used_ += padding + size;
    open_ += padding + size;
    return at;
}

void StagingRing::submit(std::uint64_t serial) {
    if (open_ == 0) return;
    spans_.push_back(Span{serial, head_, open_});
    open_ = 0;
}

void StagingRing::retire(std::uint64_t completed_serial) {
    std::size_t done = 0;
    // Serials increase along spans_, so the first one not yet completed ends the search.
    while (done < spans_.size() && spans_[done].serial <= completed_serial) {
        used_ -= std::min(used_, spans_[done].used);
        ++done;
    }
    spans_.erase(spans_.begin(), spans_.begin() + static_cast<std::ptrdiff_t>(done));
}

}  // namespace engine::gpu::vulkan
