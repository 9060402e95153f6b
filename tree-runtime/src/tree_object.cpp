#include "durizirir/tree_object.hpp"

namespace durizirir {

bool CRurizIzavER::m_bTextureFlip = false;

}  // namespace durizirir
