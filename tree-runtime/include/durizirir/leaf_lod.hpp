#pragma once
// One step of leaf level-of-detail reduction: nearby leaves are paired, each
// pair becomes one merged leaf, and a random share of those is dropped.

#include "durizirir/billboard_leaf.hpp"
#include "durizirir/memory.hpp"
#include "durizirir/tree_info.hpp"

namespace durizirir {

class CLeafLodEngine {
public:
    struct SLodEntry {
        const CBillboardLeaf* m_pFirst = nullptr;
        const CBillboardLeaf* m_pSecond = nullptr;
    };

    CLeafLodEngine(const SZovLeafInfo& cLeafInfo, float fPairDistance, float fRemovalFraction, float fSizeFactor);

    void ComputeNextLevel(st_vector<CBillboardLeaf> vPrevious, st_vector<CBillboardLeaf>& vNext);
    void FindPairs(const st_vector<CBillboardLeaf>& vLeaves);
    void BuildNewLeaves(st_vector<CBillboardLeaf>& vOut);

    st_vector<SLodEntry> m_vPairs;
    float m_fPairDistance;
    float m_fRemovalFraction;
    const SZovLeafInfo& m_pLeafInfo;
    float m_fSizeFactor;
};

}  // namespace durizirir
