/*
 * Builds small meshes in memory and follows them along the path from decoded submesh to drawable
 * group: group_gpu_segments sorts the segments into a map by material key, and
 * build_gpu_mesh_groups merges the entries of a key into one engine mesh in an asset store. The
 * builder needs the same decoded mesh again along with the map. A separate test checks how a
 * group's flags, texture and fog choose its material. The tests share the helpers below but no
 * state.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "world_objects/gpu_mesh_groups.hpp"

using namespace yeln_client;
using namespace yeln_client::animated_thing_spawner;
using yeln_thing::types::DecodedThingMesh;
using yeln_thing::types::DecodedThingSubmesh;

namespace {

// A submesh of `triangles` triangles over 3 vertices each, one material segment a texture given.
DecodedThingSubmesh sub(std::string name, std::uint32_t triangles, std::vector<std::optional<std::string>> textures,
                        std::optional<std::uint32_t> blend = std::nullopt) {
    DecodedThingSubmesh s;
    s.name = std::move(name);
    // The x values are 1, 2 and 3 while y and z are constant, so a mirrored or misplaced vertex
    // shows up in x. All triangles of the submesh reuse these three vertices.
    for (std::uint32_t v = 0; v < 3; ++v) s.positions.insert(s.positions.end(), {1.0f + v, 2.0f, 3.0f});
    s.normals = std::vector<float>(9, 0.0f);
    s.uvs = std::vector<float>(6, 0.5f);
    for (std::uint32_t t = 0; t < triangles; ++t) s.indices.insert(s.indices.end(), {0, 1, 2});
    s.vertex_count = 3;
    s.index_count = 3 * triangles;
    s.triangle_count = triangles;
    std::uint32_t start = 0;
    // The indices are split evenly: 2 triangles and one texture give one segment of 6 indices.
    // Without textures the guard avoids a division by zero, and the loop below then adds no
    // segment at all.
    const std::uint32_t per = textures.empty() ? 0 : s.index_count / static_cast<std::uint32_t>(textures.size());
    for (auto& t : textures) {
        yeln_thing::types::DecodedThingSubmeshMaterialSegment seg;
        seg.texture_name = t;
        seg.material_value = blend;
        seg.index_start = start;
        seg.index_count = per;
        start += per;
        s.material_segments.push_back(seg);
    }
    return s;
}

std::optional<std::uint32_t> nodes(std::string_view name) {
    if (name == "m_arm") return 1;
    if (name == "m_leg") return 2;
    return std::nullopt;
}

std::size_t entries(const std::map<SegmentMaterialKey, std::vector<GpuGroupEntry>>& g) {
    // Sums over all keys, so a test can ask how many segments survived without caring how they
    // were divided into groups.
    std::size_t n = 0;
    for (const auto& [k, v] : g) n += v.size();
    return n;
}

}  // namespace

TEST(GpuMeshGroups, SegmentsGroupByKey) {
    DecodedThingMesh mesh;
    // Three submeshes share texture and blend value, while m_glow differs in both, hence the two
    // groups expected below.
    mesh.submeshes = {sub("m_arm", 2, {"m_wood"}), sub("m_leg", 2, {"m_wood"}), sub("m_tail", 2, {"m_wood"}),
                      sub("m_glow", 2, {"m_fx"}, 1u)};
    const auto groups = group_gpu_segments(mesh, "MESH\\M_X.OBJ", nodes);
    ASSERT_EQ(groups.size(), 2u);
    SegmentMaterialKey wood;
    wood.texture_path = "m_wood";
    wood.kind = static_cast<std::uint16_t>(SegmentMaterialKind::OpaqueTextured);
    ASSERT_TRUE(groups.contains(wood));
    // Nodes travel with the entries; a submesh named like no node is bound to node 0.
    const auto& w = groups.at(wood);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_EQ(w[0].node, 1u);
    EXPECT_EQ(w[1].node, 2u);
    EXPECT_EQ(w[2].node, 0u);

    engine::Assets<engine::Mesh> meshes;
    const auto built = build_gpu_mesh_groups(mesh, "MESH\\M_X.OBJ", "M_X.OBJ", groups, meshes);
    ASSERT_EQ(built.size(), 2u);
    // The order of the built groups is not part of what is tested, so the two are told apart by
    // their flag.
    const auto& opaque = built[0].opaque ? built[0] : built[1];
    const auto& additive = built[0].opaque ? built[1] : built[0];
    EXPECT_TRUE(additive.additive);
    EXPECT_FALSE(additive.opaque);
    EXPECT_EQ(opaque.entry_count, 3u);
    const auto* m = meshes.get(opaque.mesh.id());
    // Three entries of 3 vertices each: vertices are appended per entry, not shared between
    // submeshes.
    EXPECT_EQ(m->vertex_count(), 9u);
    EXPECT_TRUE(m->validate().empty()) << m->validate();
    // Mirrored: x negated, each triangle (a, b, c) as (a, c, b), offset by the vertices before.
    const auto* pos = reinterpret_cast<const glm::vec3*>(m->attribute(0)->data.data());
    EXPECT_EQ(pos[0], glm::vec3(-1, 2, 3));
    // Indices 0 to 5 are the two triangles of m_arm, so index 6 starts m_leg. Its vertices begin
    // at 3, which turns (0, 1, 2) into (3, 4, 5) and, with the winding swapped, into (3, 5, 4).
    EXPECT_EQ(std::vector<std::uint32_t>(m->indices()->begin() + 6, m->indices()->begin() + 9),
              (std::vector<std::uint32_t>{3, 5, 4}));
    const auto* joints = reinterpret_cast<const glm::uvec4*>(
        m->attribute(gpu_animated_thing_material::JOINT_INDEX_ATTRIBUTE.id)->data.data());
    // Vertex 3 is the first one of m_leg, so its first joint is node 2 and the other three stay 0.
    EXPECT_EQ(joints[3], glm::uvec4(2, 0, 0, 0));
}

TEST(GpuMeshGroups, WhatIsLeftOut) {
    struct Case {
        const char* what;
        std::vector<DecodedThingSubmesh> subs;
        std::size_t want_entries;
    };
    auto zero = sub("m_body", 2, {"m_wood"});
    // The segment stays in the list with a count of 0. That differs from having no segments, which
    // is the shore case further down.
    zero.material_segments[0].index_count = 0;
    auto shore = sub("m_shore01", 2, {});
    // The m_hd rows with 64 and 65 triangles pin the limit on both sides. The row with m_hd alone
    // shows that the choice depends on the other submeshes too, not just on name and size.
    const Case cases[] = {
        {"segments of count 0 give nothing, no whole-submesh fallback", {zero}, 0},
        {"a small plate beside a visible part is left out", {sub("m_body", 2, {"m_wood"}), sub("m_hd", 64, {"m_wood"})}, 1},
        {"a plate of 65 triangles stays", {sub("m_body", 2, {"m_wood"}), sub("m_hd", 65, {"m_wood"})}, 2},
        {"a plate as the only visible part stays", {sub("m_hd", 10, {"m_wood"})}, 1},
        {"a lamp plane is not drawn", {sub("m_body", 2, {"m_wood"}), sub("m_light01", 2, {"m_glow"})}, 1},
    };
    for (const Case& c : cases) {
        DecodedThingMesh mesh;
        mesh.submeshes = c.subs;
        EXPECT_EQ(entries(group_gpu_segments(mesh, "MESH\\M_X.OBJ", nodes)), c.want_entries) << c.what;
    }
    // A shore submesh without segments groups as transparent water.
    DecodedThingMesh shore_mesh;
    shore_mesh.submeshes = {shore};
    const auto g = group_gpu_segments(shore_mesh, "MESH\\M_X.OBJ", nodes);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g.begin()->first.kind, static_cast<std::uint16_t>(SegmentMaterialKind::TransparentWater));
}

TEST(GpuMeshGroups, DamagedEntriesAndEmptyGroupsMakeNoMesh) {
    DecodedThingMesh mesh;
    auto bad = sub("m_body", 2, {"m_wood"});
    // Index 4 belongs to the second triangle. The first one is still good, yet the whole entry is
    // dropped, as the vertex count at the end shows.
    bad.indices[4] = 7;  // past the three vertices
    auto empty = sub("m_arm", 2, {"m_stone"});
    // vertex_count still says 3 here, so the outcome must come from the positions really present.
    empty.positions.clear();
    auto good = sub("m_leg", 2, {"m_wood"});
    mesh.submeshes = {bad, empty, good};
    engine::Assets<engine::Mesh> meshes;
    const auto built = build_gpu_mesh_groups(mesh, "MESH\\M_X.OBJ", "M_X.OBJ",
                                             group_gpu_segments(mesh, "MESH\\M_X.OBJ", nodes), meshes);
    ASSERT_EQ(built.size(), 1u);  // the stone group had no vertices
    EXPECT_EQ(built[0].entry_count, 1u);  // the damaged body is skipped, the leg stays
    // The 3 vertices are those of the leg; the skipped body left none behind in the shared wood
    // group.
    EXPECT_EQ(meshes.get(built[0].mesh.id())->vertex_count(), 3u);
}

TEST(GpuMeshGroups, MaterialsFollowKindTextureAndFog) {
    const gpu_animated_thing_material::SceneLightingUniforms lit{{0.1f, 0.2f, 0.3f}, {1, 1, 1}, {0, -1, 0}};
    runtime_thing_asset::RuntimeThingMeshGroup opaque;
    opaque.opaque = true;
    // A default handle is enough, because the material choice looks at whether a texture is given.
    const engine::Handle<engine::Image> image{};
    struct Case {
        const char* what;
        bool blended, additive, textured;
        engine::AlphaMode mode;
        float cutoff;
    };
    const Case cases[] = {
        {"opaque textured", false, false, true, engine::AlphaMode::Mask, 0.3f},
        {"opaque untextured", false, false, false, engine::AlphaMode::Opaque, 0.0f},
        {"additive", false, true, true, engine::AlphaMode::Add, 0.0f},
        {"blended", true, false, true, engine::AlphaMode::Blend, 0.0f},
    };
    for (const Case& c : cases) {
        // The copy keeps opaque set to true in all four cases, so the additive and blended flags
        // must win over it.
        auto g = opaque;
        g.blended = c.blended;
        g.additive = c.additive;
        const auto m = gpu_group_material(g, c.textured ? std::optional(image) : std::nullopt, std::nullopt, lit);
        EXPECT_EQ(m.alpha_mode, c.mode) << c.what;
        // Without fog the first three values are 0, 0, 1. The fourth carries the alpha cutoff,
        // which is 0.3 just for the masked case.
        EXPECT_EQ(m.uniform.fog_params, glm::vec4(0, 0, 1, c.cutoff)) << c.what;
        EXPECT_EQ(m.uniform.fog_color, glm::vec4(0.0f)) << c.what;
    }
    const auto fogged = gpu_group_material(opaque, std::nullopt, scene_lighting::FogSettings{{0.5f, 0.6f, 0.7f}, 10, 90}, lit);
    // With fog the values are the switch, then start and end. The cutoff is 0 because this group
    // has no texture.
    EXPECT_EQ(fogged.uniform.fog_params, glm::vec4(1, 10, 90, 0));
    EXPECT_EQ(fogged.uniform.fog_color, glm::vec4(0.5f, 0.6f, 0.7f, 1.0f));
    EXPECT_EQ(fogged.uniform.lighting.ambient, glm::vec3(0.1f, 0.2f, 0.3f));
    // All bits set is no real slot: a material built here has not been given a palette yet.
    EXPECT_EQ(fogged.pose_palette_binding.slot, 0xffffffffu);
}
