#pragma once
// Vertices and triangle strips of one kind of tree geometry (branches or
// fronds), per level of detail. Builders append vertex attributes into
// parallel arrays in the growth frame; positions and directions are stored
// in the output frame, (x, y, z) -> (-x, z, y).

#include <cstdint>

#include "durizirir/math.hpp"
#include "durizirir/memory.hpp"
#include "durizirir/tree_object.hpp"

namespace durizirir {

class CWindEngine;

class CIndexedGeometry {
public:
    static constexpr int c_nNumTexLayers = CRurizIzavER::TL_NUM_TEX_LAYERS;

    CIndexedGeometry(CWindEngine* pWindEngine, bool bRetainTexCoords);
    CIndexedGeometry(const CIndexedGeometry&) = delete;
    CIndexedGeometry& operator=(const CIndexedGeometry&) = delete;
    ~CIndexedGeometry();

    void AddVertexCoord(const float* pCoord);
    void AddVertexNormal(const float* pNormal, bool bConvert);
    void AddVertexTangent(const float* pTangent);
    void AddVertexBinormal(const float* pBinormal);
    void AddVertexColor(const float* pColor);
    void AddVertexTexCoord(CRurizIzavER::ETextureLayers eLayer, const float* pTexCoord, int nTexIndex = -1);
    void ChangeTexCoord(unsigned char ucMapIndex, const float* pMapCoords);
    void AddVertexWind1(float fWeight, unsigned char ucMatrix);
    void AddVertexWind2(float fWeight, unsigned char ucMatrix);
    void SetLodFadeHint(int nVertex, float fHint);

    void SetNumLodLevels(int nLevels);
    // A null index list leaves the level with exactly one empty strip.
    void AddStrip(int nLod, const int* pIndices, int nCount);
    void DeleteLodStrips(int nLod);
    // Indices of the level after CombineStrips with that option.
    [[nodiscard]] int CompositeLength(int nLod, bool bParity) const;
    void CombineStrips(bool bParity);
    void Finish();
    void DeleteIndexData();

    // Deforms the vertices of one level by the wind matrices; false when the
    // positions were already current.
    bool ComputeWindEffect(int nLod);
    void Transform(const stTransform& cMatrix);
    void ComputeExtents(stRegion& cExtents) const;

    const int* GetStripInfo(int nLod, int& nCount) const;
    [[nodiscard]] const int* GetStrips(int nLod) const;
    [[nodiscard]] int GetTriangleCount(int nLod) const;
    [[nodiscard]] const float* GetVertexCoord(unsigned int uiVertex) const;
    [[nodiscard]] const float* GetOrigVertexCoord(unsigned int uiVertex) const;
    [[nodiscard]] const float* GetVertexTexCoord(CRurizIzavER::ETextureLayers eLayer, unsigned int uiVertex) const;
    [[nodiscard]] std::uint32_t ColorFloatsToUInt(const float* pColor) const;

    [[nodiscard]] int GetVertexCount() const { return static_cast<int>(m_vVertexCoords.size() / 3); }
    [[nodiscard]] int GetNumLodLevels() const { return m_nNumLodLevels; }
    // The tables Finish makes: per level the strip count, the strip lengths
    // and a pointer to each strip's first index (null for an empty strip).
    [[nodiscard]] const int* GetNumStrips() const { return m_vNumStrips.empty() ? nullptr : m_vNumStrips.data(); }
    [[nodiscard]] const int* const* GetStripLengths() const {
        return m_vStripLengthPtrs.empty() ? nullptr : m_vStripLengthPtrs.data();
    }
    [[nodiscard]] const int* const* const* GetStripPointers() const {
        return m_vStripPtrTables.empty() ? nullptr : m_vStripPtrTables.data();
    }

    bool m_bRetainTexCoords;
    CWindEngine* m_pWindEngine;
    bool m_bWindData = false;
    st_vector<unsigned char> m_vWindComputed;
    bool m_bWindEffectCurrent = true;
    CRurizIzavER::EWindMethod m_eWindMethod = CRurizIzavER::WIND_NONE;
    int m_nNumLodLevels = 0;
    int m_nVertexIndex = 0;
    st_vector<int> m_vTriangleCounts;
    st_vector<st_vector<int>> m_vStripRanges;
    st_vector<st_vector<int>> m_vStripIndices;
    st_vector<std::uint32_t> m_vVertexColors;
    st_vector<float> m_vVertexCoords;
    st_vector<float> m_vOrigVertexCoords;
    st_vector<float> m_vVertexNormals;
    st_vector<float> m_vVertexBinormals;
    st_vector<float> m_vVertexTangents;
    st_vector<float> m_vRetainedTexCoords;
    st_vector<unsigned char> m_vTexIndices;
    st_vector<float> m_vWind1Weights;
    st_vector<unsigned char> m_vWind1Matrices;
    st_vector<float> m_vWind2Weights;
    st_vector<unsigned char> m_vWind2Matrices;
    st_vector<float> m_vLodFadeHints;
    st_vector<float> m_avVertexTexCoords[c_nNumTexLayers];

private:
    [[nodiscard]] bool ValidLod(int nLod) const {
        return nLod >= 0 && nLod < m_nNumLodLevels && static_cast<std::size_t>(nLod) < m_vStripRanges.size();
    }
    [[nodiscard]] unsigned char WindMatrixIndex(unsigned char ucMatrix) const;
    void ReserveVertices();

    st_vector<int> m_vNumStrips;
    st_vector<st_vector<int>> m_vStripLengthTables;
    st_vector<const int*> m_vStripLengthPtrs;
    st_vector<st_vector<const int*>> m_vStripPtrLists;
    st_vector<const int* const*> m_vStripPtrTables;
};

}  // namespace durizirir
