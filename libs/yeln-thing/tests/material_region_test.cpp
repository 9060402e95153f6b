/*
 * Checks how the bytes behind a submesh's indices become texture tokens, material records and
 * index ranges. The steps build on each other: the token scan gives names with offsets, the
 * metadata reader uses those offsets to find each record, and the segment splitter combines names,
 * metadata and the words in front of the records. Regions are written by fixtures, so a case can
 * hold one wrong length, key or count. read_material_region is the entry that runs from region
 * bytes to segments in one call.
 */
#include <gtest/gtest.h>

#include <limits>

#include <yeln_fixture/byte_writer.hpp>
#include <yeln_fixture/thing.hpp>
#include <yeln_thing/material_region.hpp>

using namespace yeln_fixture;
using namespace yeln_thing::decoder;

namespace {

// `prefix` words, then a length word and the token text, then 8 zero bytes.
std::vector<std::uint8_t> token_bytes(std::uint32_t length_word, std::string_view token, std::size_t lead = 4) {
    ByteWriter w;
    // `lead` is the offset of the token itself and must be at least 4, because the length word
    // takes the last four of those bytes and a smaller value would wrap around. The word is
    // written as given, even if it disagrees with the token.
    w.zeros(lead - 4).u32(length_word).text(token).zeros(8);
    return w.take();
}

std::vector<std::string> segment_names(const std::vector<yeln_thing::types::DecodedThingSubmeshMaterialSegment>& s) {
    std::vector<std::string> out;
    // Segments without a texture get a visible placeholder, so they keep their place in the list.
    for (const auto& x : s) out.push_back(x.texture_name.value_or("<none>"));
    return out;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges(
    const std::vector<yeln_thing::types::DecodedThingSubmeshMaterialSegment>& s) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (const auto& x : s) out.emplace_back(x.index_start, x.index_count);
    return out;
}

}  // namespace

TEST(TextureTokens, ShapeAndLengthPrefix) {
    // The length word may equal the token's length or be one larger: "m_Body01" has 8 characters,
    // so 8 and 9 pass and 7 fails. "npcguard" has a fitting word, 9 for 8 characters, and fails
    // for want of the underscore, which the EFFECT names do not need. The row with 33 also has a
    // matching word, so it is the limit of 32 characters that refuses it.
    const struct {
        std::uint32_t length_word;
        std::string token;
        bool found;
    } cases[] = {
        {8, "m_Body01", true},   {9, "m_Body01", true},  {7, "m_Body01", false},
        {6, "MOB_x1", true},     {9, "Npc_guard", true}, {9, "npcguard", false},
        {8, "EFFECT12", true},   {10, "effectfire", true},
        {32, "m_" + std::string(30, 'a'), true},        {33, "m_" + std::string(31, 'a'), false},
        {3, "M_a", true},
    };
    for (const auto& c : cases) {
        const auto tokens = extract_texture_tokens(token_bytes(c.length_word, c.token));
        // Comparing with a one-element list also fails if the scan picks up a second token or a
        // shortened one.
        EXPECT_EQ(tokens == std::vector<std::string>{c.token}, c.found) << c.token;
    }
    // No room for the length word in front of an early token.
    EXPECT_TRUE(extract_texture_tokens(to_bytes("\x06m_wood\0\0\0")).empty());
    // Two bytes cannot hold a length word, so the scan must cope with input shorter than its own
    // prefix.
    EXPECT_TRUE(extract_texture_tokens(to_bytes("m_")).empty());
}

TEST(TextureTokens, OrderOffsetsAndDuplicates) {
    ByteWriter w;
    // Each block takes 4 + 6 + 8 = 18 bytes, so the tokens start at 4, 22 and 40. The repeated
    // m_wall at 40 is dropped, and the record keeps the offset of the first one.
    w.bytes(token_bytes(7, "m_wall")).bytes(token_bytes(7, "m_roof")).bytes(token_bytes(7, "m_wall"));
    const auto records = extract_texture_token_records(w.view());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].token, "m_wall");
    EXPECT_EQ(records[0].offset, 4u);
    EXPECT_EQ(records[1].token, "m_roof");
    EXPECT_EQ(records[1].offset, 4u + 14 + 4);
}

TEST(TextureTokens, SanitizeDropsNumberedPlaceholders) {
    using List = std::vector<std::string>;
    // A lowercase "m_" followed by a digit marks a placeholder, so "m_2body" goes while "M_01"
    // stays. If that would remove every token, the list is returned unchanged, as in the second
    // case.
    const struct {
        List in, out;
    } cases[] = {
        {{"m_01", "m_wall"}, {"m_wall"}},
        {{"m_01", "m_02"}, {"m_01", "m_02"}},
        {{"M_01", "m_2body", "m_x"}, {"M_01", "m_x"}},
        {{}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(sanitize_texture_tokens(c.in), c.out);
}

TEST(MaterialRecord, ValueScalarsAndTracks) {
    // The entry type sets how many values belong to a key: two for types 1 and 2, one for type 3,
    // four for type 4. Type 5 has no keys and carries just a number.
    MaterialRecordSpec r = material_record("m_water", {
                                                          {1, {0, 10}, {0, 0, 1, 2}},
                                                          {2, {0}, {3, 4}},
                                                          {3, {0, 5}, {0, 1}},
                                                          {4, {0}, {1, 0.5f, 0.25f, 0.75f}},
                                                          {5, {}, {}, 42},
                                                      });
    r.scalars = {1, 2, 3, 4};
    r.tail_scalars = {5, 6};
    r.material_value = 0xABCD;
    const auto region = material_region({}, {r});
    const auto result = read_material_region(region, 36);
    ASSERT_EQ(result.material_segments.size(), 1u);
    const auto& seg = result.material_segments[0];
    EXPECT_EQ(seg.material_value, 0xABCDu);
    ASSERT_TRUE(seg.animation);
    const auto& a = *seg.animation;
    // The four scalars and the two tail scalars are stored apart in the spec but come back as one
    // array in that order.
    EXPECT_EQ(a.record_scalars, (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(a.uv_offset && a.uv_scale && a.uv_rotation && a.color);
    EXPECT_EQ(a.uv_offset->values, (std::vector<float>{0, 0, 1, 2}));
    EXPECT_EQ(a.uv_scale->keys, std::vector<float>{0});
    EXPECT_EQ(a.uv_rotation->values, (std::vector<float>{0, 1}));
    EXPECT_EQ(a.color->values[3], 0.75f);
    EXPECT_EQ(a.parameter_value, 42u);
}

TEST(MaterialRecord, TrackValidationEndsTheEntryList) {
    using Tracks = std::vector<MaterialTrackSpec>;
    // Placed behind the entry under test. An entry's size follows from its key count, so after a
    // refused entry the reader has no reliable start for the next one, and this rotation must stay
    // unread.
    const MaterialTrackSpec good_rotation{3, {0}, {1}};
    // Keys may fall back by a hair: 5 to 4.9995 is accepted, 5 to 4.99 is not. The first key must
    // be close to 0, and 0.002 is already too far. The cases with counts 0 and 513 write that
    // number in place of the real key count.
    const struct {
        const char* what;
        Tracks tracks;
        bool offset_read;    // first entry kept
        bool rotation_read;  // the entry after it read too
    } cases[] = {
        {"valid", {{1, {0, 5, 4.9995f}, {0, 0, 1, 1, 2, 2}}, good_rotation}, true, true},
        {"first key off zero", {{1, {0.002f}, {0, 0}}, good_rotation}, false, false},
        {"keys falling back", {{1, {0, 5, 4.99f}, {0, 0, 1, 1, 2, 2}}, good_rotation}, false, false},
        {"key too late", {{1, {0, 120001}, {0, 0, 1, 1}}, good_rotation}, false, false},
        {"count 0", {{1, {}, {}, 0, 0}, good_rotation}, false, false},
        {"count 513", {{1, {0}, {0, 0}, 0, 513}, good_rotation}, false, false},
        {"type 6 ends", {{1, {0}, {0, 0}}, {6, {}, {}}, good_rotation}, true, false},
    };
    for (const auto& c : cases) {
        const auto region = material_region({}, {material_record("m_sea", c.tracks)});
        const auto md = extract_material_record_metadata(region, {"m_sea"}, extract_texture_token_records(region));
        ASSERT_EQ(md.size(), 1u);
        // animation is empty when no track was kept, so it is tested before the track inside it.
        const bool offset = md[0].animation && md[0].animation->uv_offset;
        const bool rotation = md[0].animation && md[0].animation->uv_rotation;
        EXPECT_EQ(offset, c.offset_read) << c.what;
        EXPECT_EQ(rotation, c.rotation_read) << c.what;
    }

    // The colour is the record's only track, so a refused value leaves no animation at all. The
    // bound of 10000 itself is accepted.
    const auto colour = [](float v) {
        const auto region = material_region({}, {material_record("m_sea", {{4, {0}, {v, 0, 0, 1}}})});
        const auto md = extract_material_record_metadata(region, {"m_sea"}, extract_texture_token_records(region));
        return md[0].animation.has_value();
    };
    EXPECT_TRUE(colour(10000.0f));
    EXPECT_FALSE(colour(10000.5f));
    EXPECT_FALSE(colour(std::numeric_limits<float>::quiet_NaN()));
}

TEST(MaterialRecord, ReplacementEntryLimitAndParameterOnly) {
    // Serves as filler below: three of these after two offset entries use up the five entries a
    // record may have.
    const MaterialTrackSpec p{5, {}, {}, 9};
    // The second type-1 entry wins; the sixth entry (a colour) is never read.
    const auto region = material_region(
        {}, {material_record("m_a", {{1, {0}, {1, 1}}, {1, {0}, {2, 2}}, p, p, p, {4, {0}, {1, 1, 1, 1}}})});
    const auto md = extract_material_record_metadata(region, {"m_a"}, extract_texture_token_records(region));
    ASSERT_TRUE(md[0].animation);
    EXPECT_EQ(md[0].animation->uv_offset->values, (std::vector<float>{2, 2}));
    EXPECT_FALSE(md[0].animation->color);

    const auto only_param = material_region({}, {material_record("m_a", {p})});
    const auto md2 = extract_material_record_metadata(only_param, {"m_a"}, extract_texture_token_records(only_param));
    // The parameter is stored inside the animation, and without a track beside it no animation is
    // made. The record's material value is independent of that and is still read.
    EXPECT_FALSE(md2[0].animation);
    EXPECT_TRUE(md2[0].material_value);

    // A record cut short keeps no value; a token missing from the records stops the walk.
    auto cut = material_region({}, {material_record("m_a")});
    // Keeps the length word, the 3 letters of "m_a" and 50 bytes of the record, so the token is
    // still found but its record is incomplete.
    cut.resize(4 + 3 + 50);
    const auto md3 = extract_material_record_metadata(cut, {"m_a", "m_b"}, extract_texture_token_records(cut));
    // The result has one entry for each requested token even when the walk stops early, so callers
    // can index it like the token list.
    ASSERT_EQ(md3.size(), 2u);
    EXPECT_FALSE(md3[0].material_value);
}

TEST(MaterialSegments, FewTokensAndFixedLayouts) {
    EXPECT_EQ(ranges(extract_material_segments({}, 30, {}, {}, {})), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 30}}));
    const auto one = extract_material_segments({}, 30, {"m_a"}, {MaterialRecordMetadata{std::nullopt, 5u}}, {});
    EXPECT_EQ(segment_names(one), std::vector<std::string>{"m_a"});
    EXPECT_EQ(one[0].material_value, 5u);

    // With an empty region there are no words to split on, so these ranges come from the names and
    // the index count. Case does not matter in the match. The first token takes all 126 indices
    // and the effect tokens get empty ranges.
    const auto hal = extract_material_segments({}, 126, {"m_hal01400", "effect0015", "EFFECT0084"}, {}, {});
    EXPECT_EQ(ranges(hal), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 126}, {0, 0}, {0, 0}}));
    // The two hat ranges add up to the index count, 48 + 417 = 465. The fifth token gets no
    // segment.
    const auto hat = extract_material_segments({}, 465, {"M_HAT05200", "M_HAT05201", "EFFECT0015", "EFFECT0084", "m_x"}, {}, {});
    EXPECT_EQ(ranges(hat), (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 48}, {48, 417}, {0, 0}, {0, 0}}));
}

TEST(MaterialSegments, SplitRules) {
    using Ranges = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
    // Candidates are words that are multiples of 3 and below the index count. The general rule
    // keeps the last of them, one fewer than there are tokens: 30, 60 and 90 with three tokens
    // leave 60 and 90, hence 0-60, 60-90 and 90-120. With too few candidates the later tokens get
    // no range. In each row the ranges join without a gap and add up to the index count.
    const struct {
        const char* what;
        std::uint32_t index_count;
        std::vector<std::uint32_t> words;
        std::vector<std::string> tokens;
        Ranges expected;
    } cases[] = {
        {"two tokens, wide candidates take the last", 300, {60, 90, 150, 300}, {"m_wall", "m_roof"}, {{0, 150}, {150, 150}}},
        {"two tokens, close candidates take the first", 300, {60, 90, 99, 300}, {"m_wall", "m_roof"}, {{0, 90}, {90, 210}}},
        {"two tokens, one candidate", 300, {120, 7, 301}, {"m_wall", "m_roof"}, {{0, 120}, {120, 180}}},
        {"two tokens, candidate above half", 300, {240}, {"m_wall", "m_roof"}, {{0, 240}, {240, 60}}},
        {"same stem uses the general rule", 300, {60, 90, 99, 300}, {"M_WALL01", "m_wall02"}, {{0, 99}, {99, 201}}},
        {"candidates must be multiples of 3", 300, {60, 100, 300}, {"m_a", "m_b", "m_c"}, {{0, 60}, {60, 240}}},
        {"general case", 120, {30, 60, 90, 120}, {"m_a", "m_b", "m_c"}, {{0, 60}, {60, 30}, {90, 30}}},
        {"fewer candidates than tokens", 120, {60}, {"m_a", "m_b", "m_c"}, {{0, 60}, {60, 60}}},
        {"no candidates", 120, {}, {"m_a", "m_b", "m_c"}, {{0, 120}}},
    };
    for (const auto& c : cases) {
        std::vector<MaterialRecordSpec> records;
        for (const auto& t : c.tokens) records.push_back(material_record(t));
        const auto region = material_region(c.words, records);
        const auto recs = extract_texture_token_records(region);
        // The metadata has to follow the token records, whose offsets lead it to each material
        // record; the segments then need both.
        const auto md = extract_material_record_metadata(region, c.tokens, recs);
        const auto segments = extract_material_segments(region, c.index_count, c.tokens, md, recs);
        EXPECT_EQ(ranges(segments), c.expected) << c.what;
    }
}
