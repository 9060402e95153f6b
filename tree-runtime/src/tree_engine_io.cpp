// Tree-file blocks of the tree engine: the engine part (general tree, leaf and
// wind information), level-of-detail values, the per-branch-level blocks, the
// floor, cluster, smoothing, placement and global values, roots, meshes, leaf
// mesh information and the precomputed leaf clusters.

#include <algorithm>
#include <stdexcept>
#include <string>

#include "durizirir/errors.hpp"
#include "spt_io.hpp"
#include "durizirir/tree_engine.hpp"
#include "durizirir/tree_object.hpp"

namespace durizirir {

namespace {

// Save writes this string right after token 1000, and Parse refuses a file whose string differs in
// any character, so changing it makes files saved earlier unreadable.
constexpr const char* c_pszHeader = "__ZovSpt_02_";

// The root record is gone once the transient data has been released.
SRootSupportInfo& root_support(SRootSupportInfo* p) {
    // Callers get a reference, so a null pointer has to be stopped here. The root block and the
    // texture coordinate block both come through this check, when reading and when writing.
    if (p == nullptr) throw ZovRuntimeError("the tree's transient data has been released");
    return *p;
}

// A count from the file used to reserve room: never more elements than the
// remaining bytes could describe.
std::size_t capped_reservation(int nCount, const CTreeFileAccess& s, std::size_t uiBytesPerElement) {
    // A negative count raises std::length_error, not the ZovFileError used for malformed blocks.
    // The result is a hint for reserve and no element count: with 80 bytes left and 8 bytes per
    // element, a stated count of 1000000 yields 10. The stream is passed by reference, so
    // Remaining is asked after the caller has read the count itself.
    if (nCount < 0) throw std::length_error("vector::reserve");
    return std::min(static_cast<std::size_t>(nCount), s.Remaining() / uiBytesPerElement);
}

// The caller has already consumed the opening 1007; this loop consumes the closing 1008. Fields
// may come in any order, a repeated field keeps its last value, and a missing one keeps the value
// the structure came with. An unknown token has to throw, because tokens carry no length and the
// reader could not tell how far to skip. The other token loops here follow the same pattern.
void parse_leaf_texture(CTreeFileAccess& s, SZovLeafTexture& t) {
    for (int nToken = s.ParseInt(); nToken != 1008; nToken = s.ParseInt()) {
        switch (nToken) {
        case 4000: t.m_bBlossom = spt::ReadFlag(s); break;
        case 4001: t.m_cColor = s.ParseVector3(); break;
        case 4002: t.m_fColorVariance = s.ParseFloat(); break;
        // The name is kept in its stripped form, so a later save writes that form and not the
        // string read from the file.
        case 4003: s.ParseString(t.m_strFilename); t.m_strFilename = spt::StripDirectory(t.m_strFilename); break;
        case 4004: t.m_cOrigin = s.ParseVector3(); break;
        case 4005: t.m_cRelativeSize = s.ParseVector3(); break;
        case 4006: t.m_cSize = s.ParseVector3(); break;
        // The value is dropped but must still be read, or the next token would be taken from the
        // middle of it. save_leaf_info works it out again from the relative size.
        case 4007: (void)s.ParseFloat(); break;
        default: throw ZovFileError("malformed single leaf information");
        }
    }
}

// Entered after 1009. The tokens 1006, 1007 and 1010 are consumed by position and their values are
// not compared, so the layout must match the order in which save_leaf_info writes them.
void parse_leaf_textures(CTreeFileAccess& s, SZovLeafInfo& cInfo) {
    (void)s.ParseInt();
    // The limit below guards the resize, which builds the whole list before a single texture has
    // been read. With 80 bytes left, 10 textures pass and 11 are refused.
    const int nCount = s.ParseInt();
    // Each texture takes at least its 1007 and 1008; a negative count reads
    // as an empty list.
    if (nCount > 0 && static_cast<std::size_t>(nCount) > s.Remaining() / 8)
        throw ZovFileError("malformed general leaf information");
    // With a count of -1 the list becomes empty and the loop is skipped, but the closing token
    // after it is still consumed.
    const std::size_t uiCount = nCount > 0 ? static_cast<std::size_t>(nCount) : 0;
    cInfo.m_vLeafTextures.resize(uiCount);
    for (std::size_t i = 0; i < uiCount; ++i) {
        (void)s.ParseInt();
        // A fresh texture for each record means that fields missing from the file take their
        // defaults, not values left in the list by an earlier parse.
        SZovLeafTexture t;
        parse_leaf_texture(s, t);
        cInfo.m_vLeafTextures[i] = t;
    }
    (void)s.ParseInt();
}

// Entered after 1004 and left once 1005 has been consumed. The texture list is a nested block with
// its own framing, so its tokens do not reach this switch.
void parse_leaf_info(CTreeFileAccess& s, SZovLeafInfo& c) {
    for (int nToken = s.ParseInt(); nToken != 1005; nToken = s.ParseInt()) {
        switch (nToken) {
        case 3000: c.m_fBlossomDistance = s.ParseFloat(); break;
        // One stored level feeds both members. If the two differ, the dimming level comes from
        // token 28004 in ParseLeafNormalSmoothing, which has to be read after this block to take
        // effect.
        case 3001: c.m_nBlossomLevel = c.m_nDimmingLevel = s.ParseInt(); break;
        case 3002: c.m_fBlossomWeighting = s.ParseFloat(); break;
        // The values of 3003 to 3006 are not kept. They are read with their proper widths, a byte
        // or a float, so that the stream stays on a token boundary.
        case 3003:
        case 3006: (void)s.ParseByte(); break;
        case 3004:
        case 3005: (void)s.ParseFloat(); break;
        case 3007: c.m_fSpacingTolerance = s.ParseFloat(); break;
        case 3008: c.m_nCollisionType = s.ParseInt(); break;
        case 3009: c.m_bDimming = spt::ReadFlag(s); break;
        case 3010: c.m_fDimmingDepth = s.ParseFloat(); break;
        case 1009: parse_leaf_textures(s, c); break;
        default: throw ZovFileError("malformed general leaf information");
        }
    }
}

void save_leaf_info(CTreeFileAccess& s, const SZovLeafInfo& c) {
    s.SaveInt(1004);
    spt::SaveFloat(s, 3000, c.m_fBlossomDistance);
    spt::SaveInt(s, 3001, c.m_nBlossomLevel);
    spt::SaveFloat(s, 3002, c.m_fBlossomWeighting);
    // The tokens 3003 to 3006 go out with fixed values, since parse_leaf_info keeps nothing that
    // could be written back.
    spt::SaveFlag(s, 3003, false);
    spt::SaveFloat(s, 3004, -1.0f);
    spt::SaveFlag(s, 3009, c.m_bDimming);
    spt::SaveFloat(s, 3010, c.m_fDimmingDepth);
    spt::SaveFloat(s, 3005, -1.0f);
    spt::SaveFlag(s, 3006, false);
    spt::SaveFloat(s, 3007, c.m_fSpacingTolerance);
    spt::SaveInt(s, 3008, c.m_nCollisionType);
    // 1009 makes parse_leaf_info enter parse_leaf_textures, which then expects exactly one more
    // token before the count. 1010 closes the list and 1005 the whole leaf block.
    s.SaveInt(1009);
    s.SaveInt(1006);
    s.SaveInt(static_cast<int>(c.m_vLeafTextures.size()));
    for (const SZovLeafTexture& t : c.m_vLeafTextures) {
        s.SaveInt(1007);
        spt::SaveFlag(s, 4000, t.m_bBlossom);
        spt::SaveVector3(s, 4001, t.m_cColor);
        spt::SaveFloat(s, 4002, t.m_fColorVariance);
        spt::SaveString(s, 4003, t.m_strFilename);
        spt::SaveVector3(s, 4004, t.m_cOrigin);
        spt::SaveVector3(s, 4005, t.m_cRelativeSize);
        spt::SaveVector3(s, 4006, t.m_cSize);
        // The height to width ratio is derived, not stored: a relative size of 2 by 1 writes 0.5.
        // A zero or negative width writes 1, which avoids dividing by zero.
        spt::SaveFloat(s, 4007, t.m_cRelativeSize.x > 0.0f ? t.m_cRelativeSize.y / t.m_cRelativeSize.x : 1.0f);
        s.SaveInt(1008);
    }
    s.SaveInt(1010);
    s.SaveInt(1005);
}

void parse_wind_info(CTreeFileAccess& s, SZovWindInfo& c) {
    // At least one value: a block opened and closed at once is malformed.
    int nToken = s.ParseInt();
    do {
        switch (nToken) {
        // Three vectors and the byte of 5006 are read and dropped; save_wind_info writes zeros and
        // false in their place.
        case 5000:
        case 5001:
        case 5003: (void)s.ParseVector3(); break;
        case 5002: c.m_cDerivedRocking = s.ParseVector3(); break;
        case 5004: c.m_cLeafRockFactors = s.ParseVector3(); break;
        case 5005: c.m_fStrength = s.ParseFloat(); break;
        case 5006: (void)s.ParseByte(); break;
        default: throw ZovFileError("malformed general wind information");
        }
        nToken = s.ParseInt();
    } while (nToken != 1012);
}

// Writing all seven values keeps the block from being empty, which parse_wind_info would refuse.
void save_wind_info(CTreeFileAccess& s, const SZovWindInfo& c) {
    s.SaveInt(1011);
    spt::SaveVector3(s, 5000, stVec3(0.0f, 0.0f, 0.0f));
    spt::SaveVector3(s, 5001, stVec3(0.0f, 0.0f, 0.0f));
    spt::SaveVector3(s, 5002, c.m_cDerivedRocking);
    spt::SaveVector3(s, 5003, stVec3(0.0f, 0.0f, 0.0f));
    spt::SaveVector3(s, 5004, c.m_cLeafRockFactors);
    spt::SaveFloat(s, 5005, c.m_fStrength);
    spt::SaveFlag(s, 5006, false);
    s.SaveInt(1012);
}

// ParseLeafCluster has consumed 7004 before the call, and 7005 is consumed here. As the first
// token goes straight into the switch, a leaf without any value throws.
void parse_billboard_leaf(CTreeFileAccess& s, CBillboardLeaf& c) {
    int nToken = s.ParseInt();
    do {
        switch (nToken) {
        // The file holds one colour and one normal per leaf, and both go to element 0 of their
        // arrays; further elements are not touched here.
        case 7006: c.m_aulColors[0] = s.ParseUInt(); break;
        case 7007: c.m_ucRockGroup = s.ParseByte(); break;
        case 7008: c.m_ucDimming = s.ParseByte(); break;
        case 7010: c.m_acNormals[0] = s.ParseVector3(); break;
        case 7011: c.m_ucMapIndex = s.ParseByte(); break;
        // The byte is spread over the range 0 to 1, so 255 gives 1.0 and 51 gives 0.2.
        // save_billboard_leaf does the reverse.
        case 7012: c.m_fWindWeight1 = static_cast<float>(s.ParseByte()) / 255.0f; break;
        case 7013: c.m_nWindGroup1 = s.ParseInt(); break;
        case 7015: c.m_cPosition = s.ParseVector3(); break;
        case 7016: (void)s.ParseFloat(); break;
        default: throw ZovFileError("malformed billboard leaf");
        }
        nToken = s.ParseInt();
    } while (nToken != 7005);
}

void save_billboard_leaf(CTreeFileAccess& s, const CBillboardLeaf& c) {
    s.SaveInt(7004);
    // The token and its value are written separately because the colour goes through SaveLong;
    // parse_billboard_leaf reads it back with ParseUInt.
    s.SaveInt(7006);
    s.SaveLong(c.m_aulColors[0]);
    spt::SaveByte(s, 7007, c.m_ucRockGroup);
    spt::SaveByte(s, 7008, c.m_ucDimming);
    spt::SaveVector3(s, 7010, c.m_acNormals[0]);
    spt::SaveByte(s, 7011, c.m_ucMapIndex);
    // Not-a-number and negative weights write 0.
    const float w = c.m_fWindWeight1;
    // The weight is clamped before the conversion, since turning an out-of-range float into an
    // integer is undefined in C++. Not-a-number fails both comparisons and ends at 0. The fraction
    // is cut off, not rounded: 0.5 gives 127.5, is written as 127 and reads back as about 0.498.
    const auto ucWeight = static_cast<unsigned char>(w > 1.0f ? 255 : (w > 0.0f ? static_cast<int>(w * 255.0f) : 0));
    spt::SaveByte(s, 7012, ucWeight);
    spt::SaveInt(s, 7013, c.m_nWindGroup1);
    spt::SaveVector3(s, 7015, c.m_cPosition);
    spt::SaveFloat(s, 7016, 0.0f);
    s.SaveInt(7005);
}

// Unlike most block readers here, this one consumes its own opening token, because
// ParseTexCoordControls calls it a fixed number of times in a row without looking at tokens in
// between.
void parse_tex_coord_control(CTreeFileAccess& s, SZovBranchInfo::STexCoordControls& c) {
    if (s.ParseInt() != 50002) throw ZovFileError("malformed tex coord controls");
    for (int nToken = s.ParseInt(); nToken != 50003; nToken = s.ParseInt()) {
        switch (nToken) {
        case 50004: c.m_fSRepeat = s.ParseFloat(); break;
        case 50005: c.m_fTRepeat = s.ParseFloat(); break;
        case 50006: c.m_bSRepeatAbsolute = spt::ReadFlag(s); break;
        case 50007: c.m_bTRepeatAbsolute = spt::ReadFlag(s); break;
        case 50008: c.m_fTwist = s.ParseFloat(); break;
        case 50009: c.m_bTContinuous = spt::ReadFlag(s); break;
        case 50010: c.m_fTOffset = s.ParseFloat(); break;
        case 50011: c.m_bSRange = spt::ReadFlag(s); break;
        case 50012: c.m_bTRange = spt::ReadFlag(s); break;
        case 50013: c.m_fSRangeStart = s.ParseFloat(); break;
        case 50014: c.m_fSRangeEnd = s.ParseFloat(); break;
        case 50015: c.m_fTRangeStart = s.ParseFloat(); break;
        case 50016: c.m_fTRangeEnd = s.ParseFloat(); break;
        case 50017: c.m_fSOffset = s.ParseFloat(); break;
        case 50018: c.m_bSyncWithDiffuse = spt::ReadFlag(s); break;
        default: throw ZovFileError("malformed tex coord controls");
        }
    }
}

// Twist is written after the continuity flag although its token number is lower. The reader
// accepts the fields in any order, so the sequence matters only for the bytes produced.
void save_tex_coord_control(CTreeFileAccess& s, const SZovBranchInfo::STexCoordControls& c) {
    s.SaveInt(50002);
    spt::SaveFloat(s, 50004, c.m_fSRepeat);
    spt::SaveFloat(s, 50005, c.m_fTRepeat);
    spt::SaveFlag(s, 50006, c.m_bSRepeatAbsolute);
    spt::SaveFlag(s, 50007, c.m_bTRepeatAbsolute);
    spt::SaveFlag(s, 50009, c.m_bTContinuous);
    spt::SaveFloat(s, 50008, c.m_fTwist);
    spt::SaveFloat(s, 50010, c.m_fTOffset);
    spt::SaveFloat(s, 50017, c.m_fSOffset);
    spt::SaveFlag(s, 50011, c.m_bSRange);
    spt::SaveFlag(s, 50012, c.m_bTRange);
    spt::SaveFloat(s, 50013, c.m_fSRangeStart);
    spt::SaveFloat(s, 50014, c.m_fSRangeEnd);
    spt::SaveFloat(s, 50015, c.m_fTRangeStart);
    spt::SaveFloat(s, 50016, c.m_fTRangeEnd);
    spt::SaveFlag(s, 50018, c.m_bSyncWithDiffuse);
    s.SaveInt(50003);
}

// Called after 71005 and finished by 71011. The vertex starts out fresh in parse_mesh, so a field
// missing from the record keeps its default.
void parse_mesh_vertex(CTreeFileAccess& s, SZovMeshVertex& v) {
    for (int nToken = s.ParseInt(); nToken != 71011; nToken = s.ParseInt()) {
        switch (nToken) {
        case 71006: v.m_cPosition = s.ParseVector3(); break;
        case 71007: v.m_acVectors[0] = s.ParseVector3(); break;
        case 71008: v.m_acVectors[1] = s.ParseVector3(); break;
        case 71009: v.m_acVectors[2] = s.ParseVector3(); break;
        // One token is followed by two floats, so both must be read here before the next token.
        case 71010:
            v.m_afTexCoord[0] = s.ParseFloat();
            v.m_afTexCoord[1] = s.ParseFloat();
            break;
        default: throw ZovFileError("malformed mesh info");
        }
    }
}

void parse_mesh(CTreeFileAccess& s, SZovMeshInfo& m) {
    for (int nToken = s.ParseInt(); nToken != 71014; nToken = s.ParseInt()) {
        switch (nToken) {
        case 71003: s.ParseString(m.m_strName); break;
        // The stated count merely reserves room; the real number of vertices is the number of
        // 71005 records that follow. A wrong count is therefore harmless to the result. Eight
        // bytes per vertex covers the least a record can take, its 71005 and 71011.
        case 71004: m.m_vVertices.reserve(m.m_vVertices.size() + capped_reservation(s.ParseInt(), s, 8)); break;
        case 71005: {
            SZovMeshVertex v;
            parse_mesh_vertex(s, v);
            m.m_vVertices.push_back(v);
            break;
        }
        // An index record is a token and an integer, 8 bytes together, which is where the divisor
        // comes from.
        case 71012: m.m_vIndices.reserve(m.m_vIndices.size() + capped_reservation(s.ParseInt(), s, 8)); break;
        // Indices are not compared with the vertex count here, as further vertices may still
        // follow in the same mesh. ValidateLoadedData does that once loading is over.
        case 71013: m.m_vIndices.push_back(s.ParseInt()); break;
        default: throw ZovFileError("malformed mesh info");
        }
    }
}

}  // namespace

// Reads the frame from 1000 to 1001, with the leaf, wind and tree blocks in any order, then the
// leaf clusters if they come next. Problems are reported by throwing, so the return value is true
// whenever the call returns at all.
bool CTreeEngine::Parse(CTreeFileAccess& s) {
    if (s.ParseInt() != 1000) throw ZovFileError("missing begin_file token");
    std::string strHeader;
    s.ParseString(strHeader);
    if (strHeader != c_pszHeader) throw ZovFileError("not a valid DurizIrir SPT file");
    int nToken = s.ParseInt();
    // At least one block is needed: a 1001 directly after the header reaches the default case and
    // throws.
    do {
        switch (nToken) {
        case 1004: parse_leaf_info(s, m_sLeafInfo); break;
        case 1011: parse_wind_info(s, m_sWindInfo); break;
        case 1002: ParseTreeInfo(s); break;
        default: throw ZovFileError("malformed DurizIrir SPT file");
        }
        nToken = s.ParseInt();
    } while (nToken != 1001);
    // The clusters are optional, so the token is peeked at and not read. Fewer than 4 bytes cannot
    // hold a token, hence the size test before the peek. A token other than 7000 stays in the
    // stream for the caller to handle.
    if (!s.AtEnd() && s.Remaining() >= 4 && s.PeekToken() == 7000) {
        (void)s.ParseInt();
        ParseLeafCluster(s);
    }
    // This has to run after the blocks, because tokens 2006 and 2007 would otherwise bring the
    // file's size in later. An override of -1 or less means the file's size stands; 0 counts as an
    // override.
    if (m_fOverrideSize > -1.0f) SetSize(m_fOverrideSize, m_fOverrideSizeVariance);
    return true;
}

// The clusters must follow 1001 directly, since that is the one place where Parse looks for 7000.
void CTreeEngine::Save(CTreeFileAccess& s, bool bLeafClusters) const {
    s.SaveInt(1000);
    s.SaveString(c_pszHeader);
    s.SaveInt(1002);
    spt::SaveString(s, 2000, m_sTreeInfo.m_strBranchTextureFilename);
    spt::SaveFloat(s, 2001, m_sTreeInfo.m_fFarLod);
    // 2002 here and 2004 below are written with fixed values; ParseTreeInfo reads both and drops
    // them.
    spt::SaveFlag(s, 2002, false);
    spt::SaveFloat(s, 2003, m_sTreeInfo.m_fNearLod);
    spt::SaveInt(s, 2005, m_sTreeInfo.m_nSeed);
    spt::SaveFloat(s, 2006, m_sTreeInfo.m_fSize);
    spt::SaveInt(s, 2004, 0);
    spt::SaveFloat(s, 2007, m_sTreeInfo.m_fSizeVariance);
    SaveBranchInfo(s);
    s.SaveInt(1003);
    save_leaf_info(s, m_sLeafInfo);
    save_wind_info(s, m_sWindInfo);
    s.SaveInt(1001);
    if (bLeafClusters) SaveLeafCluster(s);
}

// Entered after 1002 and left after 1003. The branch levels are nested inside as a 1014 block.
void CTreeEngine::ParseTreeInfo(CTreeFileAccess& s) {
    int nToken = s.ParseInt();
    do {
        switch (nToken) {
        case 1014: ParseBranchInfo(s); break;
        case 2000: s.ParseString(m_sTreeInfo.m_strBranchTextureFilename); break;
        case 2001: m_sTreeInfo.m_fFarLod = s.ParseFloat(); break;
        case 2002: (void)s.ParseByte(); break;
        case 2003: m_sTreeInfo.m_fNearLod = s.ParseFloat(); break;
        case 2004: (void)s.ParseInt(); break;
        // The seed goes through SetSeed instead of straight into the member. The cast wraps, so a
        // stored -1 arrives as the largest unsigned value.
        case 2005: SetSeed(static_cast<unsigned int>(s.ParseInt())); break;
        case 2006: m_sTreeInfo.m_fSize = s.ParseFloat(); break;
        case 2007: m_sTreeInfo.m_fSizeVariance = s.ParseFloat(); break;
        default: throw ZovFileError("malformed general tree information");
        }
        nToken = s.ParseInt();
    } while (nToken != 1003);
}

// Clearing first means that a second 1014 block replaces the levels instead of adding to them.
// Later blocks, such as the flare and texture controls, hold one group per level and no count, so
// they can be read correctly only after this one.
void CTreeEngine::ParseBranchInfo(CTreeFileAccess& s) {
    ClearBranchLevels();
    const int nCount = s.ParseInt();
    if (nCount < 0) throw ZovFileError("malformed branch data");
    // The count is not used to reserve memory. A count far too large for the file fails at the
    // first record that finds fewer than 16 bytes left: three 4-byte tokens and a value of 4
    // bytes.
    for (int i = 0; i < nCount; ++i) {
        // Each record needs at least 1016, one field and 1017.
        if (s.Remaining() < 16) throw ZovFileError("malformed branch data");
        // The new level belongs to this function until push_back has stored the pointer, so a
        // failing push_back has to free it before the exception goes on.
        SZovBranchInfo* p = SZovBranchInfo::Parse(s);
        try {
            m_vBranchLevels.push_back(p);
        } catch (...) {
            ZovDelete(p);
            throw;
        }
    }
    if (s.ParseInt() != 1015) throw ZovFileError("malformed branch data");
}

// The frame of 1016 and 1017 is written here and not left to the level's own Save;
// SaveRootSupportInfo does the same for the roots.
void CTreeEngine::SaveBranchInfo(CTreeFileAccess& s) const {
    s.SaveInt(1014);
    s.SaveInt(static_cast<int>(m_vBranchLevels.size()));
    for (const SZovBranchInfo* p : m_vBranchLevels) {
        s.SaveInt(1016);
        p->Save(s);
        s.SaveInt(1017);
    }
    s.SaveInt(1015);
}

// The opening 9005 has been consumed by the caller. An empty block is accepted and leaves the
// current values as they are.
void CTreeEngine::ParseLodInfo(CTreeFileAccess& s) {
    for (int nToken = s.ParseInt(); nToken != 9006; nToken = s.ParseInt()) {
        switch (nToken) {
        case 9007: m_nNumBranchLods = s.ParseInt(); break;
        case 9008: m_fLowestBranchLodShare = s.ParseFloat(); break;
        case 9010: m_fLeafLodShare = s.ParseFloat(); break;
        // ParseLeafCluster sets this same member from its own count, so whichever block is read
        // last decides its value.
        case 9011: m_sLeafInfo.m_nNumLeafLods = s.ParseInt(); break;
        case 9012: m_fHighestBranchLodShare = s.ParseFloat(); break;
        case 9013: m_fBranchLodShuffle = s.ParseFloat(); break;
        case 9014: m_fBranchLodKeepRatio = s.ParseFloat(); break;
        default: throw ZovFileError("malformed engine lod data");
        }
    }
}

void CTreeEngine::SaveLodInfo(CTreeFileAccess& s) const {
    s.SaveInt(9005);
    spt::SaveInt(s, 9007, m_nNumBranchLods);
    spt::SaveFloat(s, 9008, m_fLowestBranchLodShare);
    spt::SaveFloat(s, 9010, m_fLeafLodShare);
    spt::SaveInt(s, 9011, m_sLeafInfo.m_nNumLeafLods);
    spt::SaveFloat(s, 9012, m_fHighestBranchLodShare);
    spt::SaveFloat(s, 9013, m_fBranchLodShuffle);
    spt::SaveFloat(s, 9014, m_fBranchLodKeepRatio);
    s.SaveInt(9006);
}

// The levels follow each other with no separator, and within a level every token must appear once
// and in this order. Two levels therefore need 22 token and value pairs before 16001. A missing or
// extra level shows up as an unexpected token.
void CTreeEngine::ParseFlareInfo(CTreeFileAccess& s) {
    // This order is the one SaveFlareInfo writes; a change to either must be made to both.
    static constexpr int c_anTokens[] = {16002, 16003, 16004, 16005, 16006, 16007, 16008, 16009, 16010, 16011, 16012};
    for (SZovBranchInfo* p : m_vBranchLevels)
        for (int nExpected : c_anTokens)
            if (s.ParseInt() != nExpected || !p->ParseSupplementalValue(nExpected, s))
                throw ZovFileError("malformed flare info");
    if (s.ParseInt() != 16001) throw ZovFileError("malformed flare info");
}

void CTreeEngine::SaveFlareInfo(CTreeFileAccess& s) const {
    s.SaveInt(16000);
    for (const SZovBranchInfo* p : m_vBranchLevels) {
        spt::SaveFloat(s, 16002, p->m_fSegmentExponent);
        spt::SaveInt(s, 16003, p->m_nNumFlares);
        spt::SaveFloat(s, 16004, p->m_fFlareBalance);
        spt::SaveFloat(s, 16005, p->m_fFlareRadialInfluence);
        spt::SaveFloat(s, 16006, p->m_fFlareRadialInfluenceVariance);
        spt::SaveFloat(s, 16007, p->m_fFlareRadialExponent);
        spt::SaveFloat(s, 16008, p->m_fFlareDistance);
        spt::SaveFloat(s, 16009, p->m_fFlareDistanceVariance);
        spt::SaveFloat(s, 16010, p->m_fFlareLengthDistance);
        spt::SaveFloat(s, 16011, p->m_fFlareLengthDistanceVariance);
        spt::SaveFloat(s, 16012, p->m_fFlareLengthExponent);
    }
    s.SaveInt(16001);
}

// There is no block around this value: 16013, consumed by the caller, is itself the token of the
// seed, so no closing token is looked for.
void CTreeEngine::ParseFlareSeed(CTreeFileAccess& s) { m_sTreeInfo.m_nFlareSeed = s.ParseInt(); }

void CTreeEngine::SaveFlareSeed(CTreeFileAccess& s) const { spt::SaveInt(s, 16013, m_sTreeInfo.m_nFlareSeed); }

// These are the same two members of texture layer 0 that tokens 50009 and 50008 fill in the
// texture coordinate block. When a file has both blocks, the later one wins.
void CTreeEngine::ParseTextureControls(CTreeFileAccess& s) {
    for (SZovBranchInfo* p : m_vBranchLevels) {
        if (s.ParseInt() != 15002) throw ZovFileError("malformed texture controls");
        p->m_asTexCoordControls[0].m_bTContinuous = spt::ReadFlag(s);
        if (s.ParseInt() != 15003) throw ZovFileError("malformed texture controls");
        p->m_asTexCoordControls[0].m_fTwist = s.ParseFloat();
    }
    if (s.ParseInt() != 15001) throw ZovFileError("malformed texture controls");
}

void CTreeEngine::SaveTextureControls(CTreeFileAccess& s) const {
    s.SaveInt(15000);
    for (const SZovBranchInfo* p : m_vBranchLevels) {
        spt::SaveFlag(s, 15002, p->m_asTexCoordControls[0].m_bTContinuous);
        spt::SaveFloat(s, 15003, p->m_asTexCoordControls[0].m_fTwist);
    }
    s.SaveInt(15001);
}

// Each level gives exactly two values in fixed order, and the number of levels already loaded
// decides when 23001 is expected.
void CTreeEngine::ParseLightSeamReductionInfo(CTreeFileAccess& s) {
    for (SZovBranchInfo* p : m_vBranchLevels) {
        if (s.ParseInt() != 23002) throw ZovFileError("malformed light seam reduction info");
        p->m_afLightSeamReduction[0] = s.ParseFloat();
        if (s.ParseInt() != 23003) throw ZovFileError("malformed light seam reduction info");
        p->m_afLightSeamReduction[1] = s.ParseFloat();
    }
    if (s.ParseInt() != 23001) throw ZovFileError("malformed light seam reduction info");
}

void CTreeEngine::SaveLightSeamReductionInfo(CTreeFileAccess& s) const {
    s.SaveInt(23000);
    for (const SZovBranchInfo* p : m_vBranchLevels) {
        spt::SaveFloat(s, 23002, p->m_afLightSeamReduction[0]);
        spt::SaveFloat(s, 23003, p->m_afLightSeamReduction[1]);
    }
    s.SaveInt(23001);
}

void CTreeEngine::ParseTexCoordControls(CTreeFileAccess& s) {
    // One group per level, then the roots' group.
    auto parse_group = [&s](SZovBranchInfo& c) {
        // The layer count is not stored in the file, so c_nNumTexLayers is part of the format.
        // With 3 branch levels the block holds 3 + 1 groups of that many controls, and changing
        // the constant would make existing blocks unreadable.
        for (int i = 0; i < SZovBranchInfo::c_nNumTexLayers; ++i) parse_tex_coord_control(s, c.m_asTexCoordControls[i]);
    };
    for (SZovBranchInfo* p : m_vBranchLevels) parse_group(*p);
    parse_group(root_support(m_pRootSupport).m_sBranchInfo);
    if (s.ParseInt() != 50001) throw ZovFileError("malformed tex coord controls");
}

void CTreeEngine::SaveTexCoordControls(CTreeFileAccess& s) const {
    auto save_group = [&s](const SZovBranchInfo& c) {
        for (int i = 0; i < SZovBranchInfo::c_nNumTexLayers; ++i) save_tex_coord_control(s, c.m_asTexCoordControls[i]);
    };
    s.SaveInt(50000);
    for (const SZovBranchInfo* p : m_vBranchLevels) save_group(*p);
    // The root group is written even when the tree has no branch levels, because the reader
    // expects it before 50001.
    save_group(root_support(m_pRootSupport).m_sBranchInfo);
    s.SaveInt(50001);
}

// Fields that the block leaves out keep their current values, and a block closed at once by 27001
// is accepted.
void CTreeEngine::ParseFloorInfo(CTreeFileAccess& s) {
    for (int nToken = s.ParseInt(); nToken != 27001; nToken = s.ParseInt()) {
        switch (nToken) {
        case 27002: m_bFloorEnabled = spt::ReadFlag(s); break;
        case 27003: m_fFloor = s.ParseFloat(); break;
        case 27004: m_nFloorLevel = s.ParseInt(); break;
        case 27005: m_fFloorExponent = s.ParseFloat(); break;
        case 27006: m_fFloorBias = s.ParseFloat(); break;
        default: throw ZovFileError("malformed floor info");
        }
    }
}

void CTreeEngine::SaveFloorInfo(CTreeFileAccess& s) const {
    s.SaveInt(27000);
    spt::SaveFlag(s, 27002, m_bFloorEnabled);
    spt::SaveFloat(s, 27003, m_fFloor);
    spt::SaveInt(s, 27004, m_nFloorLevel);
    spt::SaveFloat(s, 27005, m_fFloorExponent);
    spt::SaveFloat(s, 27006, m_fFloorBias);
    s.SaveInt(27001);
}

void CTreeEngine::ParseClusterInfo(CTreeFileAccess& s) {
    for (int nToken = s.ParseInt(); nToken != 29001; nToken = s.ParseInt()) {
        // 29002 is the sole field of this block; if it is repeated, the last value stays.
        if (nToken != 29002) throw ZovFileError("malformed cluster info");
        m_nFirstBranchLevel = s.ParseInt();
    }
}

void CTreeEngine::SaveClusterInfo(CTreeFileAccess& s) const {
    s.SaveInt(29000);
    spt::SaveInt(s, 29002, m_nFirstBranchLevel);
    s.SaveInt(29001);
}

void CTreeEngine::ParseLeafNormalSmoothing(CTreeFileAccess& s) {
    for (int nToken = s.ParseInt(); nToken != 28001; nToken = s.ParseInt()) {
        switch (nToken) {
        case 28002: m_sLeafInfo.m_bSmoothNormals = spt::ReadFlag(s); break;
        case 28003: m_sLeafInfo.m_fSmoothingAngle = s.ParseFloat(); break;
        // This replaces the dimming level that parse_leaf_info copied from the blossom level.
        case 28004: m_sLeafInfo.m_nDimmingLevel = s.ParseInt(); break;
        default: throw ZovFileError("malformed leaf normal smoothing info");
        }
    }
}

void CTreeEngine::SaveLeafNormalSmoothing(CTreeFileAccess& s) const {
    s.SaveInt(28000);
    spt::SaveFlag(s, 28002, m_sLeafInfo.m_bSmoothNormals);
    spt::SaveFloat(s, 28003, m_sLeafInfo.m_fSmoothingAngle);
    // Without this value the dimming level would be lost, as save_leaf_info writes just the
    // blossom level. A tree with blossom level 2 and dimming level 1 would read back with 2 for
    // both.
    spt::SaveInt(s, 28004, m_sLeafInfo.m_nDimmingLevel);
    s.SaveInt(28001);
}

// Both values are required and their order is fixed, unlike in the blocks that loop over a switch.
void CTreeEngine::ParseSupplementalLeafPlacementInfo(CTreeFileAccess& s) {
    if (s.ParseInt() != 24002) throw ZovFileError("malformed supplemental leaf placement info");
    m_sLeafInfo.m_fSupplementalPlacement = s.ParseFloat();
    if (s.ParseInt() != 24003) throw ZovFileError("malformed supplemental leaf placement info");
    m_sLeafInfo.m_nSupplementalPlacement = s.ParseInt();
    if (s.ParseInt() != 24001) throw ZovFileError("malformed supplemental leaf placement info");
}

void CTreeEngine::SaveSupplementalLeafPlacementInfo(CTreeFileAccess& s) const {
    s.SaveInt(24000);
    spt::SaveFloat(s, 24002, m_sLeafInfo.m_fSupplementalPlacement);
    spt::SaveInt(s, 24003, m_sLeafInfo.m_nSupplementalPlacement);
    s.SaveInt(24001);
}

void CTreeEngine::ParseSupplementalGlobalInfo(CTreeFileAccess& s) {
    int nToken = s.ParseInt();
    // A block opened and closed at once closes only on a second 74001.
    if (nToken == 74001) nToken = s.ParseInt();
    for (; nToken != 74001; nToken = s.ParseInt()) {
        if (nToken != 74002) throw ZovFileError("malformed supplemental global info");
        m_fTrunkRotation = s.ParseFloat();
    }
}

// The rotation is written even when it is zero, so the block is not empty and a single 74001
// closes it for the reader.
void CTreeEngine::SaveSupplementalGlobalInfo(CTreeFileAccess& s) const {
    s.SaveInt(74000);
    spt::SaveFloat(s, 74002, m_fTrunkRotation);
    s.SaveInt(74001);
}

void CTreeEngine::ParseRootSupportInfo(CTreeFileAccess& s) {
    // Fetched before the first token is read, so a tree without its root record throws with the
    // stream still where it was.
    SRootSupportInfo& r = root_support(m_pRootSupport);
    for (int nToken = s.ParseInt(); nToken != 40001; nToken = s.ParseInt()) {
        switch (nToken) {
        case 40002: r.m_nRootLevel = s.ParseInt(); break;
        case 40003: r.m_fStartMin = s.ParseFloat(); break;
        case 40004: r.m_fStartMax = s.ParseFloat(); break;
        case 40005: r.m_fFrequency = s.ParseFloat(); break;
        // The roots are described by the same kind of record as a branch level, read into an
        // existing object instead of a new one, so no ownership changes hands.
        case 40006: r.m_sBranchInfo.ParseThis(s); break;
        case 40007: r.m_sBranchInfo.ParseSupplemental(s); break;
        default: throw ZovFileError("malformed root support info");
        }
    }
}

void CTreeEngine::SaveRootSupportInfo(CTreeFileAccess& s) const {
    // Fetched before 40000 is written, so a missing root record throws without leaving a
    // half-written block behind.
    const SRootSupportInfo& r = root_support(m_pRootSupport);
    s.SaveInt(40000);
    spt::SaveInt(s, 40002, r.m_nRootLevel);
    spt::SaveFloat(s, 40003, r.m_fStartMin);
    spt::SaveFloat(s, 40004, r.m_fStartMax);
    spt::SaveFloat(s, 40005, r.m_fFrequency);
    s.SaveInt(40006);
    s.SaveInt(1016);
    r.m_sBranchInfo.Save(s);
    s.SaveInt(1017);
    r.m_sBranchInfo.SaveSupplemental(s);
    s.SaveInt(40001);
}

// New meshes are added after those already in the list; nothing is cleared here. Leaf textures
// refer to meshes by their position, so the order in the file matters.
void CTreeEngine::ParseMeshes(CTreeFileAccess& s) {
    for (int nToken = s.ParseInt(); nToken != 71015; nToken = s.ParseInt()) {
        if (nToken == 71001) {
            m_vMeshInfo.reserve(m_vMeshInfo.size() + capped_reservation(s.ParseInt(), s, 8));
        } else if (nToken == 71002) {
            SZovMeshInfo* p = ZovNew<SZovMeshInfo>();
            try {
                // The mesh enters the list before its contents are parsed. If parse_mesh throws,
                // the partly filled mesh is still held by the list and does not leak; the catch
                // covers just the case where the list could not take it.
                m_vMeshInfo.push_back(p);
            } catch (...) {
                ZovDelete(p);
                throw;
            }
            parse_mesh(s, *p);
        } else {
            throw ZovFileError("malformed mesh info");
        }
    }
}

// The counts 71001, 71004 and 71012 are written ahead of the elements they describe, so that the
// reader can reserve room in time.
void CTreeEngine::SaveMeshes(CTreeFileAccess& s) const {
    s.SaveInt(71000);
    spt::SaveInt(s, 71001, static_cast<int>(m_vMeshInfo.size()));
    for (const SZovMeshInfo* m : m_vMeshInfo) {
        s.SaveInt(71002);
        spt::SaveString(s, 71003, m->m_strName);
        spt::SaveInt(s, 71004, static_cast<int>(m->m_vVertices.size()));
        for (const SZovMeshVertex& v : m->m_vVertices) {
            s.SaveInt(71005);
            spt::SaveVector3(s, 71006, v.m_cPosition);
            spt::SaveVector3(s, 71007, v.m_acVectors[0]);
            spt::SaveVector3(s, 71008, v.m_acVectors[1]);
            spt::SaveVector3(s, 71009, v.m_acVectors[2]);
            s.SaveInt(71010);
            s.SaveFloat(v.m_afTexCoord[0]);
            s.SaveFloat(v.m_afTexCoord[1]);
            s.SaveInt(71011);
        }
        spt::SaveInt(s, 71012, static_cast<int>(m->m_vIndices.size()));
        for (int n : m->m_vIndices) spt::SaveInt(s, 71013, n);
        s.SaveInt(71014);
    }
    s.SaveInt(71015);
}

// Groups carry no texture number and are matched by position, so the leaf textures must be loaded
// first. Inside this block 7000 and 7001 frame one texture's group, not the leaf clusters.
void CTreeEngine::ParseLeafMeshInfo(CTreeFileAccess& s) {
    std::size_t uiTexture = 0;
    for (int nToken = s.ParseInt(); nToken != 72004; nToken = s.ParseInt(), ++uiTexture) {
        // Anything else between groups is passed over but takes a texture.
        if (nToken != 7000) continue;
        // Groups beyond the last texture are parsed into this spare object, which keeps the stream
        // in step while their values are thrown away.
        SZovLeafTexture cDropped;
        SZovLeafTexture& t =
            uiTexture < m_sLeafInfo.m_vLeafTextures.size() ? m_sLeafInfo.m_vLeafTextures[uiTexture] : cDropped;
        int nInner = s.ParseInt();
        do {
            switch (nInner) {
            case 72001: t.m_bMeshLeaf = spt::ReadFlag(s); break;
            // Read and dropped; SaveLeafMeshInfo does not write this token.
            case 72002: (void)s.ParseInt(); break;
            case 72003: t.m_nMeshIndex = s.ParseInt(); break;
            case 72005: t.m_fMeshUpBlend = s.ParseFloat(); break;
            case 72006: t.m_fMeshRotationRange = s.ParseFloat(); break;
            default: throw ZovFileError("malformed leaf mesh info");
            }
            nInner = s.ParseInt();
        } while (nInner != 7001);
    }
}

void CTreeEngine::SaveLeafMeshInfo(CTreeFileAccess& s) const {
    s.SaveInt(72000);
    for (const SZovLeafTexture& t : m_sLeafInfo.m_vLeafTextures) {
        s.SaveInt(7000);
        spt::SaveFlag(s, 72001, t.m_bMeshLeaf);
        spt::SaveInt(s, 72003, t.m_nMeshIndex);
        spt::SaveFloat(s, 72005, t.m_fMeshUpBlend);
        spt::SaveFloat(s, 72006, t.m_fMeshRotationRange);
        s.SaveInt(7001);
    }
    s.SaveInt(72004);
}

// Entered after 7000. The level count comes first without a token of its own, then one 7002 to
// 7003 group per level, then 7001.
void CTreeEngine::ParseLeafCluster(CTreeFileAccess& s) {
    const int nLevels = s.ParseInt();
    // The lists are made up front; past the level-of-detail limit the tree
    // could not be computed anyway.
    if (nLevels < 0 || nLevels > c_nMaxLods) throw ZovFileError("too many leaf lod levels");
    m_sLeafInfo.m_nNumLeafLods = nLevels;
    st_delete_array(m_pLeafLods);
    // Set to null between the delete and the new allocation, so that the member does not point at
    // freed memory if the allocation throws.
    m_pLeafLods = nullptr;
    m_pLeafLods = st_new_array<st_vector<CBillboardLeaf>>(static_cast<std::uint64_t>(nLevels), "leaf lods");
    // The loop ends on 7001, not on the count. A file that states 3 levels and gives 2 leaves the
    // third list empty, while a fourth level is refused before it could index past the array.
    for (int i = 0;; ++i) {
        const int nToken = s.ParseInt();
        if (nToken == 7001) break;
        if (i >= nLevels) throw ZovFileError("too many leaf lod levels");
        if (nToken != 7002) throw ZovFileError("malformed leaf lod data");
        st_vector<CBillboardLeaf>& vLevel = m_pLeafLods[i];
        int nNext = s.ParseInt();
        // The 200 is room set aside and no limit; a level with more leaves simply grows.
        if (CRurizIzavER::ReservesAhead()) vLevel.reserve(200);
        while (nNext == 7004) {
            CBillboardLeaf c;
            parse_billboard_leaf(s, c);
            vLevel.push_back(c);
            nNext = s.ParseInt();
        }
        if (nNext != 7003) throw ZovFileError("malformed leaf lod data");
    }
    // Set once the closing 7001 has been read, so a block that fails halfway does not raise the
    // flag. ValidateLoadedData checks the leaves only when it is set.
    m_bLeavesPrecomputed = true;
}

void CTreeEngine::SaveLeafCluster(CTreeFileAccess& s) const {
    // Without lists nothing is written, not even an empty block; Parse accepts this because it
    // peeks for 7000.
    if (m_pLeafLods == nullptr) return;
    // The length is taken from the array itself, since ParseLodInfo can change m_nNumLeafLods
    // without resizing the lists.
    const auto nLevels = static_cast<int>(st_array_count(m_pLeafLods));
    s.SaveInt(7000);
    s.SaveInt(nLevels);
    for (int i = 0; i < nLevels; ++i) {
        s.SaveInt(7002);
        for (const CBillboardLeaf& c : m_pLeafLods[i]) save_billboard_leaf(s, c);
        s.SaveInt(7003);
    }
    s.SaveInt(7001);
}

// Checks references between blocks that no single parser can judge while reading, because the
// meshes, textures and leaves arrive separately. Parse does not call it; it has to run after every
// block is in, or a mesh still to come would be reported as missing.
void CTreeEngine::ValidateLoadedData() const {
    for (std::size_t m = 0; m < m_vMeshInfo.size(); ++m) {
        const SZovMeshInfo& cMesh = *m_vMeshInfo[m];
        // Held as a signed 64-bit number so that the comparison with a signed index works as
        // written. With 4 vertices the indices 0 to 3 pass, while -1 and 4 throw.
        const auto nVertices = static_cast<long long>(cMesh.m_vVertices.size());
        for (int n : cMesh.m_vIndices)
            if (n < 0 || n >= nVertices)
                throw ZovFileError(ZovFormatString("mesh %d has an index outside its %lld vertices", static_cast<int>(m),
                                                   nVertices));
        // Three indices make a triangle, so 6 pass and 7 throw; a mesh without indices passes.
        if (cMesh.m_vIndices.size() % 3 != 0)
            throw ZovFileError(ZovFormatString("mesh %d has an incomplete triangle", static_cast<int>(m)));
    }
    const std::size_t uiTextures = m_sLeafInfo.m_vLeafTextures.size();
    for (std::size_t i = 0; i < uiTextures; ++i) {
        const SZovLeafTexture& t = m_sLeafInfo.m_vLeafTextures[i];
        // The mesh index matters only for textures marked as mesh leaves; others may hold any
        // number. The negative test comes before the cast to an unsigned type.
        if (t.m_bMeshLeaf && (t.m_nMeshIndex < 0 || static_cast<std::size_t>(t.m_nMeshIndex) >= m_vMeshInfo.size()))
            throw ZovFileError(ZovFormatString("leaf texture %d refers to a missing mesh", static_cast<int>(i)));
    }
    // Lists that are not marked as precomputed are skipped.
    if (m_pLeafLods != nullptr && m_bLeavesPrecomputed) {
        const std::uint64_t uiLevels = st_array_count(m_pLeafLods);
        // Two maps per texture; the card of a leaf is picked by its map and
        // rocking group.
        const int nGroups = std::max(m_sLeafInfo.m_nNumRockingGroups, 1);
        for (std::uint64_t l = 0; l < uiLevels; ++l)
            for (const CBillboardLeaf& c : m_pLeafLods[l]) {
                // Halving the map index gives the texture: maps 4 and 5 both belong to texture 2
                // and need at least 3 textures. A tree without textures therefore refuses any
                // precomputed leaf.
                if (static_cast<std::size_t>(c.m_ucMapIndex >> 1) >= uiTextures)
                    throw ZovFileError("a precomputed leaf refers to a missing leaf texture");
                // Rocking groups count from zero, so with 4 groups the values 0 to 3 are valid.
                if (c.m_ucRockGroup >= nGroups) throw ZovFileError("a precomputed leaf has no such rocking group");
            }
    }
}

}  // namespace durizirir
