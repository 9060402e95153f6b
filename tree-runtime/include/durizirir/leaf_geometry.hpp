#pragma once
// Leaf geometry handed to callers: per-leaf arrays of every leaf level, and
// per leaf map and rocking group a card with its rocked corner offsets (or a
// mesh). The per-leaf arrays are built once; cards follow the wind and the
// camera and are rebuilt when a stale level is asked for.

#include <cstdint>

#include "durizirir/billboard_leaf.hpp"
#include "durizirir/math.hpp"
#include "durizirir/memory.hpp"
#include "durizirir/tree_info.hpp"
#include "durizirir/tree_object.hpp"

namespace durizirir {

class CTreeEngine;
class CWindEngine;

class CLeafGeometry {
public:
    using SLeaf = CRurizIzavER::SGeometry::SLeaf;

    // Storage of one card's mesh.
    struct SMeshStore {
        st_vector<float> m_vCoords;
        st_vector<float> m_vTexCoords;
        st_vector<float> m_vNormals;
        st_vector<float> m_vTangents;
        st_vector<float> m_vBinormals;
    };

    // One level: the record lent to callers and the storage it points into.
    struct SLodGeometry : SLeaf {
        SLodGeometry() = default;
        SLodGeometry(const SLodGeometry&) = delete;
        SLodGeometry& operator=(const SLodGeometry&) = delete;
        SLodGeometry(SLodGeometry&&) = default;
        SLodGeometry& operator=(SLodGeometry&&) = default;
        ~SLodGeometry() override = default;

        // Points the record at the storage below.
        void Link();

        bool m_bValid = false;
        st_vector<float> m_pRestPositions;
        st_vector<SLeaf::SMesh> m_vMeshes;
        st_vector<SMeshStore> m_vMeshStores;
        st_vector<SLeaf::SCard> m_vCards;
        st_vector<unsigned char> m_vMapIndices;
        st_vector<unsigned char> m_vCardIndices;
        st_vector<float> m_vCenters;
        st_vector<std::uint32_t> m_vColors;
        st_vector<float> m_vDimming;
        st_vector<float> m_vNormals;
        st_vector<float> m_vBinormals;
        st_vector<float> m_vTangents;
        st_vector<float> m_vWindWeights1;
        st_vector<float> m_vWindWeights2;
        st_vector<unsigned char> m_vWindMatrices1;
        st_vector<unsigned char> m_vWindMatrices2;
    };

    explicit CLeafGeometry(CWindEngine* pWindEngine);
    CLeafGeometry(const CLeafGeometry&) = delete;
    CLeafGeometry& operator=(const CLeafGeometry&) = delete;

    void Init(int nLevels, const st_vector<CBillboardLeaf>* pLeafLists, SZovLeafInfo& cLeafInfo,
              float fLeafSizeIncrease);
    void InitLods(int nLevels, const st_vector<CBillboardLeaf>* pLeafLists, float fLeafSizeIncrease);
    void InitClusters(SLodGeometry& cLod, float fLeafSizeIncrease);
    // False when the level cannot be given (unknown level or missing tables).
    bool Update(SLeaf& cOut, int nLevel, float fAzimuth, float fPitch, float fLeafSizeIncrease);
    void ComputeWindEffect(int nLevel);
    void SetTextureCoords(unsigned int uiTexture, const float* pCoords);
    void GetTextureCoords(unsigned int uiTexture, float* pCoords) const;
    [[nodiscard]] int GetTriangleCount(int nLevel) const;
    [[nodiscard]] const float* GetLeafBillboardTable(unsigned int& uiCount);
    void Transform(const stTransform& cMatrix);
    void ComputeExtents(stRegion& cExtents) const;
    void Invalidate();
    void DeleteGeometry();

    [[nodiscard]] int GetNumLods() const { return static_cast<int>(m_vLods.size()); }
    [[nodiscard]] const SLodGeometry* Lod(int nLevel) const {
        return nLevel >= 0 && static_cast<std::size_t>(nLevel) < m_vLods.size()
                   ? &m_vLods[static_cast<std::size_t>(nLevel)]
                   : nullptr;
    }

    bool m_bStaticLighting = false;
    bool m_bWindData = false;
    const CTreeEngine* m_pEngine = nullptr;
    CWindEngine* m_pWindEngine;
    int m_nNumRockingGroups = 3;
    SZovLeafInfo* m_pLeafInfo = nullptr;
    st_vector<float> m_pBillboardTableCopy;
    std::uint16_t m_nNumTextures = 0;
    st_vector<stVec3> m_pSizes;
    st_vector<stVec3> m_pOrigins;

private:
    [[nodiscard]] float LevelFactor(int nLevel, float fIncrease) const;
    [[nodiscard]] const SZovMeshInfo* MeshTemplate(std::size_t uiTexture) const;
    [[nodiscard]] bool TablesReady() const;

    st_vector<SLodGeometry> m_vLods;
};

}  // namespace durizirir
