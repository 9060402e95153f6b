#pragma once
// One leaf card made by growth or read from a tree file's leaf clusters. The
// leaf placement code fills in its members.

#include "durizirir/math.hpp"

namespace durizirir {

class CBillboardLeaf {
public:
    stVec3 m_cPosition;
};

}  // namespace durizirir
