/*
 * Stores vertex attributes in flat arrays and triangle strips per level of detail, and prepares
 * both for drawing. Positions and frame vectors change axes as they are appended, while diffuse
 * texture pairs are written at the cursor m_nVertexIndex, which the caller advances.
 * SetNumLodLevels must come before AddStrip; CombineStrips may then join the strips of a level,
 * and Finish builds the pointer tables that ComputeExtents reads. Those tables point into the
 * index arrays, so a later change to the strips calls for another Finish. For wind on the CPU,
 * ComputeWindEffect rewrites the positions from a kept rest pose.
 */
#include "durizirir/indexed_geometry.hpp"

#include <algorithm>
#include <cmath>

#include "durizirir/wind_engine.hpp"

namespace durizirir {

namespace {
constexpr std::size_t c_uiReserveVertices = 5000;
constexpr std::size_t c_uiReserveStripRanges = 500;
constexpr std::size_t c_uiReserveIndices = 2000;

// Stores (x, y, z) as (-x, z, y), so (1, 2, 3) becomes (-1, 3, 2). Positions, tangents, binormals
// and converted normals pass through here, which keeps them in one common space.
void append_converted(st_vector<float>& v, const float* p) {
    v.push_back(-p[0]);
    v.push_back(p[2]);
    v.push_back(p[1]);
}

// trunc(255 * c) saturated, so an out-of-range or NaN component stays defined.
std::int64_t colour_part(float c) {
    const float f = 255.0f * c;
    // NaN fails both comparisons below, so it must be caught first, or it would reach the cast,
    // which is undefined for it. The two limits lie just inside the 64-bit range for the same
    // reason.
    if (std::isnan(f)) return 0;
    if (f >= 9.2e18f) return INT64_MAX;
    if (f <= -9.2e18f) return INT64_MIN / 2;
    return static_cast<std::int64_t>(f);
}

// Swapping with an empty temporary gives the memory back, whereas clear() would keep the capacity.
template <class V>
void release(V& v) {
    V().swap(v);
}
}  // namespace

CIndexedGeometry::CIndexedGeometry(CWindEngine* pWindEngine, bool bRetainTexCoords)
    : m_bRetainTexCoords(bRetainTexCoords), m_pWindEngine(pWindEngine) {
    if (CRurizIzavER::ReservesAhead()) ReserveVertices();
}

CIndexedGeometry::~CIndexedGeometry() { DeleteIndexData(); }

// Sets capacity and leaves the sizes at zero, so the append functions still start at vertex 0. The
// count is a starting point and not a limit, as the vectors grow beyond it when needed.
void CIndexedGeometry::ReserveVertices() {
    const std::size_t n = c_uiReserveVertices;
    m_vVertexColors.reserve(n);
    for (st_vector<float>* p : {&m_vVertexCoords, &m_vOrigVertexCoords, &m_vVertexNormals, &m_vVertexBinormals,
                                &m_vVertexTangents})
        p->reserve(3 * n);
    m_vRetainedTexCoords.reserve(2 * n);
    for (auto& v : m_avVertexTexCoords) v.reserve(2 * n);
    m_vTexIndices.reserve(n);
    m_vWind1Weights.reserve(n);
    m_vWind1Matrices.reserve(n);
    m_vWind2Weights.reserve(n);
    m_vWind2Matrices.reserve(n);
    m_vLodFadeHints.reserve(n);
}

void CIndexedGeometry::AddVertexCoord(const float* pCoord) {
    append_converted(m_vVertexCoords, pCoord);
    // Adds a hint for the new vertex, so the array stays as long as the vertex list and
    // SetLodFadeHint has a place to write. The value 1 stands until then.
    m_vLodFadeHints.push_back(1.0f);
    // The rest pose is kept just for wind on the CPU, where ComputeWindEffect overwrites the drawn
    // positions. The wind flag and method must be set before the first vertex, or the two arrays
    // would no longer share the same indices.
    if (m_bWindData && m_eWindMethod == CRurizIzavER::WIND_CPU) append_converted(m_vOrigVertexCoords, pCoord);
}

// Pass false for bConvert when the normal is already in the stored axis order; converting it twice
// would turn it away from its position.
void CIndexedGeometry::AddVertexNormal(const float* pNormal, bool bConvert) {
    if (bConvert) {
        append_converted(m_vVertexNormals, pNormal);
    } else {
        m_vVertexNormals.insert(m_vVertexNormals.end(), pNormal, pNormal + 3);
    }
}

void CIndexedGeometry::AddVertexTangent(const float* pTangent) { append_converted(m_vVertexTangents, pTangent); }

void CIndexedGeometry::AddVertexBinormal(const float* pBinormal) { append_converted(m_vVertexBinormals, pBinormal); }

std::uint32_t CIndexedGeometry::ColorFloatsToUInt(const float* pColor) const {
    // The parts are added, not masked: a component above 1 spills over.
    const auto uiSum = static_cast<std::uint64_t>(colour_part(pColor[0])) +
                       static_cast<std::uint64_t>(colour_part(pColor[1])) * 256u +
                       static_cast<std::uint64_t>(colour_part(pColor[2])) * 65536u + 0xFF000000u;
    return static_cast<std::uint32_t>(uiSum);
}

void CIndexedGeometry::AddVertexColor(const float* pColor) { m_vVertexColors.push_back(ColorFloatsToUInt(pColor)); }

// The diffuse layer is written at the cursor and can be rewritten later, while the other layers
// are appended and ignore the cursor. The cursor itself is not advanced here; that is left to the
// caller.
void CIndexedGeometry::AddVertexTexCoord(CRurizIzavER::ETextureLayers eLayer, const float* pTexCoord, int nTexIndex) {
    const bool bFlip = CRurizIzavER::GetTextureFlip();
    const float u = pTexCoord[0];
    const float v = bFlip ? -pTexCoord[1] : pTexCoord[1];
    if (eLayer < 0 || eLayer >= c_nNumTexLayers) return;
    st_vector<float>& vLayer = m_avVertexTexCoords[eLayer];
    if (eLayer != CRurizIzavER::TL_DIFFUSE) {
        vLayer.push_back(u);
        vLayer.push_back(v);
        return;
    }
    if (m_nVertexIndex < 0) return;
    const auto p = static_cast<std::size_t>(m_nVertexIndex);
    // Layer 0 is written at the cursor; a cursor past the end grows it.
    if (vLayer.size() < 2 * (p + 1)) vLayer.resize(2 * (p + 1), 0.0f);
    // Keeps the pair as it was passed in, before any flip, together with its texture index, so
    // ChangeTexCoord can map it again later. The index is stored in one byte, so values above 255
    // wrap.
    if (nTexIndex >= 0 && m_bRetainTexCoords) {
        if (m_vTexIndices.size() < p + 1) m_vTexIndices.resize(p + 1, 0);
        if (m_vRetainedTexCoords.size() < 2 * (p + 1)) m_vRetainedTexCoords.resize(2 * (p + 1), 0.0f);
        m_vTexIndices[p] = static_cast<unsigned char>(nTexIndex);
        m_vRetainedTexCoords[2 * p] = pTexCoord[0];
        m_vRetainedTexCoords[2 * p + 1] = pTexCoord[1];
    }
    vLayer[2 * p] = u;
    vLayer[2 * p + 1] = v;
}

// Maps the kept pair of the vertex at the cursor into a new rectangle. It acts only if the vertex
// was stored with this map index, so a caller can step the cursor over the vertices and call it
// for each map. Without retained coordinates the index array is empty and nothing happens.
void CIndexedGeometry::ChangeTexCoord(unsigned char ucMapIndex, const float* m) {
    if (m_nVertexIndex < 0) return;
    const auto p = static_cast<std::size_t>(m_nVertexIndex);
    if (p >= m_vTexIndices.size() || m_vTexIndices[p] != ucMapIndex) return;
    if (2 * p + 1 >= m_vRetainedTexCoords.size()) return;
    const float u0 = m_vRetainedTexCoords[2 * p];
    const float v0 = m_vRetainedTexCoords[2 * p + 1];
    // A kept u of 0 lands on m[2] and a u of 1 on m[0]; v runs from m[5] to m[1] in the same way.
    // With m[2] = 0.25 and m[0] = 0.5, a u of 0.5 becomes 0.375. Starting from the kept pair means
    // repeated calls do not build on each other.
    const float u = (m[0] - m[2]) * u0 + m[2];
    const float v = (m[1] - m[5]) * v0 + m[5];
    st_vector<float>& vLayer = m_avVertexTexCoords[CRurizIzavER::TL_DIFFUSE];
    if (vLayer.size() < 2 * (p + 1)) vLayer.resize(2 * (p + 1), 0.0f);
    vLayer[2 * p] = u;
    vLayer[2 * p + 1] = v;
}

unsigned char CIndexedGeometry::WindMatrixIndex(unsigned char ucMatrix) const {
    const int nStart = m_pWindEngine != nullptr ? m_pWindEngine->m_nLocalMatrixStart : 0;
    int nSpan = m_pWindEngine != nullptr ? m_pWindEngine->m_nLocalMatrixSpan : 1;
    // A span below 1 would make the remainder below divide by zero or a negative number.
    if (nSpan < 1) nSpan = 1;
    // Folds the matrix number into this tree's own block of matrices. With a start of 4 and a span
    // of 3, matrix 5 becomes 4 + 5 % 3 = 6. Without a wind engine the result is 0.
    const auto uiIndex = static_cast<std::uint32_t>(nStart) + static_cast<std::uint32_t>(ucMatrix % nSpan);
    return static_cast<unsigned char>(uiIndex & 0xFFu);
}

void CIndexedGeometry::AddVertexWind1(float fWeight, unsigned char ucMatrix) {
    // The stored weight is the complement of the one passed in, limited to 0 to 1.
    // ComputeWindEffect uses it as the share of the matrix motion, so an input of 1 holds the
    // vertex still and an input of 0 lets it follow the matrix fully.
    m_vWind1Weights.push_back(std::clamp(1.0f - fWeight, 0.0f, 1.0f));
    m_vWind1Matrices.push_back(WindMatrixIndex(ucMatrix));
}

void CIndexedGeometry::AddVertexWind2(float fWeight, unsigned char ucMatrix) {
    m_vWind2Weights.push_back(std::clamp(1.0f - fWeight, 0.0f, 1.0f));
    m_vWind2Matrices.push_back(WindMatrixIndex(ucMatrix));
}

void CIndexedGeometry::SetLodFadeHint(int nVertex, float fHint) {
    if (nVertex >= 0 && static_cast<std::size_t>(nVertex) < m_vLodFadeHints.size())
        m_vLodFadeHints[static_cast<std::size_t>(nVertex)] = fHint;
}

// Discards the strips and triangle counts of the old levels before sizing the new ones, so it has
// to run before any AddStrip. Vertices are not affected. A negative count is treated as zero
// levels.
void CIndexedGeometry::SetNumLodLevels(int nLevels) {
    release(m_vStripRanges);
    release(m_vStripIndices);
    release(m_vTriangleCounts);
    m_nNumLodLevels = std::max(nLevels, 0);
    const auto n = static_cast<std::size_t>(m_nNumLodLevels);
    m_vStripRanges.resize(n);
    m_vStripIndices.resize(n);
    m_vTriangleCounts.assign(n, 0);
    if (CRurizIzavER::ReservesAhead()) {
        for (std::size_t i = 0; i < n; ++i) {
            // Twice the number of strips, because a strip takes two entries in the range list, its
            // start and its length.
            m_vStripRanges[i].reserve(2 * c_uiReserveStripRanges);
            m_vStripIndices[i].reserve(c_uiReserveIndices);
        }
    }
}

void CIndexedGeometry::AddStrip(int nLod, const int* pIndices, int nCount) {
    if (!ValidLod(nLod)) return;
    st_vector<int>& vRanges = m_vStripRanges[static_cast<std::size_t>(nLod)];
    st_vector<int>& vIndices = m_vStripIndices[static_cast<std::size_t>(nLod)];
    // A null pointer resets the level to a single empty range and drops its indices. GetStripInfo
    // then still reports one strip, of length 0.
    if (pIndices == nullptr) {
        vRanges.assign({0, 0});
        m_vTriangleCounts[static_cast<std::size_t>(nLod)] = 0;
        release(vIndices);
        return;
    }
    if (nCount < 0) nCount = 0;
    // The start is the size of the index array before the new indices go in, so it must be
    // recorded ahead of the insert.
    vRanges.push_back(static_cast<int>(vIndices.size()));
    vRanges.push_back(nCount);
    vIndices.insert(vIndices.end(), pIndices, pIndices + nCount);
}

void CIndexedGeometry::DeleteLodStrips(int nLod) {
    if (!ValidLod(nLod)) return;
    release(m_vStripRanges[static_cast<std::size_t>(nLod)]);
    release(m_vStripIndices[static_cast<std::size_t>(nLod)]);
}

// Predicts the length that joining will produce. Strips of 5 and 4 indices give 5 + 2 + 4 = 11, or
// 12 with parity, because the first has an odd length. The sum runs in 64 bits and is capped at
// the int limit.
int CIndexedGeometry::CompositeLength(int nLod, bool bParity) const {
    if (!ValidLod(nLod)) return 0;
    const st_vector<int>& vRanges = m_vStripRanges[static_cast<std::size_t>(nLod)];
    // Joins are counted only between non-empty strips, so every counted
    // index is written by CombineStrips.
    std::int64_t nTotal = 0;
    bool bAny = false;
    int nPreviousLength = 0;
    for (std::size_t i = 0; i + 1 < vRanges.size(); i += 2) {
        const int nLength = vRanges[i + 1];
        if (nLength <= 0) continue;
        if (bAny) nTotal += 2 + (bParity ? nPreviousLength % 2 : 0);
        nTotal += nLength;
        nPreviousLength = nLength;
        bAny = true;
    }
    return static_cast<int>(std::min<std::int64_t>(nTotal, INT32_MAX));
}

// Merges the strips of a level into one, joined by triangles of zero area that draw nothing. This
// moves the index arrays, so pointers taken by an earlier Finish or GetStrips no longer hold.
void CIndexedGeometry::CombineStrips(bool bParity) {
    if (m_vVertexCoords.empty()) return;
    for (int nLod = 0; nLod < m_nNumLodLevels && ValidLod(nLod); ++nLod) {
        const auto l = static_cast<std::size_t>(nLod);
        st_vector<int>& vRanges = m_vStripRanges[l];
        st_vector<int>& vIndices = m_vStripIndices[l];
        const int L = CompositeLength(nLod, bParity);
        if (L <= 0) {
            release(vRanges);
            m_vTriangleCounts[l] = 0;
            continue;
        }
        st_vector<int> vMerged;
        vMerged.reserve(static_cast<std::size_t>(L));
        // Only ranges that lie inside the index array take part.
        st_vector<int> vLive;
        for (std::size_t i = 0; i + 1 < vRanges.size(); i += 2) {
            const std::int64_t nStart = vRanges[i];
            const std::int64_t nLength = vRanges[i + 1];
            if (nLength > 0 && nStart >= 0 && nStart + nLength <= static_cast<std::int64_t>(vIndices.size()))
                vLive.push_back(static_cast<int>(i));
        }
        for (std::size_t k = 0; k < vLive.size(); ++k) {
            const auto i = static_cast<std::size_t>(vLive[k]);
            const auto nStart = static_cast<std::size_t>(vRanges[i]);
            const auto nLength = static_cast<std::size_t>(vRanges[i + 1]);
            vMerged.insert(vMerged.end(), vIndices.begin() + static_cast<std::ptrdiff_t>(nStart),
                           vIndices.begin() + static_cast<std::ptrdiff_t>(nStart + nLength));
            if (k + 1 < vLive.size()) {
                // Repeating the last index and the first index of the next strip bridges the gap.
                // With parity, an odd strip gets one more repeat so the next strip begins at an
                // even position and keeps its winding: (0, 1, 2) and (3, 4, 5) become 0 1 2 2 2 3
                // 3 4 5, with the second strip starting at position 6.
                const int nLast = vIndices[nStart + nLength - 1];
                vMerged.push_back(nLast);
                if (bParity && nLength % 2 == 1) vMerged.push_back(nLast);
                vMerged.push_back(vIndices[static_cast<std::size_t>(vRanges[static_cast<std::size_t>(vLive[k + 1])])]);
            }
        }
        const int nMerged = static_cast<int>(vMerged.size());
        vRanges.assign({0, nMerged});
        // Counts the joining triangles as well, since they are submitted like the others. The
        // lower bound of 2 keeps a very short strip from giving a negative count.
        m_vTriangleCounts[l] = std::max(nMerged, 2) - 2;
        // The old indices are read until the loop ends, so the merged list replaces them last.
        vIndices = std::move(vMerged);
    }
}

// Turns the range lists into per-level counts, lengths and start pointers. It can be called again
// after the strips change, since the tables are rebuilt from scratch.
void CIndexedGeometry::Finish() {
    const auto n = static_cast<std::size_t>(m_nNumLodLevels);
    m_vNumStrips.assign(n, 0);
    m_vStripLengthTables.assign(n, st_vector<int>());
    m_vStripPtrLists.assign(n, st_vector<const int*>());
    for (std::size_t l = 0; l < n && l < m_vStripRanges.size(); ++l) {
        const st_vector<int>& vRanges = m_vStripRanges[l];
        const st_vector<int>& vIndices = m_vStripIndices[l];
        const std::size_t nStrips = vRanges.size() / 2;
        m_vNumStrips[l] = static_cast<int>(nStrips);
        st_vector<int>& vLengths = m_vStripLengthTables[l];
        st_vector<const int*>& vPtrs = m_vStripPtrLists[l];
        vLengths.resize(nStrips);
        vPtrs.resize(nStrips);
        std::int64_t nTriangles = 0;
        for (std::size_t j = 0; j < nStrips; ++j) {
            const std::int64_t nStart = vRanges[2 * j];
            const std::int64_t nLength = vRanges[2 * j + 1];
            vLengths[j] = static_cast<int>(nLength);
            // A strip of n indices draws n - 2 triangles, so strips of two or fewer add nothing.
            // This replaces any count left by CombineStrips.
            if (nLength > 2) nTriangles += nLength - 2;
            const bool bInside = nStart >= 0 && nStart < static_cast<std::int64_t>(vIndices.size()) &&
                                 nStart + nLength <= static_cast<std::int64_t>(vIndices.size());
            // A range that does not fit the index array, or an empty one at its very end, gets a
            // null pointer while its length stays in the table. Readers must test the pointer
            // before using the length.
            vPtrs[j] = bInside ? vIndices.data() + nStart : nullptr;
        }
        if (l < m_vTriangleCounts.size()) m_vTriangleCounts[l] = static_cast<int>(std::min<std::int64_t>(nTriangles, INT32_MAX));
    }
    m_vStripLengthPtrs.resize(n);
    m_vStripPtrTables.resize(n);
    // The outer pointers are taken in a second pass, after the inner tables have reached their
    // final size, because resizing one could move its data.
    for (std::size_t l = 0; l < n; ++l) {
        m_vStripLengthPtrs[l] = m_vStripLengthTables[l].empty() ? nullptr : m_vStripLengthTables[l].data();
        m_vStripPtrTables[l] = m_vStripPtrLists[l].empty() ? nullptr : m_vStripPtrLists[l].data();
    }
}

void CIndexedGeometry::DeleteIndexData() {
    release(m_vNumStrips);
    release(m_vStripLengthTables);
    release(m_vStripLengthPtrs);
    release(m_vStripPtrLists);
    release(m_vStripPtrTables);
    // Just the contents of the levels are freed; the outer vectors keep an empty entry per level,
    // so new strips can be added without setting the level count again.
    for (auto& v : m_vStripRanges) release(v);
    for (auto& v : m_vStripIndices) release(v);
}

// Moves the vertices used by one level and returns true if it did the pass. While
// m_bWindEffectCurrent is set it returns false at once, so the flag must be cleared before the
// wind can be applied again. Vertices outside the level keep their last positions.
bool CIndexedGeometry::ComputeWindEffect(int nLod) {
    if (m_bWindEffectCurrent) return false;
    const std::size_t nVertices = m_vVertexCoords.size() / 3;
    m_vWindComputed.assign(nVertices, 0);
    if (ValidLod(nLod)) {
        const st_vector<int>& vIndices = m_vStripIndices[static_cast<std::size_t>(nLod)];
        const st_vector<int>& vRanges = m_vStripRanges[static_cast<std::size_t>(nLod)];
        if (!vRanges.empty()) {
            for (const int nIndex : vIndices) {
                if (nIndex < 0) continue;
                const auto v = static_cast<std::size_t>(nIndex);
                // Strips repeat indices, so a mark per vertex avoids computing the same one twice.
                if (v >= nVertices || m_vWindComputed[v] != 0) continue;
                if (3 * v + 2 >= m_vOrigVertexCoords.size() || v >= m_vWind1Matrices.size() ||
                    v >= m_vWind2Matrices.size() || v >= m_vWind1Weights.size() || v >= m_vWind2Weights.size())
                    continue;
                // Starting from the rest pose, not from the last result, keeps the motion from
                // adding up over successive passes.
                const stVec o(m_vOrigVertexCoords[3 * v], m_vOrigVertexCoords[3 * v + 1], m_vOrigVertexCoords[3 * v + 2]);
                stVec a = o;
                if (const stTransform* pM1 = CWindEngine::Matrix(m_vWind1Matrices[v]))
                    a = o + (o * *pM1 - o) * m_vWind1Weights[v];
                stVec r = a;
                if (const stTransform* pM2 = CWindEngine::Matrix(m_vWind2Matrices[v]))
                    r = a + (a * *pM2 - a) * m_vWind2Weights[v];
                m_vVertexCoords[3 * v] = r[0];
                m_vVertexCoords[3 * v + 1] = r[1];
                m_vVertexCoords[3 * v + 2] = r[2];
                m_vWindComputed[v] = 1;
            }
        }
    }
    m_bWindEffectCurrent = true;
    return true;
}

// Applies the matrix to the stored positions, so it must be given in the converted axis order. The
// rest pose is moved along with them; otherwise the next wind pass would put the vertices back in
// their old place. Normals, tangents and binormals are not changed.
void CIndexedGeometry::Transform(const stTransform& cMatrix) {
    auto apply = [&cMatrix](st_vector<float>& v) {
        for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
            const stVec p = stVec(v[i], v[i + 1], v[i + 2]) * cMatrix;
            v[i] = p[0];
            v[i + 1] = p[1];
            v[i + 2] = p[2];
        }
    };
    apply(m_vVertexCoords);
    if (m_bWindData && !m_vOrigVertexCoords.empty()) apply(m_vOrigVertexCoords);
}

// Folds the vertices used by level 0 into cExtents, which is not reset, so one region can gather
// several geometries. It reads the tables made by Finish and leaves the region as it was if they
// are absent.
void CIndexedGeometry::ComputeExtents(stRegion& cExtents) const {
    if (m_vNumStrips.empty() || m_vStripPtrLists.empty()) return;
    const std::size_t nVertices = m_vVertexCoords.size() / 3;
    const st_vector<int>& vLengths = m_vStripLengthTables[0];
    const st_vector<const int*>& vPtrs = m_vStripPtrLists[0];
    for (std::size_t j = 0; j < vPtrs.size(); ++j) {
        if (vPtrs[j] == nullptr) continue;
        for (int k = 0; k < vLengths[j]; ++k) {
            const int nIndex = vPtrs[j][k];
            if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= nVertices) continue;
            const float* p = &m_vVertexCoords[3 * static_cast<std::size_t>(nIndex)];
            cExtents = cExtents ^ stVec3(p[0], p[1], p[2]);
        }
    }
}

// nCount receives the number of strips, so the returned array holds twice as many ints, a start
// and a length for each strip. It is zeroed first, which gives an invalid level a count of 0 along
// with the null pointer.
const int* CIndexedGeometry::GetStripInfo(int nLod, int& nCount) const {
    nCount = 0;
    if (!ValidLod(nLod)) return nullptr;
    const st_vector<int>& vRanges = m_vStripRanges[static_cast<std::size_t>(nLod)];
    nCount = static_cast<int>(vRanges.size() / 2);
    return nCount > 0 ? vRanges.data() : nullptr;
}

const int* CIndexedGeometry::GetStrips(int nLod) const {
    if (!ValidLod(nLod)) return nullptr;
    const st_vector<int>& v = m_vStripIndices[static_cast<std::size_t>(nLod)];
    return v.empty() ? nullptr : v.data();
}

int CIndexedGeometry::GetTriangleCount(int nLod) const {
    if (nLod < 0 || nLod >= m_nNumLodLevels || static_cast<std::size_t>(nLod) >= m_vTriangleCounts.size()) return 0;
    return m_vTriangleCounts[static_cast<std::size_t>(nLod)];
}

// The pointer leads into the live array and holds until more vertices are appended, which may move
// the data. Copy the three floats if they are needed for longer. An index past the end gives null.
const float* CIndexedGeometry::GetVertexCoord(unsigned int uiVertex) const {
    return 3 * static_cast<std::size_t>(uiVertex) + 2 < m_vVertexCoords.size() ? &m_vVertexCoords[3 * uiVertex] : nullptr;
}

const float* CIndexedGeometry::GetOrigVertexCoord(unsigned int uiVertex) const {
    return 3 * static_cast<std::size_t>(uiVertex) + 2 < m_vOrigVertexCoords.size() ? &m_vOrigVertexCoords[3 * uiVertex]
                                                                                  : nullptr;
}

// Returns the pair as stored, so v is negated if the texture flip was on when it was added.
const float* CIndexedGeometry::GetVertexTexCoord(CRurizIzavER::ETextureLayers eLayer, unsigned int uiVertex) const {
    if (eLayer < 0 || eLayer >= c_nNumTexLayers) return nullptr;
    const st_vector<float>& v = m_avVertexTexCoords[eLayer];
    return 2 * static_cast<std::size_t>(uiVertex) + 1 < v.size() ? &v[2 * static_cast<std::size_t>(uiVertex)] : nullptr;
}

}  // namespace durizirir
