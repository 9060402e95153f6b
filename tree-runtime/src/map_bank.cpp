/*
 * Reads and writes a tree's texture map names as a stream of integer tokens, each followed by its
 * data. The bank level holds single collections, counted lists of collections and one shadow map
 * name; each collection is in turn a bracketed run of slot tokens and strings. Parsing and saving
 * must agree on every token, and malformed input ends in a ZovFileError.
 */
#include "durizirir/map_bank.hpp"

#include "durizirir/errors.hpp"
#include "durizirir/file_access.hpp"

namespace durizirir {

namespace {
// n collections appended to a list; each takes at least its 70000 and 70001,
// so a count beyond the remaining bytes is refused before anything grows.
void parse_collection_list(CTreeFileAccess& s, st_vector<SMapCollection>& v, int nExpected, const char* pMessage) {
    // The list token must be followed at once by its own count token. A count of zero or less
    // appends nothing.
    if (s.ParseInt() != nExpected) throw ZovFileError(pMessage);
    const int nCount = s.ParseInt();
    if (nCount > 0 && static_cast<std::size_t>(nCount) > s.Remaining() / 8) throw ZovFileError("malformed map bank");
    for (int i = 0; i < nCount; ++i) {
        SMapCollection c;
        CMapBank::ParseMapCollection(c, s);
        v.push_back(c);
    }
}

void save_collection_list(CTreeFileAccess& s, const st_vector<SMapCollection>& v, int nToken, int nCountToken) {
    s.SaveInt(nToken);
    s.SaveInt(nCountToken);
    s.SaveInt(static_cast<int>(v.size()));
    for (const SMapCollection& c : v) CMapBank::SaveMapCollection(c, s);
}
}  // namespace

// Save writes 60000 first, but this loop does not accept it, so the caller must have consumed it.
// Sections may come in any order, and a repeated list section appends to what is already there.
void CMapBank::Parse(CTreeFileAccess& s) {
    for (int nToken = s.ParseInt(); nToken != 60001; nToken = s.ParseInt()) {
        switch (nToken) {
        case 60002: ParseMapCollection(m_sBranchMaps, s); break;
        case 60003:
            parse_collection_list(s, m_vLeafMaps, 60007, "malformed map bank (expected num leaf maps)");
            break;
        case 60004:
            parse_collection_list(s, m_vFrondMaps, 60008, "malformed map bank (expected num frond maps)");
            break;
        case 60005: ParseMapCollection(m_sCompositeMaps, s); break;
        case 60009: ParseMapCollection(m_sExtraMaps, s); break;
        case 60006: s.ParseString(m_strSelfShadowMap); break;
        default: throw ZovFileError("malformed map bank");
        }
    }
}

void CMapBank::ParseMapCollection(SMapCollection& c, CTreeFileAccess& s) {
    if (s.ParseInt() != 70000) throw ZovFileError("malformed map collection");
    for (int nToken = s.ParseInt(); nToken != 70001; nToken = s.ParseInt()) {
        // This range check also guards the array index below: 70002 is slot 0, 70004 slot 2 and
        // 70008 slot 6. Slots not named in the stream keep their old strings.
        if (nToken < 70002 || nToken > 70008) throw ZovFileError("malformed map collection");
        s.ParseString(c.m_astrMaps[nToken - 70002]);
    }
}

void CMapBank::Save(CTreeFileAccess& s) const {
    s.SaveInt(60000);
    s.SaveInt(60002);
    SaveMapCollection(m_sBranchMaps, s);
    save_collection_list(s, m_vLeafMaps, 60003, 60007);
    save_collection_list(s, m_vFrondMaps, 60004, 60008);
    s.SaveInt(60005);
    SaveMapCollection(m_sCompositeMaps, s);
    s.SaveInt(60009);
    SaveMapCollection(m_sExtraMaps, s);
    s.SaveInt(60006);
    s.SaveString(m_strSelfShadowMap);
    s.SaveInt(60001);
}

void CMapBank::SaveMapCollection(const SMapCollection& c, CTreeFileAccess& s) {
    s.SaveInt(70000);
    // Parsing accepts just seven slot tokens, so c_nNumMaps must stay in step with that range.
    for (int i = 0; i < SMapCollection::c_nNumMaps; ++i) {
        s.SaveInt(70002 + i);
        s.SaveString(c.m_astrMaps[i]);
    }
    s.SaveInt(70001);
}

}  // namespace durizirir
