/*
 * Checks the path from a decoded submesh to an engine mesh. A slice of a submesh is validated and
 * converted to the engine's handedness as a segment, which becomes a mesh by itself or is merged
 * with others in a batch under a transform. Most tests start from the same small quad and either
 * compare the converted arrays or damage one of them and expect a refusal. The remaining tests
 * cover the name rules for models, submeshes and texture tokens, and the parsing of environment
 * switches.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include <engine/log/log.hpp>

#include "core/env_switch.hpp"
#include "statics/static_mesh_data.hpp"

using namespace yeln_client::static_mesh_data;
using yeln_thing::types::DecodedThingSubmesh;

namespace {

// A quad: four vertices, two triangles, vertex k at (k, 10 + k, 20 + k) with normal (1, 0, 0).
DecodedThingSubmesh quad() {
    DecodedThingSubmesh s;
    s.name = "m_01";
    s.vertex_count = 4;
    for (int k = 0; k < 4; ++k) {
        s.positions.insert(s.positions.end(), {float(k), 10.0f + k, 20.0f + k});
        s.normals.insert(s.normals.end(), {1.0f, 0.0f, 0.0f});
        s.uvs.insert(s.uvs.end(), {0.25f * k, 0.75f});
    }
    // Two triangles and one stray index, so that a slice of all seven has an incomplete last
    // triangle.
    s.indices = {0, 1, 2, 2, 1, 3, 0};
    s.index_count = 7;
    return s;
}

}  // namespace

TEST(StaticMeshData, ModelStem) {
    // An upper-case ending is stripped before a lower-case one, so "m_x.obj.OBJ" loses both while
    // "m_x.OBJ.obj" keeps its ".OBJ". Only a backslash separates folders here: a forward slash
    // stays in the stem.
    const struct {
        const char* path;
        const char* stem;
    } cases[] = {
        {"MESH\\BUILDING\\m_had033.obj", "M_HAD033"},
        {"m_x.obj.OBJ", "M_X"},
        {"m_x.OBJ.obj", "M_X.OBJ"},
        {"M_X.OBJ.OBJ", "M_X"},
        {"mesh/m_x.obj", "MESH/M_X"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(model_stem(c.path), c.stem) << c.path;
}

TEST(StaticMeshData, SegmentIsMirroredWithReversedWinding) {
    const auto seg = thing_segment_to_engine(quad(), 0, 7);
    // Negating x mirrors the mesh and would turn its triangles inside out. Swapping the last two
    // corners of each restores the facing: (0, 1, 2) becomes (0, 2, 1), and (2, 1, 3) becomes (2,
    // 3, 1).
    ASSERT_TRUE(seg);
    // Seven indices: two whole triangles, the last index dropped.
    EXPECT_EQ(seg->indices, (std::vector<std::uint32_t>{0, 2, 1, 2, 3, 1}));
    EXPECT_EQ(seg->positions[1], glm::vec3(-1.0f, 11.0f, 21.0f));
    EXPECT_EQ(seg->normals[1], glm::vec3(-1.0f, 0.0f, 0.0f));
    EXPECT_EQ(seg->uvs[1], glm::vec2(0.25f, 0.75f));

    // A later slice keeps every vertex and the submesh's numbering.
    const auto tail = thing_segment_to_engine(quad(), 3, 3);
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->positions.size(), 4u);
    EXPECT_EQ(tail->indices, (std::vector<std::uint32_t>{2, 3, 1}));

    auto empty = quad();
    empty.vertex_count = 0;
    EXPECT_FALSE(thing_segment_to_engine(quad(), 0, 0));
    // Start 5 plus count 3 ends at 8, past the seven indices.
    EXPECT_FALSE(thing_segment_to_engine(quad(), 5, 3));
    // In 32 bits this start plus 2 wraps round to 1, which would look like a valid end; the range
    // must still be refused.
    EXPECT_FALSE(thing_segment_to_engine(quad(), std::numeric_limits<std::uint32_t>::max(), 2));
    EXPECT_FALSE(thing_segment_to_engine(empty, 0, 3));
}

TEST(StaticMeshData, DamagedSubmeshIsSkippedWithAWarning) {
    // Each case breaks one agreement between the arrays: 11 floats instead of 12 for four
    // vertices, no normals, 7 texture floats instead of 8, a vertex count that the arrays do not
    // match, or index 4 where 3 is the last vertex.
    const struct {
        const char* what;
        void (*damage)(DecodedThingSubmesh&);
    } cases[] = {
        {"positions", [](DecodedThingSubmesh& s) { s.positions.resize(11); }},
        {"normals", [](DecodedThingSubmesh& s) { s.normals.clear(); }},
        {"uvs", [](DecodedThingSubmesh& s) { s.uvs.resize(7); }},
        {"vertex count", [](DecodedThingSubmesh& s) { s.vertex_count = 5; }},
        {"index", [](DecodedThingSubmesh& s) { s.indices[4] = 4; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = quad();
        c.damage(s);
        // Created anew in each case, so that the count below covers only the warning from this one
        // call.
        engine::log::Capture log;
        EXPECT_FALSE(thing_segment_to_engine(s, 0, 6));
        EXPECT_EQ(log.count_containing("skipping segment"), 1u);
    }
}

TEST(StaticMeshData, CenterMovesTheBoxToTheOrigin) {
    SegmentMeshData data;
    EXPECT_EQ(data.center(), glm::vec3(0.0f));
    data.positions = {{0, 0, 0}, {2, 4, 6}};
    // The call returns the old centre and also shifts the positions by it, so the box that spans 0
    // to (2, 4, 6) ends up between -(1, 2, 3) and (1, 2, 3). With no positions the centre is zero.
    EXPECT_EQ(data.center(), glm::vec3(1, 2, 3));
    EXPECT_EQ(data.positions, (std::vector<glm::vec3>{{-1, -2, -3}, {1, 2, 3}}));
}

TEST(StaticMeshData, MeshCarriesTheThreeAttributes) {
    const auto seg = *thing_segment_to_engine(quad(), 0, 6);
    const engine::Mesh mesh = seg.to_mesh();
    EXPECT_EQ(mesh.validate(), "");
    EXPECT_EQ(mesh.vertex_count(), 4u);
    EXPECT_NE(mesh.attribute(engine::mesh_attribute::NORMAL.id), nullptr);
    EXPECT_NE(mesh.attribute(engine::mesh_attribute::UV_0.id), nullptr);
    EXPECT_EQ(*mesh.indices(), seg.indices);
    EXPECT_EQ(seg.positions.size(), 4u);  // the copy left the segment usable
}

TEST(StaticMeshData, BatchOffsetsIndicesAndTransformsNormals) {
    const auto seg = *thing_segment_to_engine(quad(), 0, 6);
    StaticMeshBatch batch;
    ASSERT_TRUE(batch.push(seg, glm::mat4(1.0f)));
    // The scale applies before the translation: vertex 1 goes from x = -1 to -2 and then to 3. Its
    // normal is scaled unevenly too and must come out with length 1 again.
    ASSERT_TRUE(batch.push(seg, glm::scale(glm::translate(glm::mat4(1.0f), {5, 0, 0}), {2, 1, 1})));
    EXPECT_EQ(batch.data.indices[6], 4u);  // the second segment's index 0
    EXPECT_EQ(batch.data.positions[5], glm::vec3(5 - 2.0f, 11, 21));
    EXPECT_EQ(batch.data.normals[5], glm::vec3(-1, 0, 0));

    // A flattened axis: the normal along it has nowhere to go but the fallbacks.
    StaticMeshBatch flat;
    // Same quad with normals along y, the axis that the matrix below flattens. That matrix has no
    // inverse, so the usual inverse-transpose for normals does not exist.
    SegmentMeshData up = seg;
    up.normals.assign(4, glm::vec3(0, 1, 0));
    ASSERT_TRUE(flat.push(seg, glm::scale(glm::mat4(1.0f), {1, 0, 1})));
    ASSERT_TRUE(flat.push(up, glm::scale(glm::mat4(1.0f), {1, 0, 1})));
    EXPECT_EQ(flat.data.positions[1].y, 0.0f);
    EXPECT_EQ(flat.data.normals[0], glm::vec3(-1, 0, 0));  // 3 × 3 part keeps it
    EXPECT_EQ(flat.data.normals[4], glm::vec3(0, 1, 0));   // nothing left: straight up

    // Converting takes the batch as an rvalue, so it is spent afterwards and must not be pushed to
    // again.
    const engine::Mesh mesh = std::move(batch).into_mesh();
    EXPECT_EQ(mesh.vertex_count(), 8u);
    EXPECT_EQ(mesh.validate(), "");
}

TEST(StaticMeshData, BatchRefusesSegmentsThatWouldWrapOrReadPastTheirVertices) {
    // The base is the number of vertices already present, and the base and every new index must
    // fit 32 bits. From 0xFFFFFFFC four more vertices end exactly at index 0xFFFFFFFF, and a fifth
    // has no index left. The last case would wrap to 0 even in a 64-bit sum.
    const struct {
        std::uint64_t existing, added;
        std::optional<std::uint32_t> want;
    } cases[] = {
        {0, 4, 0u},
        {4, 4, 4u},
        {0xFFFFFFFCull, 4, 0xFFFFFFFCu},
        {0xFFFFFFFCull, 5, std::nullopt},
        {0xFFFFFFFFull, 0, 0xFFFFFFFFu},
        {0x100000000ull, 0, std::nullopt},
        {std::numeric_limits<std::uint64_t>::max(), 1, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(batch_index_base(c.existing, c.added), c.want) << c.existing << "+" << c.added;

    auto bad_index = *thing_segment_to_engine(quad(), 0, 6);
    bad_index.indices.push_back(9);
    // Copied from the segment with the bad index, which is then removed again, so the missing
    // normal is the only defect.
    auto short_normals = bad_index;
    short_normals.indices.pop_back();
    short_normals.normals.pop_back();
    StaticMeshBatch batch;
    EXPECT_FALSE(batch.push(bad_index, glm::mat4(1.0f)));
    EXPECT_FALSE(batch.push(short_normals, glm::mat4(1.0f)));
    // A refused push must leave nothing behind, since indices added without their vertices would
    // spoil the whole batch.
    EXPECT_TRUE(batch.data.positions.empty());
    EXPECT_TRUE(batch.data.indices.empty());
}

TEST(StaticMeshData, TextureTokensLoseTheirPlaceholders) {
    // A placeholder is "m_" in either case, then digits, then optional letters. "m_" and "m_ab"
    // lack the digits and "m_1_a" goes on after them, so those stay, as does an empty token.
    const struct {
        std::vector<std::string> tokens;
        std::vector<std::string_view> want;
    } cases[] = {
        {{"m_01", "stone"}, {"stone"}},
        {{"m_01", "M_2b"}, {"m_01", "M_2b"}},  // none would pass: all stay
        {{"M_01", "m_12ab", "m_", "m_ab", "m_1_a", "wood01", ""}, {"m_", "m_ab", "m_1_a", "wood01", ""}},
        {{}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(sanitize_texture_tokens(c.tokens), c.want);
}

TEST(StaticMeshData, ModelOverridesAndRepeatFilter) {
    EXPECT_TRUE(should_force_opaque_static_mesh("MESH\\BUILDING\\m_had033.obj"));
    EXPECT_FALSE(should_force_opaque_static_mesh("M_HAD0331"));
    EXPECT_TRUE(is_authored_translucent_static_mesh("M_NAF028.OBJ"));
    for (const char* stem : {"M_HAZ013", "m_hbd004", "M_HAL090", "M_HAD003", "M_HBT002", "M_NBB007"})
        EXPECT_TRUE(should_preserve_static_mesh_texture_color(stem)) << stem;
    EXPECT_FALSE(should_preserve_static_mesh_texture_color("M_HAZ014"));

    // The filter touches only submeshes with a repeat name. With no name chosen all pass,
    // otherwise only the chosen one does, without regard to case; "m_body" passes whichever is
    // chosen.
    EXPECT_TRUE(passes_repeat_submesh_filter("m_repeat01", std::nullopt));
    EXPECT_TRUE(passes_repeat_submesh_filter("m_repeat01", "M_REPEAT01"));
    EXPECT_FALSE(passes_repeat_submesh_filter("m_repeat02", "m_repeat01"));
    EXPECT_TRUE(passes_repeat_submesh_filter("m_body", "m_repeat01"));
}

TEST(StaticMeshData, EnvironmentSwitches) {
    // Blanks around a value are trimmed, and an unset variable gives the default. Words are
    // accepted in lower or upper case, but the mixed "Yes" does not switch a flag on.
    const struct {
        std::optional<std::string_view> value;
        bool default_value, want;
    } cases[] = {
        {std::nullopt, true, true}, {" yes ", false, true}, {"Yes", false, false}, {"True", true, true},
        {"OFF", true, false},       {"0", true, false},     {"", false, false},    {"TRUE", false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(yeln_client::env_switch::flag_value(c.value, c.default_value), c.want) << c.value.value_or("<unset>");

    ::setenv("YELN_TEST_STATIC_SWITCH", "\ton\n", 1);
    EXPECT_TRUE(env_flag("YELN_TEST_STATIC_SWITCH", false));
    ::unsetenv("YELN_TEST_STATIC_SWITCH");
    EXPECT_FALSE(env_flag("YELN_TEST_STATIC_SWITCH", false));
}
