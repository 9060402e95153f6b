/*
 * Checks the conversion of a decoded submesh, whose attributes are flat float lists, into mirrored
 * vectors and matching indices. Mirroring negates x, which turns triangles inside out, so the
 * index side swaps two corners of a triangle to restore its facing. The first test drives the
 * per-attribute appenders over vertex ranges, the second the index reversal, and the third the
 * segment builder that joins both for a list of index ranges.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "statics/thing_vertex_conversion.hpp"

using namespace yeln_client::thing_vertex_conversion;
using yeln_thing::types::DecodedThingSubmesh;

TEST(ThingVertexConversion, MirrorFlipsOnlyTheSignBit) {
    EXPECT_EQ(mirror_x(1.5f), -1.5f);
    // Zero and minus zero compare equal, so the sign bit is read directly.
    EXPECT_TRUE(std::signbit(mirror_x(0.0f)));
    const float nan = std::bit_cast<float>(0x7FC01234u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(mirror_x(nan)), 0xFFC01234u);

    DecodedThingSubmesh s;
    // Vertex 0 holds 9s, so a range 1 to 3 (end excluded) that started too early would show in the
    // results.
    s.positions = {9, 9, 9, 1.5f, 2, 3, 0, 0, 0};
    s.normals = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    s.uvs = {0, 0, 0.25f, 0.75f, 1, 1};
    std::vector<glm::vec3> positions, normals, samples;
    std::vector<glm::vec2> uvs;
    ASSERT_TRUE(append_mirrored_positions(s, 1, 3, positions));
    ASSERT_TRUE(append_mirrored_normals(s, 1, 3, normals));
    ASSERT_TRUE(append_uvs(s, 1, 3, uvs));
    // A sample is the position's y followed by the uv: vertex 1 gives (2, 0.25, 0.75).
    ASSERT_TRUE(append_water_stream_samples(s, 1, 3, samples));
    EXPECT_EQ(positions, (std::vector<glm::vec3>{{-1.5f, 2, 3}, {-0.0f, 0, 0}}));
    EXPECT_TRUE(std::signbit(positions[1].x));
    EXPECT_EQ(normals, (std::vector<glm::vec3>{{-1, 0, 0}, {-0.0f, 1, 0}}));
    EXPECT_EQ(uvs, (std::vector<glm::vec2>{{0.25f, 0.75f}, {1, 1}}));
    EXPECT_EQ(samples, (std::vector<glm::vec3>{{2, 0.25f, 0.75f}, {0, 1, 1}}));

    // A range past the lists appends nothing instead of reading beyond them.
    EXPECT_FALSE(append_mirrored_positions(s, 0, 4, positions));
    EXPECT_FALSE(append_uvs(s, 2, 1, uvs));
    EXPECT_EQ(positions.size(), 2u);
    EXPECT_EQ(uvs.size(), 2u);
}

TEST(ThingVertexConversion, WindingIsReversedInWholeChunks) {
    const std::vector<std::uint32_t> indices = {0, 1, 2, 3, 4, 5, 6, 7};
    const struct {
        std::size_t chunk;
        std::vector<std::uint32_t> want;
    } cases[] = {
        {3, {0, 2, 1, 3, 5, 4}},  // the trailing 6 and 7 are dropped
        {4, {0, 2, 1, 4, 6, 5}},  // only the first three of each chunk
        {8, {0, 2, 1}},          {9, {}}, {2, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::uint32_t> out;
        append_reversed_triangles(indices, out, c.chunk);
        EXPECT_EQ(out, c.want) << c.chunk;
    }
}

TEST(ThingVertexConversion, SegmentJoinsItsRangesInOrder) {
    DecodedThingSubmesh s;
    s.name = "m_02";
    s.vertex_count = 3;
    s.positions.assign(9, 1.0f);
    s.normals.assign(9, 0.0f);
    s.uvs.assign(6, 0.5f);
    s.indices = {0, 1, 2, 2, 1, 0};
    const std::vector<IndexRange> ranges = {{3, 3}, {0, 3}};
    const auto seg = build_mirrored_segment(s, ranges, "test");
    ASSERT_TRUE(seg);
    // The range {3, 3} reads 2, 1, 0 and comes out as 2, 0, 1; {0, 3} follows, since ranges keep
    // the caller's order, not the buffer's.
    EXPECT_EQ(seg->indices, (std::vector<std::uint32_t>{2, 0, 1, 0, 2, 1}));

    const std::vector<IndexRange> with_empty = {{0, 3}, {3, 0}};
    const std::vector<IndexRange> past_end = {{4, 3}};
    // Start plus count wraps to 0 in 32 bits, so a bounds check on a 32-bit sum would let this
    // range through.
    const std::vector<IndexRange> huge = {{std::numeric_limits<std::uint32_t>::max(), 1}};
    EXPECT_FALSE(build_mirrored_segment(s, with_empty, "test"));
    EXPECT_FALSE(build_mirrored_segment(s, past_end, "test"));
    EXPECT_FALSE(build_mirrored_segment(s, huge, "test"));
    EXPECT_FALSE(build_mirrored_segment(s, {}, "test"));
}
