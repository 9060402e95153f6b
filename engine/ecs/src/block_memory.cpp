// Memory for the large arrays of component storages. On Linux a large array
// lives in its own mapping: growing it remaps the pages instead of copying
// them into fresh ones, and it may use huge pages, so spawning many
// entities does not spend its time in page faults. Elsewhere it is malloc.

#include "engine/ecs/slot_arrays.hpp"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace engine::detail {

#if defined(__linux__)

namespace {
// From this size on an array is mapped on its own.
constexpr std::size_t MAPPED_FROM = std::size_t{64} << 10;

bool mapped(std::size_t bytes) { return bytes >= MAPPED_FROM; }

void* map_fresh(std::size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}
}  // namespace

std::size_t block_round(std::size_t bytes) {
    if (!mapped(bytes)) return bytes;
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

void* block_grow(void* p, std::size_t old_bytes, std::size_t new_bytes) {
    void* out = nullptr;
    if (!mapped(new_bytes)) {
        out = std::realloc(p, new_bytes);
    } else if (p && mapped(old_bytes)) {
        out = mremap(p, old_bytes, new_bytes, MREMAP_MAYMOVE);
        if (out == MAP_FAILED) out = nullptr;
    } else {
        out = map_fresh(new_bytes);
        if (out && p) {
            std::memcpy(out, p, old_bytes);
            std::free(p);
        }
    }
    if (!out) throw std::bad_alloc();
    return out;
}

void block_free(void* p, std::size_t bytes) {
    if (!p) return;
    if (mapped(bytes))
        munmap(p, bytes);
    else
        std::free(p);
}

#else

std::size_t block_round(std::size_t bytes) { return bytes; }

void* block_grow(void* p, std::size_t, std::size_t new_bytes) {
    void* out = std::realloc(p, new_bytes);
    if (!out) throw std::bad_alloc();
    return out;
}

void block_free(void* p, std::size_t) { std::free(p); }

#endif

}  // namespace engine::detail
