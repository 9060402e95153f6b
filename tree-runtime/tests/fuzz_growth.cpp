// Grows small trees from fuzzed parameters: growth, branch levels of detail,
// fronds and leaves must either finish with sound output or throw the
// runtime's errors.
#include <cstdint>
#include <cstring>
#include <string>

#include "durizirir/errors.hpp"
#include "durizirir/frond_engine.hpp"
#include "durizirir/indexed_geometry.hpp"
#include "durizirir/leaf_geometry.hpp"
#include "durizirir/lighting_engine.hpp"
#include "durizirir/spline.hpp"
#include "durizirir/tree_engine.hpp"
#include "durizirir/wind_engine.hpp"

using namespace durizirir;

namespace {

// Hands out the fuzzer's input piece by piece. Once it runs out, every read gives 0, so even an
// empty input sets all parameters.
struct Bytes {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t u8() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
    // Mostly small values; a flag byte lets any bit pattern through.
    float f(float scale) {
        const std::uint8_t b = u8();
        // The next four bytes become the float's bits, highest byte first, which lets NaN,
        // infinities and denormals through.
        if (b == 0xFF) {
            std::uint32_t bits = 0;
            for (int i = 0; i < 4; ++i) bits = (bits << 8) | u8();
            float v = 0.0f;
            std::memcpy(&v, &bits, sizeof v);
            return v;
        }
        // Byte 64 maps to 0, byte 0 to -scale, byte 128 to scale and byte 254 to almost 3 x scale.
        return (static_cast<float>(b) - 64.0f) / 64.0f * scale;
    }
    // Both ends are included: i(-1, 12) has 14 results, and byte 20 gives 20 % 14 - 1 = 5.
    // Exhausted input gives lo.
    int i(int lo, int hi) { return lo + static_cast<int>(u8() % static_cast<unsigned>(hi - lo + 1)); }
};

std::string curve(Bytes& b, float scale) {
    // Exhausted input also lands here, since 0 % 8 is 0. fill then leaves that spline as it was
    // constructed.
    if (b.u8() % 8 == 0) return "";  // missing
    // Read in order: argument evaluation order is unspecified.
    const double lo = b.f(scale);
    const double hi = b.f(scale);
    const double variance = b.f(scale * 0.1f);
    const double y0 = b.f(1.0f);
    const double y1 = b.f(1.0f);
    // Two control points of five numbers each, at 0 and 1, with only the second number of each
    // taken from the input. A NaN or infinity is printed as a word, so the parser meets those too.
    return ZovFormatString("BezierSpline %g %g %g { 2 0 %g 1 0 0.1 1 %g 1 0 0.1 }", lo, hi, variance, y0, y1);
}

// The order of the reads decides which input byte sets which field. Adding or moving one changes
// the meaning of every saved input.
void fill(SZovBranchInfo& n, Bytes& b) {
    // Many ranges start at 0 or -1 on purpose here, so empty and negative counts reach the growth
    // code.
    n.m_nLengthSegments = b.i(-1, 12);
    n.m_nCrossSectionSegments = b.i(0, 24);
    n.m_fFrequency = b.f(12.0f);
    n.m_fFirstChild = b.f(1.0f);
    n.m_fLastChild = b.f(1.5f);
    n.m_fMinLengthSegmentScale = b.f(2.0f);
    n.m_fMinCrossSectionSegmentScale = b.f(2.0f);
    n.m_fSegmentExponent = b.f(3.0f);
    n.m_bForking = b.u8() & 1;
    n.m_fForkChance = b.f(1.0f);
    n.m_nForkLimit = b.i(-1, 3);
    n.m_fForkMinAngle = b.f(90.0f);
    n.m_fPruneThreshold = b.f(1.0f);
    n.m_nPruneAncestor = b.i(-1, 4);
    n.m_fGnarl = b.f(90.0f);
    n.m_bGnarlUnison = b.u8() & 1;
    n.m_fRoughness = b.f(1.0f);
    n.m_fRandomRoughness = b.f(1.0f);
    n.m_nNumFlares = b.i(0, 4);
    n.m_asTexCoordControls[0].m_bSRange = b.u8() & 1;
    n.m_asTexCoordControls[0].m_fSRepeat = b.f(4.0f);
    n.m_asTexCoordControls[0].m_fSOffset = b.f(8.0f);
    // The table's order also fixes which part of the input each spline is built from.
    stBezierSpline* curves[] = {&n.m_cDisturbance,       &n.m_cGravity,          &n.m_cFlexibility,
                                &n.m_cFlexibilityProfile, &n.m_cLength,           &n.m_cRadius,
                                &n.m_cRadiusProfile,      &n.m_cStartAngle,       &n.m_cGravityProfile,
                                &n.m_cRadialSegmentProfile, &n.m_cNormalBlendProfile, &n.m_cRoughnessProfile,
                                &n.m_cFrequencyProfile,   &n.m_cNormalBlendBias,  &n.m_cGnarlProfile};
    for (stBezierSpline* c : curves) {
        const std::string text = curve(b, 2.0f);
        if (!text.empty()) c->Parse(text);
    }
}

// Every strip index must name an existing vertex. The trap ends the process, so the fuzzer records
// a bad index as a crash instead of letting it pass unnoticed.
void check(const CIndexedGeometry& g) {
    const auto n = static_cast<std::size_t>(g.GetVertexCount());
    for (const auto& strip : g.m_vStripIndices)
        for (int i : strip)
            if (i < 0 || static_cast<std::size_t>(i) >= n) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes b{data, size};
    // Both geometries and the frond engine are declared outside the inner block, so they outlive
    // the tree engine, which keeps a pointer to the branch geometry.
    CIndexedGeometry branches(nullptr, false);
    CIndexedGeometry fronds(nullptr, true);
    CLightingEngine lighting;
    CFrondEngine frondEngine;
    {
        CTreeEngine engine(&branches);
        branches.m_bWindData = b.u8() & 1;
        // Read in its own statement so that the size takes its bytes before the second argument
        // does.
        const float size = b.f(20.0f);
        engine.SetSize(size, b.f(5.0f));
        engine.SetSeed(b.u8());
        engine.m_nNumBranchLods = b.i(-1, 8);
        engine.m_nFirstBranchLevel = b.i(0, 2);
        engine.m_bFloorEnabled = b.u8() & 1;
        engine.m_fFloor = b.f(5.0f);
        engine.m_sLeafInfo.m_nNumLeafLods = b.i(-1, 5);
        engine.m_sLeafInfo.m_nCollisionType = b.i(0, 2);
        engine.m_sLeafInfo.m_nDimmingLevel = b.i(-1, 3);
        engine.m_sLeafInfo.m_bSmoothNormals = b.u8() & 1;
        const int textures = b.i(0, 2);
        for (int t = 0; t < textures; ++t) {
            SZovLeafTexture tex;
            tex.m_bBlossom = b.u8() & 1;
            tex.m_bMeshLeaf = b.u8() & 1;
            tex.m_fMeshRotationRange = b.f(90.0f);
            const float width = b.f(0.2f);
            tex.m_cRelativeSize = stVec3(width, b.f(0.2f), 0.0f);
            engine.m_sLeafInfo.m_vLeafTextures.push_back(tex);
        }
        engine.m_pRootSupport->m_nRootLevel = b.i(-1, 2);
        engine.m_pRootSupport->m_fFrequency = b.f(4.0f);
        fill(engine.m_pRootSupport->m_sBranchInfo, b);
        const int levels = b.i(1, 4);
        for (int l = 0; l < levels; ++l) {
            // The engine's level list holds the pointer from here on; nothing in this function
            // releases it.
            auto* n = ZovNew<SZovBranchInfo>();
            engine.m_vBranchLevels.push_back(n);
            fill(*n, b);
        }
        frondEngine.m_bEnabled = b.u8() & 1;
        frondEngine.m_nLevel = b.i(0, 3);
        // Type 2 is included although the frond engine refuses it, so the error path is exercised
        // as well.
        frondEngine.m_eFrondType = b.i(0, 2);
        frondEngine.m_nNumBlades = b.i(0, 3);
        frondEngine.m_nProfileSegments = b.i(0, 5);
        frondEngine.m_nNumLodLevels = b.i(0, 4);
        frondEngine.m_nMinLengthSegments = b.i(-1, 3);
        frondEngine.m_fRuleThreshold = b.f(1.0f);
        frondEngine.m_nRuleLevelsUp = static_cast<unsigned>(b.i(0, 3));
        frondEngine.m_eAboveCondition = static_cast<CFrondEngine::EConditions>(b.i(0, 2));
        frondEngine.m_eBelowCondition = static_cast<CFrondEngine::EConditions>(b.i(0, 2));
        lighting.m_eBranchLightingMethod = b.i(0, 1);
        // These static pointers let growing branches reach the frond engine and the lighting. They
        // point at locals of this call and must be cleared before it returns.
        CBranch::m_pFrondEngine = &frondEngine;
        CBranch::m_pLightingEngine = &lighting;
        // Both runtime errors derive from the string class and are accepted below. Any other
        // exception escapes and stops the fuzzer.
        try {
            // Growth comes first: nothing else here gives the frond engine its guides, and the
            // leaf levels used below are read from the engine afterwards.
            engine.Compute(b.f(1.0f));
            check(branches);
            frondEngine.Compute(&fronds, &lighting);
            check(fronds);
            // Leaf output of every level.
            CWindEngine wind;
            wind.m_nLocalMatrixSpan = b.i(0, 4);
            wind.m_eLeafWindMethod = static_cast<CRurizIzavER::EWindMethod>(b.i(0, 2));
            SZovLeafInfo& info = engine.m_sLeafInfo;
            info.m_nNumRockingGroups = b.i(0, 4);
            // The tables are set up after the texture list and the number of rocking groups are
            // known.
            info.InitTables(static_cast<int>(info.m_vLeafTextures.size()));
            CLeafGeometry leaves(&wind);
            leaves.m_pEngine = &engine;
            leaves.m_bWindData = b.u8() & 1;
            // The pointer can be null, which counts as no levels.
            const int nLevels = engine.m_pLeafLods != nullptr ? static_cast<int>(st_array_count(engine.m_pLeafLods)) : 0;
            leaves.Init(nLevels, engine.m_pLeafLods, info, 0.5f);
            const float coords[8] = {0, 1, 1, 1, 1, 0, 0, 0};
            // The index can be 0 to 2 while there are at most two textures, so it may name one
            // that does not exist.
            leaves.SetTextureCoords(b.u8() % 3, coords);
            CLeafGeometry::SLeaf out;
            // Runs one step past both ends: with 3 levels it asks for -1 to 3, although only 0 to
            // 2 exist.
            for (int l = -1; l <= nLevels; ++l) {
                leaves.Update(out, l, b.f(90.0f), b.f(90.0f), 0.5f);
                (void)leaves.GetTriangleCount(l);
            }
            stRegion box;
            leaves.ComputeExtents(box);
        } catch (const std::string&) {
        }
        // Reached after a caught error too, and before the tree engine is destroyed at the end of
        // the block.
        CBranch::m_pFrondEngine = nullptr;
        CBranch::m_pLightingEngine = nullptr;
    }
    return 0;
}
