#include "engine/ecs/slot_arrays.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <vector>

namespace {

using engine::detail::PodArray;

// Sizes that do not divide a page, and one larger than a page, so the
// arrays' capacities never line up with the blocks under them.
struct Odd12 {
    std::uint32_t a, b, c;
};
struct Big {
    std::array<std::uint32_t, 1250> words;  // 5,000 bytes
};

std::uint32_t stamp(std::size_t i) { return static_cast<std::uint32_t>(i * 2654435761u); }
void fill(std::uint32_t& v, std::size_t i) { v = stamp(i); }
void fill(Odd12& v, std::size_t i) { v = {stamp(i), ~stamp(i), 7}; }
void fill(Big& v, std::size_t i) {
    v.words.front() = stamp(i);
    v.words.back() = ~stamp(i);
}
bool same(std::uint32_t v, std::size_t i) { return v == stamp(i); }
bool same(const Odd12& v, std::size_t i) { return v.a == stamp(i) && v.b == ~stamp(i) && v.c == 7; }
bool same(const Big& v, std::size_t i) { return v.words.front() == stamp(i) && v.words.back() == ~stamp(i); }

// Filled one element at a time to `n` elements, several MiB, so the array
// passes through every kind of block (heap, mapped pages, huge pages) and
// is moved again once in huge pages; every element must survive each move.
template <class T>
void grow_and_check(std::size_t n) {
    PodArray<T> a;
    T v{};
    for (std::size_t i = 0; i < n; ++i) {
        fill(v, i);
        a.push_back(v);
        ASSERT_GE(a.capacity(), a.size());
    }
    for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(same(a[i], i)) << "element " << i << " of " << n;
    // Growing by resize fills only the new elements.
    const std::size_t more = a.capacity() + 1;
    a.resize(more, T{});
    ASSERT_TRUE(same(a[n - 1], n - 1));
    ASSERT_TRUE(same(a[0], 0));
}

TEST(SlotArrays, GrowthKeepsEveryElementAcrossBlockKinds) {
    grow_and_check<std::uint32_t>(std::size_t{1} << 20);
    grow_and_check<Odd12>(400000);
    grow_and_check<Big>(1000);
}

// A standard vector over blocks, as a spawn's entity list is: every growth
// allocates a block of another kind or size and frees the last, copies and
// a shrink take blocks of their own, and every element survives.
TEST(SlotArrays, VectorsOverBlocksKeepEveryElementAcrossBlockKinds) {
    std::vector<Odd12, engine::detail::BlockAllocator<Odd12>> a;
    Odd12 v{};
    const std::size_t n = 400000;  // about 4.8 MB
    for (std::size_t i = 0; i < n; ++i) {
        fill(v, i);
        a.push_back(v);
    }
    auto copy = a;
    a.resize(10);
    a.shrink_to_fit();
    ASSERT_EQ(copy.size(), n);
    for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(same(copy[i], i)) << "element " << i;
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_TRUE(same(a[i], i)) << "element " << i;
#if defined(__linux__)
    // Each block goes back whole: building and dropping such vectors again
    // and again leaves the address space as it was, give or take.
    const auto mapped_pages = [] {
        std::ifstream statm("/proc/self/statm");
        std::size_t pages = 0;
        statm >> pages;
        return pages;
    };
    const std::size_t before = mapped_pages();
    for (int round = 0; round < 16; ++round) {
        std::vector<Odd12, engine::detail::BlockAllocator<Odd12>> again(n / 2 + static_cast<std::size_t>(round));
        again.push_back(v);
    }
    EXPECT_LT(mapped_pages(), before + 2048) << "pages mapped before: " << before;
#endif
    std::vector<std::uint32_t, engine::detail::BlockAllocator<std::uint32_t>> empty;
    empty.reserve(1);
    empty.push_back(5);
    EXPECT_EQ(empty.front(), 5u);
}

}  // namespace
