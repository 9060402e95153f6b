#pragma once
// Frond settings of one tree and the guides that branch growth lays for every
// branch drawn as a frond. The guides are collected while the tree grows.

#include <cstdint>
#include <string>

#include "durizirir/math.hpp"
#include "durizirir/memory.hpp"
#include "durizirir/spline.hpp"

namespace durizirir {

class CIndexedGeometry;
class CLightingEngine;

// One point of a frond guide (growth frame).
struct SFrondVertex {
    stVec3 m_cPos;
    stRotTransform m_cRotation;
    float m_fWindWeight1 = 0.0f;
    float m_fWindWeight2 = 0.0f;
    int m_nWindMatrix1 = 0;
    int m_nWindMatrix2 = 0;
};

// The path of one frond. Up to eight points live inside the guide.
struct SFrondGuide {
    static constexpr int c_nInlineVertices = 8;

    SFrondGuide() = default;
    SFrondGuide(const SFrondGuide& cOther) { *this = cOther; }
    SFrondGuide& operator=(const SFrondGuide& cOther);

    // Room for n points: inside the guide up to eight, else its own array.
    void SetCapacity(int nVertices) {
        m_vHeapVertices.clear();
        if (nVertices > c_nInlineVertices) m_vHeapVertices.resize(static_cast<std::size_t>(nVertices));
    }
    [[nodiscard]] SFrondVertex* Vertices() { return m_vHeapVertices.empty() ? m_asInline : m_vHeapVertices.data(); }
    [[nodiscard]] const SFrondVertex* Vertices() const {
        return m_vHeapVertices.empty() ? m_asInline : m_vHeapVertices.data();
    }

    int m_nRequestedVertices = 0;
    int m_nNumVertices = 0;
    float m_fLength = 0.0f;
    float m_fHalfWidth = 0.0f;
    unsigned char m_nTextureIndex = 0;
    float m_fAngleOffset = 0.0f;
    float m_fLodSize = 0.0f;
    float m_fLodKey = 0.0f;
    int m_nStartVertex = 0;
    int m_nProfilePoints = 0;

private:
    SFrondVertex m_asInline[c_nInlineVertices];
    st_vector<SFrondVertex> m_vHeapVertices;
};

struct SFrondTexture {
    std::string m_strName;
    float m_fAspectRatio = 0.5f;
    float m_fSizeScale = 1.0f;
    float m_fMinAngleOffset = 0.0f;
    float m_fMaxAngleOffset = 0.0f;
};

class CFrondEngine {
public:
    enum EConditions : std::int32_t { FROND = 0, BRANCH = 1, PRUNED = 2 };

    // A guide announced with more points than this is refused: every point
    // is a stored record, and a count from a file must not become an
    // unbounded allocation.
    static constexpr int c_nMaxGuideVertices = 65536;
    // Frond strips carry 16-bit indices.
    static constexpr int c_nMaxFrondVertices = 65535;
    static constexpr int c_nMaxLods = 256;
    static constexpr const char* c_pszDefaultProfile =
        "BezierSpline 0.0 1.0 0.0 { 3 0 0.00138887 0.337009 0.941501 0.132767 0.493215 0.998903 1 0.00102074 0.23702 "
        "1 -6.24607e-008 0.307222 -0.951638 0.126974 }";

    CFrondEngine();
    CFrondEngine(const CFrondEngine&) = delete;
    CFrondEngine& operator=(const CFrondEngine&) = delete;
    ~CFrondEngine();

    [[nodiscard]] bool Enabled() const { return m_bEnabled; }
    [[nodiscard]] int GetLevel() const { return m_nLevel; }
    void GetRules(float& fThreshold, unsigned int& uiLevelsUp, EConditions& eAbove, EConditions& eBelow) const;
    void ProhibitSegmentReduction() { m_bProhibitSegmentReduction = true; }

    void StartGuide(int nVertices);
    void AddGuideVertex(stVec3 cPos, stRotTransform cRotation, float fWindWeight1, float fWindWeight2, int nWindMatrix1,
                        int nWindMatrix2);
    void EndGuide(float fSizeWeight);
    void BuildGuideLods();
    // Builds all frond geometry; throws on a bad frond type or too many
    // vertices.
    void Compute(CIndexedGeometry* pGeometry, CLightingEngine* pLightingEngine);
    void SetTextureCoords(CIndexedGeometry* pGeometry, unsigned int uiMap, const float* pCoords, bool bFlip);

    // Blade and extrusion builders.
    void BuildBladeVertices(SFrondGuide& cGuide);
    void ComputeBlade(unsigned int uiLod, unsigned int uiStart, const SFrondGuide& cGuide);
    void BuildProfileVectors(const SFrondGuide& cGuide, st_vector<stVec3>& vPoints, st_vector<stVec3>& vNormals,
                             st_vector<stVec3>& vTangents) const;
    void BuildExtrusionVertices(SFrondGuide& cGuide);
    void ComputeExtrusion(unsigned int uiLod, unsigned int uiStart, const SFrondGuide& cGuide);
    [[nodiscard]] int ExtrusionStripLength(unsigned int uiLod, const SFrondGuide& cGuide) const;

    CIndexedGeometry* m_pGeometry = nullptr;
    CLightingEngine* m_pLightingEngine = nullptr;
    st_vector<st_vector<SFrondGuide*>> m_vLodGuides;
    stBezierSpline* m_pProfile = nullptr;
    st_vector<float> m_vProfileLengths;
    st_vector<st_vector<float>> m_vProfileDistances;
    st_vector<int> m_vIndexScratch;

    static st_vector<stVec3> m_vRightDirections;
    static st_vector<stVec3> m_vProfile;
    static st_vector<stVec3> m_vNormals;
    static st_vector<stVec3> m_vTangents;
    static st_vector<float> m_vSideLengths;

    st_vector<SFrondGuide> m_vGuides;
    std::int32_t m_eFrondType = 1;
    std::int32_t m_nNumBlades = 2;
    std::int32_t m_nProfileSegments = 4;
    std::int32_t m_nLevel = 1;
    bool m_bEnabled = false;
    st_vector<SFrondTexture> m_vTextures;
    std::int32_t m_nNumLodLevels = 4;
    float m_fLodStartFraction = 1.0f;
    float m_fLodEndFraction = 0.0f;
    float m_fLodRandomness = 0.0f;
    float m_fLargeFrondTolerance = 0.05f;
    std::int32_t m_nMinLengthSegments = 2;
    std::int32_t m_nMinProfileSegments = 1;
    std::uint32_t m_nRuleLevelsUp = 0;
    float m_fRuleThreshold = 0.0f;
    EConditions m_eAboveCondition = FROND;
    EConditions m_eBelowCondition = FROND;
    std::int32_t m_nOverrideSegments = 1;
    bool m_bOverrideSegments = false;
    bool m_bProhibitSegmentReduction = false;

    static int m_nRefCount;
};

}  // namespace durizirir
