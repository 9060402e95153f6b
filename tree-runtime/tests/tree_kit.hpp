#pragma once
// Small synthetic trees for the growth, geometry and leaf tests: branch
// levels whose curves are constants or ramps, built in code.

#include <initializer_list>
#include <string>

#include "durizirir/branch.hpp"
#include "durizirir/branch_info.hpp"
#include "durizirir/errors.hpp"
#include "durizirir/indexed_geometry.hpp"
#include "durizirir/memory.hpp"
#include "durizirir/spline.hpp"
#include "durizirir/tree_engine.hpp"

namespace tree_kit {

// A flat curve of value v (its range is [0, v], so its maximum is v).
inline std::string flat(float v, float variance = 0.0f) {
    return durizirir::ZovFormatString("BezierSpline 0 %g %g { 2 0 1 1 0 0.1 1 1 1 0 0.1 }", static_cast<double>(v),
                                      static_cast<double>(variance));
}

// A curve that rises from lo at 0 to hi at 1.
inline std::string ramp(float lo, float hi) {
    return durizirir::ZovFormatString("BezierSpline %g %g 0 { 2 0 0 1 1 0.1 1 1 1 1 0.1 }", static_cast<double>(lo),
                                      static_cast<double>(hi));
}

// A level with every curve present: unit length and radius share, no
// gravity, disturbance or gnarl.
inline durizirir::SZovBranchInfo level(float length, float radius, float frequency, int lengthSegments = 3,
                                       int crossSegments = 6) {
    durizirir::SZovBranchInfo n;
    n.m_nLengthSegments = lengthSegments;
    n.m_nCrossSectionSegments = crossSegments;
    n.m_fFrequency = frequency;
    n.m_fFirstChild = 0.2f;
    n.m_fLastChild = 1.0f;
    n.m_cLength.Parse(flat(length));
    n.m_cRadius.Parse(flat(radius));
    n.m_cRadiusProfile.Parse(flat(1.0f));
    n.m_cStartAngle.Parse(flat(40.0f));
    n.m_cGravity.Parse(flat(0.0f));
    n.m_cGravityProfile.Parse(flat(0.5f));
    n.m_cDisturbance.Parse(flat(0.0f));
    n.m_cFlexibility.Parse(flat(0.5f));
    n.m_cFlexibilityProfile.Parse(flat(1.0f));
    durizirir::SetMissingProfiles(&n);
    return n;
}

// A tree engine over a branch geometry, with its levels.
struct Tree {
    durizirir::CIndexedGeometry geometry;
    durizirir::CTreeEngine engine;

    explicit Tree(bool windData = false) : geometry(nullptr, false), engine(&geometry) {
        geometry.m_bWindData = windData;
        engine.SetSize(10.0f, 0.0f);
        engine.SetSeed(1234);
        engine.m_pRootSupport->m_nRootLevel = -1;
    }
    void add(const durizirir::SZovBranchInfo& n) {
        engine.m_vBranchLevels.push_back(durizirir::ZovNew<durizirir::SZovBranchInfo>(n));
    }
};

// Growth statics for tests that drive CBranch directly; put back on exit.
struct BranchStatics {
    explicit BranchStatics(std::initializer_list<const durizirir::SZovBranchInfo*> levels) {
        using durizirir::CBranch;
        CBranch::m_vBranchInfo = levels;
        CBranch::m_pRootSupport = nullptr;
        CBranch::m_pLeafInfo = nullptr;
        CBranch::m_pFrondEngine = nullptr;
        CBranch::m_pLightingEngine = nullptr;
        CBranch::m_nFirstBranchLevel = 0;
        CBranch::m_nWeightLevel = 1;
        CBranch::m_bComputeLeaves = true;
        CBranch::m_nRandomIndex = 0;
        CBranch::m_nFrequencyIndex = 0;
    }
    ~BranchStatics() {
        durizirir::CBranch::m_vBranchInfo.clear();
        durizirir::CBranch::m_pLeafInfo = nullptr;
        durizirir::CBranch::m_pLightingEngine = nullptr;
    }
    BranchStatics(const BranchStatics&) = delete;
    BranchStatics& operator=(const BranchStatics&) = delete;
};

}  // namespace tree_kit
