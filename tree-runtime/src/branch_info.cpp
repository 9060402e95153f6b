/*
 * Reads and writes a branch's settings as a flat stream in which an integer token names the field
 * and the value follows it. Two blocks exist: the general one, framed by 1016 and 1017, and the
 * supplemental one, which ends at 40008. For each block a loop reads tokens and hands them to a
 * switch that stores the value and reports whether it knew the token. The save methods write the
 * same token numbers with the same value types, so a change to a field has to be made on both
 * sides. Profiles that a file did not supply can be filled in afterwards by SetMissingProfiles.
 */
#include "durizirir/branch_info.hpp"

#include "durizirir/errors.hpp"

namespace durizirir {

namespace {
// Any non-zero byte counts as true, while save_token writes just 1 or 0.
bool read_bool(CTreeFileAccess& s) { return s.ParseByte() != 0; }

// Curves travel as length-prefixed text, which the spline parses itself. Its counterpart is the
// save_token overload that stores c.Save().
void read_curve(CTreeFileAccess& s, stBezierSpline& c) {
    std::string strText;
    s.ParseString(strText);
    c.Parse(strText);
}

// The overload is picked by the member's declared type, and with it the bytes on disk: an int or
// float value takes four bytes, a bool one. Changing a member's type can therefore change the
// format without any edit to the save calls, and the matching case in the parser must follow.
void save_token(CTreeFileAccess& s, int nToken, int nValue) {
    s.SaveInt(nToken);
    s.SaveInt(nValue);
}
void save_token(CTreeFileAccess& s, int nToken, float fValue) {
    s.SaveInt(nToken);
    s.SaveFloat(fValue);
}
void save_token(CTreeFileAccess& s, int nToken, bool bValue) {
    s.SaveInt(nToken);
    s.SaveByte(bValue ? 1 : 0);
}
// The curve becomes a four-byte length followed by its text, which is the layout read_curve
// expects.
void save_token(CTreeFileAccess& s, int nToken, const stBezierSpline& c) {
    s.SaveInt(nToken);
    s.SaveString(c.Save());
}
}  // namespace

// Handles one field of the general block. The caller has already consumed the token, and this
// method consumes the value. It returns false with nothing further read when the token is unknown,
// and the caller then throws, because a value of unknown type and size can't be skipped.
bool SZovBranchInfo::ParseGeneralValue(int nToken, CTreeFileAccess& s, bool bLegacy) {
    // The texture repeat fields of this block go to entry 0 of the array, the same entry that Save
    // writes back.
    STexCoordControls& cDiffuse = m_asTexCoordControls[0];
    switch (nToken) {
    case 6000: read_curve(s, m_cDisturbance); return true;
    case 6001: read_curve(s, m_cGravity); return true;
    case 6002: read_curve(s, m_cFlexibility); return true;
    case 6003: read_curve(s, m_cFlexibilityProfile); return true;
    case 6004: read_curve(s, m_cLength); return true;
    case 6005: read_curve(s, m_cRadius); return true;
    case 6006: read_curve(s, m_cRadiusProfile); return true;
    case 6007: read_curve(s, m_cStartAngle); return true;
    case 6008: m_nCrossSectionSegments = s.ParseInt(); return true;
    case 6009: m_nLengthSegments = s.ParseInt(); return true;
    case 6010: m_fFirstChild = s.ParseFloat(); return true;
    case 6011: m_fLastChild = s.ParseFloat(); return true;
    case 6012: m_fFrequency = s.ParseFloat(); return true;
    case 6013: cDiffuse.m_fSRepeat = s.ParseFloat(); return true;
    case 6014: cDiffuse.m_fTRepeat = s.ParseFloat(); return true;
    case 6015: cDiffuse.m_bSRepeatAbsolute = read_bool(s); return true;
    case 6016: cDiffuse.m_bTRepeatAbsolute = read_bool(s); return true;
    case 6017:
        // In legacy mode 6017 counts as unknown, so ParseGeneralBlock rejects a legacy block that
        // contains it.
        if (bLegacy) return false;
        read_curve(s, m_cGravityProfile);
        return true;
    default: return false;
    }
}

// Works like ParseGeneralValue but for the supplemental block, with the same contract: true means
// the value was consumed, false means the token is unknown and the stream still stands right
// behind it. A token that occurs twice is simply stored twice, so for the plain number and flag
// fields the later value wins.
bool SZovBranchInfo::ParseSupplementalValue(int nToken, CTreeFileAccess& s) {
    switch (nToken) {
    case 15002: m_asTexCoordControls[0].m_bTContinuous = read_bool(s); return true;
    case 15003: m_asTexCoordControls[0].m_fTwist = s.ParseFloat(); return true;
    case 16002: m_fSegmentExponent = s.ParseFloat(); return true;
    case 16003: m_nNumFlares = s.ParseInt(); return true;
    case 16004: m_fFlareBalance = s.ParseFloat(); return true;
    case 16005: m_fFlareRadialInfluence = s.ParseFloat(); return true;
    case 16006: m_fFlareRadialInfluenceVariance = s.ParseFloat(); return true;
    case 16007: m_fFlareRadialExponent = s.ParseFloat(); return true;
    case 16008: m_fFlareDistance = s.ParseFloat(); return true;
    case 16009: m_fFlareDistanceVariance = s.ParseFloat(); return true;
    case 16010: m_fFlareLengthDistance = s.ParseFloat(); return true;
    case 16011: m_fFlareLengthDistanceVariance = s.ParseFloat(); return true;
    case 16012: m_fFlareLengthExponent = s.ParseFloat(); return true;
    case 23002: m_afLightSeamReduction[0] = s.ParseFloat(); return true;
    case 23003: m_afLightSeamReduction[1] = s.ParseFloat(); return true;
    case 26004: m_fRoughness = s.ParseFloat(); return true;
    case 26005: m_fMinLengthSegmentScale = s.ParseFloat(); return true;
    case 26006: m_fMinCrossSectionSegmentScale = s.ParseFloat(); return true;
    case 26007: m_fPruneThreshold = s.ParseFloat(); return true;
    case 26008: m_nPruneAncestor = s.ParseInt(); return true;
    case 26009: m_bForking = read_bool(s); return true;
    case 26010: m_fForkChance = s.ParseFloat(); return true;
    case 26011: m_fForkMinAngle = s.ParseFloat(); return true;
    case 26012: m_nForkLimit = s.ParseInt(); return true;
    case 26013: read_curve(s, m_cRadialSegmentProfile); return true;
    case 26014: read_curve(s, m_cNormalBlendProfile); return true;
    case 26015: m_fRoughnessVerticalFrequency = s.ParseFloat(); return true;
    case 26016: m_fRoughnessHorizontalFrequency = s.ParseFloat(); return true;
    case 26017: m_fRandomRoughness = s.ParseFloat(); return true;
    case 26018: read_curve(s, m_cRoughnessProfile); return true;
    case 26019: read_curve(s, m_cFrequencyProfile); return true;
    case 26020: read_curve(s, m_cNormalBlendBias); return true;
    case 26021: m_fGnarl = s.ParseFloat(); return true;
    case 26022: read_curve(s, m_cGnarlProfile); return true;
    case 26023: m_bGnarlUnison = read_bool(s); return true;
    default: return false;
    }
}

// Reads 1016, then token and value pairs up to 1017. Fields may come in any order, and a field
// that is absent keeps the value the object already had. For example, 1016 6008 5 1017 sets
// m_nCrossSectionSegments to 5 and touches nothing else. An error leaves the fields read so far in
// place.
void SZovBranchInfo::ParseGeneralBlock(CTreeFileAccess& s, bool bLegacy) {
    if (s.ParseInt() != 1016) throw ZovFileError("malformed branch data");
    // The token after 1016 is taken as a field before any end check, so an
    // empty block fails.
    int nToken = s.ParseInt();
    do {
        if (!ParseGeneralValue(nToken, s, bLegacy)) throw ZovFileError("malformed general branch information");
        nToken = s.ParseInt();
    } while (nToken != 1017);
}

void SZovBranchInfo::ParseThis(CTreeFileAccess& s) { ParseGeneralBlock(s, false); }

// The returned object belongs to the caller and comes from ZovNew, so it has to be released with
// ZovDelete.
SZovBranchInfo* SZovBranchInfo::Parse(CTreeFileAccess& s) {
    SZovBranchInfo* pInfo = ZovNew<SZovBranchInfo>();
    try {
        pInfo->ParseThis(s);
    } catch (...) {
        // A parse error would otherwise leak the half-filled object, since the caller never
        // receives the pointer.
        ZovDelete(pInfo);
        throw;
    }
    return pInfo;
}

// Expects the stream to stand behind the opening 40007 that SaveSupplemental writes. That number
// is no field token, so meeting it here would throw.
void SZovBranchInfo::ParseSupplemental(CTreeFileAccess& s) {
    // A leading 40008 is passed over, so an empty block reads 40008 40008.
    int nToken = s.ParseInt();
    // The first token is tested apart from the loop because 40008 means something else in this
    // position: 40008 16003 5 40008 still sets m_nNumFlares to 5, and the second 40008 ends the
    // block.
    if (nToken != 40008 && !ParseSupplementalValue(nToken, s))
        throw ZovFileError("malformed supplemental branch information");
    for (;;) {
        nToken = s.ParseInt();
        if (nToken == 40008) break;
        if (!ParseSupplementalValue(nToken, s)) throw ZovFileError("malformed supplemental branch information");
    }
}

// Writes the field pairs alone, without 1016 and 1017, which ParseGeneralBlock requires around
// them. Token 6017 is included, so the result can't be read back in legacy mode.
void SZovBranchInfo::Save(CTreeFileAccess& s) const {
    const STexCoordControls& cDiffuse = m_asTexCoordControls[0];
    save_token(s, 6000, m_cDisturbance);
    save_token(s, 6001, m_cGravity);
    save_token(s, 6002, m_cFlexibility);
    save_token(s, 6003, m_cFlexibilityProfile);
    save_token(s, 6004, m_cLength);
    save_token(s, 6005, m_cRadius);
    save_token(s, 6006, m_cRadiusProfile);
    save_token(s, 6007, m_cStartAngle);
    save_token(s, 6008, m_nCrossSectionSegments);
    save_token(s, 6009, m_nLengthSegments);
    save_token(s, 6010, m_fFirstChild);
    save_token(s, 6011, m_fLastChild);
    save_token(s, 6012, m_fFrequency);
    save_token(s, 6013, cDiffuse.m_fSRepeat);
    save_token(s, 6014, cDiffuse.m_fTRepeat);
    save_token(s, 6015, cDiffuse.m_bSRepeatAbsolute);
    save_token(s, 6016, cDiffuse.m_bTRepeatAbsolute);
    save_token(s, 6017, m_cGravityProfile);
}

// Tokens are not in numeric order here, which the reader accepts because its switch looks at each
// token by itself. No block marker is written, so the pairs must land inside an open supplemental
// block.
void SZovBranchInfo::SaveEngineSupplementalValues(CTreeFileAccess& s) const {
    save_token(s, 26004, m_fRoughness);
    save_token(s, 26015, m_fRoughnessVerticalFrequency);
    save_token(s, 26016, m_fRoughnessHorizontalFrequency);
    save_token(s, 26017, m_fRandomRoughness);
    save_token(s, 26005, m_fMinLengthSegmentScale);
    save_token(s, 26006, m_fMinCrossSectionSegmentScale);
    save_token(s, 26007, m_fPruneThreshold);
    save_token(s, 26008, m_nPruneAncestor);
    save_token(s, 26009, m_bForking);
    save_token(s, 26010, m_fForkChance);
    save_token(s, 26011, m_fForkMinAngle);
    save_token(s, 26012, m_nForkLimit);
    save_token(s, 26013, m_cRadialSegmentProfile);
    save_token(s, 26014, m_cNormalBlendProfile);
    save_token(s, 26018, m_cRoughnessProfile);
    save_token(s, 26019, m_cFrequencyProfile);
    save_token(s, 26020, m_cNormalBlendBias);
    save_token(s, 26022, m_cGnarlProfile);
    save_token(s, 26021, m_fGnarl);
    save_token(s, 26023, m_bGnarlUnison);
}

// Writes a complete block with its own 40007 and 40008. The engine values have to go in before the
// closing marker, as the reader stops there and would leave anything later in the stream.
void SZovBranchInfo::SaveSupplemental(CTreeFileAccess& s) const {
    const STexCoordControls& cDiffuse = m_asTexCoordControls[0];
    s.SaveInt(40007);
    save_token(s, 15003, cDiffuse.m_fTwist);
    save_token(s, 15002, cDiffuse.m_bTContinuous);
    save_token(s, 16002, m_fSegmentExponent);
    save_token(s, 16003, m_nNumFlares);
    save_token(s, 16004, m_fFlareBalance);
    save_token(s, 16005, m_fFlareRadialInfluence);
    save_token(s, 16006, m_fFlareRadialInfluenceVariance);
    save_token(s, 16007, m_fFlareRadialExponent);
    save_token(s, 16008, m_fFlareDistance);
    save_token(s, 16009, m_fFlareDistanceVariance);
    save_token(s, 16010, m_fFlareLengthDistance);
    save_token(s, 16011, m_fFlareLengthDistanceVariance);
    save_token(s, 16012, m_fFlareLengthExponent);
    SaveEngineSupplementalValues(s);
    s.SaveInt(40008);
}

// Gives the six profiles below a default curve when they hold no control points. It belongs after
// parsing, when it is known which profiles the file supplied. Curves with at least one point stay
// as they are, so a second call doesn't overwrite loaded data.
void SetMissingProfiles(SZovBranchInfo* pInfo) {
    if (pInfo == nullptr) return;
    stBezierSpline* apCurves[] = {&pInfo->m_cRadialSegmentProfile, &pInfo->m_cNormalBlendProfile,
                                  &pInfo->m_cRoughnessProfile,     &pInfo->m_cFrequencyProfile,
                                  &pInfo->m_cNormalBlendBias,      &pInfo->m_cGnarlProfile};
    for (stBezierSpline* pCurve : apCurves) {
        if (pCurve->m_nNumControlPoints < 1) pCurve->Parse(c_pszMissingProfile);
    }
}

}  // namespace durizirir
