#pragma once
// Growth parameters of one branch level and their token layout in tree files.

#include "durizirir/file_access.hpp"
#include "durizirir/spline.hpp"

namespace durizirir {

struct SZovBranchInfo {
    static constexpr int c_nNumTexLayers = 7;

    // Texture-coordinate controls of one texture layer of the branch surface.
    struct STexCoordControls {
        float m_fSRepeat = 1.0f;
        float m_fTRepeat = 1.0f;
        bool m_bSRepeatAbsolute = true;
        bool m_bTRepeatAbsolute = false;
        bool m_bTContinuous = false;
        float m_fTwist = 0.0f;
        float m_fSOffset = 0.0f;
        float m_fTOffset = 0.0f;
        bool m_bSRange = false;
        bool m_bTRange = false;
        float m_fSRangeStart = 0.0f;
        float m_fSRangeEnd = 1.0f;
        float m_fTRangeStart = 0.0f;
        float m_fTRangeEnd = 1.0f;
        bool m_bSyncWithDiffuse = true;

        bool operator==(const STexCoordControls&) const = default;
    };

    int m_nCrossSectionSegments = 6;
    int m_nLengthSegments = 3;
    float m_fFirstChild = 0.3f;
    float m_fLastChild = 1.0f;
    float m_fFrequency = 0.3f;
    STexCoordControls m_asTexCoordControls[c_nNumTexLayers];
    float m_fSegmentExponent = 1.0f;
    int m_nNumFlares = 0;
    float m_fFlareBalance = 1.0f;
    float m_fFlareRadialInfluence = 30.0f;
    float m_fFlareRadialInfluenceVariance = 10.0f;
    float m_fFlareRadialExponent = 1.0f;
    float m_fFlareDistance = 0.5f;
    float m_fFlareDistanceVariance = 0.25f;
    float m_fFlareLengthDistance = 0.3f;
    float m_fFlareLengthDistanceVariance = 0.1f;
    float m_fFlareLengthExponent = 1.0f;
    float m_afLightSeamReduction[2] = {1.0f, 1.0f};
    float m_fRoughness = 0.0f;
    float m_fRoughnessVerticalFrequency = 30.0f;
    float m_fRoughnessHorizontalFrequency = 5.0f;
    float m_fRandomRoughness = 0.0f;
    float m_fMinLengthSegmentScale = 1.0f;
    float m_fMinCrossSectionSegmentScale = 1.0f;
    float m_fPruneThreshold = 0.0f;
    int m_nPruneAncestor = 0;
    bool m_bForking = false;
    float m_fForkChance = 1.0f;
    float m_fForkMinAngle = 0.0f;
    int m_nForkLimit = 1;
    float m_fGnarl = 0.0f;
    bool m_bGnarlUnison = false;
    stBezierSpline m_cDisturbance;
    stBezierSpline m_cGravity;
    stBezierSpline m_cFlexibility;
    stBezierSpline m_cFlexibilityProfile;
    stBezierSpline m_cLength;
    stBezierSpline m_cRadius;
    stBezierSpline m_cRadiusProfile;
    stBezierSpline m_cStartAngle;
    stBezierSpline m_cGravityProfile;
    stBezierSpline m_cRadialSegmentProfile;
    stBezierSpline m_cNormalBlendProfile;
    stBezierSpline m_cRoughnessProfile;
    stBezierSpline m_cFrequencyProfile;
    stBezierSpline m_cNormalBlendBias;
    stBezierSpline m_cGnarlProfile;

    SZovBranchInfo() = default;
    SZovBranchInfo(const SZovBranchInfo&) = default;
    SZovBranchInfo& operator=(const SZovBranchInfo&) = default;

    // One general block (1016 ... 1017) into this record.
    void ParseThis(CTreeFileAccess& cStream);
    // A new counted record at its defaults, filled from one general block;
    // release it with ZovDelete.
    static SZovBranchInfo* Parse(CTreeFileAccess& cStream);
    // The record's supplemental block, after its opening 40007.
    void ParseSupplemental(CTreeFileAccess& cStream);
    // The eighteen general fields, without 1016 and 1017.
    void Save(CTreeFileAccess& cStream) const;
    // The supplemental block, 40007 and 40008 included.
    void SaveSupplemental(CTreeFileAccess& cStream) const;

    // Reads the value of one supplemental token (15002, 15003, 16002-16012,
    // 23002, 23003, 26004-26023); false when the token is not one of them.
    bool ParseSupplementalValue(int nToken, CTreeFileAccess& cStream);
    // Writes the 26004-26023 fields in their fixed order.
    void SaveEngineSupplementalValues(CTreeFileAccess& cStream) const;
    // Reads the value of one general token; bLegacy leaves 6017 out.
    bool ParseGeneralValue(int nToken, CTreeFileAccess& cStream, bool bLegacy = false);
    // One general block with an error for a foreign token.
    void ParseGeneralBlock(CTreeFileAccess& cStream, bool bLegacy);
};

// Gives the constant 1 to each of the six supplemental profile curves that
// still has no control point.
void SetMissingProfiles(SZovBranchInfo* pInfo);

// The flat profile given to missing supplemental curves.
inline constexpr const char* c_pszMissingProfile = "BezierSpline 0 1 0 { 2 0 1 1 0 0.1 1 1 1 0 0.1 }";

}  // namespace durizirir
