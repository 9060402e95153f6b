#pragma once
// Sub-allocation of device memory and the staging ring, as plain bookkeeping
// over offsets: the Vulkan objects behind them belong to the context. Large
// blocks are carved first-fit and kept when empty, so a steady frame makes no
// new allocation.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace engine::gpu::vulkan {

struct SubAllocation {
    std::uint32_t block = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// The blocks of one memory type.
class BlockSuballocator {
public:
    // `new_block(size)` makes a block of that many bytes; false when the
    // device has no memory left. Blocks are `block_size` bytes, or the size of
    // a larger request.
    using NewBlock = std::function<bool(std::uint64_t size)>;
    explicit BlockSuballocator(std::uint64_t block_size) : block_size_(block_size) {}

    // `alignment` is a power of two. None when `new_block` fails or the
    // request is empty.
    std::optional<SubAllocation> allocate(std::uint64_t size, std::uint64_t alignment, const NewBlock& new_block);
    void free(const SubAllocation& allocation);

    std::size_t block_count() const { return blocks_.size(); }
    std::uint64_t block_size(std::uint32_t block) const { return blocks_.at(block).size; }
    std::uint64_t used_bytes() const { return used_; }

private:
    struct Block {
        std::uint64_t size = 0;
        std::map<std::uint64_t, std::uint64_t> free;  // offset -> length, disjoint and merged
    };
    std::optional<SubAllocation> carve(std::uint32_t index, std::uint64_t size, std::uint64_t alignment);

    std::uint64_t block_size_;
    std::vector<Block> blocks_;
    std::uint64_t used_ = 0;
};

// A ring of upload space. Each reservation belongs to the submission open at
// the time; `retire(serial)` gives back the space of every submission up to
// that serial once its fence has signalled.
class StagingRing {
public:
    explicit StagingRing(std::uint64_t capacity) : capacity_(capacity) {}

    // Offset of `size` bytes aligned to `alignment` (a power of two); none
    // when the ring holds too much in-flight data (or the request is larger
    // than the ring), so the caller waits for a frame or uses a one-off buffer.
    std::optional<std::uint64_t> reserve(std::uint64_t size, std::uint64_t alignment);
    // Closes the current submission's reservations under `serial` (increasing).
    void submit(std::uint64_t serial);
    void retire(std::uint64_t completed_serial);

    std::uint64_t capacity() const { return capacity_; }
    std::uint64_t in_flight_bytes() const { return used_; }

private:
    struct Span {
        std::uint64_t serial;
        std::uint64_t end;   // head after the submission's last reservation
        std::uint64_t used;  // bytes the submission holds, padding included
    };
    std::uint64_t capacity_;
    std::uint64_t head_ = 0;  // next free offset
    std::uint64_t used_ = 0;  // bytes between tail and head
    std::uint64_t open_ = 0;  // bytes of the open submission
    std::vector<Span> spans_;  // oldest first
};

}  // namespace engine::gpu::vulkan
