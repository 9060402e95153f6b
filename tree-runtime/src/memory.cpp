/*
 * Routes raw memory requests either to an allocator installed by the application or to the aligned
 * global operator new, and holds class-wide memory settings of the tree object. The installed
 * allocator is looked up afresh on each allocation and each release. It must therefore be set
 * before the first block is taken and stay the same until the last is released.
 */
#include "durizirir/memory.hpp"

#include <algorithm>
#include <cstring>

#include "durizirir/tree_object.hpp"

namespace durizirir {

CDurizIrirAllocator* g_pAllocator = nullptr;
std::int64_t g_sMemoryUsed = 0;

void* ZovAllocate(std::uint64_t uiSize) {
    // A zero-byte request still needs a unique block to release later.
    const std::uint64_t uiAsk = std::max<std::uint64_t>(uiSize, 1);
    void* p = nullptr;
    if (g_pAllocator != nullptr) {
        // Both routes report failure as null, and a size too large for size_t leaves p null as
        // well, so the one check below turns each case into bad_alloc.
        p = g_pAllocator->Alloc(uiAsk, c_uiAllocAlignment);
    } else if (uiAsk <= static_cast<std::uint64_t>(std::numeric_limits<std::size_t>::max())) {
        p = ::operator new(static_cast<std::size_t>(uiAsk), std::align_val_t(c_uiAllocAlignment), std::nothrow);
    }
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void ZovRelease(void* pBlock) {
    if (pBlock == nullptr) return;
    if (g_pAllocator != nullptr) {
        g_pAllocator->Free(pBlock);
    } else {
        ::operator delete(pBlock, std::align_val_t(c_uiAllocAlignment));
    }
}

// ---------------------------------------------------------------------------
// Class-wide settings of the tree object that belong to memory.

CRurizIzavER::EMemoryPreference CRurizIzavER::m_eMemoryPreference = CRurizIzavER::MP_GROW_ON_DEMAND;

// Stores the pointer without taking ownership; null selects the global operators.
void CRurizIzavER::SetAllocator(CDurizIrirAllocator* pAllocator) { g_pAllocator = pAllocator; }

std::int64_t CRurizIzavER::GetMemoryUsage() { return g_sMemoryUsed; }

void CRurizIzavER::SetMemoryPreference(EMemoryPreference ePreference) { m_eMemoryPreference = ePreference; }

CRurizIzavER::EMemoryPreference CRurizIzavER::GetMemoryPreference() { return m_eMemoryPreference; }

bool CRurizIzavER::ReservesAhead() { return m_eMemoryPreference == MP_RESERVE_AHEAD; }

char* CRurizIzavER::CopyUserData(const char* pText) {
    // Empty text is treated like null, so callers see one form of "no data". Otherwise the new
    // array belongs to the caller: "oak" takes 4 bytes with its terminator.
    if (pText == nullptr || *pText == '\0') return nullptr;
    const std::size_t uiLength = std::strlen(pText);
    char* pCopy = st_new_array<char>(uiLength + 1, "CRurizIzavER::CopyUserData");
    std::memcpy(pCopy, pText, uiLength + 1);
    return pCopy;
}

}  // namespace durizirir
