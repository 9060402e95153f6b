/*
 * Turns lists of placed leaves into flat per-level arrays that a renderer can read through the raw
 * pointers of SLeaf. Init() copies sizes and origins and calls InitLods(), which fills one
 * SLodGeometry per level, has InitClusters() build its cards and meshes, and links the pointers
 * last. Update() then rocks the cards of a level and hands out its pointers, but recomputes only
 * after Invalidate() has cleared the level's valid flag. Corner tables and texture coordinates
 * live in the shared SZovLeafInfo, so that object must outlive this one and its vectors must not
 * be resized while levels exist.
 */
#include "durizirir/leaf_geometry.hpp"

#include <algorithm>
#include <cmath>

#include "durizirir/tree_engine.hpp"
#include "durizirir/wind_engine.hpp"

namespace durizirir {

namespace {

// Adds exactly three floats per call, which is why readers find item i of such an array at 3 * i.
void push_converted(st_vector<float>& v, const stVec3& p) {
    const stVec3 o = ToOutputFrame(p);
    v.push_back(o.x);
    v.push_back(o.y);
    v.push_back(o.z);
}

// Row vector through a 3 x 3 rotation.
stVec3 through(const stVec3& v, const stRotTransform& r) {
    return {v.x * r.m_afData[0][0] + v.y * r.m_afData[1][0] + v.z * r.m_afData[2][0],
            v.x * r.m_afData[0][1] + v.y * r.m_afData[1][1] + v.z * r.m_afData[2][1],
            v.x * r.m_afData[0][2] + v.y * r.m_afData[1][2] + v.z * r.m_afData[2][2]};
}

// Folds a leaf's wind group into the engine's own range of matrices, working on low bytes only.
// With a span of 4 and a start of 2, group 7 gives 7 % 4 + 2 = 5.
unsigned char wind_matrix(int nGroup, const CWindEngine& w) {
    // A span whose low byte is 0 would divide by zero: it counts as 1.
    unsigned int uiSpan = static_cast<unsigned int>(w.m_nLocalMatrixSpan) & 0xFFu;
    if (uiSpan == 0) uiSpan = 1;
    const unsigned int uiGroup = static_cast<unsigned int>(nGroup) & 0xFFu;
    return static_cast<unsigned char>((uiGroup % uiSpan + static_cast<unsigned int>(w.m_nLocalMatrixStart)) & 0xFFu);
}

// An empty vector yields null, so a reader can test a pointer to learn whether that array was
// filled at all.
template <class T>
const T* data_or_null(const st_vector<T>& v) {
    return v.empty() ? nullptr : v.data();
}

}  // namespace

// Call this only once the vectors have reached their final size, since a later push_back may move
// the storage and leave the pointers dangling. Changing values in place, as ComputeWindEffect()
// does with the centres, needs no new call. With static lighting the normals, binormals, tangents
// and dimming stay empty and so become null.
void CLeafGeometry::SLodGeometry::Link() {
    m_pLeafMapIndices = data_or_null(m_vMapIndices);
    m_pLeafCardIndices = data_or_null(m_vCardIndices);
    m_pCenterCoords = data_or_null(m_vCenters);
    m_pColors = data_or_null(m_vColors);
    m_pDimming = data_or_null(m_vDimming);
    m_pNormals = data_or_null(m_vNormals);
    m_pBinormals = data_or_null(m_vBinormals);
    m_pTangents = data_or_null(m_vTangents);
    m_pWindWeights1 = data_or_null(m_vWindWeights1);
    m_pWindWeights2 = data_or_null(m_vWindWeights2);
    m_pWindMatrixIndices1 = data_or_null(m_vWindMatrices1);
    m_pWindMatrixIndices2 = data_or_null(m_vWindMatrices2);
    m_pCards = data_or_null(m_vCards);
}

CLeafGeometry::CLeafGeometry(CWindEngine* pWindEngine) : m_pWindEngine(pWindEngine) {}

// Level 0 keeps the leaf size and later levels grow linearly: with an increase of 0.25, level 2
// gives 2 * 0.25 + 1 = 1.5.
float CLeafGeometry::LevelFactor(int nLevel, float fIncrease) const {
    return nLevel < 1 ? 1.0f : static_cast<float>(nLevel) * fIncrease + 1.0f;
}

// Null means that the texture is drawn as a flat card, or that no engine or leaf info is set.
// Callers treat a null result as "skip the mesh work".
const SZovMeshInfo* CLeafGeometry::MeshTemplate(std::size_t uiTexture) const {
    if (m_pEngine == nullptr || m_pLeafInfo == nullptr || uiTexture >= m_pLeafInfo->m_vLeafTextures.size())
        return nullptr;
    const SZovLeafTexture& t = m_pLeafInfo->m_vLeafTextures[uiTexture];
    return t.m_bMeshLeaf ? m_pEngine->GetMeshInfo(t.m_nMeshIndex) : nullptr;
}

// Guards the unchecked indexing in InitClusters() and Update(). A texture needs 16 coordinate
// floats, for two maps of four corners with u and v each, and a rocking group needs one offset.
bool CLeafGeometry::TablesReady() const {
    if (m_pLeafInfo == nullptr || m_pWindEngine == nullptr) return false;
    const std::size_t uiTextures = m_nNumTextures;
    return m_pLeafInfo->m_pLeafTexCoords.size() >= 16 * uiTextures &&
           m_pLeafInfo->m_pRockingOffsets.size() >= static_cast<std::size_t>(m_nNumRockingGroups);
}

// Keeps a pointer to info instead of a copy, and later calls write into its tables. Set
// m_bWindData and m_bStaticLighting beforehand, because InitLods() decides from them which arrays
// to fill.
void CLeafGeometry::Init(int nLevels, const st_vector<CBillboardLeaf>* pLeafLists, SZovLeafInfo& info,
                         float fLeafSizeIncrease) {
    m_pLeafInfo = &info;
    // At least one group is kept, so card counts and table sizes are not zero just because info
    // names no groups.
    m_nNumRockingGroups = std::max(info.m_nNumRockingGroups, 1);
    m_nNumTextures = static_cast<std::uint16_t>(std::min<std::size_t>(info.m_vLeafTextures.size(), 0xFFFF));
    m_pSizes.clear();
    m_pOrigins.clear();
    for (std::size_t t = 0; t < m_nNumTextures; ++t) {
        m_pSizes.push_back(info.m_vLeafTextures[t].m_cSize);
        m_pOrigins.push_back(info.m_vLeafTextures[t].m_cOrigin);
    }
    // A texture and group pair takes 32 floats: two maps, each with four corners of four floats.
    m_pBillboardTableCopy.assign(static_cast<std::size_t>(m_nNumTextures) * static_cast<std::size_t>(m_nNumRockingGroups) * 32, 0.0f);
    if (pLeafLists != nullptr && !info.m_ppLeafBillboardTables.empty() && TablesReady())
        InitLods(nLevels, pLeafLists, fLeafSizeIncrease);
}

// Expects pLeafLists to point to at least as many lists as levels are built, and needs the sizes
// and origins that Init() gathers. Existing levels are dropped, so pointers handed out by Update()
// before this call no longer hold.
void CLeafGeometry::InitLods(int nLevels, const st_vector<CBillboardLeaf>* pLeafLists, float fLeafSizeIncrease) {
    if (pLeafLists == nullptr || m_pLeafInfo == nullptr || !TablesReady()) return;
    // Every level needs its corner table.
    const int n = std::clamp(nLevels, 0, static_cast<int>(m_pLeafInfo->m_ppLeafBillboardTables.size()));
    m_vLods.clear();
    m_vLods.resize(static_cast<std::size_t>(n));
    for (int L = 0; L < n; ++L) {
        SLodGeometry& lod = m_vLods[static_cast<std::size_t>(L)];
        const st_vector<CBillboardLeaf>& leaves = pLeafLists[L];
        lod.m_nDiscreteLodLevel = L;
        lod.m_nNumLeaves = static_cast<int>(leaves.size());
        lod.m_afLeafAngleScalars[0] = m_pWindEngine->m_fLeafAngleScalarX;
        lod.m_afLeafAngleScalars[1] = m_pWindEngine->m_fLeafAngleScalarY;
        // Cards come before the leaves, which refer to them by index only. The pointers are linked
        // after the loop, when the arrays have stopped growing.
        InitClusters(lod, fLeafSizeIncrease);
        for (const CBillboardLeaf& leaf : leaves) {
            if (m_bWindData) {
                push_converted(lod.m_pRestPositions, leaf.m_cPosition);
                // Weights are stored inverted: a leaf weight of 0.25 becomes 0.75, the share of
                // the matrix movement that ComputeWindEffect() applies. A weight of 1 therefore
                // holds the leaf still.
                lod.m_vWindWeights1.push_back(1.0f - leaf.m_fWindWeight1);
                lod.m_vWindWeights2.push_back(1.0f - leaf.m_fWindWeight2);
                lod.m_vWindMatrices1.push_back(wind_matrix(leaf.m_nWindGroup1, *m_pWindEngine));
                lod.m_vWindMatrices2.push_back(wind_matrix(leaf.m_nWindGroup2, *m_pWindEngine));
            }
            push_converted(lod.m_vCenters, leaf.m_cPosition);
            lod.m_vMapIndices.push_back(leaf.m_ucMapIndex);
            // The card number is rock group plus map index times group count, the same layout that
            // InitClusters() and Update() use. With 4 groups, map 5 and rock group 2 give card 22.
            // It is kept in one byte, so two maps per texture times the group count must not
            // exceed 256 if each card is to have its own number.
            lod.m_vCardIndices.push_back(
                static_cast<unsigned char>((leaf.m_ucRockGroup + leaf.m_ucMapIndex * m_nNumRockingGroups) & 0xFF));
            for (std::uint32_t c : leaf.m_aulColors) lod.m_vColors.push_back(c);
            if (!m_bStaticLighting) {
                for (int i = 0; i < 4; ++i) {
                    push_converted(lod.m_vNormals, leaf.m_acNormals[i]);
                    push_converted(lod.m_vBinormals, leaf.m_acBinormals[i]);
                    push_converted(lod.m_vTangents, leaf.m_acTangents[i]);
                }
                // Dimming has one value per leaf, unlike the vectors above with four per leaf. A
                // stored 51 becomes 0.2.
                lod.m_vDimming.push_back(static_cast<float>(leaf.m_ucDimming) / 255.0f);
            }
        }
        lod.Link();
    }
}

// Lays out cards by map and then by rocking group, card c being m * G + g. Maps 2t and 2t + 1 both
// belong to texture t. Cards, meshes and stores get their full size first, because the cards keep
// pointers to the meshes and the meshes keep pointers into the stores.
void CLeafGeometry::InitClusters(SLodGeometry& lod, float fLeafSizeIncrease) {
    const int L = lod.m_nDiscreteLodLevel;
    const int G = m_nNumRockingGroups;
    const std::size_t uiCards = 2 * static_cast<std::size_t>(m_nNumTextures) * static_cast<std::size_t>(G);
    lod.m_vCards.assign(uiCards, SLeaf::SCard());
    lod.m_vMeshes.assign(uiCards, SLeaf::SMesh());
    lod.m_vMeshStores.clear();
    lod.m_vMeshStores.resize(uiCards);
    st_vector<float>& table = m_pLeafInfo->m_ppLeafBillboardTables[static_cast<std::size_t>(L)];
    // Must happen before the card loop: growing the table could move it, and the cards store
    // addresses inside it.
    if (table.size() < 16 * uiCards) table.resize(16 * uiCards, 0.0f);
    const float f = LevelFactor(L, fLeafSizeIncrease);
    for (int m = 0; m < 2 * m_nNumTextures; ++m) {
        const auto t = static_cast<std::size_t>(m / 2);
        const stVec3& size = m_pSizes[t];
        const stVec3& origin = m_pOrigins[t];
        // All groups of one map share this offset. The second angle reads the same table from its
        // other end, so nOffset must stay below 30 or the index turns negative. An offset of 12
        // pairs entries 12 and 17.
        const int nOffset = (m * G) % CWindEngine::c_nNumLeafOffsets;
        const SZovMeshInfo* pTemplate = MeshTemplate(t);
        for (int g = 0; g < G; ++g) {
            const auto c = static_cast<std::size_t>(m * G + g);
            SLeaf::SCard& card = lod.m_vCards[c];
            card.m_fWidth = size.x * f;
            card.m_fHeight = size.y * f;
            card.m_afPivotPoint[0] = m % 2 == 1 ? origin.x : 1.0f - origin.x;
            card.m_afPivotPoint[1] = origin.y;
            card.m_afAngleOffsets[0] = CWindEngine::c_afLeafOffsets[nOffset];
            card.m_afAngleOffsets[1] = CWindEngine::c_afLeafOffsets[29 - nOffset];
            // Points into the shared table with eight floats per map, so SetTextureCoords()
            // reaches the cards by writing in place.
            card.m_pTexCoords = &m_pLeafInfo->m_pLeafTexCoords[8 * static_cast<std::size_t>(m)];
            card.m_pCoords = &table[16 * c];
            // Flat cards stop here, with m_pMesh left as SCard's constructor set it and an empty
            // mesh store.
            if (pTemplate == nullptr) continue;
            SMeshStore& store = lod.m_vMeshStores[c];
            // A mesh is scaled evenly by the longer side of its texture size, which keeps its
            // proportions. A size of 2 by 3 scales the vertices by 3.
            const float fScale = std::max(size.x, size.y);
            for (const SZovMeshVertex& v : pTemplate->m_vVertices) {
                push_converted(store.m_vCoords, v.m_cPosition * fScale);
                store.m_vTexCoords.push_back(v.m_afTexCoord[0]);
                store.m_vTexCoords.push_back(v.m_afTexCoord[1]);
                push_converted(store.m_vNormals, v.m_acVectors[0]);
                push_converted(store.m_vTangents, v.m_acVectors[1]);
                push_converted(store.m_vBinormals, v.m_acVectors[2]);
            }
            SLeaf::SMesh& mesh = lod.m_vMeshes[c];
            mesh.m_nNumVertices = static_cast<int>(pTemplate->m_vVertices.size());
            mesh.m_pCoords = data_or_null(store.m_vCoords);
            mesh.m_pTexCoords = data_or_null(store.m_vTexCoords);
            mesh.m_pNormals = data_or_null(store.m_vNormals);
            mesh.m_pTangents = data_or_null(store.m_vTangents);
            mesh.m_pBinormals = data_or_null(store.m_vBinormals);
            mesh.m_nNumIndices = static_cast<int>(pTemplate->m_vIndices.size());
            // The indices are borrowed from the template, not copied, so the template must live as
            // long as this level. Rocking moves vertices but leaves their order alone.
            mesh.m_pIndices = data_or_null(pTemplate->m_vIndices);
            card.m_pMesh = &mesh;
        }
    }
}

// Returns false and leaves cOut untouched when the level does not exist or the tables are too
// small. Otherwise cOut receives pointers into this object, not copies of the arrays. New values
// of a, p or fLeafSizeIncrease have no effect on a level that is still valid, so call Invalidate()
// first.
bool CLeafGeometry::Update(SLeaf& cOut, int L, float a, float p, float fLeafSizeIncrease) {
    if (L < 0 || static_cast<std::size_t>(L) >= m_vLods.size() || !TablesReady() ||
        m_pSizes.size() < m_nNumTextures || m_pOrigins.size() < m_nNumTextures)
        return false;
    SLodGeometry& lod = m_vLods[static_cast<std::size_t>(L)];
    if (!lod.m_bValid) {
        // Only the CPU method moves the leaf centres here. For other methods they stay where
        // InitLods() put them.
        if (m_pWindEngine->m_eLeafWindMethod == CRurizIzavER::WIND_CPU) ComputeWindEffect(L);
        const int G = m_nNumRockingGroups;
        st_vector<float>& table = m_pLeafInfo->m_ppLeafBillboardTables[static_cast<std::size_t>(L)];
        const float f = LevelFactor(L, fLeafSizeIncrease);
        // Chooses between the overloads by card number and those that take a phase. The leaf call
        // and the mesh call below must make the same choice.
        const bool bTables = m_pWindEngine->m_nNumLeafAngles != 0;
        for (int m = 0; m < 2 * m_nNumTextures; ++m) {
            const auto t = static_cast<std::size_t>(m / 2);
            const float w = m_pSizes[t].x;
            const float h = m_pSizes[t].y;
            const float os = m_pOrigins[t].x;
            const float ot = m_pOrigins[t].y;
            // The odd map mirrors the origin sideways. For a width of 2, an origin x of 0.25 and a
            // factor of 1, the even map spans -0.5 to 1.5 and the odd map -1.5 to 0.5.
            const float s = m % 2 == 0 ? os : 1.0f - os;
            const float right = (1.0f - s) * w * f;
            const float left = -s * w * f;
            const float top = (1.0f - ot) * h * f;
            const float bottom = -ot * h * f;
            const SZovMeshInfo* pTemplate = MeshTemplate(t);
            for (int g = 0; g < G; ++g) {
                const int nCard = g + m * G;
                // The factor m + 1 gives the maps of one group different phases: an offset of 100
                // yields 100 for map 0 and 200 for map 1.
                const float fPhase = static_cast<float>(m + 1) * m_pLeafInfo->m_pRockingOffsets[static_cast<std::size_t>(g)];
                stRotTransform R;
                if (bTables) {
                    m_pWindEngine->RockLeaf(a, p, nCard, R);
                } else {
                    m_pWindEngine->RockLeaf(a, p, nCard, fPhase, R);
                }
                // The unrotated card lies in the plane x = 0, with its height along y and its
                // width along z. Corners run top right, top left, bottom left, bottom right.
                const stVec3 corners[4] = {through(stVec3(0.0f, top, right), R), through(stVec3(0.0f, top, left), R),
                                           through(stVec3(0.0f, bottom, left), R),
                                           through(stVec3(0.0f, bottom, right), R)};
                float* pEntry = &table[16 * static_cast<std::size_t>(nCard)];
                for (int i = 0; i < 4; ++i) {
                    // Only three of the four floats per corner are written; the fourth keeps the
                    // value it already had.
                    pEntry[4 * i] = corners[i].x;
                    pEntry[4 * i + 1] = corners[i].y;
                    pEntry[4 * i + 2] = corners[i].z;
                }
                if (pTemplate == nullptr) continue;
                stRotTransform M;
                if (bTables) {
                    m_pWindEngine->RockMesh(nCard, M);
                } else {
                    m_pWindEngine->RockMesh(fPhase, M);
                }
                const SLeaf::SCard& card = lod.m_vCards[static_cast<std::size_t>(nCard)];
                // The card size already includes the level factor, so f must not be applied to the
                // mesh again.
                const float S = std::max(card.m_fWidth, card.m_fHeight);
                SMeshStore& store = lod.m_vMeshStores[static_cast<std::size_t>(nCard)];
                // Vertices are rebuilt from the template, so rotations do not pile up from one
                // update to the next. The template must not have gained vertices since
                // InitClusters(), or the stores could reallocate and strand the mesh pointers.
                store.m_vCoords.clear();
                store.m_vNormals.clear();
                store.m_vTangents.clear();
                store.m_vBinormals.clear();
                for (const SZovMeshVertex& v : pTemplate->m_vVertices) {
                    push_converted(store.m_vCoords, through(v.m_cPosition * S, M));
                    push_converted(store.m_vNormals, through(v.m_acVectors[0], M));
                    push_converted(store.m_vTangents, through(v.m_acVectors[1], M));
                    push_converted(store.m_vBinormals, through(v.m_acVectors[2], M));
                }
                // Clearing kept the capacity, so the mesh pointers still hold.
            }
        }
        lod.m_bValid = true;
    }
    // Copies just the SLeaf part, whose pointers stay usable until the levels are rebuilt or
    // deleted.
    static_cast<SLeaf&>(cOut) = static_cast<const SLeaf&>(lod);
    cOut.m_nDiscreteLodLevel = L;
    cOut.m_nNumLeaves = lod.m_nNumLeaves;
    return true;
}

// Starts from the rest positions, so calling it repeatedly does not make the leaves drift. The
// second matrix acts on the result of the first, which makes their order matter. A missing matrix
// skips its step.
void CLeafGeometry::ComputeWindEffect(int L) {
    if (m_pWindEngine == nullptr || !m_bWindData || L < 0 || static_cast<std::size_t>(L) >= m_vLods.size()) return;
    SLodGeometry& lod = m_vLods[static_cast<std::size_t>(L)];
    const std::size_t n = static_cast<std::size_t>(lod.m_nNumLeaves);
    // The arrays are short when m_bWindData was off while the level was built; the centres then
    // stay as they are.
    if (lod.m_pRestPositions.size() < 3 * n || lod.m_vCenters.size() < 3 * n || lod.m_vWindWeights1.size() < n ||
        lod.m_vWindWeights2.size() < n || lod.m_vWindMatrices1.size() < n || lod.m_vWindMatrices2.size() < n)
        return;
    for (std::size_t i = 0; i < n; ++i) {
        const stVec v(lod.m_pRestPositions[3 * i], lod.m_pRestPositions[3 * i + 1], lod.m_pRestPositions[3 * i + 2]);
        stVec v1 = v;
        if (const stTransform* M1 = CWindEngine::Matrix(lod.m_vWindMatrices1[i]))
            v1 = v + (v * *M1 - v) * lod.m_vWindWeights1[i];
        stVec v2 = v1;
        if (const stTransform* M2 = CWindEngine::Matrix(lod.m_vWindMatrices2[i]))
            v2 = v1 + (v1 * *M2 - v1) * lod.m_vWindWeights2[i];
        for (int k = 0; k < 3; ++k) lod.m_vCenters[3 * i + static_cast<std::size_t>(k)] = v2[k];
    }
}

void CLeafGeometry::SetTextureCoords(unsigned int uiTexture, const float* c) {
    // Texture numbers beyond the table are ignored: files may list more.
    if (c == nullptr || m_pLeafInfo == nullptr || uiTexture >= m_nNumTextures ||
        m_pLeafInfo->m_pLeafTexCoords.size() < 16 * (static_cast<std::size_t>(uiTexture) + 1))
        return;
    // Flipping negates v only; u keeps its sign.
    const float k = CRurizIzavER::GetTextureFlip() ? -1.0f : 1.0f;
    float* even = &m_pLeafInfo->m_pLeafTexCoords[16 * static_cast<std::size_t>(uiTexture)];
    float* odd = even + 8;
    // Both sets are complete before either is written, so c may point into the table itself. The
    // odd set swaps u between corners 0 and 1 and between 2 and 3, which mirrors the image.
    const float afEven[8] = {c[0], k * c[1], c[2], k * c[3], c[4], k * c[5], c[6], k * c[7]};
    const float afOdd[8] = {c[2], k * c[1], c[0], k * c[3], c[6], k * c[5], c[4], k * c[7]};
    std::copy(afEven, afEven + 8, even);
    std::copy(afOdd, afOdd + 8, odd);
    const SZovMeshInfo* pTemplate = MeshTemplate(uiTexture);
    if (pTemplate == nullptr) return;
    const int G = m_nNumRockingGroups;
    for (SLodGeometry& lod : m_vLods) {
        for (int side = 0; side < 2; ++side) {
            const float* cc = side == 0 ? even : odd;
            const int m = 2 * static_cast<int>(uiTexture) + side;
            for (int g = 0; g < G; ++g) {
                SMeshStore& store = lod.m_vMeshStores[static_cast<std::size_t>(m * G + g)];
                for (std::size_t i = 0; i < pTemplate->m_vVertices.size() && 2 * i + 1 < store.m_vTexCoords.size(); ++i) {
                    const float u = pTemplate->m_vVertices[i].m_afTexCoord[0];
                    const float v = pTemplate->m_vVertices[i].m_afTexCoord[1];
                    // Maps the template's 0 to 1 range onto the texture's rectangle, with v = 0 at
                    // corner 2 and v = 1 at corner 0.
                    store.m_vTexCoords[2 * i + 1] = cc[5] + (cc[1] - cc[5]) * v;
                    // The odd side runs the other way through u, which undoes the mirroring for
                    // meshes. If corners 0 and 3 have u 0.5 and corners 1 and 2 have u 0, a
                    // template u of 0.25 gives 0.125 on both sides.
                    store.m_vTexCoords[2 * i] = side == 0 ? cc[4] + (cc[0] - cc[4]) * u : cc[0] + (cc[4] - cc[0]) * u;
                }
            }
        }
    }
}

// Returns the even map as stored, including the sign of v. With flipping on, passing the result
// back to SetTextureCoords() would negate v again.
void CLeafGeometry::GetTextureCoords(unsigned int uiTexture, float* pCoords) const {
    if (pCoords == nullptr || m_pLeafInfo == nullptr || uiTexture >= m_nNumTextures ||
        m_pLeafInfo->m_pLeafTexCoords.size() < 16 * (static_cast<std::size_t>(uiTexture) + 1))
        return;
    const float* even = &m_pLeafInfo->m_pLeafTexCoords[16 * static_cast<std::size_t>(uiTexture)];
    std::copy(even, even + 8, pCoords);
}

// Counts a mesh as its indices divided by three and a flat card as two triangles, so ten flat
// leaves give 20. The sum is kept in 64 bits and capped to fit the int result.
int CLeafGeometry::GetTriangleCount(int L) const {
    const SLodGeometry* pLod = Lod(L);
    if (pLod == nullptr) return 0;
    long long nTriangles = 0;
    for (unsigned char c : pLod->m_vCardIndices) {
        const SLeaf::SMesh* pMesh = c < pLod->m_vCards.size() ? pLod->m_vCards[c].m_pMesh : nullptr;
        nTriangles += pMesh != nullptr ? pMesh->m_nNumIndices / 3 : 2;
    }
    return static_cast<int>(std::min<long long>(nTriangles, 0x7FFFFFFF));
}

// Refreshes the copy from level 0 on each call and returns a pointer to it, so the next call
// overwrites what the caller sees. The count is in floats. It can be 0 with a non-null pointer
// when there are no tables.
const float* CLeafGeometry::GetLeafBillboardTable(unsigned int& uiCount) {
    uiCount = 0;
    if (m_pBillboardTableCopy.empty()) return nullptr;
    if (m_pLeafInfo != nullptr && !m_pLeafInfo->m_ppLeafBillboardTables.empty()) {
        const st_vector<float>& table = m_pLeafInfo->m_ppLeafBillboardTables[0];
        const std::size_t n = std::min(table.size(), m_pBillboardTableCopy.size());
        std::copy(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(n), m_pBillboardTableCopy.begin());
        uiCount = static_cast<unsigned int>(n);
    }
    return m_pBillboardTableCopy.data();
}

// Rest positions must move together with the centres, or the next CPU wind pass would put the
// leaves back at their old places. Call Invalidate() afterwards so that Update() rebuilds the
// corners from the new sizes.
void CLeafGeometry::Transform(const stTransform& M) {
    auto apply = [&M](st_vector<float>& v) {
        for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
            const stVec p = stVec(v[i], v[i + 1], v[i + 2]) * M;
            v[i] = p[0];
            v[i + 1] = p[1];
            v[i + 2] = p[2];
        }
    };
    for (SLodGeometry& lod : m_vLods) {
        apply(lod.m_vCenters);
        if (m_bWindData) apply(lod.m_pRestPositions);
    }
    // Sizes take their scale from the first matrix element alone, which fits an even scale without
    // rotation.
    for (stVec3& s : m_pSizes) s *= M.m_afData[0][0];
}

// Works out one radius per texture, then offers six points per leaf, r away from its centre along
// each axis. cExtents is not reset, so the caller's region is the starting value. The centres are
// the current ones, including CPU wind movement.
void CLeafGeometry::ComputeExtents(stRegion& cExtents) const {
    const SLodGeometry* pLod = Lod(0);
    if (pLod == nullptr) return;
    st_vector<float> vRadii;
    for (std::size_t t = 0; t < m_nNumTextures; ++t) {
        const float w = m_pSizes[t].x;
        const float h = m_pSizes[t].y;
        float r = 0.0f;
        // A mesh reaches as far as its farthest vertex, scaled by the longer side. A mesh texture
        // whose template cannot be found keeps radius 0, so only the leaf centres count.
        if (const SZovMeshInfo* pTemplate = MeshTemplate(t)) {
            for (const SZovMeshVertex& v : pTemplate->m_vVertices)
                r = std::max(r, FastSqrt(v.m_cPosition.Dot(v.m_cPosition)) * std::max(w, h));
        } else if (!(m_pLeafInfo != nullptr && t < m_pLeafInfo->m_vLeafTextures.size() &&
                     m_pLeafInfo->m_vLeafTextures[t].m_bMeshLeaf)) {
            const float os = m_pOrigins[t].x;
            const float ot = m_pOrigins[t].y;
            // The radius is the distance to the farthest corner: a 2 by 2 card with its origin at
            // 0.5, 0.5 gives about 1.41.
            for (float x : {-os * w, w - os * w})
                for (float y : {-ot * h, h - ot * h}) r = std::max(r, FastSqrt(x * x + y * y));
        }
        vRadii.push_back(r);
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(pLod->m_nNumLeaves) && 3 * i + 2 < pLod->m_vCenters.size(); ++i) {
        const stVec3 c(pLod->m_vCenters[3 * i], pLod->m_vCenters[3 * i + 1], pLod->m_vCenters[3 * i + 2]);
        const std::size_t t = i < pLod->m_vMapIndices.size() ? pLod->m_vMapIndices[i] / 2u : 0u;
        const float r = t < vRadii.size() ? vRadii[t] : 0.0f;
        for (int axis = 0; axis < 3; ++axis) {
            stVec3 d;
            d[axis] = r;
            cExtents = cExtents ^ (c + d);
            cExtents = cExtents ^ (c - d);
        }
    }
}

void CLeafGeometry::Invalidate() {
    for (SLodGeometry& lod : m_vLods) lod.m_bValid = false;
}

// CPU wind keeps the levels because ComputeWindEffect() still reads them. In the other case the
// pointers handed out by Update() dangle, and Update() returns false until InitLods() runs again.
void CLeafGeometry::DeleteGeometry() {
    if (m_pWindEngine != nullptr && m_pWindEngine->m_eLeafWindMethod != CRurizIzavER::WIND_CPU) m_vLods.clear();
}

}  // namespace durizirir
