// Loading and saving tree files: the section loop over the top-level blocks,
// the blocks the tree object keeps itself, and those of the lighting engine,
// the frond engine and the self-shadow projection.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include "durizirir/errors.hpp"
#include "durizirir/file_access.hpp"
#include "durizirir/frond_engine.hpp"
#include "durizirir/indexed_geometry.hpp"
#include "durizirir/leaf_geometry.hpp"
#include "durizirir/lighting_engine.hpp"
#include "durizirir/map_bank.hpp"
#include "durizirir/projected_shadow.hpp"
#include "durizirir/spline.hpp"
#include "durizirir/tree_engine.hpp"
#include "durizirir/tree_object.hpp"
#include "durizirir/wind_engine.hpp"
#include "spt_io.hpp"

namespace durizirir {

namespace {

// The file keeps +Z up, the tree object +Y up; the mapping is its own inverse.
stVec3 swap_frame(const stVec3& v) { return stVec3(-v.x, v.z, v.y); }

// Called between reads, so that a truncated block is reported with that block's own message.
void end_check(const CTreeFileAccess& s, const char* pMessage) {
    if (s.AtEnd()) throw ZovFileError(pMessage);
}

// n entries of 8 floats into a new count-prefixed array; the count is checked
// against the bytes that remain before anything is allocated.
float* parse_coord_table(CTreeFileAccess& s, int nCount, bool bNegateV) {
    // A count of zero or less means that no array follows, and the caller stores the null.
    if (nCount < 1) return nullptr;
    // The product is formed in 64 bits, so a large count cannot wrap ahead of the check. With
    // nCount = 3 it is 24 floats, and at least 96 bytes must remain.
    const std::uint64_t uiFloats = static_cast<std::uint64_t>(nCount) * 8;
    if (uiFloats * 4 > s.Remaining()) throw ZovFileError("malformed texture coord info");
    float* p = st_new_array<float>(uiFloats, "tex coords");
    for (std::uint64_t i = 0; i < uiFloats; ++i) {
        const float f = s.ParseFloat();
        // The eight floats of an entry are treated as four pairs, so odd indexes hold the second
        // value of a pair, and those are the ones that change sign.
        p[i] = (bNegateV && (i % 2) == 1) ? -f : f;
    }
    return p;
}

// Mirrors parse_coord_table: negating a second time restores the sign the file had, provided
// bNegateV is the same as at load. The number of floats comes from the array's own prefix and not
// from nCount, so the two must agree, which ValidateLoadedData demands after a load.
void save_coord_table(CTreeFileAccess& s, int nToken, int nCount, const float* p, bool bNegateV) {
    s.SaveInt(nToken);
    s.SaveInt(nCount);
    if (nCount < 1 || p == nullptr) return;
    const std::uint64_t uiFloats = st_array_count(p);
    for (std::uint64_t i = 0; i < uiFloats; ++i) s.SaveFloat((bNegateV && (i % 2) == 1) ? -p[i] : p[i]);
}

// No count is stored in the stream, so a change to c_nMaterialSize changes the file format here
// and in save_material alike.
void parse_material(CTreeFileAccess& s, float* pMaterial) {
    for (int i = 0; i < CLightingEngine::c_nMaterialSize; ++i) pMaterial[i] = s.ParseFloat();
}

void save_material(CTreeFileAccess& s, int nToken, const float* pMaterial) {
    s.SaveInt(nToken);
    for (int i = 0; i < CLightingEngine::c_nMaterialSize; ++i) s.SaveFloat(pMaterial[i]);
}

// Starts after LoadTree has consumed token 8000 and reads through 8001. Entries may come in any
// order, and a repeated token overwrites the earlier value. An unknown token has to throw because
// entries carry no length by which its value could be skipped. Several other block readers below
// follow the same pattern.
void parse_lighting(CTreeFileAccess& s, CLightingEngine& c) {
    for (int nToken = s.ParseInt(); nToken != 8001; nToken = s.ParseInt()) {
        switch (nToken) {
        case 8002: c.m_eBranchLightingMethod = s.ParseInt(); break;
        case 8003: parse_material(s, c.m_afBranchMaterial); break;
        case 8004: c.m_eLeafLightingMethod = s.ParseInt(); break;
        case 8005: parse_material(s, c.m_afLeafMaterial); break;
        case 8006: c.m_fLeafLightingAdjustment = s.ParseFloat(); break;
        case 8007: c.m_eStaticLightingStyle = s.ParseInt(); break;
        case 8008: c.m_eFrondLightingMethod = s.ParseInt(); break;
        case 8009: parse_material(s, c.m_afFrondMaterial); break;
        default: throw ZovFileError("malformed lighting information");
        }
    }
}

// Every token written here needs its case in parse_lighting, or the saved file is rejected on
// load.
void save_lighting(CTreeFileAccess& s, const CLightingEngine& c) {
    s.SaveInt(8000);
    spt::SaveInt(s, 8002, c.m_eBranchLightingMethod);
    save_material(s, 8003, c.m_afBranchMaterial);
    spt::SaveInt(s, 8004, c.m_eLeafLightingMethod);
    save_material(s, 8005, c.m_afLeafMaterial);
    spt::SaveFloat(s, 8006, c.m_fLeafLightingAdjustment);
    spt::SaveInt(s, 8007, c.m_eStaticLightingStyle);
    spt::SaveInt(s, 8008, c.m_eFrondLightingMethod);
    save_material(s, 8009, c.m_afFrondMaterial);
    s.SaveInt(8001);
}

// Replaces the whole list. The count precedes the records, and zero or a negative count leaves the
// list empty.
void parse_frond_textures(CTreeFileAccess& s, CFrondEngine& c) {
    c.m_vTextures.clear();
    const int nCount = s.ParseInt();
    for (int i = 0; i < nCount; ++i) {
        (void)s.ParseInt();
        // The int skipped above is the record's opening token, which save_fronds writes as 14000;
        // its value is not checked. A fresh record per pass keeps fields that are absent from one
        // texture from taking over those of the previous one.
        SFrondTexture t;
        for (int nToken = s.ParseInt(); nToken != 14001; nToken = s.ParseInt()) {
            switch (nToken) {
            case 14002: s.ParseString(t.m_strName); t.m_strName = spt::StripDirectory(t.m_strName); break;
            case 14003: t.m_fAspectRatio = s.ParseFloat(); break;
            case 14004: t.m_fSizeScale = s.ParseFloat(); break;
            case 14005: t.m_fMinAngleOffset = s.ParseFloat(); break;
            case 14006: t.m_fMaxAngleOffset = s.ParseFloat(); break;
            default: throw ZovFileError(ZovFormatString("malformed frond texture information (token %d)", nToken));
            }
        }
        c.m_vTextures.push_back(t);
    }
}

void parse_fronds(CTreeFileAccess& s, CFrondEngine& c) {
    for (int nToken = s.ParseInt(); nToken != 13001; nToken = s.ParseInt()) {
        switch (nToken) {
        case 13002: c.m_nLevel = s.ParseInt(); break;
        case 13003: c.m_eFrondType = s.ParseInt(); break;
        case 13004: c.m_nNumBlades = s.ParseInt(); break;
        // The curve travels as a single string in the form that the profile's own Save produces.
        // The braces are required, since later case labels may not jump past the initialization of
        // strCurve.
        case 13005: {
            std::string strCurve;
            s.ParseString(strCurve);
            c.m_pProfile->Parse(strCurve);
            break;
        }
        case 13006: c.m_nProfileSegments = s.ParseInt(); break;
        case 13007: c.m_bEnabled = spt::ReadFlag(s); break;
        case 13008: parse_frond_textures(s, c); break;
        case 13009: c.m_nNumLodLevels = s.ParseInt(); break;
        case 13010: c.m_fLodStartFraction = s.ParseFloat(); break;
        case 13011: c.m_fLodEndFraction = s.ParseFloat(); break;
        case 13012: c.m_fLodRandomness = s.ParseFloat(); break;
        case 13013: c.m_fLargeFrondTolerance = s.ParseFloat(); break;
        // These two tokens carry numbers from the texture range but belong to the frond block
        // itself; inside a texture record parse_frond_textures would reject them.
        case 14007: c.m_nMinLengthSegments = s.ParseInt(); break;
        case 14008: c.m_nMinProfileSegments = s.ParseInt(); break;
        default: throw ZovFileError(ZovFormatString("malformed frond info (token %d)", nToken));
        }
    }
}

void save_fronds(CTreeFileAccess& s, const CFrondEngine& c) {
    s.SaveInt(13000);
    spt::SaveInt(s, 13002, c.m_nLevel);
    spt::SaveInt(s, 13003, c.m_eFrondType);
    spt::SaveInt(s, 13004, c.m_nNumBlades);
    spt::SaveString(s, 13005, c.m_pProfile->Save());
    spt::SaveInt(s, 13006, c.m_nProfileSegments);
    spt::SaveFlag(s, 13007, c.m_bEnabled);
    spt::SaveInt(s, 13009, c.m_nNumLodLevels);
    spt::SaveFloat(s, 13010, c.m_fLodStartFraction);
    spt::SaveFloat(s, 13011, c.m_fLodEndFraction);
    spt::SaveFloat(s, 13012, c.m_fLodRandomness);
    spt::SaveFloat(s, 13013, c.m_fLargeFrondTolerance);
    spt::SaveInt(s, 14007, c.m_nMinLengthSegments);
    spt::SaveInt(s, 14008, c.m_nMinProfileSegments);
    // The count must be followed directly by the records, because parse_frond_textures consumes
    // them in one go. Two textures give 13008, 2 and then two runs from 14000 to 14001.
    spt::SaveInt(s, 13008, static_cast<int>(c.m_vTextures.size()));
    for (const SFrondTexture& t : c.m_vTextures) {
        s.SaveInt(14000);
        spt::SaveString(s, 14002, t.m_strName);
        spt::SaveFloat(s, 14003, t.m_fAspectRatio);
        spt::SaveFloat(s, 14004, t.m_fSizeScale);
        spt::SaveFloat(s, 14005, t.m_fMinAngleOffset);
        spt::SaveFloat(s, 14006, t.m_fMaxAngleOffset);
        s.SaveInt(14001);
    }
    s.SaveInt(13001);
}

// Fills further fields of the same engine that block 13000 describes. Without a 25000 block these
// fields keep the values they already have.
void parse_frond_supplemental(CTreeFileAccess& s, CFrondEngine& c) {
    for (int nToken = s.ParseInt(); nToken != 25001; nToken = s.ParseInt()) {
        switch (nToken) {
        case 25002: c.m_fRuleThreshold = s.ParseFloat(); break;
        case 25003: c.m_nRuleLevelsUp = static_cast<std::uint32_t>(s.ParseInt()); break;
        case 25004: c.m_eAboveCondition = static_cast<CFrondEngine::EConditions>(s.ParseInt()); break;
        case 25005: c.m_eBelowCondition = static_cast<CFrondEngine::EConditions>(s.ParseInt()); break;
        case 25006: c.m_nOverrideSegments = s.ParseInt(); break;
        case 25007: c.m_bOverrideSegments = spt::ReadFlag(s); break;
        default: throw ZovFileError(ZovFormatString("malformed supplemental frond info (token %d)", nToken));
        }
    }
}

void save_frond_supplemental(CTreeFileAccess& s, const CFrondEngine& c) {
    s.SaveInt(25000);
    // 25003 goes out ahead of 25002; the reader switches on the token, so the order within the
    // block does not matter.
    spt::SaveInt(s, 25003, static_cast<int>(c.m_nRuleLevelsUp));
    spt::SaveFloat(s, 25002, c.m_fRuleThreshold);
    spt::SaveInt(s, 25004, c.m_eAboveCondition);
    spt::SaveInt(s, 25005, c.m_eBelowCondition);
    spt::SaveInt(s, 25006, c.m_nOverrideSegments);
    spt::SaveFlag(s, 25007, c.m_bOverrideSegments);
    s.SaveInt(25001);
}

// The axes are mapped as they are read, so the projection holds them in the tree object's frame:
// (1, 2, 3) in the file becomes (-1, 3, 2).
void parse_shadow(CTreeFileAccess& s, CProjectedShadow& c) {
    for (int nToken = s.ParseInt(); nToken != 18001; nToken = s.ParseInt()) {
        switch (nToken) {
        case 18002: c.m_cAxisS = swap_frame(s.ParseVector3()); break;
        case 18003: c.m_cAxisT = swap_frame(s.ParseVector3()); break;
        case 18004: c.m_cThirdAxis = swap_frame(s.ParseVector3()); break;
        case 18005: s.ParseString(c.m_strShadowMap); c.m_strShadowMap = spt::StripDirectory(c.m_strShadowMap); break;
        default: throw ZovFileError(ZovFormatString("malformed self-shadow info (token %d)", nToken));
        }
    }
}

// Applying swap_frame again turns (-1, 3, 2) back into the (1, 2, 3) that the file uses.
void save_shadow(CTreeFileAccess& s, const CProjectedShadow& c) {
    s.SaveInt(18000);
    spt::SaveVector3(s, 18002, swap_frame(c.m_cAxisS));
    spt::SaveVector3(s, 18003, swap_frame(c.m_cAxisT));
    spt::SaveVector3(s, 18004, swap_frame(c.m_cThirdAxis));
    spt::SaveString(s, 18005, c.m_strShadowMap);
    s.SaveInt(18001);
}

}  // namespace

// The table owns its three arrays, so code that puts in a new one has to free the old one first,
// as the replace lambda in ParseTextureCoordInfo does.
CRurizIzavER::STexCoordTable::~STexCoordTable() {
    st_delete_array(m_pLeafTexCoords);
    st_delete_array(m_pBillboardTexCoords);
    st_delete_array(m_pFrondTexCoords);
}

void CRurizIzavER::ParseLodInfo(CTreeFileAccess& s) {
    static constexpr const char* c_pszEnd = "premature end of file reached parsing new lod info";
    for (;;) {
        // Checked ahead of each token, so a block that lacks its 9001 ends with the message above.
        end_check(s, c_pszEnd);
        const int nToken = s.ParseInt();
        if (nToken == 9001) return;
        switch (nToken) {
        case 9002: m_nLeafLodMode = s.ParseInt(); break;
        case 9003: m_fTransitionHalfWidth = s.ParseFloat(); break;
        case 9004: m_fFadeExponent = s.ParseFloat(); break;
        case 9009: m_fLeafSizeIncrease = s.ParseFloat(); break;
        // The nested part is read by the tree engine, which has to stop exactly where the next
        // token of this block begins.
        case 9005: m_pEngine->ParseLodInfo(s); break;
        default: throw ZovFileError("malformed lod info");
        }
    }
}

// The token is tested after the body, so at least one 11002 entry is required: a block that goes
// straight to 11001 throws. If there are several entries, the last weight level stays.
void CRurizIzavER::ParseWindInfo(CTreeFileAccess& s) {
    int nToken = s.ParseInt();
    do {
        if (nToken != 11002) throw ZovFileError("malformed new wind info");
        m_pEngine->m_nWeightLevel = s.ParseInt();
        end_check(s, "premature end of file reached parsing new wind info");
        nToken = s.ParseInt();
    } while (nToken != 11001);
}

// Replaces the shapes held before. As in ParseWindInfo the end token is tested after the body, so
// at least one shape has to follow 12000.
void CRurizIzavER::ParseCollisionObjects(CTreeFileAccess& s) {
    static constexpr const char* c_pszEnd = "premature end of file reached parsing collision object info";
    ZovDelete(m_pCollisionObjects);
    // Set to null before the allocation, so that a throw from ZovNew does not leave a pointer to
    // the freed list behind for ReleaseParts to delete again.
    m_pCollisionObjects = nullptr;
    m_pCollisionObjects = ZovNew<st_vector<SShape>>();
    int nToken = s.ParseInt();
    do {
        SShape c;
        int nDimensions = 0;
        switch (nToken) {
        case 12002: c.m_eType = CO_SPHERE; nDimensions = 1; break;
        case 12003: c.m_eType = CO_CAPSULE; nDimensions = 2; break;
        case 12004: c.m_eType = CO_BOX; nDimensions = 3; break;
        default: throw ZovFileError("malformed collision object info");
        }
        // The position needs the change of frame, while the dimensions below are taken as they
        // stand in the file.
        const stVec3 cPosition = swap_frame(s.ParseVector3());
        c.m_afPosition[0] = cPosition.x;
        c.m_afPosition[1] = cPosition.y;
        c.m_afPosition[2] = cPosition.z;
        // A sphere reads one value, a capsule two and a box three. The count has to match
        // SaveCollisionObjects, because the stream holds nothing that says where a shape ends.
        for (int i = 0; i < nDimensions; ++i) c.m_afDimensions[i] = s.ParseFloat();
        m_pCollisionObjects->push_back(c);
        end_check(s, c_pszEnd);
        nToken = s.ParseInt();
    } while (nToken != 12001);
}

void CRurizIzavER::SaveCollisionObjects(CTreeFileAccess& s) const {
    if (m_pCollisionObjects == nullptr) return;
    s.SaveInt(12000);
    for (const SShape& c : *m_pCollisionObjects) {
        // The numeric type serves both as the token offset and as the highest dimension index: 1
        // gives token 12003 and two floats. This relies on CO_SPHERE, CO_CAPSULE and CO_BOX being
        // 0, 1 and 2. The clamp keeps the token within 12002 to 12004 and the loop within three
        // dimensions.
        const int nType = std::clamp(static_cast<int>(c.m_eType), 0, 2);
        s.SaveInt(12002 + nType);
        s.SaveVector3(swap_frame(stVec3(c.m_afPosition[0], c.m_afPosition[1], c.m_afPosition[2])));
        for (int i = 0; i <= nType; ++i) s.SaveFloat(c.m_afDimensions[i]);
    }
    s.SaveInt(12001);
}

// Records match the shapes by position, the first record going to the first shape, so block 12000
// has to come earlier in the file. Fewer records than shapes are accepted; the shapes left over
// keep their values.
void CRurizIzavER::ParseSupplementalCollisionObjectsInfo(CTreeFileAccess& s) {
    if (m_pCollisionObjects == nullptr) return;
    st_vector<SShape>& v = *m_pCollisionObjects;
    for (std::size_t i = 0;; ++i) {
        const int nToken = s.ParseInt();
        if (nToken == 73001) return;
        if (i >= v.size()) throw ZovFileError("too many collision objects specified in supplemental info");
        if (nToken != 73002) throw ZovFileError("malformed supplemental collision object info");
        // Token 73005 in the third record sets m_afSupplemental[1] of v[2]. An inner token outside
        // 73004 to 73006 is passed over as a single int.
        for (int nInner = s.ParseInt(); nInner != 73003; nInner = s.ParseInt())
            if (nInner >= 73004 && nInner <= 73006) v[i].m_afSupplemental[nInner - 73004] = s.ParseFloat();
    }
}

void CRurizIzavER::SaveSupplementalCollisionObjectsInfo(CTreeFileAccess& s) const {
    if (m_pCollisionObjects == nullptr || m_pCollisionObjects->empty()) return;
    s.SaveInt(73000);
    // Each shape gets a record, in list order, since the reader has nothing but the position to
    // tell them apart.
    for (const SShape& c : *m_pCollisionObjects) {
        s.SaveInt(73002);
        for (int i = 0; i < 3; ++i) spt::SaveFloat(s, 73004 + i, c.m_afSupplemental[i]);
        s.SaveInt(73003);
    }
    s.SaveInt(73001);
}

// Works on a new table, so coordinates from an earlier block do not survive. The two billboard
// flags belong to the tree object instead and keep their values when 10006 and 10007 are absent.
void CRurizIzavER::ParseTextureCoordInfo(CTreeFileAccess& s) {
    static constexpr const char* c_pszEnd = "premature end of file reached parsing texture coordinate info";
    ZovDelete(m_pTexCoordTable);
    m_pTexCoordTable = nullptr;
    m_pTexCoordTable = ZovNew<STexCoordTable>();
    STexCoordTable& t = *m_pTexCoordTable;
    // Frees the array already held, which matters when a token occurs twice in one block. pOld is
    // a reference, so the table's own member is updated.
    auto replace = [](float*& pOld, float* pNew) {
        st_delete_array(pOld);
        pOld = pNew;
    };
    for (int nToken = s.ParseInt(); nToken != 10001; nToken = s.ParseInt()) {
        switch (nToken) {
        case 10002:
            t.m_nNumLeafMaps = s.ParseInt();
            // The argument is evaluated before replace runs, so if reading fails the table still
            // holds its previous pointer and nothing is freed twice.
            replace(t.m_pLeafTexCoords, parse_coord_table(s, t.m_nNumLeafMaps, false));
            break;
        case 10003:
            t.m_nNumBillboards = s.ParseInt();
            // The billboard table is the one that follows m_bTextureFlip; leaf and frond
            // coordinates are kept as read.
            replace(t.m_pBillboardTexCoords, parse_coord_table(s, t.m_nNumBillboards, m_bTextureFlip));
            break;
        case 10004:
            t.m_nNumFrondMaps = s.ParseInt();
            replace(t.m_pFrondTexCoords, parse_coord_table(s, t.m_nNumFrondMaps, false));
            break;
        case 10005: s.ParseString(t.m_strTextureName); t.m_strTextureName = spt::StripDirectory(t.m_strTextureName); break;
        case 10006: m_bHorizontalBillboard = spt::ReadFlag(s); break;
        case 10007: m_bSecondBillboardFlag = spt::ReadFlag(s); break;
        default: throw ZovFileError("malformed texture coord info");
        }
        end_check(s, c_pszEnd);
    }
}

// Leaves out 10005 to 10007, which the reader accepts, because SaveSupplementalTexCoordInfo stores
// the same three values under 20002 to 20004.
void CRurizIzavER::SaveTextureCoords(CTreeFileAccess& s) const {
    if (m_pTexCoordTable == nullptr) return;
    const STexCoordTable& t = *m_pTexCoordTable;
    s.SaveInt(10000);
    save_coord_table(s, 10002, t.m_nNumLeafMaps, t.m_pLeafTexCoords, false);
    save_coord_table(s, 10003, t.m_nNumBillboards, t.m_pBillboardTexCoords, m_bTextureFlip);
    save_coord_table(s, 10004, t.m_nNumFrondMaps, t.m_pFrondTexCoords, false);
    s.SaveInt(10001);
}

// Extends the table made by block 10000, so that block has to come first in the file.
void CRurizIzavER::ParseSupplementalTexCoordInfo(CTreeFileAccess& s) {
    if (m_pTexCoordTable == nullptr) return;
    STexCoordTable& t = *m_pTexCoordTable;
    for (int nToken = s.ParseInt(); nToken != 20001; nToken = s.ParseInt()) {
        switch (nToken) {
        case 20002: s.ParseString(t.m_strTextureName); t.m_strTextureName = spt::StripDirectory(t.m_strTextureName); break;
        case 20003: m_bHorizontalBillboard = spt::ReadFlag(s); break;
        case 20004: m_bSecondBillboardFlag = spt::ReadFlag(s); break;
        case 20005:
            // The number of floats is the length of the array itself; no count is stored, and the
            // matching loop in the save method depends on the same length.
            for (float& f : t.m_afSelfShadowTexCoords) f = s.ParseFloat();
            break;
        default: throw ZovFileError("malformed texture coord info");
        }
        end_check(s, "premature end of file reached parsing texture coordinate info");
    }
}

void CRurizIzavER::SaveSupplementalTexCoordInfo(CTreeFileAccess& s) const {
    // The same condition as in SaveTextureCoords, so blocks 10000 and 20000 are written together
    // or not at all.
    if (m_pTexCoordTable == nullptr) return;
    s.SaveInt(20000);
    spt::SaveString(s, 20002, m_pTexCoordTable->m_strTextureName);
    spt::SaveFlag(s, 20003, m_bHorizontalBillboard);
    spt::SaveFlag(s, 20004, m_bSecondBillboardFlag);
    s.SaveInt(20005);
    for (float f : m_pTexCoordTable->m_afSelfShadowTexCoords) s.SaveFloat(f);
    s.SaveInt(20001);
}

void CRurizIzavER::ParseShadowProjectionInfo(CTreeFileAccess& s) {
    ZovDelete(m_pProjectedShadow);
    m_pProjectedShadow = nullptr;
    // The projection is attached to the tree before it is filled, so the tree still owns and frees
    // it if parse_shadow throws halfway.
    m_pProjectedShadow = ZovNew<CProjectedShadow>();
    parse_shadow(s, *m_pProjectedShadow);
}

void CRurizIzavER::ParseUserData(CTreeFileAccess& s) {
    for (int nToken = s.ParseInt(); nToken != 19001; nToken = s.ParseInt()) {
        // Unlike most block readers, this one passes over tokens it does not know, one int at a
        // time, until 19001.
        if (nToken != 19002) continue;
        std::string strText;
        s.ParseString(strText);
        st_delete_array(m_pUserData);
        // Cleared before the copy is made, so a failing CopyUserData leaves no pointer to the
        // freed text.
        m_pUserData = nullptr;
        // Text after an embedded zero would not survive the copy anyway.
        m_pUserData = CopyUserData(strText.c_str());
    }
}

void CRurizIzavER::SaveUserData(CTreeFileAccess& s) const {
    if (m_pUserData == nullptr) return;
    s.SaveInt(19000);
    spt::SaveString(s, 19002, std::string(m_pUserData));
    s.SaveInt(19001);
}

// Maps tokens to elements of m_afLightShaderParams. The last two are crossed: 30008 sets element 7
// and 30009 sets element 6, so the element cannot be computed as token minus 30002.
void CRurizIzavER::ParseStandardShaderInfo(CTreeFileAccess& s) {
    for (int nToken = s.ParseInt(); nToken != 30001; nToken = s.ParseInt()) {
        int nElement = -1;
        switch (nToken) {
        case 30002: nElement = 0; break;
        case 30003: nElement = 1; break;
        case 30004: nElement = 2; break;
        case 30005: nElement = 3; break;
        case 30006: nElement = 4; break;
        case 30007: nElement = 5; break;
        case 30009: nElement = 6; break;
        case 30008: nElement = 7; break;
        default: throw ZovFileError("malformed standard shader support info");
        }
        m_afLightShaderParams[nElement] = s.ParseFloat();
        end_check(s, "premature end of file reached parsing standard shader support info");
    }
}

void CRurizIzavER::SaveStandardShaderInfo(CTreeFileAccess& s) const {
    s.SaveInt(30000);
    // Elements 0 to 5 follow the token order, 30002 to 30007. The other two are written singly to
    // keep the crossed mapping of ParseStandardShaderInfo.
    for (int i = 0; i < 6; ++i) spt::SaveFloat(s, 30002 + i, m_afLightShaderParams[i]);
    spt::SaveFloat(s, 30008, m_afLightShaderParams[7]);
    spt::SaveFloat(s, 30009, m_afLightShaderParams[6]);
    s.SaveInt(30001);
}

void CRurizIzavER::ParseSupplementalLodInfo(CTreeFileAccess& s) {
    for (int nToken = s.ParseInt(); nToken != 75001; nToken = s.ParseInt()) {
        switch (nToken) {
        case 75002: m_fBranchLodValue = s.ParseFloat(); break;
        case 75003: m_fFrondLodValue = s.ParseFloat(); break;
        case 75004: m_bNoFrondSegmentReduction = spt::ReadFlag(s); break;
        case 75005: m_fBillboardLodValue = s.ParseFloat(); break;
        // Unknown tokens are ignored here instead of being rejected, in contrast to ParseLodInfo.
        default: break;
        }
    }
    // Placed after the loop, so the flag works wherever it stands in the block. A cleared flag
    // does not undo an earlier call.
    if (m_bNoFrondSegmentReduction) m_pFrondEngine->ProhibitSegmentReduction();
}

void CRurizIzavER::SaveSupplementalLodInfo(CTreeFileAccess& s) const {
    s.SaveInt(75000);
    spt::SaveFloat(s, 75002, m_fBranchLodValue);
    spt::SaveFloat(s, 75003, m_fFrondLodValue);
    spt::SaveFlag(s, 75004, m_bNoFrondSegmentReduction);
    spt::SaveFloat(s, 75005, m_fBillboardLodValue);
    s.SaveInt(75001);
}

// The engine reads the head of the data, then a loop hands each top-level block to its reader, and
// a last phase checks the result and fills in what the file did not supply. Any throw ends in a
// return of false; blocks read up to that point are not rolled back here.
bool CRurizIzavER::LoadTree(const unsigned char* pData, unsigned int uiSize) {
    return ZovGuard("CRurizIzavER::LoadTree(Memory block)", false, [&] {
        if (m_pEngine == nullptr || m_pLightingEngine == nullptr || m_pWindEngine == nullptr ||
            m_pFrondEngine == nullptr || m_pMapBank == nullptr)
            throw ZovRuntimeError("the tree object is incomplete");
        // A null pointer is treated as zero bytes whatever uiSize says, so it is never read
        // through.
        CTreeFileAccess s(pData, pData != nullptr ? uiSize : 0u);
        m_pEngine->Parse(s);
        bool bTexCoordControlsRead = false;
        bool bMapBankRead = false;
        while (!s.AtEnd()) {
            const int nToken = s.ParseInt();
            // A break inside the switch leaves just the switch, so this flag carries the decision
            // to end the outer loop.
            bool bKnown = true;
            switch (nToken) {
            case 8000: parse_lighting(s, *m_pLightingEngine); break;
            case 9000: ParseLodInfo(s); break;
            case 10000: ParseTextureCoordInfo(s); break;
            case 11000: ParseWindInfo(s); break;
            case 12000: ParseCollisionObjects(s); break;
            case 13000: parse_fronds(s, *m_pFrondEngine); break;
            case 15000: m_pEngine->ParseTextureControls(s); break;
            case 16000: m_pEngine->ParseFlareInfo(s); break;
            case 16013: m_pEngine->ParseFlareSeed(s); break;
            // Blocks such as this one are a token and a single value, with no end token to
            // consume.
            case 16014: m_fTransitionOverlap = s.ParseFloat(); break;
            case 18000: ParseShadowProjectionInfo(s); break;
            case 19000: ParseUserData(s); break;
            case 20000: ParseSupplementalTexCoordInfo(s); break;
            case 21000: m_pWindEngine->m_fLeafAngleScalarX = s.ParseFloat(); break;
            case 21001: m_pWindEngine->m_fLeafAngleScalarY = s.ParseFloat(); break;
            case 22000: m_pEngine->m_bPropagateFlexibility = spt::ReadFlag(s); break;
            case 23000: m_pEngine->ParseLightSeamReductionInfo(s); break;
            case 24000: m_pEngine->ParseSupplementalLeafPlacementInfo(s); break;
            case 25000: parse_frond_supplemental(s, *m_pFrondEngine); break;
            case 26000: m_pEngine->ParseSupplementalBranchInfo(s); break;
            case 27000: m_pEngine->ParseFloorInfo(s); break;
            case 28000: m_pEngine->ParseLeafNormalSmoothing(s); break;
            case 29000: m_pEngine->ParseClusterInfo(s); break;
            case 30000: ParseStandardShaderInfo(s); break;
            case 40000: m_pEngine->ParseRootSupportInfo(s); break;
            case 50000: m_pEngine->ParseTexCoordControls(s); bTexCoordControlsRead = true; break;
            case 60000: m_pMapBank->Parse(s); bMapBankRead = true; break;
            case 71000: m_pEngine->ParseMeshes(s); break;
            case 72000: m_pEngine->ParseLeafMeshInfo(s); break;
            case 73000: ParseSupplementalCollisionObjectsInfo(s); break;
            case 74000: m_pEngine->ParseSupplementalGlobalInfo(s); break;
            case 75000: ParseSupplementalLodInfo(s); break;
            default: bKnown = false; break;
            }
            // An unknown top-level token ends the reading without an error. What follows it is
            // ignored, and the steps below still run on what has been loaded.
            if (!bKnown) break;
        }
        // Comes before the finishing steps, so they work on counts that have been checked against
        // their arrays.
        ValidateLoadedData();
        m_pEngine->InitMissingBranchProfiles();
        // The readers wrote the lighting methods straight into the engine's fields. Passing each
        // value through its setter lets the setter do its own work for the loaded value.
        SetBranchLightingMethod(m_pLightingEngine->m_eBranchLightingMethod);
        SetLeafLightingMethod(m_pLightingEngine->m_eLeafLightingMethod);
        SetFrondLightingMethod(m_pLightingEngine->m_eFrondLightingMethod);
        // A file with mode 2 is turned into mode 1 with an overlap of 0.5, which replaces any
        // overlap read from 16014. Saving the tree afterwards writes mode 1.
        if (m_nLeafLodMode == 2) {
            m_nLeafLodMode = 1;
            m_fTransitionOverlap = 0.5f;
        }
        (void)m_pWindEngine->SetLocalMatrices(0u, CWindEngine::m_cWindMatrices.m_usCount);
        // Files without a 60000 block have their map names gathered from the other blocks. This
        // has to wait until the loop is done, because the textures may come from several of them.
        if (!bMapBankRead) RecoverDeprecatedMaps();
        if (!bTexCoordControlsRead) m_pEngine->SynchTexCoords();
        return true;
    });
}

// Reads the whole file into memory and passes it to the other LoadTree. A null name returns false
// before the guard, so no new error text is set.
bool CRurizIzavER::LoadTree(const char* pFilename) {
    if (pFilename == nullptr) return false;
    const char* pLabel = "CRurizIzavER::LoadTree(Filename)";
    // A failure inside the memory form keeps the text that form stored.
    return ZovGuard(pLabel, false, [&] {
        // The deleter closes the file on each way out, including the throws below.
        const std::unique_ptr<std::FILE, int (*)(std::FILE*)> pFile(std::fopen(pFilename, "rb"), &std::fclose);
        auto system_text = [] { return std::generic_category().message(errno); };
        if (!pFile) throw std::runtime_error(ZovFormatString("failed to load file '%s' [%s]", pFilename, system_text().c_str()));
        // Starts at -1, so a failed seek to the end and an empty file are both caught by the one
        // test for less than 1.
        long nLength = -1;
        if (std::fseek(pFile.get(), 0, SEEK_END) == 0) nLength = std::ftell(pFile.get());
        if (nLength < 1 || std::fseek(pFile.get(), 0, SEEK_SET) != 0)
            throw std::runtime_error(ZovFormatString("file seek failed on '%s' [%s]", pFilename, system_text().c_str()));
        // The memory form takes an unsigned int, so a longer file would be cut short by the cast
        // in the call below.
        if (static_cast<unsigned long>(nLength) > std::numeric_limits<unsigned int>::max())
            throw std::runtime_error(ZovFormatString("file seek failed on '%s' [%s]", pFilename, "file too large"));
        st_vector<unsigned char> vBuffer(static_cast<std::size_t>(nLength));
        const std::size_t uiRead = std::fread(vBuffer.data(), 1, vBuffer.size(), pFile.get());
        if (uiRead < vBuffer.size())
            throw std::runtime_error(ZovFormatString("only read %d of %d from %s [%s]", static_cast<int>(uiRead),
                                                     static_cast<int>(nLength), pFilename, system_text().c_str()));
        return LoadTree(vBuffer.data(), static_cast<unsigned int>(vBuffer.size()));
    });
}

// Returns a new array that holds the whole tree, with its length in uiSize; the caller hands it
// back through ReleaseTreeImage. The size is zeroed first, so the early null returns come with a
// length of 0.
unsigned char* CRurizIzavER::SaveTree(unsigned int& uiSize, bool bSaveLeaves) const {
    uiSize = 0;
    if (m_pEngine == nullptr || m_pLightingEngine == nullptr || m_pWindEngine == nullptr || m_pFrondEngine == nullptr ||
        m_pMapBank == nullptr)
        return nullptr;
    // Once the engine has dropped its transient data the tree can no longer be written out, so
    // this is refused with a text for GetCurrentError.
    if (!m_pEngine->m_bTransientData) {
        g_strError = "cannot Save() after DeleteTransientData() is called";
        return nullptr;
    }
    unsigned char* pNull = nullptr;
    return ZovGuard("CRurizIzavER::SaveTree", pNull, [&] {
        CTreeFileAccess s;
        // The engine's part has no token of its own here and must stay first, because LoadTree
        // calls the engine's Parse before it looks for blocks. Leaves are included if the caller
        // asks for them and they have been precomputed.
        m_pEngine->Save(s, bSaveLeaves && m_pEngine->m_bLeavesPrecomputed);
        save_lighting(s, *m_pLightingEngine);
        s.SaveInt(9000);
        spt::SaveInt(s, 9002, m_nLeafLodMode);
        spt::SaveFloat(s, 9003, m_fTransitionHalfWidth);
        spt::SaveFloat(s, 9004, m_fFadeExponent);
        spt::SaveFloat(s, 9009, m_fLeafSizeIncrease);
        m_pEngine->SaveLodInfo(s);
        s.SaveInt(9001);
        s.SaveInt(11000);
        spt::SaveInt(s, 11002, m_pEngine->m_nWeightLevel);
        s.SaveInt(11001);
        // Must precede SaveSupplementalTexCoordInfo, just as SaveCollisionObjects must precede its
        // supplemental block: both readers need the object that the earlier block creates.
        SaveTextureCoords(s);
        SaveCollisionObjects(s);
        save_fronds(s, *m_pFrondEngine);
        m_pEngine->SaveTextureControls(s);
        m_pEngine->SaveFlareInfo(s);
        m_pEngine->SaveFlareSeed(s);
        spt::SaveFloat(s, 16014, m_fTransitionOverlap);
        // Written if a projection exists; after a load without block 18000 the pointer stays null,
        // and no block appears.
        if (m_pProjectedShadow != nullptr) save_shadow(s, *m_pProjectedShadow);
        SaveUserData(s);
        SaveSupplementalTexCoordInfo(s);
        spt::SaveFloat(s, 21000, m_pWindEngine->m_fLeafAngleScalarX);
        spt::SaveFloat(s, 21001, m_pWindEngine->m_fLeafAngleScalarY);
        spt::SaveFlag(s, 22000, m_pEngine->m_bPropagateFlexibility);
        save_frond_supplemental(s, *m_pFrondEngine);
        m_pEngine->SaveSupplementalBranchInfo(s);
        m_pEngine->SaveFloorInfo(s);
        m_pEngine->SaveLeafNormalSmoothing(s);
        m_pEngine->SaveClusterInfo(s);
        SaveStandardShaderInfo(s);
        m_pEngine->SaveRootSupportInfo(s);
        m_pEngine->SaveTexCoordControls(s);
        m_pMapBank->Save(s);
        m_pEngine->SaveMeshes(s);
        m_pEngine->SaveLeafMeshInfo(s);
        SaveSupplementalCollisionObjectsInfo(s);
        m_pEngine->SaveSupplementalGlobalInfo(s);
        SaveSupplementalLodInfo(s);
        return s.ConvertMemoryToArray(uiSize);
    });
}

// Fills the diffuse slot and leaves the other map names of each collection empty. Leaf and frond
// collections are appended in texture order, so in a bank that starts out empty texture i gets
// collection i.
void CRurizIzavER::RecoverDeprecatedMaps() {
    CMapBank& b = *m_pMapBank;
    b.m_sBranchMaps.m_astrMaps[TL_DIFFUSE] = m_pEngine->m_sTreeInfo.m_strBranchTextureFilename;
    for (const SZovLeafTexture& t : m_pEngine->m_sLeafInfo.m_vLeafTextures) {
        SMapCollection c;
        c.m_astrMaps[TL_DIFFUSE] = t.m_strFilename;
        b.m_vLeafMaps.push_back(c);
    }
    if (m_pFrondEngine != nullptr)
        for (const SFrondTexture& t : m_pFrondEngine->m_vTextures) {
            SMapCollection c;
            c.m_astrMaps[TL_DIFFUSE] = t.m_strName;
            b.m_vFrondMaps.push_back(c);
        }
    if (m_pTexCoordTable != nullptr) b.m_sCompositeMaps.m_astrMaps[TL_DIFFUSE] = m_pTexCoordTable->m_strTextureName;
    if (m_pProjectedShadow != nullptr) b.m_strSelfShadowMap = m_pProjectedShadow->m_strShadowMap;
}

namespace {
// Allocates the pointer array but borrows the text: each entry points into a string of the map
// bank and is valid while that string exists unchanged.
const char** map_pointers(const SMapCollection& c) {
    const char** p = st_new_array<const char*>(SMapCollection::c_nNumMaps, "map bank");
    for (int i = 0; i < SMapCollection::c_nNumMaps; ++i) p[i] = c.m_astrMaps[i].c_str();
    return p;
}

// Builds one pointer array per collection. An empty vector gives null, so a reader has to go by
// the count kept beside the pointer.
const char*** map_lists(const st_vector<SMapCollection>& v) {
    if (v.empty()) return nullptr;
    const char*** p = st_new_array<const char**>(v.size(), "map bank");
    // All entries are null before the first allocation, so if the third of five fails, the handler
    // frees two arrays and meets null in the rest.
    for (std::size_t i = 0; i < v.size(); ++i) p[i] = nullptr;
    try {
        for (std::size_t i = 0; i < v.size(); ++i) p[i] = map_pointers(v[i]);
    } catch (...) {
        for (std::size_t i = 0; i < v.size(); ++i) st_delete_array(p[i]);
        st_delete_array(p);
        throw;
    }
    return p;
}

// The length comes from the array's own prefix, so no count is passed in. The caller's pointer is
// reset through the reference, which makes a second call harmless.
void release_lists(const char***& p) {
    if (p == nullptr) return;
    const std::uint64_t n = st_array_count(p);
    for (std::uint64_t i = 0; i < n; ++i) st_delete_array(p[i]);
    st_delete_array(p);
    p = nullptr;
}
}  // namespace

// Frees the pointer arrays but not the strings, which stay with the tree's map bank.
// m_pSelfShadowMap is left out because it is such a borrowed pointer.
CRurizIzavER::SMapBank::~SMapBank() {
    st_delete_array(m_pBranchMaps);
    release_lists(m_pLeafMaps);
    release_lists(m_pFrondMaps);
    st_delete_array(m_pCompositeMaps);
    st_delete_array(m_pExtraMaps);
}

void CRurizIzavER::GetMapBank(SMapBank& r) const {
    ZovGuard("CRurizIzavER::GetMapBank", false, [&] {
        if (m_pMapBank == nullptr) throw ZovRuntimeError("the tree object is incomplete");
        const CMapBank& b = *m_pMapBank;
        // A record filled before keeps no arrays behind.
        st_delete_array(r.m_pBranchMaps);
        // The null between freeing and refilling matters if map_pointers throws: the record's
        // destructor would otherwise free the same array again.
        r.m_pBranchMaps = nullptr;
        r.m_pBranchMaps = map_pointers(b.m_sBranchMaps);
        release_lists(r.m_pLeafMaps);
        r.m_uiNumLeafMaps = static_cast<unsigned int>(b.m_vLeafMaps.size());
        r.m_pLeafMaps = map_lists(b.m_vLeafMaps);
        release_lists(r.m_pFrondMaps);
        r.m_uiNumFrondMaps = static_cast<unsigned int>(b.m_vFrondMaps.size());
        r.m_pFrondMaps = map_lists(b.m_vFrondMaps);
        st_delete_array(r.m_pCompositeMaps);
        r.m_pCompositeMaps = nullptr;
        r.m_pCompositeMaps = map_pointers(b.m_sCompositeMaps);
        st_delete_array(r.m_pExtraMaps);
        r.m_pExtraMaps = nullptr;
        r.m_pExtraMaps = map_pointers(b.m_sExtraMaps);
        // Points into the tree's own string, so the record must not be read after the tree's map
        // bank is gone.
        r.m_pSelfShadowMap = b.m_strSelfShadowMap.c_str();
        return true;
    });
}

// Counterpart of SaveTree: the image has to go back to the class that allocated it.
void CRurizIzavER::ReleaseTreeImage(unsigned char* pImage) { CTreeFileAccess::ReleaseMemoryArray(pImage); }

// The pointer refers to the shared error string, so a caller who wants to keep the text must copy
// it before another call stores a new one.
const char* CRurizIzavER::GetCurrentError() { return g_strError.c_str(); }

void CRurizIzavER::ValidateLoadedData() const {
    m_pEngine->ValidateLoadedData();
    if (m_pTexCoordTable != nullptr) {
        // Counts above the stored arrays would let a consumer read past them.
        const STexCoordTable& t = *m_pTexCoordTable;
        auto check = [](int nCount, const float* p, const char* pWhat) {
            // The prefix counts floats, so it is divided by the 8 per entry. A count of 4 needs 32
            // floats; an array of 24 gives 3 and throws. Counts of zero or less pass, as they
            // stand for an absent table.
            const std::uint64_t uiHeld = p != nullptr ? st_array_count(p) / 8 : 0;
            if (nCount > 0 && static_cast<std::uint64_t>(nCount) != uiHeld)
                throw ZovFileError(ZovFormatString("%s texture coordinates do not match their count", pWhat));
        };
        check(t.m_nNumLeafMaps, t.m_pLeafTexCoords, "leaf");
        check(t.m_nNumBillboards, t.m_pBillboardTexCoords, "billboard");
        check(t.m_nNumFrondMaps, t.m_pFrondTexCoords, "frond");
    }
}

}  // namespace durizirir
