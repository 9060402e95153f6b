/*
 * Checks that memory is tallied, that blocks pass through the installed allocator, and that a
 * refused block leaves no trace. The tally and the allocator are class-wide, so tests read the
 * tally first and compare against that start instead of against zero. Where a host allocator is
 * used, it is declared first, then the scope that installs it, then the objects that allocate.
 * Destruction runs in reverse, so those objects are released while their allocator is still
 * installed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "durizirir/memory.hpp"
#include "durizirir/tree_object.hpp"

using namespace durizirir;

namespace {
// Counts through a host allocator, or refuses everything.
class HostAllocator : public CDurizIrirAllocator {
public:
    explicit HostAllocator(bool refuse = false) : refuse_(refuse) {}
    // The requested alignment is only recorded. Blocks are always aligned to 16, and Free must
    // pass the same 16, because aligned new and delete have to match. A refusal returns before the
    // counter moves, so allocs holds served blocks only.
    void* Alloc(std::uint64_t size, unsigned int alignment) override {
        last_alignment = alignment;
        if (refuse_) return nullptr;
        ++allocs;
        return ::operator new(static_cast<std::size_t>(size), std::align_val_t(16));
    }
    void Free(void* p) override {
        ++frees;
        ::operator delete(p, std::align_val_t(16));
    }
    int allocs = 0;
    int frees = 0;
    unsigned int last_alignment = 0;

private:
    bool refuse_;
};

// Puts the system allocator back whatever a test does.
struct AllocatorScope {
    // The allocator must outlive this scope, and blocks taken under it should be released before
    // it ends, or they would be returned under a different allocator.
    explicit AllocatorScope(CDurizIrirAllocator* a) { CRurizIzavER::SetAllocator(a); }
    ~AllocatorScope() { CRurizIzavER::SetAllocator(nullptr); }
};
}  // namespace

TEST(TreeMemory, CountPrefixedArraysAreTallied) {
    const std::int64_t before = CRurizIzavER::GetMemoryUsage();
    float* p = st_new_array<float>(10, "test");
    // An 8-byte element count sits in front of the 10 floats, so the tally grows by 48 bytes.
    EXPECT_EQ(CRurizIzavER::GetMemoryUsage() - before, 8 + 10 * 4);
    EXPECT_EQ(st_array_count(p), 10u);
    EXPECT_EQ(p[9], 0.0f);
    st_delete_array(p);
    EXPECT_EQ(CRurizIzavER::GetMemoryUsage(), before);
    // UINT64_MAX / 4 doubles of 8 bytes overflow a 64-bit byte count, so the length is rejected
    // instead of wrapping round to a small block.
    EXPECT_THROW((void)st_new_array<double>(UINT64_MAX / 4), std::bad_array_new_length);
    EXPECT_EQ(CRurizIzavER::GetMemoryUsage(), before);
}

TEST(TreeMemory, ContainersCountTheirCapacity) {
    const std::int64_t before = CRurizIzavER::GetMemoryUsage();
    {
        st_vector<int> v;
        v.reserve(100);
        EXPECT_EQ(CRurizIzavER::GetMemoryUsage() - before, 400);
        v.resize(1000);
        // The growth policy belongs to the library, so the expected size comes from capacity().
        // The first 400 bytes must have left the tally again once the elements moved.
        EXPECT_EQ(CRurizIzavER::GetMemoryUsage() - before, static_cast<std::int64_t>(v.capacity() * sizeof(int)));
    }
    EXPECT_EQ(CRurizIzavER::GetMemoryUsage(), before);
}

TEST(TreeMemory, UserDataCopies) {
    const std::int64_t before = CRurizIzavER::GetMemoryUsage();
    EXPECT_EQ(CRurizIzavER::CopyUserData(""), nullptr);
    EXPECT_EQ(CRurizIzavER::CopyUserData(nullptr), nullptr);
    EXPECT_EQ(CRurizIzavER::GetMemoryUsage(), before);
    char* p = CRurizIzavER::CopyUserData("abc");
    ASSERT_NE(p, nullptr);
    // Comparing 4 bytes includes the terminator, which also counts as an element: 8 + 4 = 12 bytes
    // below.
    EXPECT_EQ(std::memcmp(p, "abc", 4), 0);
    EXPECT_EQ(st_array_count(p), 4u);
    EXPECT_EQ(CRurizIzavER::GetMemoryUsage() - before, 12);
    st_delete_array(p);
    EXPECT_EQ(CRurizIzavER::GetMemoryUsage(), before);
}

TEST(TreeMemory, HostAllocatorReceivesEveryBlock) {
    HostAllocator host;
    {
        AllocatorScope scope(&host);
        int* p = ZovNew<int>(5);
        EXPECT_EQ(*p, 5);
        st_vector<float> v(64, 1.0f);
        ZovDelete(p);
    }
    // One block for the int and one for the vector's buffer, both released before the scope
    // closes.
    EXPECT_EQ(host.allocs, 2);
    EXPECT_EQ(host.frees, 2);
    EXPECT_EQ(host.last_alignment, 16u);
}

TEST(TreeMemory, TreeObjectsUseTheHookUncounted) {
    HostAllocator host;
    const std::int64_t before = CRurizIzavER::GetMemoryUsage();
    {
        AllocatorScope scope(&host);
        // The same object on the stack and from new, made in the same state:
        // the heap one costs one more hook block and no more tally.
        std::int64_t parts = 0;
        int partAllocs = 0;
        {
            const std::int64_t start = CRurizIzavER::GetMemoryUsage();
            const int startAllocs = host.allocs;
            // The stack object measures what the members alone cost in bytes and blocks. It is
            // gone before the heap object is made, so both start from the same state.
            CRurizIzavER onStack;
            parts = CRurizIzavER::GetMemoryUsage() - start;
            partAllocs = host.allocs - startAllocs;
        }
        const std::int64_t start = CRurizIzavER::GetMemoryUsage();
        const int startAllocs = host.allocs;
        auto* one = new CRurizIzavER;
        EXPECT_EQ(CRurizIzavER::GetMemoryUsage(), start + parts);
        EXPECT_EQ(host.allocs, startAllocs + partAllocs + 1);
        auto* many = new CRurizIzavER[3];
        delete one;
        delete[] many;
        CRurizIzavER* none = nullptr;
        delete none;
    }
    EXPECT_EQ(CRurizIzavER::GetMemoryUsage(), before);
    EXPECT_EQ(host.allocs, host.frees);
}

TEST(TreeMemory, RefusedAllocationThrowsWithoutCounting) {
    HostAllocator refusing(true);
    const std::int64_t before = CRurizIzavER::GetMemoryUsage();
    AllocatorScope scope(&refusing);
    EXPECT_THROW((void)st_new_array<int>(4), std::bad_alloc);
    EXPECT_THROW((void)ZovNew<int>(1), std::bad_alloc);
    EXPECT_THROW(st_vector<int>(8), std::bad_alloc);
    EXPECT_EQ(CRurizIzavER::GetMemoryUsage(), before);
}

TEST(TreeMemory, RefusedPartsFailTheWholeOperation) {
    // Refuses every block from the n-th on.
    class RefusingFrom : public CDurizIrirAllocator {
    public:
        void* Alloc(std::uint64_t size, unsigned int /*alignment*/) override {
            // A negative limit switches refusal off. Otherwise the first limit blocks are served
            // and every later one is refused, until allocs is reset.
            if (limit >= 0 && allocs >= limit) return nullptr;
            ++allocs;
            return ::operator new(static_cast<std::size_t>(size), std::align_val_t(16));
        }
        void Free(void* p) override { ::operator delete(p, std::align_val_t(16)); }
        int allocs = 0;
        int limit = -1;
    };
    const std::int64_t before = CRurizIzavER::GetMemoryUsage();
    const unsigned int liveBefore = CRurizIzavER::m_uiAllRefCount;
    RefusingFrom host;
    AllocatorScope scope(&host);
    {
        // A trial run without a limit counts the blocks one object needs for its parts.
        CRurizIzavER whole;
    }
    const int nParts = host.allocs;
    ASSERT_GT(nParts, 3);
    // A tree object is whole or not made at all: no object with missing parts.
    for (int n = 1; n < nParts; ++n) {
        // Resetting allocs makes the limit count from this attempt. With n = 1 the object's own
        // block is served and its first part refused; each further n lets one more part through,
        // so the failure moves along the construction.
        host.allocs = 0;
        host.limit = n;
        CRurizIzavER::ResetError();
        CRurizIzavER* p = nullptr;
        EXPECT_THROW(p = new CRurizIzavER, std::bad_alloc) << n;
        EXPECT_EQ(p, nullptr);
        // rfind with position 0 is a prefix test, since the text inside the brackets is left open.
        EXPECT_EQ(std::string(CRurizIzavER::GetCurrentError()).rfind("CRurizIzavER::CRurizIzavER( ) - failed [", 0), 0u)
            << CRurizIzavER::GetCurrentError();
        // The parts already built must be released and the live count restored, although the
        // constructor never finished.
        EXPECT_EQ(CRurizIzavER::GetMemoryUsage(), before) << n;
        EXPECT_EQ(CRurizIzavER::m_uiAllRefCount, liveBefore) << n;
    }
    // Operations on a whole object report the failure and return theirs.
    host.limit = -1;
    CRurizIzavER tree;
    host.allocs = 0;
    // The tree was built whole, so from here each refusal hits an operation. These report through
    // a null or false result and do not throw.
    host.limit = 0;
    EXPECT_EQ(tree.MakeInstance(), nullptr);
    EXPECT_EQ(std::string(CRurizIzavER::GetCurrentError()).rfind("CRurizIzavER::MakeInstance - failed [", 0), 0u);
    EXPECT_FALSE(tree.Compute(nullptr, 1, true));
    EXPECT_EQ(std::string(CRurizIzavER::GetCurrentError()).rfind("CRurizIzavER::Compute - failed [", 0), 0u);
    unsigned int uiSize = 0;
    EXPECT_EQ(tree.SaveTree(uiSize), nullptr);
    // Lifts the refusal before the tree is destroyed.
    host.limit = -1;
}

TEST(TreeMemory, PreferenceIsClassWide) {
    EXPECT_EQ(CRurizIzavER::GetMemoryPreference(), CRurizIzavER::MP_GROW_ON_DEMAND);
    CRurizIzavER::SetMemoryPreference(CRurizIzavER::MP_RESERVE_AHEAD);
    EXPECT_TRUE(CRurizIzavER::ReservesAhead());
    // A value other than MP_RESERVE_AHEAD counts as not reserving ahead.
    CRurizIzavER::SetMemoryPreference(static_cast<CRurizIzavER::EMemoryPreference>(7));
    EXPECT_FALSE(CRurizIzavER::ReservesAhead());
    // The setting outlives the test, so the default that the first check relies on is put back.
    CRurizIzavER::SetMemoryPreference(CRurizIzavER::MP_GROW_ON_DEMAND);
}
