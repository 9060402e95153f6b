/*
 * Checks how branch records are read from, written to and copied between tree files. SptWriter
 * builds the input blocks, including broken ones, and CTreeFileAccess reads them into
 * SZovBranchInfo, CBranch or CTreeEngine. A record is spread over two blocks: a general one framed
 * by 1016 and 1017, and a supplemental one framed by 40007 and 40008. ParseThis consumes its own
 * opening token, while the supplemental readers expect the caller to have read theirs, which is
 * why many tests call ParseInt first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "durizirir/branch.hpp"
#include "durizirir/branch_info.hpp"
#include "durizirir/errors.hpp"
#include "durizirir/memory.hpp"
#include "durizirir/testing/spt_writer.hpp"
#include "durizirir/tree_engine.hpp"

using namespace durizirir;
using durizirir::testing::SptField;
using durizirir::testing::SptFlag;
using durizirir::testing::SptWriter;
using durizirir::testing::spt_curve;
using durizirir::testing::spt_flat_curve;

namespace {
CTreeFileAccess stream_of(const std::vector<std::uint8_t>& bytes) { return CTreeFileAccess(bytes.data(), bytes.size()); }

// Returns the error's text so that a test can compare the whole message. Other exception types are
// not caught and fail the test. The reader is a plain function pointer, so the lambdas passed in
// cannot capture anything.
std::string file_error(void (*read)(CTreeFileAccess&), const std::vector<std::uint8_t>& bytes) {
    auto s = stream_of(bytes);
    try {
        read(s);
    } catch (const ZovFileError& e) {
        return e;
    }
    return "no error";
}

// The range is 5 to 30 and the curve rises from 0.5 to 1, so without variance it gives 5 + 0.5 *
// 25 = 17.5 at the start and 30 at the end.
const std::string c_length = spt_curve(5.0f, 30.0f, 1.5f, {{0, 0.5f, 1, 0, 0.2f}, {1, 1, 1, 0, 0.2f}});

// A record with every value away from its default.
SZovBranchInfo non_default_record() {
    SZovBranchInfo r;
    r.m_nCrossSectionSegments = 9;
    r.m_nLengthSegments = 4;
    r.m_fFirstChild = 0.1f;
    r.m_fLastChild = 0.9f;
    r.m_fFrequency = 2.5f;
    r.m_asTexCoordControls[0].m_fSRepeat = 3.0f;
    r.m_asTexCoordControls[0].m_fTRepeat = 4.0f;
    r.m_asTexCoordControls[0].m_bSRepeatAbsolute = false;
    r.m_asTexCoordControls[0].m_bTRepeatAbsolute = true;
    r.m_asTexCoordControls[0].m_bTContinuous = true;
    r.m_asTexCoordControls[0].m_fTwist = 0.75f;
    r.m_fSegmentExponent = 1.5f;
    r.m_nNumFlares = 3;
    r.m_fFlareBalance = 0.4f;
    r.m_fFlareRadialInfluence = 20.0f;
    r.m_fFlareRadialInfluenceVariance = 5.0f;
    r.m_fFlareRadialExponent = 2.0f;
    r.m_fFlareDistance = 0.6f;
    r.m_fFlareDistanceVariance = 0.1f;
    r.m_fFlareLengthDistance = 0.2f;
    r.m_fFlareLengthDistanceVariance = 0.05f;
    r.m_fFlareLengthExponent = 3.0f;
    r.m_fRoughness = 0.2f;
    r.m_fRoughnessVerticalFrequency = 10.0f;
    r.m_fRoughnessHorizontalFrequency = 2.0f;
    r.m_fRandomRoughness = 0.3f;
    r.m_fMinLengthSegmentScale = 0.5f;
    r.m_fMinCrossSectionSegmentScale = 0.25f;
    r.m_fPruneThreshold = -0.4f;
    r.m_nPruneAncestor = 2;
    r.m_bForking = true;
    r.m_fForkChance = 0.5f;
    r.m_fForkMinAngle = 15.0f;
    r.m_nForkLimit = 3;
    r.m_fGnarl = 12.0f;
    r.m_bGnarlUnison = true;
    r.m_cLength.Parse(c_length);
    r.m_cGravityProfile.Parse(spt_flat_curve(0.0f, 0.5f));
    // The gnarl profile is supplied before SetMissingProfiles runs, so it keeps this curve while
    // the profiles still empty are given the flat default.
    r.m_cGnarlProfile.Parse(spt_curve(0, 2, 0, {{0, 0, 1, 1, 0.3f}, {1, 1, 1, 0, 0.3f}}));
    SetMissingProfiles(&r);
    return r;
}

// Floats are compared exactly, since they are stored as their bits and must survive unchanged. Of
// the texture coordinate layers only the first is compared, and the light-seam values are left out
// because they are not written. A new saved field has to be added here, or a loss in the round
// trip goes unnoticed.
void expect_same_values(const SZovBranchInfo& a, const SZovBranchInfo& b) {
    EXPECT_EQ(a.m_nCrossSectionSegments, b.m_nCrossSectionSegments);
    EXPECT_EQ(a.m_nLengthSegments, b.m_nLengthSegments);
    EXPECT_EQ(a.m_fFirstChild, b.m_fFirstChild);
    EXPECT_EQ(a.m_fLastChild, b.m_fLastChild);
    EXPECT_EQ(a.m_fFrequency, b.m_fFrequency);
    EXPECT_EQ(a.m_asTexCoordControls[0], b.m_asTexCoordControls[0]);
    EXPECT_EQ(a.m_fSegmentExponent, b.m_fSegmentExponent);
    EXPECT_EQ(a.m_nNumFlares, b.m_nNumFlares);
    EXPECT_EQ(a.m_fFlareBalance, b.m_fFlareBalance);
    EXPECT_EQ(a.m_fFlareRadialInfluence, b.m_fFlareRadialInfluence);
    EXPECT_EQ(a.m_fFlareRadialInfluenceVariance, b.m_fFlareRadialInfluenceVariance);
    EXPECT_EQ(a.m_fFlareRadialExponent, b.m_fFlareRadialExponent);
    EXPECT_EQ(a.m_fFlareDistance, b.m_fFlareDistance);
    EXPECT_EQ(a.m_fFlareDistanceVariance, b.m_fFlareDistanceVariance);
    EXPECT_EQ(a.m_fFlareLengthDistance, b.m_fFlareLengthDistance);
    EXPECT_EQ(a.m_fFlareLengthDistanceVariance, b.m_fFlareLengthDistanceVariance);
    EXPECT_EQ(a.m_fFlareLengthExponent, b.m_fFlareLengthExponent);
    EXPECT_EQ(a.m_fRoughness, b.m_fRoughness);
    EXPECT_EQ(a.m_fRoughnessVerticalFrequency, b.m_fRoughnessVerticalFrequency);
    EXPECT_EQ(a.m_fRoughnessHorizontalFrequency, b.m_fRoughnessHorizontalFrequency);
    EXPECT_EQ(a.m_fRandomRoughness, b.m_fRandomRoughness);
    EXPECT_EQ(a.m_fMinLengthSegmentScale, b.m_fMinLengthSegmentScale);
    EXPECT_EQ(a.m_fMinCrossSectionSegmentScale, b.m_fMinCrossSectionSegmentScale);
    EXPECT_EQ(a.m_fPruneThreshold, b.m_fPruneThreshold);
    EXPECT_EQ(a.m_nPruneAncestor, b.m_nPruneAncestor);
    EXPECT_EQ(a.m_bForking, b.m_bForking);
    EXPECT_EQ(a.m_fForkChance, b.m_fForkChance);
    EXPECT_EQ(a.m_fForkMinAngle, b.m_fForkMinAngle);
    EXPECT_EQ(a.m_nForkLimit, b.m_nForkLimit);
    EXPECT_EQ(a.m_fGnarl, b.m_fGnarl);
    EXPECT_EQ(a.m_bGnarlUnison, b.m_bGnarlUnison);
    // Pointers to members let one loop compare the same curve in both records.
    const stBezierSpline SZovBranchInfo::*curves[] = {
        &SZovBranchInfo::m_cDisturbance,          &SZovBranchInfo::m_cGravity,
        &SZovBranchInfo::m_cFlexibility,          &SZovBranchInfo::m_cFlexibilityProfile,
        &SZovBranchInfo::m_cLength,               &SZovBranchInfo::m_cRadius,
        &SZovBranchInfo::m_cRadiusProfile,        &SZovBranchInfo::m_cStartAngle,
        &SZovBranchInfo::m_cGravityProfile,       &SZovBranchInfo::m_cRadialSegmentProfile,
        &SZovBranchInfo::m_cNormalBlendProfile,   &SZovBranchInfo::m_cRoughnessProfile,
        &SZovBranchInfo::m_cFrequencyProfile,     &SZovBranchInfo::m_cNormalBlendBias,
        &SZovBranchInfo::m_cGnarlProfile,
    };
    // Curves are compared by their saved text, which covers range, variance and points together.
    for (auto curve : curves) EXPECT_EQ((a.*curve).Save(), (b.*curve).Save());
}
}  // namespace

TEST(TreeBranchInfo, GeneralBlockSetsOnlyWhatItCarries) {
    // 6008 appears twice on purpose: the later value, 11, replaces the 4.
    auto s = stream_of(SptWriter().branch_level({{6004, c_length}, {6008, 4}, {6008, 11}, {6013, 2.0f}}).take());
    SZovBranchInfo r;
    r.ParseThis(s);
    EXPECT_TRUE(s.AtEnd());
    EXPECT_EQ(r.m_nCrossSectionSegments, 11);
    EXPECT_EQ(r.m_cLength.m_nNumControlPoints, 2);
    // The last point is at y = 1, which maps to the top of the range: 5 + 1 * (30 - 5) = 30.
    EXPECT_FLOAT_EQ(r.m_cLength.EvaluateWithoutVariance(1.0f), 30.0f);
    // No token for these fields was in the block, so they keep the defaults of a new record: 3
    // segments, a first child at 0.3 and an empty radius curve.
    EXPECT_EQ(r.m_nLengthSegments, 3);
    EXPECT_EQ(r.m_fFirstChild, 0.3f);
    EXPECT_EQ(r.m_cRadius.m_nNumControlPoints, 0);
    // The Diffuse layer changes; the others follow only on synchronisation.
    EXPECT_EQ(r.m_asTexCoordControls[0].m_fSRepeat, 2.0f);
    EXPECT_EQ(r.m_asTexCoordControls[1].m_fSRepeat, 1.0f);
}

TEST(TreeBranchInfo, MalformedBlocksName) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        void (*read)(CTreeFileAccess&);
        const char* message;
    };
    // Three entry points with different expectations: the general reader takes the opening 1016
    // itself, the supplemental one starts after 40007, and the legacy one starts at the count of
    // the list.
    auto general = [](CTreeFileAccess& s) {
        SZovBranchInfo r;
        r.ParseThis(s);
    };
    auto supplemental = [](CTreeFileAccess& s) {
        SZovBranchInfo r;
        (void)s.ParseInt();
        r.ParseSupplemental(s);
    };
    auto legacy = [](CTreeFileAccess& s) { CBranch::Parse(s); };
    // The cases cover, in order, a missing opening token, an empty general block, a supplemental
    // token in a general block, a first 40008 not followed by a second, a general token in a
    // supplemental block, a token the legacy reader does not take (6017), a legacy level without
    // 1016, and a legacy list closed by 1003 in place of 1015.
    const Case cases[] = {
        {SptWriter().token(1017).take(), general, "malformed branch data []"},
        {SptWriter().token(1016).token(1017).take(), general, "malformed general branch information []"},
        {SptWriter().token(1016).token(26004).f32(1).token(1017).take(), general,
         "malformed general branch information []"},
        {SptWriter().token(40007).token(40008).token(40001).take(), supplemental,
         "malformed supplemental branch information []"},
        {SptWriter().token(40007).token(6008).i32(3).token(40008).take(), supplemental,
         "malformed supplemental branch information []"},
        {SptWriter().i32(1).branch_level({{6017, spt_flat_curve(0, 1)}}).token(1015).take(), legacy,
         "malformed general branch information []"},
        {SptWriter().i32(1).token(1017).take(), legacy, "malformed branch data []"},
        {SptWriter().i32(1).branch_level({{6008, 2}}).token(1003).take(), legacy, "malformed branch data []"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(file_error(cases[i].read, cases[i].bytes), cases[i].message) << "case " << i;

    // A truncated block stops with a file error too, never a crash.
    const auto full = SptWriter().branch_level({{6004, c_length}, {6010, 0.5f}}).take();
    // Tries each shorter prefix, from no bytes up to one byte short. With a text and a float
    // field, the cuts fall inside tokens, the text count, the text, the float and the closing
    // 1017, and none of them may pass as complete.
    for (std::size_t n = 0; n < full.size(); ++n) {
        const std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_NE(file_error(general, cut), "no error") << n;
    }
}

TEST(TreeBranchInfo, SupplementalBlockAcceptsTheDoubledEnd) {
    // An empty list makes the writer put 40008 twice. AtEnd below proves that the reader consumed
    // both and did not leave the second for whoever reads next.
    auto s = stream_of(SptWriter().record_supplemental({}).take());
    (void)s.ParseInt();
    SZovBranchInfo r;
    r.ParseSupplemental(s);
    EXPECT_TRUE(s.AtEnd());

    // One field of each width, a float, a one-byte flag and an int. A wrong width would shift the
    // reads that follow it. The record from the first read is used again, as the empty block left
    // nothing in the way.
    auto t = stream_of(SptWriter().record_supplemental({{23002, 0.25f}, {26009, SptFlag{true}}, {16003, 4}}).take());
    (void)t.ParseInt();
    r.ParseSupplemental(t);
    EXPECT_EQ(r.m_afLightSeamReduction[0], 0.25f);
    EXPECT_TRUE(r.m_bForking);
    EXPECT_EQ(r.m_nNumFlares, 4);
}

TEST(TreeBranchInfo, SaveAndReadBackEveryCarriedValue) {
    SZovBranchInfo a = non_default_record();
    // Set away from the default of 1 so that the check further down can tell whether it reached
    // the file.
    a.m_afLightSeamReduction[0] = 0.3f;
    CTreeFileAccess out;
    // Save writes the fields alone, so the test adds 1016 and 1017 around them; SaveSupplemental
    // writes its own framing.
    out.SaveInt(1016);
    a.Save(out);
    out.SaveInt(1017);
    a.SaveSupplemental(out);
    CTreeFileAccess in(out.m_vData.data(), out.m_vData.size());
    SZovBranchInfo b;
    b.ParseThis(in);
    // Reading 40007 here both checks that the general reader stopped right after 1017 and puts the
    // stream where ParseSupplemental expects it.
    EXPECT_EQ(in.ParseInt(), 40007);
    b.ParseSupplemental(in);
    EXPECT_TRUE(in.AtEnd());
    expect_same_values(a, b);
    // The light-seam values are never written.
    EXPECT_EQ(b.m_afLightSeamReduction[0], 1.0f);

    // Writing twice gives the same bytes.
    CTreeFileAccess again;
    again.SaveInt(1016);
    b.Save(again);
    again.SaveInt(1017);
    b.SaveSupplemental(again);
    // b was filled purely from the first output, so equal bytes mean that nothing is rounded or
    // reordered on the way through, curve text included.
    EXPECT_EQ(again.m_vData, out.m_vData);
}

TEST(TreeBranchInfo, SupplementalWriterOrder) {
    CTreeFileAccess out;
    // A default record still writes each of these fields, so a value equal to its default is not
    // left out.
    SZovBranchInfo().SaveSupplemental(out);
    CTreeFileAccess in(out.m_vData.data(), out.m_vData.size());
    std::vector<int> tokens;
    tokens.push_back(in.ParseInt());
    std::string curve;
    // Walks the block by token and skips each value by its width: one byte for flags, a counted
    // string for curves, four bytes otherwise. Floats can be skipped with ParseInt because they
    // are just as wide. A new field of one byte or of text must be added to these conditions, or
    // the walk loses its place and reads values as tokens.
    for (;;) {
        const int t = in.ParseInt();
        tokens.push_back(t);
        if (t == 40008) break;
        if (t == 15002 || t == 26009 || t == 26023) {
            (void)in.ParseByte();
        } else if (t == 26013 || t == 26014 || (t >= 26018 && t <= 26020) || t == 26022) {
            in.ParseString(curve);
        } else {
            (void)in.ParseInt();
        }
    }
    // The order is not numeric: 15003 comes before 15002, and 26022 before 26021. Changing it
    // changes the bytes of saved files even if they still read back.
    const std::vector<int> expected = {40007, 15003, 15002, 16002, 16003, 16004, 16005, 16006, 16007, 16008, 16009,
                                       16010, 16011, 16012, 26004, 26015, 26016, 26017, 26005, 26006, 26007, 26008,
                                       26009, 26010, 26011, 26012, 26013, 26014, 26018, 26019, 26020, 26022, 26021,
                                       26023, 40008};
    EXPECT_EQ(tokens, expected);
}

TEST(TreeBranchInfo, MissingProfilesAreFlatOnes) {
    SZovBranchInfo r;
    // A curve with a single point, y = 0.5 over the range 0 to 3, so it gives 0 + 0.5 * 3 = 1.5
    // wherever it is evaluated.
    r.m_cRoughnessProfile.Parse("BezierSpline 0 3 0 { 1 0 0.5 1 0 0.1 }");
    SetMissingProfiles(&r);
    // Pins the exact length of the default text, which is part of what gets saved.
    EXPECT_EQ(std::string(c_pszMissingProfile).size(), 48u);
    for (const stBezierSpline* c : {&r.m_cRadialSegmentProfile, &r.m_cNormalBlendProfile, &r.m_cFrequencyProfile,
                                    &r.m_cNormalBlendBias, &r.m_cGnarlProfile}) {
        EXPECT_EQ(c->m_nNumControlPoints, 2);
        // Sampled between the points as well as at both ends, to show that the curve is flat and
        // not just right where the points are.
        for (float t : {0.0f, 0.4f, 1.0f}) EXPECT_FLOAT_EQ(c->EvaluateWithoutVariance(t), 1.0f);
    }
    // One point is a supplied curve and is left alone.
    EXPECT_EQ(r.m_cRoughnessProfile.m_nNumControlPoints, 1);
    EXPECT_FLOAT_EQ(r.m_cRoughnessProfile.EvaluateWithoutVariance(0.2f), 1.5f);
    // The general curves get no default.
    EXPECT_EQ(r.m_cLength.m_nNumControlPoints, 0);
}

TEST(TreeBranchInfo, CopiesOwnTheirCurves) {
    // Tracks the memory counter around the inner scope; the copy must be destroyed before the
    // final comparison, or its curves would still be counted.
    const std::int64_t before = g_sMemoryUsed;
    {
        auto* source = ZovNew<SZovBranchInfo>(non_default_record());
        const SZovBranchInfo copy(*source);
        const std::string length = source->m_cLength.Save();
        // The source goes first and the copy is read afterwards. If the two shared curve storage,
        // the reads below would touch freed memory and the counter would not return to its old
        // value.
        ZovDelete(source);
        EXPECT_EQ(copy.m_cLength.Save(), length);
        EXPECT_FLOAT_EQ(copy.m_cLength.EvaluateWithoutVariance(1.0f), 30.0f);
    }
    EXPECT_EQ(g_sMemoryUsed, before);
}

TEST(TreeBranchInfo, EngineSupplementalBlockPerLevel) {
    CIndexedGeometry* no_geometry = nullptr;
    CTreeEngine engine(no_geometry);
    for (int i = 0; i < 2; ++i) engine.m_vBranchLevels.push_back(ZovNew<SZovBranchInfo>());
    // Only the second level is changed, so a reader that put a block into the wrong level would be
    // caught.
    engine.m_vBranchLevels[1]->m_fGnarl = 5.0f;
    engine.m_vBranchLevels[1]->m_nForkLimit = 4;

    CTreeFileAccess out;
    engine.SaveSupplementalBranchInfo(out);
    CTreeEngine other(no_geometry);
    // The levels must exist before the supplemental block is read: it fills records already in the
    // list and does not add any.
    for (int i = 0; i < 2; ++i) other.m_vBranchLevels.push_back(ZovNew<SZovBranchInfo>());
    CTreeFileAccess in(out.m_vData.data(), out.m_vData.size());
    EXPECT_EQ(in.ParseInt(), 26000);
    other.ParseSupplementalBranchInfo(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(other.m_vBranchLevels[1]->m_fGnarl, 5.0f);
    EXPECT_EQ(other.m_vBranchLevels[1]->m_nForkLimit, 4);

    // Builds a new two-level engine for each call, so a failed read cannot influence the next one.
    auto read_into_two = [](CTreeFileAccess& s) {
        CTreeEngine e(nullptr);
        for (int i = 0; i < 2; ++i) e.m_vBranchLevels.push_back(ZovNew<SZovBranchInfo>());
        (void)s.ParseInt();
        e.ParseSupplementalBranchInfo(s);
    };
    const std::vector<std::vector<SptField>> three(3);
    // Three level blocks for an engine that has two levels are refused, not cut short.
    EXPECT_EQ(file_error(read_into_two, SptWriter().engine_supplemental(three).take()),
              "malformed supplemental branch info []");
    // Where an empty level block stands matters. After a level with a field, as the last block, it
    // is an error; in the next check the empty block comes first, a level with a field follows,
    // and the read succeeds.
    EXPECT_EQ(file_error(read_into_two, SptWriter().engine_supplemental({{{15002, SptFlag{true}}}, {}}).take()),
              "malformed supplemental branch info []");
    EXPECT_EQ(file_error(read_into_two, SptWriter().engine_supplemental({{}, {{26023, SptFlag{true}}}}).take()),
              "no error");

    CTreeEngine empty(nullptr);
    CTreeFileAccess bare;
    empty.SaveSupplementalBranchInfo(bare);
    // Just the opening 26000 and the closing 26001, four bytes each.
    EXPECT_EQ(bare.m_vData.size(), 8u);
}

TEST(TreeBranchInfo, LegacyListKeepsNothing) {
    auto s = stream_of(SptWriter().i32(2).branch_level({{6008, 3}}).branch_level({{6016, SptFlag{true}}}).token(1015).take());
    // Puts an entry into the static list beforehand, so finding it empty afterwards shows that
    // Parse clears it and does not keep the two levels it read.
    CBranch::m_vBranchInfo.push_back(nullptr);
    CBranch::Parse(s);
    EXPECT_TRUE(s.AtEnd());
    EXPECT_TRUE(CBranch::m_vBranchInfo.empty());
    // A negative count reads no levels, and the reader goes straight on to the closing 1015.
    auto none = stream_of(SptWriter().i32(-3).token(1015).take());
    CBranch::Parse(none);
    EXPECT_TRUE(none.AtEnd());
}
