#pragma once
// The texture file names a tree is drawn with: one collection (one name per
// texture layer but the shadow) for the branches, each leaf texture, each
// frond texture, the composite and a further set, and the self-shadow map.

#include <string>

#include "durizirir/memory.hpp"

namespace durizirir {

class CTreeFileAccess;

struct SMapCollection {
    static constexpr int c_nNumMaps = 7;
    std::string m_astrMaps[c_nNumMaps];
};

class CMapBank {
public:
    // Block 60000, after its opening token; throws ZovFileError.
    void Parse(CTreeFileAccess& cStream);
    static void ParseMapCollection(SMapCollection& sCollection, CTreeFileAccess& cStream);
    void Save(CTreeFileAccess& cStream) const;
    static void SaveMapCollection(const SMapCollection& sCollection, CTreeFileAccess& cStream);

    SMapCollection m_sBranchMaps;
    st_vector<SMapCollection> m_vLeafMaps;
    st_vector<SMapCollection> m_vFrondMaps;
    SMapCollection m_sCompositeMaps;
    SMapCollection m_sExtraMaps;
    std::string m_strSelfShadowMap;
};

}  // namespace durizirir
