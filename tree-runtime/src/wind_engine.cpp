#include "durizirir/wind_engine.hpp"

#include <algorithm>

#include "durizirir/memory.hpp"

namespace durizirir {

CWindEngine::SWindMatrices CWindEngine::m_cWindMatrices;

const stTransform* CWindEngine::Matrix(unsigned int uiIndex) {
    const SWindMatrices& c = m_cWindMatrices;
    if (c.m_pMatrices == nullptr) return nullptr;
    const std::uint64_t uiCount = std::min<std::uint64_t>(c.m_usCount, st_array_count(c.m_pMatrices));
    return uiIndex < uiCount ? c.m_pMatrices + uiIndex : nullptr;
}

}  // namespace durizirir
