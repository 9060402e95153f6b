#pragma once
// Plain records of the tree engine that tree files fill: general tree, leaf,
// wind, mesh-template and root-support parameters.

#include <string>

#include "durizirir/branch_info.hpp"
#include "durizirir/math.hpp"
#include "durizirir/memory.hpp"

namespace durizirir {

struct SZovTreeInfo {
    std::string m_strBranchTextureFilename;
    float m_fFarLod = 1100.0f;
    float m_fNearLod = 100.0f;
    int m_nSeed = 1200;
    float m_fSize = 50.0f;
    float m_fSizeVariance = 0.0f;
    int m_nFlareSeed = 444;
};

struct SZovLeafTexture {
    bool m_bBlossom = false;
    stVec3 m_cColor{0.8f, 0.8f, 0.8f};
    float m_fColorVariance = 0.2f;
    std::string m_strFilename;
    stVec3 m_cOrigin{0.5f, 1.0f, 0.0f};
    stVec3 m_cRelativeSize{0.12f, 0.12f, 0.0f};
    stVec3 m_cSize{10.0f, 10.0f, 0.0f};
    bool m_bMeshLeaf = false;
    int m_nMeshIndex = 0;
    float m_fMeshUpBlend = 0.0f;
    float m_fMeshRotationRange = 0.0f;
};

struct SZovLeafInfo {
    bool m_bDimming = true;
    float m_fDimmingDepth = 1.0f;
    int m_nCollisionType = 2;
    st_vector<SZovLeafTexture> m_vLeafTextures;
    float m_fSpacingTolerance = 0.5f;
    float m_fSupplementalPlacement = 0.0f;
    int m_nSupplementalPlacement = 0;
    float m_fBlossomDistance = 0.75f;
    float m_fBlossomWeighting = 0.8f;
    int m_nBlossomLevel = 1;
    // Leaves are spread over this many rocking groups (at least 1 is used).
    int m_nNumRockingGroups = 3;
    int m_nNumLeafLods = 4;
    bool m_bSmoothNormals = false;
    float m_fSmoothingAngle = 30.0f;
    int m_nDimmingLevel = 1;

    // Tables made once the tree is grown (InitTables).
    int m_nNumTextures = 0;
    // 16 floats per texture: the corner pairs of its two maps.
    st_vector<float> m_pLeafTexCoords;
    // One time offset per rocking group.
    st_vector<float> m_pRockingOffsets;
    // Per leaf level: textures x rocking groups x 32 floats, filled by the
    // leaf geometry.
    st_vector<st_vector<float>> m_ppLeafBillboardTables;

    void InitTables(int nTextures);
};

struct SZovWindInfo {
    // x: rocking angle factor, y: rocking frequency factor, z unused.
    stVec3 m_cLeafRockFactors{0.5f, 0.5f, 0.0f};
    stVec3 m_cDerivedRocking{0.0f, 0.0f, 0.0f};
    float m_fStrength = 0.0f;
};

struct SZovMeshVertex {
    stVec3 m_cPosition;
    // Normal, tangent and binormal, in that order.
    stVec3 m_acVectors[3];
    float m_afTexCoord[2] = {0.0f, 0.0f};
};

struct SZovMeshInfo {
    std::string m_strName;
    st_vector<SZovMeshVertex> m_vVertices;
    st_vector<int> m_vIndices;
};

// The roots: a whole branch-level record followed by where they start.
struct SRootSupportInfo {
    SZovBranchInfo m_sBranchInfo;
    int m_nRootLevel = 1;
    float m_fStartMin = 0.0f;
    float m_fStartMax = 0.15f;
    float m_fFrequency = 0.2f;
};

}  // namespace durizirir
