#pragma once
// Base of the tree engine: one per-object position and the process-wide
// camera shared by every tree.

#include "durizirir/math.hpp"

namespace durizirir {

class stCamera {
public:
    stCamera() = default;
    stCamera(const stCamera&) = default;
    virtual ~stCamera() = default;
    virtual stCamera& operator=(const stCamera& cOther) {
        if (this != &cOther) m_cPosition = cOther.m_cPosition;
        return *this;
    }

    stVec3 m_cPosition;

    static stVec3 m_cCameraPos;
    static stVec3 m_cCameraDir;
};

}  // namespace durizirir
