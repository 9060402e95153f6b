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

    // The geometry record handed to callers. Its pointers lend the tree's
    // storage. The leaf-level part is here; the rest joins with the tree
    // object's geometry queries.
    struct SGeometry {
        struct SLeaf {
            struct SMesh {
                int m_nNumVertices = 0;
                const float* m_pCoords = nullptr;
                const float* m_pTexCoords = nullptr;
                const float* m_pNormals = nullptr;
                const float* m_pTangents = nullptr;
                const float* m_pBinormals = nullptr;
                int m_nNumIndices = 0;
                const int* m_pIndices = nullptr;
            };
            struct SCard {
                float m_fWidth = -1.0f;
                float m_fHeight = -1.0f;
                float m_afPivotPoint[2] = {-1.0f, -1.0f};
                float m_afAngleOffsets[2] = {-1.0f, -1.0f};
                const float* m_pTexCoords = nullptr;
                const float* m_pCoords = nullptr;
                const SMesh* m_pMesh = nullptr;
            };

            SLeaf() = default;
            SLeaf(const SLeaf&) = default;
            SLeaf& operator=(const SLeaf&) = default;
            virtual ~SLeaf() = default;

            int m_nDiscreteLodLevel = -1;
            int m_nNumLeaves = 0;
            float m_afLeafAngleScalars[2] = {1.0f, 1.0f};
            const unsigned char* m_pLeafMapIndices = nullptr;
            const unsigned char* m_pLeafCardIndices = nullptr;
            const float* m_pCenterCoords = nullptr;
            const std::uint32_t* m_pColors = nullptr;
            const float* m_pDimming = nullptr;
            const float* m_pNormals = nullptr;
            const float* m_pBinormals = nullptr;
            const float* m_pTangents = nullptr;
            const float* m_pWindWeights1 = nullptr;
            const float* m_pWindWeights2 = nullptr;
            const unsigned char* m_pWindMatrixIndices1 = nullptr;
            const unsigned char* m_pWindMatrixIndices2 = nullptr;
            const SCard* m_pCards = nullptr;
        };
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
