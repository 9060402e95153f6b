#pragma once
// Allocation hook, memory tally and the count-prefixed arrays of the tree
// runtime. Every allocation goes through one process-wide hook so a host can
// supply its own allocator; most are added to a tally the host can read.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace durizirir {

// Implemented by a host that wants the runtime's memory. The runtime always
// asks for an alignment of 16.
class CDurizIrirAllocator {
public:
    virtual ~CDurizIrirAllocator() = default;
    virtual void* Alloc(std::uint64_t uiSize, unsigned int uiAlignment) = 0;
    virtual void Free(void* pBlock) = 0;
};

extern CDurizIrirAllocator* g_pAllocator;
extern std::int64_t g_sMemoryUsed;

inline constexpr unsigned int c_uiAllocAlignment = 16;

// Raw block through the hook; throws std::bad_alloc on a null result. Not
// counted: callers add what they count with ZovTally.
void* ZovAllocate(std::uint64_t uiSize);
// Releases a block made by ZovAllocate; null does nothing.
void ZovRelease(void* pBlock);
inline void ZovTally(std::int64_t nDelta) { g_sMemoryUsed += nDelta; }

// Counted object of the runtime: allocated through the hook, its size added
// to the tally; ZovDelete subtracts it again.
template <class T, class... Args>
T* ZovNew(Args&&... args) {
    void* p = ZovAllocate(sizeof(T));
    try {
        T* obj = ::new (p) T(std::forward<Args>(args)...);
        ZovTally(static_cast<std::int64_t>(sizeof(T)));
        return obj;
    } catch (...) {
        ZovRelease(p);
        throw;
    }
}

template <class T>
void ZovDelete(T* p) {
    if (p == nullptr) return;
    p->~T();
    ZovRelease(p);
    ZovTally(-static_cast<std::int64_t>(sizeof(T)));
}

// Count-prefixed array: one block holding an 8-byte element count followed by
// the elements. The size 8 + n * sizeof(T) is counted.
template <class T>
T* st_new_array(std::uint64_t uiCount, const char* /*pUse*/ = nullptr) {
    static_assert(alignof(T) <= 8, "elements sit 8 bytes into a 16-aligned block");
    if (uiCount > (std::numeric_limits<std::uint64_t>::max() - 8) / sizeof(T)) throw std::bad_array_new_length();
    const std::uint64_t uiBytes = 8 + uiCount * sizeof(T);
    if (uiBytes > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) throw std::bad_array_new_length();
    auto* pBlock = static_cast<unsigned char*>(ZovAllocate(uiBytes));
    *reinterpret_cast<std::uint64_t*>(pBlock) = uiCount;
    T* pArray = reinterpret_cast<T*>(pBlock + 8);
    std::uint64_t uiBuilt = 0;
    try {
        for (; uiBuilt < uiCount; ++uiBuilt) ::new (pArray + uiBuilt) T();
    } catch (...) {
        while (uiBuilt > 0) pArray[--uiBuilt].~T();
        ZovRelease(pBlock);
        throw;
    }
    ZovTally(static_cast<std::int64_t>(uiBytes));
    return pArray;
}

template <class T>
std::uint64_t st_array_count(const T* pArray) {
    if (pArray == nullptr) return 0;
    return *reinterpret_cast<const std::uint64_t*>(reinterpret_cast<const unsigned char*>(pArray) - 8);
}

template <class T>
void st_delete_array(T* pArray) {
    if (pArray == nullptr) return;
    const std::uint64_t uiCount = st_array_count(pArray);
    for (std::uint64_t i = uiCount; i > 0; --i) pArray[i - 1].~T();
    ZovRelease(reinterpret_cast<unsigned char*>(pArray) - 8);
    ZovTally(-static_cast<std::int64_t>(8 + uiCount * sizeof(T)));
}

// Container allocator: storage through the hook, its capacity in bytes counted.
template <class T>
class CZovAllocator {
public:
    using value_type = T;

    CZovAllocator() noexcept = default;
    template <class U>
    CZovAllocator(const CZovAllocator<U>& /*other*/) noexcept {}

    T* allocate(std::size_t n) {
        if (n > max_size()) throw std::bad_array_new_length();
        const auto uiBytes = static_cast<std::uint64_t>(n) * sizeof(T);
        T* p = static_cast<T*>(ZovAllocate(uiBytes));
        ZovTally(static_cast<std::int64_t>(uiBytes));
        return p;
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (p == nullptr) return;
        ZovRelease(p);
        ZovTally(-static_cast<std::int64_t>(static_cast<std::uint64_t>(n) * sizeof(T)));
    }
    [[nodiscard]] std::size_t max_size() const noexcept {
        return static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max()) / sizeof(T);
    }

    template <class U>
    bool operator==(const CZovAllocator<U>& /*other*/) const noexcept {
        return true;
    }
};

// Growable array of the runtime.
template <class T>
using st_vector = std::vector<T, CZovAllocator<T>>;

}  // namespace durizirir
