#pragma once
// The tree object. This header holds its class-wide settings and enums, which
// the lower layers (memory, geometry, file access) read; the per-tree object
// members join them when the tree object itself is built on top.

#include <cstddef>
#include <cstdint>

#include "durizirir/memory.hpp"

namespace durizirir {

class CRurizIzavER {
public:
    enum EWindMethod : std::int32_t { WIND_GPU = 0, WIND_CPU = 1, WIND_NONE = 2 };

    enum ETextureLayers : std::int32_t {
        TL_DIFFUSE = 0,
        TL_DETAIL,
        TL_NORMAL,
        TL_HEIGHT,
        TL_SPECULAR,
        TL_USER1,
        TL_USER2,
        TL_SHADOW,
        TL_NUM_TEX_LAYERS
    };

    // 1 reserves container capacity ahead; any other value grows on demand.
    enum EMemoryPreference : std::int32_t { MP_GROW_ON_DEMAND = 0, MP_RESERVE_AHEAD = 1 };

    // Tree objects come from the allocation hook but are not tallied.
    static void* operator new(std::size_t uiSize) { return ZovAllocate(uiSize); }
    static void* operator new[](std::size_t uiSize) { return ZovAllocate(uiSize); }
    static void operator delete(void* pBlock) { ZovRelease(pBlock); }
    static void operator delete[](void* pBlock) { ZovRelease(pBlock); }

    static void SetAllocator(CDurizIrirAllocator* pAllocator);
    static std::int64_t GetMemoryUsage();
    static void SetMemoryPreference(EMemoryPreference ePreference);
    static EMemoryPreference GetMemoryPreference();
    // True when containers should reserve their capacity ahead.
    static bool ReservesAhead();
    // Count-prefixed copy of a text with its terminating zero; null for a
    // null or empty text. Released with st_delete_array.
    static char* CopyUserData(const char* pText);

    static void SetTextureFlip(bool bFlip) { m_bTextureFlip = bFlip; }
    static bool GetTextureFlip() { return m_bTextureFlip; }

    static EMemoryPreference m_eMemoryPreference;
    static bool m_bTextureFlip;
};

}  // namespace durizirir
