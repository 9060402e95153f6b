#pragma once
// The tree object. This header holds its class-wide settings and enums, which
// the lower layers (memory, geometry, file access) read; the per-tree object
// members join them when the tree object itself is built on top.

#include <cstddef>
#include <cstdint>
#include <string>

#include "durizirir/lighting_method.hpp"
#include "durizirir/memory.hpp"

namespace durizirir {

class CTreeEngine;
class CIndexedGeometry;
class CLightingEngine;
class CWindEngine;
class CFrondEngine;
class CProjectedShadow;
class CTreeFileAccess;
class CLeafGeometry;
class CMapBank;
class CSimpleBillboard;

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

        // One kind of strip geometry; vertices are shared by all levels.
        struct SIndexed {
            int m_nNumLods = 0;
            const int* m_pNumStrips = nullptr;
            const int* const* m_pStripLengths = nullptr;
            const int* const* const* m_pStrips = nullptr;
            int m_nNumVertices = 0;
            const std::uint32_t* m_pColors = nullptr;
            const float* m_pNormals = nullptr;
            const float* m_pBinormals = nullptr;
            const float* m_pTangents = nullptr;
            const float* m_pCoords = nullptr;
            const float* m_pWindWeights1 = nullptr;
            const float* m_pWindWeights2 = nullptr;
            const unsigned char* m_pWindMatrixIndices1 = nullptr;
            const unsigned char* m_pWindMatrixIndices2 = nullptr;
            const float* m_pLodFadeHints = nullptr;
            float m_fLodValue = 0.0f;
            const float* m_pTexCoords[TL_NUM_TEX_LAYERS] = {};
        };

        struct S360Billboard {
            float m_fWidth = 0.0f;
            float m_fHeight = 0.0f;
            int m_nNumImages = -1;
            const float* m_pTexCoordTable = nullptr;
            const float* m_pCoords = nullptr;
            const float* m_pTexCoords[2] = {nullptr, nullptr};
            const float* m_pNormals = nullptr;
            const float* m_pBinormals = nullptr;
            const float* m_pTangents = nullptr;
            float m_afAlphaTestValues[2] = {255.0f, 255.0f};
            float m_fLodValue = 0.0f;
        };

        struct SHorzBillboard {
            const float* m_pCoords = nullptr;
            const float* m_pTexCoords = nullptr;
            float m_acNormals[4][3] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
            float m_acBinormals[4][3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
            float m_acTangents[4][3] = {{-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}};
            float m_fAlphaTestValue = 255.0f;
        };

        SIndexed m_sBranches;
        SIndexed m_sFronds;
        int m_nNumLeafLods = 0;
        const SLeaf* m_pLeaves = nullptr;
        S360Billboard m_s360Billboard;
        SHorzBillboard m_sHorzBillboard;
    };

    enum ECollisionObjectType : std::int32_t { CO_SPHERE = 0, CO_CAPSULE = 1, CO_BOX = 2 };

    // One collision object; position in the output frame (+Y up).
    struct SShape {
        ECollisionObjectType m_eType = CO_SPHERE;
        float m_afPosition[3] = {0.0f, 0.0f, 0.0f};
        float m_afDimensions[3] = {0.0f, 0.0f, 0.0f};
        float m_afSupplemental[3] = {0.0f, 0.0f, 0.0f};
    };

    // Texture coordinates of the file; the arrays are count-prefixed, 8
    // floats (four corners) per entry.
    struct STexCoordTable {
        STexCoordTable() = default;
        STexCoordTable(const STexCoordTable&) = delete;
        STexCoordTable& operator=(const STexCoordTable&) = delete;
        ~STexCoordTable();

        int m_nNumLeafMaps = 0;
        float* m_pLeafTexCoords = nullptr;
        int m_nNumBillboards = 0;
        float* m_pBillboardTexCoords = nullptr;
        int m_nNumFrondMaps = 0;
        float* m_pFrondTexCoords = nullptr;
        std::string m_strTextureName;
        float m_afSelfShadowTexCoords[8] = {1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    };

    // An empty tree, ready for LoadTree. When a part cannot be made the
    // error text is set and the exception is passed on.
    CRurizIzavER();
    CRurizIzavER& operator=(const CRurizIzavER&) = delete;
    ~CRurizIzavER();

    // Where an instance stands; it shares everything else with its tree.
    struct SInstanceInfo {
        CRurizIzavER* m_pParentTree = nullptr;
        float m_afPosition[3] = {0.0f, 0.0f, 0.0f};
        float m_fLodLevel = 1.0f;
    };
    // A new object sharing this tree; null with the error text on failure.
    [[nodiscard]] CRurizIzavER* MakeInstance();
    [[nodiscard]] CRurizIzavER* InstanceOf() const;
    // Live tree objects, instances included.
    static unsigned int m_uiAllRefCount;

    // Reads a tree file; false with the error text set when it is not one.
    bool LoadTree(const unsigned char* pData, unsigned int uiSize);
    bool LoadTree(const char* pFilename);
    // The tree as a tree-file image, released with ReleaseTreeImage; null
    // with the error text set on failure.
    [[nodiscard]] unsigned char* SaveTree(unsigned int& uiSize, bool bSaveLeaves = false) const;
    static void ReleaseTreeImage(unsigned char* pImage);
    static const char* GetCurrentError();
    static void ResetError();
    static void SetError(const char* pText);
    static const char* Version();

    // The caller's view of the map bank: arrays of text pointers into the
    // tree's bank, owned by this record.
    struct SMapBank {
        SMapBank() = default;
        SMapBank(const SMapBank&) = delete;
        SMapBank& operator=(const SMapBank&) = delete;
        ~SMapBank();

        const char** m_pBranchMaps = nullptr;
        unsigned int m_uiNumLeafMaps = 0;
        const char*** m_pLeafMaps = nullptr;
        unsigned int m_uiNumFrondMaps = 0;
        const char*** m_pFrondMaps = nullptr;
        const char** m_pCompositeMaps = nullptr;
        const char** m_pExtraMaps = nullptr;
        const char* m_pSelfShadowMap = nullptr;
    };
    void GetMapBank(SMapBank& sMapBank) const;
    // Fills the bank from the older per-object names.
    void RecoverDeprecatedMaps();

    // Geometry queries: the record lends the tree's storage. Mask bits:
    // 1 branches, 2 fronds, 4 leaves, 8 billboards.
    void GetGeometry(SGeometry& sGeometry, unsigned int uiMask);
    void GetBranchGeometry(SGeometry& sGeometry);
    void GetFrondGeometry(SGeometry& sGeometry);
    void GetLeafGeometry(SGeometry& sGeometry);
    void GetBillboardGeometry(SGeometry& sGeometry);
    // Release the tree's copy once the caller has its own.
    void DeleteBranchGeometry();
    void DeleteFrondGeometry();
    void DeleteLeafGeometry();
    // One byte per strip of the level: the frond map of its first vertex.
    // Null for no such level; released with ReleaseFrondGeometryMapIndexes.
    [[nodiscard]] unsigned char* GetFrondGeometryMapIndexes(int nLevel) const;
    static void ReleaseFrondGeometryMapIndexes(unsigned char* pIndexes);
    // Leaf levels for the current camera angles (GetLeafGeometry uses none).
    void UpdateLeafCards(SGeometry& sGeometry);
    // Billboard corners, images and alpha values for the current camera and
    // level of detail; only with billboard images and drop-to-billboard on.
    void UpdateBillboardGeometry(SGeometry& sGeometry);
    static void UpdateBillboardLighting(SGeometry::S360Billboard& sBillboard);
    // Triangles drawn at a level of detail; -1 means the current level.
    [[nodiscard]] int GetNumBranchTriangles(float fLodLevel = -1.0f);
    [[nodiscard]] int GetNumFrondTriangles(float fLodLevel = -1.0f);
    [[nodiscard]] int GetNumLeafTriangles(float fLodLevel = -1.0f);
    // The leaf card corner table, lent; null with a count of 0 when absent.
    [[nodiscard]] const float* GetLeafBillboardTable(unsigned int& uiCount) const;
    // 8 floats: the four corners (u, v) of one map.
    void SetLeafTextureCoords(unsigned int uiMap, const float* pCoords);
    void SetFrondTextureCoords(unsigned int uiMap, const float* pCoords);

    // What to draw at one level of detail; -1 levels draw nothing.
    struct SLodValues {
        int m_nBranchLodLevel = -1;
        float m_fBranchAlphaTestValue = -1.0f;
        int m_nFrondLodLevel = -1;
        float m_fFrondAlphaTestValue = -1.0f;
        int m_anLeafLodLevels[2] = {-1, -1};
        float m_afLeafAlphaTestValues[2] = {-1.0f, -1.0f};
        float m_fBillboardFadeOut = 0.0f;
    };
    // Levels of detail run from 1 (full detail) to 0; -1 as an argument
    // means the tree's current level.
    void SetLodLevel(float fLodLevel);
    [[nodiscard]] float GetLodLevel() const;
    // The level from the camera distance between the near and far limits.
    void ComputeLodLevel();
    void SetLodLimits(float fNear, float fFar);
    void GetLodLimits(float& fNear, float& fFar) const;
    void SetTreePosition(float x, float y, float z);
    [[nodiscard]] const float* GetTreePosition() const;
    void GetLodValues(SLodValues& sValues, float fLodLevel = -1.0f);
    [[nodiscard]] int GetDiscreteBranchLodLevel(float fLodLevel = -1.0f) const;
    [[nodiscard]] int GetDiscreteFrondLodLevel(float fLodLevel = -1.0f) const;
    [[nodiscard]] int GetDiscreteLeafLodLevel(float fLodLevel = -1.0f) const;
    [[nodiscard]] int GetNumBranchLodLevels() const;
    [[nodiscard]] int GetNumLeafLodLevels() const;
    [[nodiscard]] int GetNumFrondLodLevels() const { return m_nNumFrondLods; }
    // The camera shared by every tree; 3 floats each.
    static void SetCamera(const float* pPosition, const float* pDirection);
    static void GetCamera(float* pPosition, float* pDirection);
    static void GetCameraAngles(float& fAzimuth, float& fPitch);
    static void SetDropToBillboard(bool bDrop) { m_bDropToBillboard = bDrop; }
    // Camera pitch (degrees) where the horizontal billboard starts to show
    // and where it is at full strength; used from the next camera change.
    static void SetHorzBillboardFadeAngles(float fStart, float fEnd);
    static void GetHorzBillboardFadeAngles(float& fStart, float& fEnd);
    [[nodiscard]] static float GetHorzBillboardFadeValue() { return m_fHorizontalFadeValue; }
    // The horizontal billboard's corners again from the bounding box.
    void SetupHorizontalBillboard();

    static bool m_bDropToBillboard;
    static float m_fCameraAzimuth;
    static float m_fCameraPitch;
    static float m_fHorizontalFadeValue;
    static float m_fHorizontalFadeStartAngle;
    static float m_fHorizontalFadeEndAngle;

    // Grows the tree and builds all geometry once; pTransform is null or 16
    // floats, row by row, transforming row vectors.
    bool Compute(const float* pTransform = nullptr, unsigned int uiSeed = 1, bool bCombineStrips = true);
    // Copies the six bounding-box floats (minimum, then maximum).
    void GetBoundingBox(float* pBounds) const;
    void DeleteTransientData();
    // An independent, uncomputed copy made by saving and loading; null when
    // the tree cannot be saved.
    [[nodiscard]] CRurizIzavER* Clone() const;

    // Wind. The matrices and the clock are class-wide; the methods and the
    // local matrix range are fixed by Compute, the rest may change any time.
    static void SetNumWindMatrices(int nCount);
    // pMatrix is 16 floats, row by row.
    static void SetWindMatrix(unsigned int uiIndex, const float* pMatrix);
    static void SetTime(float fTime);
    void SetLocalMatrices(unsigned int uiStart, unsigned int uiSpan);
    void GetLocalMatrices(unsigned int& uiStart, unsigned int& uiSpan) const;
    void SetBranchWindMethod(EWindMethod eMethod);
    void SetFrondWindMethod(EWindMethod eMethod);
    void SetLeafWindMethod(EWindMethod eMethod);
    [[nodiscard]] EWindMethod GetBranchWindMethod() const;
    [[nodiscard]] EWindMethod GetFrondWindMethod() const;
    [[nodiscard]] EWindMethod GetLeafWindMethod() const;
    void SetLeafRockingState(bool bRocking);
    [[nodiscard]] bool GetLeafRockingState() const;
    void SetNumLeafRockingGroups(unsigned int uiGroups);
    // -1 for the old strength or the old phase means the current value.
    void SetWindStrength(float fStrength, float fOldStrength = -1.0f, float fOldPhase = -1.0f);
    [[nodiscard]] float GetWindStrength() const;
    // The angle tables (degrees) stay the caller's and must outlive their use.
    void SetWindStrengthAndLeafAngles(float fStrength, const float* pAnglesX, const float* pAnglesY,
                                      unsigned int uiCount);
    void ResetLeafWindState();
    // Applies the runtime's own wind to the kinds whose method is WIND_CPU.
    void ComputeWindEffects(bool bBranches, bool bLeaves, bool bFronds);
    // 0: the wind changed; 1: the camera changed; other values are ignored.
    static void NotifyAllTreesOfEvent(int nEvent);

    // Lighting: 0 the caller lights from the normals, 1 colours are baked.
    // The methods, style, adjustment and materials are fixed by Compute.
    void SetBranchLightingMethod(ELightingMethod eMethod);
    void SetLeafLightingMethod(ELightingMethod eMethod);
    void SetFrondLightingMethod(ELightingMethod eMethod);
    [[nodiscard]] ELightingMethod GetBranchLightingMethod() const;
    [[nodiscard]] ELightingMethod GetLeafLightingMethod() const;
    [[nodiscard]] ELightingMethod GetFrondLightingMethod() const;
    void SetStaticLightingStyle(EStaticLightingStyle eStyle);
    [[nodiscard]] EStaticLightingStyle GetStaticLightingStyle() const;
    void SetLeafLightingAdjustment(float fAdjustment);
    [[nodiscard]] float GetLeafLightingAdjustment() const;
    // 13 floats each.
    void SetBranchMaterial(const float* pMaterial);
    void SetLeafMaterial(const float* pMaterial);
    void SetFrondMaterial(const float* pMaterial);
    [[nodiscard]] const float* GetBranchMaterial() const;
    [[nodiscard]] const float* GetLeafMaterial() const;
    [[nodiscard]] const float* GetFrondMaterial() const;
    // The eight class-wide lights; other light numbers are ignored (false
    // or null when read).
    static void SetLightState(unsigned int uiLight, bool bEnabled);
    [[nodiscard]] static bool GetLightState(unsigned int uiLight);
    static void SetLightAttributes(unsigned int uiLight, const float* pAttributes);
    [[nodiscard]] static const float* GetLightAttributes(unsigned int uiLight);

    struct SLightShaderParams {
        float m_afValues[8] = {1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 1.0f, 1.0f, 0.5f};
    };
    void GetLightShaderParams(SLightShaderParams& sParams) const;

    // Size and texture names need the transient data.
    void SetTreeSize(float fSize, float fVariance = 0.0f);
    void GetTreeSize(float& fSize, float& fVariance) const;
    [[nodiscard]] unsigned int GetSeed() const;
    [[nodiscard]] const char* GetUserData() const;
    void SetLeafTextureFilename(unsigned int uiIndex, const char* pFilename);
    void SetBranchTextureFilename(const char* pFilename);
    void SetFrondTextureFilename(unsigned int uiIndex, const char* pFilename);
    void SetLeafTargetAlphaMask(unsigned char ucMask) { m_fTargetAlpha = static_cast<float>(ucMask); }
    // Compute runs these itself; callers may rerun them.
    void ComputeLeafStaticLighting();
    void ComputeSelfShadowTexCoords();
    [[nodiscard]] static const char* GetTextureLayerName(ETextureLayers eLayer);

    [[nodiscard]] unsigned int GetNumCollisionObjects() const;
    // Each of the three-float arrays may be null.
    void GetCollisionObject(unsigned int uiIndex, ECollisionObjectType& eType, float* pPosition, float* pDimensions,
                            float* pSupplemental) const;

    CTreeEngine* m_pEngine = nullptr;
    CIndexedGeometry* m_pBranchGeometry = nullptr;
    CLightingEngine* m_pLightingEngine = nullptr;
    CWindEngine* m_pWindEngine = nullptr;
    CFrondEngine* m_pFrondEngine = nullptr;
    CIndexedGeometry* m_pFrondGeometry = nullptr;
    CLeafGeometry* m_pLeafGeometry = nullptr;
    CMapBank* m_pMapBank = nullptr;
    CSimpleBillboard* m_pSimpleBillboard = nullptr;
    // One record per leaf level, count-prefixed; made by Compute.
    SGeometry::SLeaf* m_pLeafLodRecords = nullptr;
    // Minimum x, y, z, maximum x, y, z, then the billboard size.
    float m_afBoundingBox[7] = {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    int m_nNumBranchLods = 0;
    int m_nNumFrondLods = 0;
    int m_nNumLeafLods = 0;
    float m_fTransitionWidth = 0.1f;
    float m_fLeafStable = 0.1f;
    float m_fLeafStableBillboard = 0.1f;
    float m_fLeafSlot = 0.1f;
    float m_fLeafSlotBillboard = 0.1f;
    int m_nLeafLodMode = 1;
    float m_fTransitionHalfWidth = 0.07f;
    float m_fFadeExponent = 0.7f;
    float m_fLeafSizeIncrease = 0.5f;
    float m_fTransitionOverlap = 0.0f;
    // Alpha-test value of leaves at full strength, 0 ... 255.
    float m_fTargetAlpha = 84.0f;
    bool m_bComputed = false;
    STexCoordTable* m_pTexCoordTable = nullptr;
    CProjectedShadow* m_pProjectedShadow = nullptr;
    st_vector<SShape>* m_pCollisionObjects = nullptr;
    char* m_pUserData = nullptr;
    bool m_bSecondBillboardFlag = false;
    bool m_bHorizontalBillboard = false;
    // The horizontal billboard's four corners (x, y, z).
    float m_afHorizontalBillboard[12] = {};
    float m_afLightShaderParams[8] = {1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 1.0f, 1.0f, 0.5f};
    float m_fBranchLodValue = 0.0f;
    float m_fFrondLodValue = 0.0f;
    bool m_bNoFrondSegmentReduction = false;
    float m_fBillboardLodValue = 0.0f;

    // Top-level blocks of the tree object; each reader starts after the
    // block's opening token and throws ZovFileError.
    void ParseLodInfo(CTreeFileAccess& cStream);
    void ParseWindInfo(CTreeFileAccess& cStream);
    void ParseCollisionObjects(CTreeFileAccess& cStream);
    void SaveCollisionObjects(CTreeFileAccess& cStream) const;
    void ParseSupplementalCollisionObjectsInfo(CTreeFileAccess& cStream);
    void SaveSupplementalCollisionObjectsInfo(CTreeFileAccess& cStream) const;
    void ParseTextureCoordInfo(CTreeFileAccess& cStream);
    void SaveTextureCoords(CTreeFileAccess& cStream) const;
    void ParseSupplementalTexCoordInfo(CTreeFileAccess& cStream);
    void SaveSupplementalTexCoordInfo(CTreeFileAccess& cStream) const;
    void ParseShadowProjectionInfo(CTreeFileAccess& cStream);
    void ParseUserData(CTreeFileAccess& cStream);
    void SaveUserData(CTreeFileAccess& cStream) const;
    void ParseStandardShaderInfo(CTreeFileAccess& cStream);
    void SaveStandardShaderInfo(CTreeFileAccess& cStream) const;
    void ParseSupplementalLodInfo(CTreeFileAccess& cStream);
    void SaveSupplementalLodInfo(CTreeFileAccess& cStream) const;
    // After loading: every count and index from the file against what it
    // refers to.
    void ValidateLoadedData() const;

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

private:
    // Shares the parent's parts: a copy of every pointer member.
    CRurizIzavER(const CRurizIzavER&) = default;
    void ReleaseParts();
    [[nodiscard]] bool SolelyOwnsGeometry() const;
    // The wind event for this tree: marks the runtime-applied wind results
    // stale so the next query recomputes them.
    void MarkWindStale();
    // Static leaf lighting without the guard, so Compute sees its failures.
    void LightLeavesStatically();
    // The level of detail processor wind is computed for.
    [[nodiscard]] float WindLodLevel() const;
    // The instance's or the engine's level; -1 stands for it in arguments.
    [[nodiscard]] float CurrentLodLevel(float fLodLevel = -1.0f) const;
    // Refreshes every leaf level for the given camera angles and lends them.
    void RefreshLeafLevels(SGeometry& sGeometry, float fAzimuth, float fPitch);
    // Eight floats of a billboard image, or null past the table.
    [[nodiscard]] const float* BillboardImage(int nImage) const;

    // Number of objects sharing the parts, and the instances made.
    unsigned int* m_pSharedRefCount = nullptr;
    st_vector<CRurizIzavER*>* m_pInstances = nullptr;
    SInstanceInfo* m_pInstanceInfo = nullptr;
    // What GetTreePosition lends for a tree that is not an instance.
    mutable float m_afEnginePosition[3] = {0.0f, 0.0f, 0.0f};

public:
    static bool m_bTextureFlip;
};

}  // namespace durizirir
