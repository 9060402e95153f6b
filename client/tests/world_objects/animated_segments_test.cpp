// Segment entries of an animated model (merging, water, fallbacks) and the
// rules of segment materials: kinds, biases, floors, minimum alpha, anchors
// and the spawn report's lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "world_objects/animated_segment_entries.hpp"
#include "world_objects/animated_segment_materials.hpp"
#include "world_objects/animated_spawn_report.hpp"

namespace {

using namespace yeln_client::animated_thing_spawner;
using yeln_thing::types::DecodedThingSubmesh;
using yeln_thing::types::DecodedThingSubmeshMaterialSegment;
using yeln_thing::types::MaterialTrack4D;

// A quad of two triangles repeated `triangles / 2` times over four vertices.
DecodedThingSubmesh quads(std::string name, std::uint32_t triangles) {
    DecodedThingSubmesh s;
    s.name = std::move(name);
    s.vertex_count = 4;
    s.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    s.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    s.uvs = {0, 0, 1, 0, 1, 1, 0, 1};
    // Two triangles go in per turn, so an odd count is rounded up: 6 triangles give 18 indices,
    // and 3 would give 4 triangles.
    for (std::uint32_t t = 0; t < triangles; t += 2) s.indices.insert(s.indices.end(), {0, 1, 2, 0, 2, 3});
    s.index_count = static_cast<std::uint32_t>(s.indices.size());
    s.triangle_count = s.index_count / 3;
    // The first token is a placeholder, so a submesh that falls back to its tokens has to pass
    // over it to reach m_wood.
    s.texture_tokens = {"m_01", "m_wood"};
    return s;
}

// start and count are in indices, not triangles: one quad of quads() is a count of 6.
DecodedThingSubmeshMaterialSegment segment(std::uint32_t start, std::uint32_t count,
                                           std::string texture = "m_wood",
                                           std::optional<std::uint32_t> blend = std::nullopt) {
    DecodedThingSubmeshMaterialSegment m;
    m.texture_name = std::move(texture);
    m.index_start = start;
    m.index_count = count;
    m.material_value = blend;
    return m;
}

// Makes one white key per alpha, 4800 apart. An empty list would give a colour track without keys,
// which is not the same as having no animation.
DecodedThingMaterialAnimation colour(std::vector<float> alphas) {
    DecodedThingMaterialAnimation a;
    MaterialTrack4D t;
    for (std::size_t i = 0; i < alphas.size(); ++i) {
        t.keys.push_back(static_cast<float>(i) * 4800.0f);
        t.values.insert(t.values.end(), {1, 1, 1, alphas[i]});
    }
    a.color = t;
    return a;
}

// The mesh store lives as long as one test, so meshes from several build calls in a test add up.
struct Entries : ::testing::Test {
    engine::Assets<engine::Mesh> meshes;
    std::vector<SegmentEntry> build(DecodedThingMesh mesh, bool merge,
                                    std::string path = "MESH\\BUILDING\\M_X.OBJ") {
        return build_segment_entries(mesh, path, meshes, merge);
    }
};

// Three ranges of one submesh with the same texture become one entry of 3 × 6 = 18 indices, or
// stay three entries when merging is off.
TEST_F(Entries, LikeSegmentsMergeOnlyWhenMergingIsOn) {
    DecodedThingMesh mesh;
    auto sub = quads("m_body", 6);
    sub.material_segments = {segment(0, 6), segment(6, 6), segment(12, 6)};
    mesh.submeshes = {sub};
    const auto merged = build(mesh, true);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].segment_count, 3u);
    EXPECT_EQ(merged[0].mesh_data.indices.size(), 18u);
    EXPECT_EQ(build(mesh, false).size(), 3u);
    // Both builds put their meshes into the same store: 1 merged and 3 separate make 4.
    EXPECT_EQ(meshes.len(), 4u);
}

// Gives four entries: the animated glass, the two plain body ranges as one group, and the two
// stream ranges on their own.
TEST_F(Entries, AnimatedSegmentsComeFirstAndWaterNeverMerges) {
    DecodedThingMesh mesh;
    auto body = quads("m_body", 6);
    // The two plain ranges are not neighbours in the index list, yet they still end up in one
    // group of two.
    body.material_segments = {segment(0, 6), segment(6, 6, "m_glass", 2), segment(12, 6)};
    body.material_segments[1].animation = colour({1.0f, 0.5f});
    auto stream = quads("M_W12", 4);
    // Both ranges share a texture and a submesh, so nothing but their being water keeps them
    // apart.
    stream.material_segments = {segment(0, 6, "m_water"), segment(6, 6, "m_water")};
    mesh.submeshes = {body, stream};
    const auto entries = build(mesh, true);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].texture_name, "m_glass");  // the animated one, before the merged group
    EXPECT_TRUE(entries[0].material_animation);
    EXPECT_EQ(entries[0].blend_code, 2u);
    EXPECT_EQ(entries[1].segment_count, 2u);
    EXPECT_FALSE(entries[1].material_animation);
    EXPECT_EQ(entries[2].segment_name, "M_W12");
    EXPECT_EQ(entries[2].segment_count, 1u);
    EXPECT_NE(entries[2].stream_scroll, glm::vec2(0.0f));
    EXPECT_EQ(entries[0].stream_scroll, glm::vec2(0.0f));
}

TEST_F(Entries, SubmeshesWithoutUsableSegmentsAndFilteredNames) {
    DecodedThingMesh mesh;
    auto bare = quads("m_body", 2);
    // A range of zero indices does not count as a segment, so the submesh yields one entry as if
    // it had none.
    bare.material_segments = {segment(0, 0)};
    mesh.submeshes = {bare, quads("m_light01", 2), quads("m_69", 2), quads("m_hd", 2)};
    const auto entries = build(mesh, true, "MESH\\NATURE\\M_HAL045.OBJ");
    // Of four submeshes, m_light01 and m_69 are dropped; the former stays dropped under another
    // model name, where three remain.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].texture_name, "m_wood");  // the first token that is not a placeholder
    EXPECT_FALSE(entries[0].blend_code);
    EXPECT_EQ(entries[1].segment_name, "m_hd");
    EXPECT_EQ(entries[1].texture_name, "m_wood");
    // m_69 is only excluded from M_HAL045.
    EXPECT_EQ(build(mesh, true, "MESH\\NATURE\\M_OTHER.OBJ").size(), 3u);
}

// Case does not matter and the digits may be absent, but a letter after them or a lost underscore
// makes the name an ordinary one.
TEST(StreamSegments, NamesAreMWAndDigits) {
    for (const char* yes : {"m_w12", "M_W", "M_w0"}) EXPECT_TRUE(is_stream_segment_name(yes)) << yes;
    for (const char* no : {"M_W1a", "m_x1", "m_", "mw1"}) EXPECT_FALSE(is_stream_segment_name(no)) << no;
}

// The counters and the animation are members, so successive run calls in one test share them,
// while googletest builds a fresh fixture with zeroed counters for the next test.
struct Classify : ::testing::Test {
    WaterBiasCounters counters;
    std::optional<DecodedThingMaterialAnimation> animation;
    SegmentClass run(std::string_view segment_name, std::optional<std::uint32_t> blend = std::nullopt,
                     bool article = false, std::string_view asset = "M_X.OBJ", bool image = true) {
        SegmentClassInput in;
        in.asset_name = asset;
        in.texture_name = "m_tex";
        // The input holds a pointer to the member, so a test sets animation before it calls run.
        in.animation = &animation;
        in.blend_code = blend;
        in.article_category = article;
        in.has_image = image;
        in.water = segment_water(segment_name);
        return classify_segment(in, counters);
    }
};

// Water biases count up from 10 and shore biases start at 20, each kind with its own counter. The
// order of the calls therefore decides the numbers: the second water gets 11 although its name
// differs.
TEST_F(Classify, WaterAndShoreCountTheirBiasesAcrossTheScene) {
    const auto w1 = run("m_w12");
    const auto w2 = run("M_W3");
    const auto shore = run("m_shore1");
    const auto plain = run("m_body");
    EXPECT_EQ(w1.kind, SegmentMaterialKind::TransparentWater);
    EXPECT_FLOAT_EQ(w1.bias, 10.0f);
    EXPECT_FLOAT_EQ(w2.bias, 11.0f);
    EXPECT_EQ(shore.kind, SegmentMaterialKind::Shore);
    EXPECT_FLOAT_EQ(shore.bias, 20.0f);
    EXPECT_EQ(shore.shore_tint, 1600u);
    EXPECT_EQ(plain.kind, SegmentMaterialKind::OpaqueTextured);
    EXPECT_FLOAT_EQ(plain.bias, 0.0f);
    EXPECT_EQ(run("m_body", std::nullopt, false, "M_X.OBJ", false).kind,
              SegmentMaterialKind::OpaqueUntextured);
    // The two plain segments leave both counters alone.
    EXPECT_EQ(counters.water, 2u);
    EXPECT_EQ(counters.shore, 1u);
}

TEST_F(Classify, BlendCodesAndColourTracksChooseTheEffectKinds) {
    struct Case {
        std::vector<float> alphas;  // empty: no animation
        std::optional<std::uint32_t> blend;
        bool article;
        SegmentMaterialKind kind;
    };
    using K = SegmentMaterialKind;
    const Case cases[] = {
        {{}, 1u, false, K::Additive},
        {{}, 3u, false, K::AlphaBlend},
        {{0.5f}, std::nullopt, false, K::OpaqueTextured},  // not an article: opaque whatever the alpha
        {{1.0f, 0.85f}, std::nullopt, true, K::Additive},
        {{1.0f, 0.9f}, std::nullopt, true, K::AlphaBlend},
        {{1.0f, 0.995f}, std::nullopt, true, K::OpaqueTextured},
    };
    for (const auto& c : cases) {
        // An empty alpha list must become no animation here, because colour({}) would still hold a
        // track.
        animation = c.alphas.empty() ? std::nullopt : std::optional(colour(c.alphas));
        const auto got = run("m_fx", c.blend, c.article);
        EXPECT_EQ(got.kind, c.kind) << c.alphas.size() << " " << c.blend.value_or(0);
        // Neither effect kind comes from water, so the bias is the plain floor of 200.
        if (got.kind == K::Additive || got.kind == K::AlphaBlend) EXPECT_FLOAT_EQ(got.bias, 200.0f);
    }
    // The login fireflies blend and stand at 800 whatever they are.
    animation.reset();
    const auto firefly = run("m_fx", std::nullopt, false, "M_HAL048.OBJ");
    EXPECT_EQ(firefly.kind, K::AlphaBlend);
    EXPECT_FLOAT_EQ(firefly.bias, 800.0f);
    // The asset name outranks the water count: a first water segment would get 10, but this one is
    // lifted to 800.
    EXPECT_FLOAT_EQ(run("m_w1", std::nullopt, false, "M_HAL048.OBJ").bias, 800.0f);
}

// The lowest alpha is taken from the track: 0.4 stays 0.4 for an ordinary asset but is raised to
// 0.72 for M_HAL048.OBJ, and without an animation the answer is 1.
TEST(SegmentMaterials, MinimumAlphaAnchorsAndTheStandardTable) {
    EXPECT_FLOAT_EQ(material_minimum_alpha_for_asset("M_HAL048.OBJ", colour({1.0f, 0.4f})), 0.72f);
    EXPECT_FLOAT_EQ(material_minimum_alpha_for_asset("M_HAL048.OBJ", std::nullopt), 1.0f);
    EXPECT_FLOAT_EQ(material_minimum_alpha_for_asset("M_X.OBJ", colour({1.0f, 0.4f})), 0.4f);

    const std::array<float, 3> a{1, 2, 3};
    // The height is zeroed for the bare file name in either case. With a folder in front or
    // without the extension the name does not match, and y stays 2.
    EXPECT_EQ(corrected_animated_thing_anchor("M_HBL006.OBJ", a)[1], 0.0f);
    EXPECT_EQ(corrected_animated_thing_anchor("m_hbl006.OBJ", a)[1], 0.0f);
    EXPECT_EQ(corrected_animated_thing_anchor("MESH\\ARTICLE\\M_HBL006.OBJ", a)[1], 2.0f);
    EXPECT_EQ(corrected_animated_thing_anchor("M_HBL006", a)[1], 2.0f);

    engine::Assets<engine::Image> images;
    const auto image = images.add(engine::Image{});
    SegmentClass c;
    c.kind = SegmentMaterialKind::Shore;
    c.bias = 20.0f;
    const auto shore = segment_standard_material(c, image, "m_sand", false);
    EXPECT_EQ(shore.alpha_mode, engine::AlphaMode::Blend);
    // The class bias is negated on its way into the material: 20 becomes -20.
    EXPECT_EQ(shore.depth_bias.constant, -20);
    EXPECT_FLOAT_EQ(shore.base_color.a, 0.9f);
    EXPECT_GT(shore.base_color.r, 1.0f);  // the 1.6 brightening
    EXPECT_TRUE(shore.unlit);
    EXPECT_EQ(shore.cull_mode, engine::gpu::CullMode::None);
    // Untextured: the grey fallback and no bias.
    const auto grey = segment_standard_material(c, std::nullopt, "m_sand", false);
    // The class is still the shore one with a bias of 20, so the absent image alone brings the
    // bias to 0.
    EXPECT_EQ(grey.depth_bias.constant, 0);
    EXPECT_FALSE(grey.base_color_texture);
    c.kind = SegmentMaterialKind::OpaqueTextured;
    const auto opaque = segment_standard_material(c, image, "m_wood", false);
    EXPECT_EQ(opaque.alpha_mode, engine::AlphaMode::Mask);
    EXPECT_FLOAT_EQ(opaque.alpha_cutoff, 0.3f);
}

// The lines come in a fixed order: three summary lines, up to twelve asset lines, then one line
// for each level-of-detail switch that is on.
TEST(SpawnReportLines, ShortAndLongFormsAndTheTwelveBusiestAssets) {
    SpawnReport r;
    r.placements_spawned = 40;
    r.unique_meshes = 20;
    // Counts run from 0 to 6 over twenty assets. M_106 and M_113 tie at 6 and print in name order;
    // the eight least used are left out.
    for (int i = 0; i < 20; ++i) r.assets["M_" + std::to_string(100 + i) + ".OBJ"].placements = i % 7;
    ReportSettings s;
    const auto lines = spawn_report_lines(r, s);
    ASSERT_EQ(lines.size(), 3u + 12u + 2u);
    EXPECT_EQ(lines[0],
              "Animated Things: 40 spawned, 20 unique meshes, 0 shared segment materials (0 GPU-buffered), 0 "
              "shared "
              "particle materials\n");
    // Searching backwards from position 0 can match just at the start, so this is a prefix test.
    EXPECT_EQ(lines[3].rfind("[ANIM-DIAG] asset=M_106.OBJ placements=6 ", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4].rfind("[ANIM-DIAG] asset=M_113.OBJ placements=6 ", 0), 0u) << lines[4];
    EXPECT_EQ(lines[15],
              "[ANIM-LOD] proxy_distance=120.0 proxy_mesh_entities=0 replaceable_full_segments=0\n");
    EXPECT_EQ(lines[16],
              "[ANIM-LOD] effect_distance=100.0 effect_fade_range=32.0 effect_segments=0 "
              "default_assets=STAGE.OBJ\n");

    s.skip_water = true;
    s.proxy_lod = s.effect_lod = false;
    r.assets.clear();
    r.collision_triangles = 4;
    const auto skipped = spawn_report_lines(r, s);
    // Without assets and with both level-of-detail switches off, three summary lines are left, and
    // the four collision triangles add a fourth.
    ASSERT_EQ(skipped.size(), 4u);
    EXPECT_TRUE(skipped[0].ends_with("(water skip: true, particle skip: false)\n")) << skipped[0];
    EXPECT_EQ(skipped[3], "Animated Collision Platforms: 4 m_hd triangles collected\n");
}

}  // namespace
