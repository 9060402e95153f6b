// Memory for the large arrays of component storages. On Linux a large array
// lives in its own mapping: growing it remaps the pages instead of copying
// them into fresh ones. Spawning many entities mostly waits for the kernel
// to fault in and clear fresh pages, so a mapped block has its new pages
// faulted in with one call, and from half a MiB on it asks for huge pages,
// which come 2 MiB at a time. Elsewhere it is realloc.

#include "engine/ecs/slot_arrays.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
#endif

namespace engine::detail {

#if defined(__linux__)

namespace {
// From this size on an array is mapped on its own.
constexpr std::size_t MAPPED_FROM = std::size_t{64} << 10;
// From this size on it is mapped in whole huge pages. Below it a huge page
// would be mostly unused memory.
constexpr std::size_t HUGE_FROM = std::size_t{512} << 10;
constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

std::size_t page_size() {
    static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

std::size_t round_up(std::size_t bytes, std::size_t unit) {
    if (bytes > SIZE_MAX - unit) throw std::bad_alloc();
    return (bytes + unit - 1) / unit * unit;
}

// The size a block of at least `bytes` gets.
std::size_t block_size(std::size_t bytes) {
    if (bytes < MAPPED_FROM) return bytes;
    return round_up(bytes, bytes < HUGE_FROM ? page_size() : HUGE_PAGE);
}

bool mapped(std::size_t bytes) { return bytes >= MAPPED_FROM; }
bool huge(std::size_t bytes) { return bytes >= HUGE_FROM; }

void* map_fresh(std::size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

// Address space for `bytes` (a multiple of HUGE_PAGE) starting on a huge
// page boundary, which huge pages need.
void* map_aligned(std::size_t bytes) {
    if (bytes > SIZE_MAX - HUGE_PAGE) return nullptr;
    auto* raw = static_cast<char*>(map_fresh(bytes + HUGE_PAGE));
    if (!raw) return nullptr;
    const auto addr = reinterpret_cast<std::uintptr_t>(raw);
    const std::size_t head = (HUGE_PAGE - addr % HUGE_PAGE) % HUGE_PAGE;
    if (head) munmap(raw, head);
    if (HUGE_PAGE - head) munmap(raw + head + bytes, HUGE_PAGE - head);
    return raw + head;
}

void* map_huge(std::size_t bytes) {
    void* p = map_aligned(bytes);
    // Without huge pages (not built in, or turned off) the block still works.
    if (p) madvise(p, bytes, MADV_HUGEPAGE);
    return p;
}

// Moves a huge-page block to an aligned place of the new size, taking its
// page tables along; null when the kernel refuses.
void* remap_huge(void* p, std::size_t old_bytes, std::size_t new_bytes) {
    void* dst = map_aligned(new_bytes);
    if (!dst) return nullptr;
    void* out = mremap(p, old_bytes, new_bytes, MREMAP_MAYMOVE | MREMAP_FIXED, dst);
    if (out == MAP_FAILED) {
        munmap(dst, new_bytes);
        return nullptr;
    }
    return out;
}

void release(Block b) {
    if (!b.data) return;
    if (mapped(b.bytes))
        munmap(b.data, b.bytes);
    else
        std::free(b.data);
}
}  // namespace

Block block_grow(Block b, std::size_t used, std::size_t need) {
    const std::size_t bytes = block_size(need);
    void* out = nullptr;
    if (!mapped(bytes)) {
        out = std::realloc(b.data, bytes);
    } else if (b.data && mapped(b.bytes) && huge(b.bytes) == huge(bytes)) {
        out = huge(bytes) ? remap_huge(b.data, b.bytes, bytes) : mremap(b.data, b.bytes, bytes, MREMAP_MAYMOVE);
        if (out == MAP_FAILED) out = nullptr;
    }
    if (!out && mapped(bytes)) {
        // A block that changes kind is copied: pages of another size that
        // came along would keep the new block from getting huge pages.
        out = huge(bytes) ? map_huge(bytes) : map_fresh(bytes);
        if (out && b.data) {
            std::memcpy(out, b.data, used);
            release(b);
        }
    }
    if (!out) throw std::bad_alloc();
    if (mapped(bytes) && !huge(bytes)) {
        // Faulting the new pages in with one call is cheaper than one fault
        // each, and they are about to be written; older kernels ignore it.
        const std::size_t from = mapped(b.bytes) ? b.bytes : 0;
        madvise(static_cast<char*>(out) + from, bytes - from, MADV_POPULATE_WRITE);
    }
    return {out, bytes};
}

void block_free(Block b) { release(b); }

std::size_t block_bytes(std::size_t need) { return block_size(need); }

#else

Block block_grow(Block b, std::size_t, std::size_t need) {
    void* out = std::realloc(b.data, need);
    if (!out) throw std::bad_alloc();
    return {out, need};
}

void block_free(Block b) { std::free(b.data); }

std::size_t block_bytes(std::size_t need) { return need; }

#endif

}  // namespace engine::detail
