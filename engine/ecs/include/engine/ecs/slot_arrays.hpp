#pragma once
// The arrays behind component storages: a growable array of plain values on
// realloc, and a buffer of component values where only some slots hold one.

#include "engine/ecs/entity.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace engine::detail {

// Raw memory for the arrays below, like realloc and free, but a block knows
// the size it really got, which may be more than was asked for (a large one
// is a mapping of its own, rounded up to whole pages).
struct Block {
    void* data = nullptr;
    std::size_t bytes = 0;
};
// A block of at least `need` bytes (more than b.bytes) holding the first
// `used` bytes of `b`, which it replaces.
Block block_grow(Block b, std::size_t used, std::size_t need);
void block_free(Block b);
// The bytes block_grow gives a block asked for `need` bytes.
std::size_t block_bytes(std::size_t need);

// A standard allocator over blocks, for the large arrays a spawn hands back.
// Every such array is then a fresh mapping, alike on every spawn; the C
// allocator maps only the first large one of a process (faulting it in page
// by page) and keeps later ones in its heap, so the first spawn paid for
// pages the later ones did not.
template <class T>
struct BlockAllocator {
    using value_type = T;
    BlockAllocator() = default;
    template <class U>
    BlockAllocator(const BlockAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(block_grow({}, 0, std::max<std::size_t>(n, 1) * sizeof(T)).data);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        block_free({p, block_bytes(std::max<std::size_t>(n, 1) * sizeof(T))});
    }
    template <class U>
    bool operator==(const BlockAllocator<U>&) const noexcept {
        return true;
    }
};

// Grows with block_grow: a large block then moves by remapping its pages
// instead of being copied into fresh ones, which is most of the cost of
// spawning many entities. Nothing is initialised that is not written.
template <class T>
class PodArray {
    static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= alignof(std::max_align_t));

  public:
    PodArray() = default;
    ~PodArray() { block_free(block_); }
    PodArray(const PodArray&) = delete;
    PodArray& operator=(const PodArray&) = delete;

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return cap_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T& back() { return data_[size_ - 1]; }
    const T& back() const { return data_[size_ - 1]; }

    void push_back(const T& v) {
        if (size_ == cap_) grow(size_ + 1);
        data_[size_++] = v;
    }
    void pop_back() { --size_; }
    // Grows to `n`, filling the new elements with `fill`.
    void resize(std::size_t n, const T& fill) {
        if (n > cap_) grow(n);
        std::fill(data_ + size_, data_ + std::max(n, size_), fill);
        size_ = n;
    }
    // Room for `n` elements in all, in one block.
    void reserve(std::size_t n) {
        if (n > cap_) grow(n);
    }
    // Shrinks to `n` (at most size()); capacity is kept.
    void truncate(std::size_t n) { size_ = std::min(n, size_); }
    void clear() { size_ = 0; }

  private:
    void grow(std::size_t need) {
        constexpr std::size_t MAX = std::numeric_limits<std::size_t>::max() / sizeof(T);
        if (need > MAX) throw std::bad_alloc();
        const std::size_t cap = std::max<std::size_t>({need, cap_ > MAX / 2 ? MAX : cap_ * 2, 16});
        block_ = block_grow(block_, size_ * sizeof(T), cap * sizeof(T));
        data_ = static_cast<T*>(block_.data);
        cap_ = block_.bytes / sizeof(T);
    }

    Block block_;
    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t cap_ = 0;
};

// Component values by slot. A slot whose entity is Entity::PLACEHOLDER (a
// hole) holds no value; the storage constructs and destroys each value and
// passes its entity list whenever values move, so only live ones do.
template <class T>
class SlotValues {
    // Trivially copyable values move as bytes, holes and all.
    static constexpr bool BYTES = std::is_trivially_copyable_v<T> && alignof(T) <= alignof(std::max_align_t);

  public:
    SlotValues() = default;
    ~SlotValues() { release(); }
    SlotValues(const SlotValues&) = delete;
    SlotValues& operator=(const SlotValues&) = delete;

    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }
    T* slot(std::size_t i) { return data_ + i; }

    // Room for slot `count` (the next one); `ents` names the live slots.
    void make_room(std::size_t count, const Entity* ents) {
        if (count < cap_) return;
        constexpr std::size_t MAX = std::numeric_limits<std::size_t>::max() / sizeof(T);
        if (cap_ > MAX / 2) throw std::bad_alloc();
        grow_to(count, std::max<std::size_t>(cap_ * 2, 16), ents);
    }
    // Room for `total` slots in all, the first `count` in use.
    void reserve(std::size_t count, std::size_t total, const Entity* ents) {
        constexpr std::size_t MAX = std::numeric_limits<std::size_t>::max() / sizeof(T);
        if (total > MAX) throw std::bad_alloc();
        if (total > cap_) grow_to(count, total, ents);
    }

    // Destroys the live values of the first `count` slots.
    void destroy_live(std::size_t count, const Entity* ents) {
        if constexpr (!std::is_trivially_destructible_v<T>) {
            for (std::size_t i = 0; i < count; ++i)
                if (ents[i] != Entity::PLACEHOLDER) std::destroy_at(data_ + i);
        }
    }

    // Moves the values of slots order[0..n) to slots keep.. in that order.
    // Every slot in `order` is live and at or past `keep`.
    void gather(std::size_t keep, const std::uint32_t* order, std::size_t n) {
        if (n == 0) return;
        T* tmp = std::allocator<T>().allocate(n);
        for (std::size_t k = 0; k < n; ++k) {
            ::new (static_cast<void*>(tmp + k)) T(std::move(data_[order[k]]));
            std::destroy_at(data_ + order[k]);
        }
        for (std::size_t k = 0; k < n; ++k) {
            ::new (static_cast<void*>(data_ + keep + k)) T(std::move(tmp[k]));
            std::destroy_at(tmp + k);
        }
        std::allocator<T>().deallocate(tmp, n);
    }

  private:
    void grow_to(std::size_t count, std::size_t cap, const Entity* ents) {
        if constexpr (BYTES) {
            block_ = block_grow(block_, count * sizeof(T), cap * sizeof(T));
            data_ = static_cast<T*>(block_.data);
            cap_ = block_.bytes / sizeof(T);
        } else {
            T* fresh = std::allocator<T>().allocate(cap);
            for (std::size_t i = 0; i < count; ++i) {
                if (ents[i] == Entity::PLACEHOLDER) continue;
                ::new (static_cast<void*>(fresh + i)) T(std::move(data_[i]));
                std::destroy_at(data_ + i);
            }
            release();
            data_ = fresh;
            cap_ = cap;
        }
    }

    void release() {
        if constexpr (BYTES)
            block_free(block_);
        else if (data_)
            std::allocator<T>().deallocate(data_, cap_);
    }

    Block block_;  // trivially copyable values only
    T* data_ = nullptr;
    std::size_t cap_ = 0;
};

}  // namespace engine::detail
