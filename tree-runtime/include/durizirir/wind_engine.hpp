#pragma once
// Wind engine: the process-wide wind matrices and clock, the window of
// matrices one tree uses, its wind methods and strength, and leaf rocking.

#include <cstdint>

#include "durizirir/math.hpp"
#include "durizirir/tree_info.hpp"
#include "durizirir/tree_object.hpp"

namespace durizirir {

class CWindEngine {
public:
    // A 16-bit count and a count-prefixed array of matrices.
    struct SWindMatrices {
        std::uint16_t m_usCount = 0;
        stTransform* m_pMatrices = nullptr;
    };

    static constexpr int c_nNumLeafOffsets = 30;
    static const float c_afLeafOffsets[c_nNumLeafOffsets];

    static constexpr const char* c_pszNullMatrix = "SetWindMatrix() requires a non-NULL matrix pointer";
    static constexpr const char* c_pszMatrixRange = "SetWindMatrix() - matrix index out of range";
    static constexpr const char* c_pszLocalRange = "SetLocalMatrices() parameters exceed available wind matrices";

    CWindEngine();
    CWindEngine(const CWindEngine&) = delete;
    CWindEngine& operator=(const CWindEngine&) = delete;
    ~CWindEngine();

    // The matrix at a table index, or null when the table has no such entry.
    static const stTransform* Matrix(unsigned int uiIndex);
    // Replaces the matrices by max(n, 1) identities; counts past the 16-bit
    // range are held at 65535.
    static void SetNumWindMatrices(int nCount);
    // Null on success, else the refusal text; the table is then unchanged.
    static const char* SetWindMatrix(unsigned int uiIndex, const float* pMatrix);
    static void SetTime(float fTime) { m_fTime = fTime; }

    void Init(const SZovWindInfo& cInfo);
    void SetWindStrength(float fStrength, float fOldStrength, float fOldPhase);
    void SetWindStrengthAndLeafAngles(float fStrength, const float* pAnglesX, const float* pAnglesY,
                                      unsigned int uiCount);
    // False (range unchanged) when the range leaves the matrix table.
    bool SetLocalMatrices(unsigned int uiStart, unsigned int uiSpan);
    void GetLocalMatrices(unsigned int& uiStart, unsigned int& uiSpan) const;
    void ResetLeafWindState();

    void RockLeaf(float fAzimuth, float fPitch, int nCard, stRotTransform& cMatrix) const;
    void RockLeaf(float fAzimuth, float fPitch, int nCard, float fPhase, stRotTransform& cMatrix) const;
    void RockMesh(int nCard, stRotTransform& cMatrix) const;
    void RockMesh(float fPhase, stRotTransform& cMatrix) const;
    // The rocking angle in degrees for a phase.
    [[nodiscard]] float RockAngle(float fPhase) const;

    float m_fRockPhase = 0.0f;
    float m_fStrength = 0.25f;
    CRurizIzavER::EWindMethod m_eBranchWindMethod = CRurizIzavER::WIND_NONE;
    CRurizIzavER::EWindMethod m_eFrondWindMethod = CRurizIzavER::WIND_NONE;
    CRurizIzavER::EWindMethod m_eLeafWindMethod = CRurizIzavER::WIND_NONE;
    bool m_bLeafRocking = true;
    float m_fLeafSwayAngle = 1.0f;
    float m_fLeafSwayFrequency = 1.0f;
    float m_fRockRate = 0.0f;
    float m_fRockAmplitude = 0.0f;
    int m_nLocalMatrixStart = 0;
    int m_nLocalMatrixSpan = 4;
    std::uint32_t m_nNumLeafAngles = 0;
    const float* m_pLeafAnglesX = nullptr;
    const float* m_pLeafAnglesY = nullptr;
    float m_fLeafAngleScalarX = 1.0f;
    float m_fLeafAngleScalarY = 1.0f;

    static SWindMatrices m_cWindMatrices;
    static int m_nWindMatricesRefCount;
    static float m_fTime;
};

}  // namespace durizirir
