#pragma once
// Wind engine: the process-wide wind matrices and the window of them that one
// tree uses. The geometry containers read the window to index the matrices.

#include <cstdint>

#include "durizirir/math.hpp"

namespace durizirir {

class CWindEngine {
public:
    // A 16-bit count and a count-prefixed array of matrices.
    struct SWindMatrices {
        std::uint16_t m_usCount = 0;
        stTransform* m_pMatrices = nullptr;
    };

    CWindEngine() = default;
    CWindEngine(const CWindEngine&) = delete;
    CWindEngine& operator=(const CWindEngine&) = delete;

    // The matrix at a table index, or null when the table has no such entry.
    static const stTransform* Matrix(unsigned int uiIndex);

    int m_nLocalMatrixStart = 0;
    int m_nLocalMatrixSpan = 4;

    static SWindMatrices m_cWindMatrices;
};

}  // namespace durizirir
