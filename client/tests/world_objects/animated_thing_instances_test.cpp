// The scene's animated things from a synthetic scene: three placements of two
// models (nodes, a water stream, an additive glow, a colour-animated card and
// an m_hd plate), the entity tree, material sharing and depth biases, the
// renderer switch, the legion station's built-ins, the report and the
// collision plates.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <set>
#include <map>
#include <string>
#include <vector>

#include <engine/ecs/world.hpp>
#include <engine/render/camera.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <yeln_fixture/act.hpp>
#include <yeln_fixture/dds.hpp>
#include <yeln_fixture/lio.hpp>
#include <yeln_fixture/node_tree.hpp>
#include <yeln_fixture/sce.hpp>
#include <yeln_fixture/thing.hpp>

#include "../catalog_fixture.hpp"
#include "../scene/scene_fixture.hpp"
#include "core/scene_mesh_identity.hpp"
#include "scene/scene_roots.hpp"
#include "scene/scrolling_uv.hpp"
#include "statics/static_thing_spawner.hpp"
#include "world_objects/animated_light_cards.hpp"
#include "world_objects/animated_thing_components.hpp"
#include "world_objects/animated_thing_hooks.hpp"
#include "world_objects/animated_thing_lods.hpp"
#include "world_objects/gpu_mesh_groups.hpp"
#include "world_objects/thing_particle.hpp"
#include "world_objects/animated_thing_instances.hpp"
#include "world_objects/thing_animation_system.hpp"

namespace {

using namespace yeln_client;
using namespace yeln_client::animated_thing_spawner;
using animated_scene_material::AnimatedSceneMaterial;
using scene_fixture::ScopedEnv;
using Files = std::map<std::string, std::vector<std::uint8_t>>;

// Scene units per world unit. at() multiplies by it to make stored coordinates, and the spawned
// placements carry 1 / 5 = 0.2 as their scale.
constexpr float SCALE = 5.0f;  // the frame is 0 .. 256, centre 128

// Packs a geometry and one material record into a submesh. The 4 passed to the footer prefix is
// the same number the tests pass to thing_file.
yeln_fixture::ThingSubmesh submesh(std::string name, yeln_fixture::MeshGeometry geometry,
                                   yeln_fixture::MaterialRecordSpec record) {
    yeln_fixture::ThingSubmesh s;
    s.name = std::move(name);
    s.geometry = std::move(geometry);
    const auto prefix = yeln_fixture::thing_footer_prefix(4, yeln_fixture::ThingFooterSpec{});
    const auto region = yeln_fixture::material_region({}, {std::move(record)});
    s.region.assign(prefix.begin(), prefix.end());
    // The material region must follow the footer prefix directly, as the two are joined into one
    // run of bytes.
    s.region.insert(s.region.end(), region.begin(), region.end());
    return s;
}

// A material record with an explicit blend code. The glow uses code 1, which ends up as an
// additive material.
yeln_fixture::MaterialRecordSpec blended(std::string token, std::uint32_t blend) {
    auto r = yeln_fixture::material_record(std::move(token));
    r.material_value = blend;
    return r;
}

// The two nodes every model has: a root and, below it, a swinging arm.
std::vector<yeln_fixture::TreeNode> nodes() {
    // clip() animates nodes of the same two names, so both get a binding, and the decoding line in
    // the first scene test reports 2 nodes and 2 bindings.
    return {yeln_fixture::tree_node("m_root",
                                    {yeln_fixture::tree_node("m_arm").with_words(0, 2, 0).with_flags(1)})
                .with_flags(1)};
}

// The arm rests at height 2 and turns from no rotation at time 0 to a quarter turn about y at
// 4800, since 0.7071 is the sine and cosine of 45 degrees. The root has one position key and does
// not move.
std::vector<std::uint8_t> clip() {
    yeln_fixture::ActFile act;
    auto arm = yeln_fixture::act_node("m_arm");
    arm.position_key(0, 0, 2, 0).rotation_key(0, 0, 0, 0, 1).rotation_key(4800, 0, 0.7071f, 0, 0.7071f);
    act.nodes = {yeln_fixture::act_node("m_root").position_key(0, 0, 0, 0), arm};
    return yeln_fixture::act_file(act);
}

// Turns world coordinates into the stored form, where x runs the other way. at(1, 100, 50) stores
// x = 5 × (256 - 100) = 780 and z = 5 × 50 = 250, and spawning has to undo this. The casts drop
// any fraction of a scene unit.
yeln_fixture::SceObjectPlacementSpec at(std::uint32_t definition, float x, float z) {
    yeln_fixture::SceObjectPlacementSpec p;
    p.definition_id = definition;
    p.x = static_cast<std::int32_t>(SCALE * (256.0f - x));
    p.z = static_cast<std::int32_t>(SCALE * z);
    return p;
}

// Holds the world, the asset stores and the game files of one test. SetUp fills files, spawn turns
// them into a catalog and runs the spawner, and the helpers below find the resulting entities.
// World and stores are kept between spawn calls, so a second call adds to what the first one left.
struct AnimatedScene : ::testing::Test {
    // Entries may be added freely before the first spawn. After that the catalog is kept, and a
    // later change shows only once catalog has been reset.
    Files files;
    std::optional<yeln_client_test::TestCatalog> catalog;
    engine::World world;
    engine::Assets<engine::Mesh> meshes;
    engine::Assets<engine::StandardMaterial> standard;
    engine::Assets<AnimatedSceneMaterial> animated;
    engine::Assets<engine::Image> images;
    runtime_thing_asset::RuntimeAssetStore runtime;
    engine::Assets<gpu_animated_thing_material::GpuAnimatedThingMaterial> gpu;
    mesh_debug_records::MeshDebugRecords records;
    yeln_sce::terrain_scene::TerrainSceneAssets terrain;
    // Passed to the spawner with the scene. Clearing it makes colour-animated segments use
    // standard materials.
    bool shared = true;

    void SetUp() override {
        // Four zero heights make flat ground, which a test can then raise through height_offset
        // alone.
        terrain.heightmap.width = terrain.heightmap.height = 2;
        terrain.heightmap.heights = {0, 0, 0, 0};
        // In order: units per world unit, world minimum, maximum and size. spawn passes the same
        // four numbers as the scene's frame, and the two have to agree.
        terrain.world_config = {SCALE, 0.0f, 256.0f, 256.0f};
        // A mill: a wooden body, a water stream, an additive glow and a walkable plate.
        files["MESH\\BUILDING\\M_MILL.OBJ"] = yeln_fixture::thing_file(
            4, nodes(),
            {submesh("m_body", yeln_fixture::lit_box_geometry({-1, 0, -1}, {1, 2, 1}),
                     yeln_fixture::material_record("m_wood")),
             submesh("m_w01", yeln_fixture::lit_box_geometry({-3, 0, 2}, {3, 0.1f, 4}),
                     yeln_fixture::material_record("m_water")),
             submesh("m_glow", yeln_fixture::lit_box_geometry({-0.5f, 2, -0.5f}, {0.5f, 3, 0.5f}),
                     blended("m_wood", 1)),
             submesh("m_hd", yeln_fixture::box_geometry({-2, 0, -2}, {2, 0.5f, 2}),
                     yeln_fixture::material_record("m_wood"))});
        // A model's clip has the model's name and folder with another extension, so a model a test
        // adds gets its own ACT entry too.
        files["MESH\\BUILDING\\M_MILL.ACT"] = clip();
        // A lantern of the article folder whose card's colour pulses (alpha 0.9 to 1).
        auto pulse = yeln_fixture::material_record(
            "m_card",
            {yeln_fixture::MaterialTrackSpec(4, {0.0f, 4800.0f}, {1, 1, 1, 0.9f, 1, 0.5f, 0.5f, 1})});
        // m_arm is named like a node and hangs on it, while no node is called m_card. That lets
        // one model cover both ways of choosing a parent.
        files["MESH\\ARTICLE\\M_LANTERN.OBJ"] = yeln_fixture::thing_file(
            4, nodes(),
            {submesh("m_arm", yeln_fixture::lit_box_geometry({-1, 0, -1}, {1, 1, 1}),
                     yeln_fixture::material_record("m_card")),
             submesh("m_card", yeln_fixture::lit_box_geometry({-1, 1, 0}, {1, 2, 0.01f}), pulse)});
        files["MESH\\ARTICLE\\M_LANTERN.ACT"] = clip();
        files["MESH\\BUILDING\\M_WOOD.DDS"] = yeln_fixture::solid_rgba_dds(4, 4, {200, 150, 100, 255});
        files["MESH\\BUILDING\\M_WATER.DDS"] = yeln_fixture::solid_rgba_dds(4, 4, {40, 90, 140, 200});
        // Textures stand in the folder of the model that uses them. This one exists for articles
        // alone, so a building that uses m_card needs a copy of its own.
        files["MESH\\ARTICLE\\M_CARD.DDS"] = yeln_fixture::solid_rgba_dds(4, 4, {250, 240, 120, 255});
    }

    std::vector<std::uint8_t> scene() const {
        // The second number picks the folder: 0 goes with the files under BUILDING and 1 with
        // those under ARTICLE. The first is the id that at() refers to.
        const std::vector<yeln_fixture::SceObjectDefinitionSpec> defs = {{1, 0, 0, "m_mill"},
                                                                         {2, 1, 0, "m_lantern"}};
        // The lantern stands between the mills, so placements 0 and 2 are mills and 1 is the
        // lantern wherever a test indexes them.
        const std::vector<yeln_fixture::SceObjectPlacementSpec> placed = {at(1, 100, 50), at(2, 110, 60),
                                                                          at(1, 120, 70)};
        return yeln_fixture::SceWriter().zeros(3).placements(defs, placed).take();
    }

    // Runs the spawner once and applies its commands, so the returned entities can be queried at
    // once. The scene id matters: \"30400\" brings in the station's own buildings.
    AnimatedSpawnResult spawn(const std::vector<std::uint8_t>& sce, std::string_view scene_id = "10300",
                              const AnimatedSpawnHooks& hooks = {}) {
        // Built on the first call and reused later, so repeated spawns in a test read the same
        // files.
        if (!catalog) catalog.emplace(yeln_client_test::catalog_of(files));
        engine::CommandQueue queue;
        engine::Commands commands(world, queue);
        const AnimatedThingScene s{sce,          scene_id, {SCALE, 0.0f, 256.0f, 256.0f}, &terrain, shared,
                                   std::nullopt, nullptr};
        auto result = spawn_animated_thing_instances(
            commands, AnimatedThingStores{meshes, standard, animated, images, runtime, gpu}, catalog->catalog,
            s, records, hooks);
        // The spawner only queues its work. Before this line the root in the result has none of
        // its components or children in the world.
        queue.apply(world);
        return result;
    }

    // Looks at the direct children of the result's root, so things from an earlier spawn in the
    // same world are not counted. The root must exist, as it is dereferenced unchecked.
    std::vector<engine::Entity> placements(const AnimatedSpawnResult& r) {
        std::vector<engine::Entity> out;
        for (const engine::Entity e : world.children(*r.root))
            if (world.has<AnimatedThingPlacement>(e)) out.push_back(e);
        return out;
    }
    // Every entity below `e` with a mesh, by the segment's mesh vertex count is not
    // known here, so by name of the node it hangs on and the order of spawning.
    void collect_segments(engine::Entity e, std::vector<engine::Entity>& out) {
        // Goes depth first and takes an entity before its descendants. The tests index the result
        // by position, for example body, stream, glow and plate for a mill, so they depend on this
        // order.
        for (const engine::Entity c : world.children(e)) {
            if (world.has<engine::Mesh3d>(c)) out.push_back(c);
            collect_segments(c, out);
        }
    }
    std::vector<engine::Entity> segments(engine::Entity placement) {
        std::vector<engine::Entity> out;
        collect_segments(placement, out);
        return out;
    }
    // Null means that the entity has no standard material or that its handle no longer resolves.
    // Tests use it to tell a standard material from the other kinds.
    const engine::StandardMaterial* standard_of(engine::Entity e) {
        const auto* m = world.get<engine::MeshMaterial3d<engine::StandardMaterial>>(e);
        return m ? standard.get(m->handle) : nullptr;
    }
    // Lets tests compare which material is used rather than what it looks like. Two entities
    // without a standard material also compare equal, so the tests look at the material itself as
    // well.
    std::optional<engine::AssetId<engine::StandardMaterial>> standard_id(engine::Entity e) {
        const auto* m = world.get<engine::MeshMaterial3d<engine::StandardMaterial>>(e);
        return m ? std::optional(m->handle.id()) : std::nullopt;
    }
};

// Walks the tree from the root to the arm for three placements of two models, and checks that
// name, place, edit data and debug record are all filled from the scene.
TEST_F(AnimatedScene, PlacementsBecomeNodeTreesBelowOneRoot) {
    // The decoding lines go to stderr, so the capture has to surround the spawn.
    testing::internal::CaptureStderr();
    const auto r = spawn(scene());
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r.root);
    // The root stands half a unit off the centre 128, to one side in x and the other in z. The
    // placements below are measured from 128 itself, so they carry no half units.
    EXPECT_EQ(world.get<engine::Transform>(*r.root)->translation, glm::vec3(127.5f, 0.0f, 128.5f));
    EXPECT_TRUE(world.has<AnimatedThingRoot>(*r.root));
    // One decoding line per model, whatever its placements.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n') >= 2, true);
    EXPECT_NE(err.find("Animated THING: M_MILL.OBJ (2 nodes, 2 bindings"), std::string::npos) << err;
    // The first and the last match are the same position, so the line occurs once although two
    // mills are placed.
    EXPECT_EQ(err.find("Animated THING: M_MILL.OBJ"), err.rfind("Animated THING: M_MILL.OBJ"));
    EXPECT_EQ(r.report.unique_meshes, 2u);
    EXPECT_EQ(r.report.placements_spawned, 3u);

    const auto placed = placements(r);
    ASSERT_EQ(placed.size(), 3u);
    const auto* first = world.get<engine::Transform>(placed[0]);
    // The stored 780 comes back as x = 100, and 100 - 128 = -28 is the place below the root; z is
    // 50 - 128 = -78.
    EXPECT_NEAR(first->translation.x, 100.0f - 128.0f, 1e-3f);
    EXPECT_NEAR(first->translation.z, 50.0f - 128.0f, 1e-3f);
    EXPECT_FLOAT_EQ(first->scale.x, 0.2f);
    EXPECT_EQ(world.get<MeshNameTag>(placed[0])->name, "m_mill");
    const auto* editable = world.get<gm_mesh_editor::SceneMeshEditable>(placed[1]);
    ASSERT_NE(editable, nullptr);
    // The id is built from numbers and the upper-case model name without its extension. The scene
    // id, passed as text, is kept as a number.
    EXPECT_EQ(editable->mesh_id, "animated:1:2:M_LANTERN");
    EXPECT_EQ(editable->scene_id, 10300u);
    EXPECT_TRUE(world.has<thing_animation_system::ThingAnimationInstance>(placed[0]));

    // placement → full detail → m_root → m_arm, the arm animated by its binding.
    const auto full = world.children(placed[0]);
    ASSERT_EQ(full.size(), 1u);
    EXPECT_TRUE(world.has<AnimatedThingFullLod>(full[0]));
    const auto roots = world.children(full[0]);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(world.get<engine::Name>(roots[0])->name, "m_root");
    engine::Entity arm{};
    for (const engine::Entity c : world.children(roots[0]))
        if (const auto* n = world.get<engine::Name>(c); n && n->name == "m_arm") arm = c;
    ASSERT_TRUE(world.is_alive(arm));
    ASSERT_NE(world.get<thing_animation_system::ThingAnimationNode>(arm), nullptr);
    // Height 2 is the arm's position key in clip().
    EXPECT_NEAR(world.get<engine::Transform>(arm)->translation.y, 2.0f, 1e-5f);

    // One record per placement, in scene order, with the same centred coordinates as the
    // placement's transform.
    ASSERT_EQ(records.records.size(), 3u);
    EXPECT_EQ(records.records[1].name, "m_lantern");
    EXPECT_NEAR(records.records[1].position.x, 110.0f - 128.0f, 1e-3f);
}

// Materials are shared when nothing about them differs, and kept apart where a depth bias must be
// unique. The expected numbers follow from the two mills and one lantern of scene().
TEST_F(AnimatedScene, SegmentsShareMaterialsAndTakeTheirDepthBiases) {
    const auto r = spawn(scene());
    const auto placed = placements(r);
    ASSERT_EQ(placed.size(), 3u);
    const auto mill_a = segments(placed[0]);
    const auto mill_b = segments(placed[2]);
    ASSERT_EQ(mill_a.size(), 4u);  // body, stream, glow, plate
    ASSERT_EQ(mill_b.size(), 4u);
    // Opaque body and plate: one material for both placements and both submeshes.
    EXPECT_EQ(standard_id(mill_a[0]), standard_id(mill_b[0]));
    // The body is a lit box and the plate a plain one, yet the same texture and kind are enough to
    // share a material.
    EXPECT_EQ(standard_id(mill_a[0]), standard_id(mill_a[3]));
    EXPECT_EQ(standard_of(mill_a[0])->alpha_mode, engine::AlphaMode::Mask);
    // The stream: its own material per placement, biases 10 and 11, a scrolling texture.
    EXPECT_NE(standard_id(mill_a[1]), standard_id(mill_b[1]));
    EXPECT_EQ(standard_of(mill_a[1])->depth_bias.constant, -10);
    // The water counter runs on from the first mill to the second, so the later stream gets 11,
    // negated in the material. A shared material could not hold both values.
    EXPECT_EQ(standard_of(mill_b[1])->depth_bias.constant, -11);
    EXPECT_EQ(standard_of(mill_a[1])->alpha_mode, engine::AlphaMode::Blend);
    EXPECT_NE(world.get<scrolling_uv::ScrollingUv>(mill_a[1]), nullptr);
    // The glow: additive with the effect floor of 200, shared by both mills.
    EXPECT_EQ(standard_of(mill_a[2])->alpha_mode, engine::AlphaMode::Add);
    EXPECT_EQ(standard_of(mill_a[2])->depth_bias.constant, -200);
    EXPECT_EQ(standard_id(mill_a[2]), standard_id(mill_b[2]));
    // No segment of the mill takes part in shadows, whatever its material.
    for (const engine::Entity s : mill_a) {
        EXPECT_TRUE(world.has<engine::NotShadowCaster>(s));
        EXPECT_TRUE(world.has<engine::NotShadowReceiver>(s));
    }
    // The lantern's card: colour-animated, drawn with an animated scene material (article category, alpha
    // 0.9).
    const auto lantern = segments(placed[1]);
    ASSERT_EQ(lantern.size(), 2u);
    const auto* card = world.get<engine::MeshMaterial3d<AnimatedSceneMaterial>>(lantern[1]);
    ASSERT_NE(card, nullptr);
    // The card has no blend code, so its lowest alpha of 0.9 chooses plain blending; an alpha of
    // 0.85 would have made it additive.
    EXPECT_EQ(animated.get(card->handle)->alpha_mode, engine::AlphaMode::Blend);
    EXPECT_FLOAT_EQ(animated.get(card->handle)->depth_bias, 200.0f);
    const auto* colour = world.get<scrolling_uv::MaterialColorAnimation>(lantern[1]);
    ASSERT_NE(colour, nullptr);
    // The smaller of the two key alphas, 0.9 and 1.
    EXPECT_NEAR(colour->min_alpha, 0.9f, 1e-6f);
    // The card hangs on nothing of its name; the arm segment hangs on node m_arm.
    EXPECT_EQ(world.get<engine::Name>(world.get<engine::ChildOf>(lantern[0])->parent)->name, "m_arm");

    EXPECT_EQ(r.report.shared_segment_materials, 6u);  // wood, two streams, glow, the lantern's arm; its card
    // Just the lantern's card gets an animated scene material, so one of the shared materials is
    // counted here.
    EXPECT_EQ(r.report.gpu_buffered, 1u);
    EXPECT_EQ(r.report.water, 2u);
    // These counts go by segment and not by material: the two glows share one material but count
    // as two.
    EXPECT_EQ(r.report.additive, 2u);
    EXPECT_EQ(r.report.color_animated, 1u);
}

// With the flag off the card falls back to a standard material but keeps its colour animation
// component, so the colour can still be driven from there.
TEST_F(AnimatedScene, WithoutTheSharedFrameBufferAnimatedSegmentsUseStandardMaterials) {
    shared = false;
    const auto r = spawn(scene());
    const auto lantern = segments(placements(r)[1]);
    ASSERT_EQ(lantern.size(), 2u);
    EXPECT_EQ(world.get<engine::MeshMaterial3d<AnimatedSceneMaterial>>(lantern[1]), nullptr);
    EXPECT_NE(standard_of(lantern[1]), nullptr);
    EXPECT_NE(world.get<scrolling_uv::MaterialColorAnimation>(lantern[1]), nullptr);
    EXPECT_EQ(r.report.gpu_buffered, 0u);
}

// Three runs share one world. The checks start from each run's own root, so entities left by the
// earlier runs do not disturb them.
TEST_F(AnimatedScene, TheRendererSwitchChoosesWhatIsSpawned) {
    {
        // Both renderers run, and the root gets two children per placement: a GPU instance and a
        // legacy node tree.
        const ScopedEnv env("YELN_ANIM_RENDERER", "side-by-side");
        const auto r = spawn(scene());
        std::vector<engine::Entity> instances;
        for (const engine::Entity e : world.children(*r.root))
            if (world.has<runtime_thing_asset::AnimatedThingInstance>(e)) instances.push_back(e);
        const auto placed = placements(r);
        ASSERT_EQ(instances.size(), 3u);
        ASSERT_EQ(placed.size(), 3u);
        // The GPU copy stands 8 units further along x than its legacy twin, so the two do not
        // overlap.
        EXPECT_NEAR(world.get<engine::Transform>(instances[0])->translation.x -
                        world.get<engine::Transform>(placed[0])->translation.x,
                    8.0f, 1e-4f);
        EXPECT_EQ(runtime.len(), 2u);  // one runtime asset per model
        // One matrix per node: m_root and m_arm.
        EXPECT_EQ(world.get<runtime_thing_asset::AnimatedThingPose>(instances[0])->node_world_matrices.size(),
                  2u);
    }
    {
        const ScopedEnv env("YELN_ANIM_RENDERER", "GPU");
        const auto r = spawn(scene());
        EXPECT_TRUE(placements(r).empty());
        // placements_spawned counts what either renderer placed, while legacy_placements covers
        // node trees alone. With the GPU renderer by itself they are 3 and 0.
        EXPECT_EQ(r.report.legacy_placements, 0u);
        EXPECT_EQ(r.report.placements_spawned, 3u);
        // Walkable plates are gathered with the legacy placements, so this mode returns none.
        EXPECT_TRUE(r.collision_triangles.empty());
    }
    {
        // Not trimmed: neither renderer; the placements are still recorded.
        const ScopedEnv env("YELN_ANIM_RENDERER", " gpu");
        // The earlier runs added their own records to this list, so it is emptied before the
        // count.
        records.records.clear();
        const auto r = spawn(scene());
        ASSERT_TRUE(r.root);
        // A root is still made even though neither renderer puts anything below it.
        EXPECT_TRUE(world.children(*r.root).empty());
        EXPECT_EQ(records.records.size(), 3u);
    }
}

// The skipped model is decoded first and then dropped, so its decoding line appears but its
// placement and debug record do not.
TEST_F(AnimatedScene, SkippedAssetsAndEmptyNamesGetNoEntitiesAndNoRecords) {
    // The value has no extension, yet it matches the model M_LANTERN.OBJ.
    const ScopedEnv env("YELN_ANIM_SKIP_ASSET", "M_LANTERN");
    testing::internal::CaptureStderr();
    const auto r = spawn(scene());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[PROBE] animated asset M_LANTERN.OBJ skipped by YELN_ANIM_SKIP_ASSET\n"),
              std::string::npos);
    EXPECT_NE(err.find("Animated THING: M_LANTERN.OBJ"), std::string::npos);  // still decoded
    EXPECT_EQ(placements(r).size(), 2u);
    EXPECT_EQ(records.records.size(), 2u);
}

// A plate's triangles must not depend on whether proxies are built, since they decide where one
// can walk. The second half repeats the spawn with proxies off and compares corner by corner.
TEST_F(AnimatedScene, PlatesGiveTheSameTrianglesWithOrWithoutProxiesAndAppendToTheStaticOnes) {
    // One triangle stands in the resource beforehand, to show that spawning adds to the list and
    // does not replace it.
    world.insert_resource(
        static_thing_spawner::SceneCollisionPlatforms{{{glm::vec3(0), glm::vec3(1), glm::vec3(2)}}});
    testing::internal::CaptureStderr();
    const auto on = spawn(scene());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(on.collision_triangles.size(), 2u * 12u);  // two mills, a 12-triangle box each
    EXPECT_NE(err.find("Animated Collision Platforms: 24 m_hd triangles collected\n"), std::string::npos)
        << err;
    // The one static triangle and the 24 new ones make 25.
    EXPECT_EQ(world.get_resource<static_thing_spawner::SceneCollisionPlatforms>()->triangles.size(), 25u);
    // The plate's first corner: (-2, 0, -2) mirrored to (2, 0, -2), scaled 0.2, at the mill's place.
    const glm::vec3 corner = on.collision_triangles.front()[0];
    // The corners are in world coordinates, near 100, and not relative to the root, where the
    // placement has x = -28. Scaled by 0.2, the plate reaches only 0.4 from its centre.
    EXPECT_GT(corner.x, 100.0f - 1.0f);
    EXPECT_LT(corner.x, 100.0f + 1.0f);

    const ScopedEnv off("YELN_ANIMATED_PROXY_LOD", "0");
    const auto without = spawn(scene());
    ASSERT_EQ(without.collision_triangles.size(), on.collision_triangles.size());
    // Compared exactly and in order, since both runs should do the same arithmetic.
    for (std::size_t i = 0; i < on.collision_triangles.size(); ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(without.collision_triangles[i][k], on.collision_triangles[i][k]);
}

// A plate that points outside its own arrays is left out as a whole and does not stop the plates
// after it.
TEST(AnimatedCollisionPlates, DamagedPlatesAreLeftOutWholeAndNodesPlaceTheRest) {
    yeln_thing::types::DecodedThingSubmesh plate;
    // Written in capitals, while the mill's plate is lower case: both count as plates.
    plate.name = "M_HD";
    plate.vertex_count = 3;
    plate.positions = {1, 0, 0, 0, 0, 1, 0, 1, 0};
    plate.indices = {0, 1, 2};
    plate.index_count = 3;
    plate.triangle_count = 1;
    auto past_indices = plate;
    past_indices.triangle_count = 2;  // six corners from three indices
    auto past_positions = plate;
    // Three vertices allow the indices 0 to 2, so 3 reaches past the positions.
    past_positions.indices = {0, 1, 3};
    yeln_thing::types::DecodedThingMesh mesh;
    // The good plate stands between the damaged ones, so the loop must carry on after a rejected
    // plate.
    mesh.submeshes = {past_indices, plate, past_positions};
    const std::unordered_map<std::string, glm::mat4> nodes{
        {"M_HD", glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 5.0f, 0.0f))}};
    std::vector<std::array<glm::vec3, 3>> out;
    append_collision_triangles(mesh, glm::translate(glm::mat4(1.0f), glm::vec3(10.0f, 0.0f, 0.0f)), nodes,
                               glm::mat4(1.0f), out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0][0], glm::vec3(9.0f, 5.0f, 0.0f));  // x mirrored, the node's lift, the placement's shift
    // The third corner (0, 1, 0) goes to (0, 6, 0) by the node's lift and to (10, 6, 0) by the
    // placement, and corners keep their index order.
    EXPECT_EQ(out[0][2], glm::vec3(10.0f, 6.0f, 0.0f));
    // Named like no node: the root node's matrix.
    out.clear();
    // The list is appended to, which is why it was cleared first. glm::mat4(2.0f) doubles w as
    // well, and the corner (0, 0, 1) comes out as (0, 0, 2), so there is no division by w.
    append_collision_triangles(mesh, glm::mat4(1.0f), {}, glm::mat4(2.0f), out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0][1], glm::vec3(0.0f, 0.0f, 2.0f));
}

// First checks the built-in list by itself, then spawns it together with a scene. Built-ins are
// stored like scene placements, mirrored and in scene units, so they take the same path
// afterwards.
TEST_F(AnimatedScene, TheLegionStationAddsItsNineBuildingsOnTheGround) {
    // The heightmap is flat at 0, so this offset is the ground height everywhere.
    terrain.height_offset = 3.0f;
    const auto builtin = builtin_animated_placements(terrain);
    ASSERT_EQ(builtin.size(), 9u);
    EXPECT_EQ(*builtin[2].definition_name, "m_hbl006");
    EXPECT_EQ(builtin[2].instance_id, 0x4C530003u);
    // The instance and the definition share one number. Its last part counts from 1, so index 2
    // has 3.
    EXPECT_EQ(builtin[2].definition_id, 0x4C530003u);
    EXPECT_EQ(builtin[2].folder_index, std::optional<std::uint32_t>(0u));
    // 5 × (256 - 76) = 900, the same mirroring as in at().
    EXPECT_EQ(builtin[0].x, static_cast<std::int32_t>(SCALE * (256.0f - 76.0f)));
    EXPECT_EQ(builtin[0].y, 15);  // 5 × the ground height 3
    EXPECT_EQ(builtin[0].z, static_cast<std::int32_t>(SCALE * 150.0f));
    EXPECT_EQ(builtin[0].orientation, 3);

    // Only the station's models that exist spawn; the scene's own come first.
    files["MESH\\BUILDING\\M_HBL006.OBJ"] = files["MESH\\BUILDING\\M_MILL.OBJ"];
    // M_HBL006 is the only one of the nine that gets files, so the other eight are passed over.
    files["MESH\\BUILDING\\M_HBL006.ACT"] = clip();
    // This scene id is what adds the built-ins; the scene's bytes are the usual ones.
    const auto r = spawn(scene(), "30400");
    const auto placed = placements(r);
    // The scene's three placements and the one station building that has a model.
    ASSERT_EQ(placed.size(), 4u);
    EXPECT_EQ(world.get<MeshNameTag>(placed[3])->name, "m_hbl006");
    EXPECT_NEAR(world.get<engine::Transform>(placed[3])->translation.x, 178.0f - 128.0f, 0.3f);
    EXPECT_NEAR(world.get<engine::Transform>(placed[3])->translation.y, 3.0f, 0.3f);
    // The model is still in the catalog, but another scene id does not ask for it. The report
    // starts afresh with each call.
    EXPECT_EQ(spawn(scene(), "10300").report.placements_spawned, 3u);
}

// No root is made for such a scene, so a caller must look at r.root before using it.
TEST_F(AnimatedScene, ASceneWithoutPlacementsSpawnsNothingAndPrintsNothing) {
    testing::internal::CaptureStderr();
    const auto r = spawn(yeln_fixture::SceWriter().zeros(3).take());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(r.root);
}

// The pair is legacy first, then GPU. An unset value means legacy alone, and case is ignored. An
// unknown word or an extra space turns both off and does not fall back to the default.
TEST(AnimatedThingSwitches, RendererSpellings) {
    struct Case {
        std::optional<std::string_view> value;
        RendererMode mode;
    };
    const Case cases[] = {{std::nullopt, {true, false}},  {"legacy", {true, false}},
                          {"GPU", {false, true}},         {" gpu", {false, false}},
                          {"Side-By-Side", {true, true}}, {"both", {false, false}}};
    for (const auto& c : cases) EXPECT_EQ(renderer_mode_from(c.value), c.mode) << c.value.value_or("(unset)");
}

// A placement's matrix is used when it has one, otherwise its yaw.
TEST(AnimatedThingRotation, MatricesTurnByTheTraceMethodAndYawTurnsAboutUp) {
    // A yaw of 1 radian gives a quaternion with half the angle, sin(0.5) in y and cos(0.5) in w.
    const glm::quat yaw = placement_rotation(std::nullopt, 1.0f);
    EXPECT_NEAR(yaw.y, std::sin(0.5f), 1e-6f);
    EXPECT_NEAR(yaw.w, std::cos(0.5f), 1e-6f);
    // A half turn about y, row-major, scaled by 2: the trace branch is not taken.
    const std::array<float, 16> half{-2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -2, 0, 0, 0, 0, 1};
    // With the scale of 2 divided out, the diagonal is -1, 1, -1 and the trace -1. Then 1 + trace
    // is 0, and the trace formula would divide by it, so the largest diagonal element, y, has to
    // lead.
    const glm::quat q = placement_rotation(half, 0.0f);
    // A quaternion and its negative are the same rotation, so the sign is ignored.
    EXPECT_NEAR(std::abs(q.y), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-6f);
    std::array<float, 16> broken{};
    broken.fill(std::nanf(""));
    // Not-a-number input gives the identity; this glm constructor takes w first.
    EXPECT_EQ(placement_rotation(broken, 0.0f), glm::quat(1, 0, 0, 0));
}

}  // namespace

// ---- the sample game directory and the loader's stage ----------------------------------

#include <cstdlib>

#include "../support/client_process.hpp"
#include "scene/scene_loader.hpp"

namespace {

using namespace yeln_client;
using namespace yeln_client::animated_thing_spawner;

// The login scene of the sample directory: the flag the splash waits for, the
// stream, the glow and the platform, spawned as a player sees them.
namespace {

// A scene of the sample game directory, spawned with `hooks`.
struct SampleScene {
    // Declared before the catalog, so it is destroyed after it.
    test_support::TempDir game;
    std::optional<yeln_archive::catalog::LpqCatalog> catalog;
    engine::World world;
    engine::Assets<engine::Mesh> meshes;
    engine::Assets<engine::StandardMaterial> standard;
    engine::Assets<animated_scene_material::AnimatedSceneMaterial> animated;
    engine::Assets<engine::Image> images;
    runtime_thing_asset::RuntimeAssetStore runtime;
    engine::Assets<gpu_animated_thing_material::GpuAnimatedThingMaterial> gpu;
    mesh_debug_records::MeshDebugRecords records;
    AnimatedSpawnResult result;

    // False (with a test failure) when the sample cannot be written or read.
    bool spawn(const std::string& scene_path, std::string_view scene_id, const AnimatedSpawnHooks& hooks = {}) {
        // The sample directory is written by a separate program whose path is set at build time.
        // Its normal output is thrown away, and a nonzero exit is recorded as a failure.
        const std::string make =
            std::string(YELN_SAMPLE_GAME_DIR_EXE) + " " + game.path.string() + " > /dev/null";
        EXPECT_EQ(std::system(make.c_str()), 0);
        auto loaded = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(game.path, "sample");
        EXPECT_TRUE(loaded) << loaded.error().message();
        // The expectation above records the failure but does not stop the function, so this return
        // keeps an empty result from being dereferenced.
        if (!loaded) return false;
        catalog.emplace(std::move(*loaded));
        auto terrain = yeln_sce::terrain_scene::load_terrain_scene_assets(*catalog, scene_path);
        EXPECT_TRUE(terrain) << terrain.error();
        const auto bytes = catalog->read_file_by_path(scene_path);
        EXPECT_TRUE(bytes);
        if (!terrain || !bytes) return false;
        const std::vector<std::uint8_t> sce(bytes->begin(), bytes->end());
        // Refers into the local terrain, as does the pointer passed below. Both are used within
        // this call.
        const auto& f = terrain->world_config;
        engine::CommandQueue queue;
        engine::Commands commands(world, queue);
        // Both streams are captured to keep the spawner's lines out of the test log; the text is
        // dropped afterwards.
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        result = spawn_animated_thing_instances(
            commands, AnimatedThingStores{meshes, standard, animated, images, runtime, gpu}, *catalog,
            AnimatedThingScene{sce,
                               scene_id,
                               {f.units_per_world_unit, f.world_min, f.world_max, f.world_size},
                               &*terrain,
                               true,
                               std::nullopt,
                               nullptr},
            records, hooks);
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        // Until the queue is applied the world holds none of the new entities, so this comes
        // before the success return.
        queue.apply(world);
        return true;
    }
    // Maps model names to entities. When a model is placed several times, the last one visited
    // wins.
    std::map<std::string, engine::Entity> placed() {
        std::map<std::string, engine::Entity> out;
        for (auto [e, tag] : engine::query<engine::Entity, const MeshNameTag&>(world)) out[tag.name] = e;
        return out;
    }
};

}  // namespace

// Checks for each kind of movement in the whole world instead of on a given entity, so the sample
// may arrange its segments freely.
TEST(SampleLoginScene, ItsAnimatedSceneryMoves) {
    SampleScene sample;
    ASSERT_TRUE(sample.spawn("MAP\\100.SCE", "100"));
    auto& world = sample.world;
    auto& standard = sample.standard;
    const auto& r = sample.result;
    auto placed = sample.placed();
    for (const char* name : {"m_sample_flag", "m_sample_stream", "m_sample_glow", "m_sample_lift"})
        ASSERT_TRUE(placed.contains(name)) << name;
    EXPECT_TRUE(world.has<AnimatedThingPlacement>(placed["m_sample_flag"]));
    bool scrolls = false, adds = false;
    // Any nonzero rate will do; a component with a rate of zero would not move the texture.
    for (const auto& scroll : engine::query<const scrolling_uv::ScrollingUv&>(world))
        scrolls = scrolls || scroll.rate != glm::vec2(0.0f);
    for (const auto& m : engine::query<const engine::MeshMaterial3d<engine::StandardMaterial>&>(world))
        adds = adds || standard.get(m.handle)->alpha_mode == engine::AlphaMode::Add;
    EXPECT_TRUE(scrolls);
    EXPECT_TRUE(adds);
    EXPECT_FALSE(r.collision_triangles.empty());  // the platform's walkable plate
    // The platform's node rises with its clip: the node entity is animated.
    std::size_t animated_nodes = 0;
    for ([[maybe_unused]] const auto& node :
         engine::query<const thing_animation_system::ThingAnimationNode&>(world))
        ++animated_nodes;
    // A lower bound, for the models may have more animated nodes than the four names checked
    // above.
    EXPECT_GE(animated_nodes, 4u);
}

// The loader's AnimatedThings stage reaches the spawner through its seam.
TEST(AnimatedThingStage, TheSeamSpawnsIntoTheWorldsStores) {
    // Uses the real plugin in place of the fixture's stores: the seam has to find the stores it
    // needs in the app's world.
    engine::App app;
    plugin(app);
    const auto& seams = *app.world().get_resource<scene_loader::SceneLoaderSeams>();
    ASSERT_TRUE(seams.spawn_animated_thing_instances);
    // An empty catalog is enough, since a scene without placements asks for no models.
    const auto catalog = yeln_client_test::catalog_of({});
    scene_loader::PreparedSceneLoad load;
    load.scene_id = "10300";
    load.extent = {5.0f, 0.0f, 256.0f, 256.0f};
    load.scene_bytes = yeln_fixture::SceWriter().zeros(3).take();
    engine::CommandQueue queue;
    engine::Commands commands(app.world(), queue);
    seams.spawn_animated_thing_instances(commands, catalog.catalog, load, std::nullopt);
    queue.apply(app.world());  // no placements: nothing spawned, nothing breaks
    const auto roots = engine::query<engine::Entity, engine::With<AnimatedThingRoot>>(app.world());
    EXPECT_TRUE(roots.is_empty());
    // The record list must exist even when nothing was placed.
    EXPECT_NE(app.world().get_resource<mesh_debug_records::MeshDebugRecords>(), nullptr);
}

}  // namespace

namespace {

// Particle parameters are 32-bit words, so a float goes in by its bit pattern and not by
// conversion: 1.0 becomes 0x3F800000.
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// Layers made here differ in texture and red alone. Those two decide whether emitters can share a
// material.
yeln_fixture::ParticleLayerSpec spark_layer(std::string texture, float red) {
    yeln_fixture::ParticleLayerSpec l;
    l.texture_name = std::move(texture);
    l.parameters[0] = bits(red);
    l.parameters[1] = l.parameters[2] = l.parameters[3] = bits(1.0f);
    l.parameters[4] = 1;  // additive
    return l;
}

}  // namespace

// A campfire whose emitters follow its arm node, and a tower of plain opaque
// wood that gets a proxy; the mill and lantern of the fixture have effects.
struct DetailedScene : AnimatedScene {
    void SetUp() override {
        // googletest calls just the most derived SetUp, so the mill, its textures and the terrain
        // would be absent without this call.
        AnimatedScene::SetUp();
        // It keeps position 0 in the emitter list, which makes the fire emitter number 1 in the
        // names the seeds are made from.
        yeln_fixture::ParticleEmitterSpec unused;  // type 1: passed over, still counted
        unused.kind = 1;
        yeln_fixture::ParticleEmitterSpec fire;
        fire.kind = 2;
        // Names the node to follow, not the emitter: the tests look for m_arm as the followed
        // node.
        fire.name = "m_arm";
        fire.parameters[7] = 2;
        fire.parameters[10] = 4800;
        fire.parameters[11] = 480;
        // Positions 0 and 2 are usable and differ in red; position 1 has a texture no file
        // provides. The gap shows that later layers keep their position.
        fire.layers = {spark_layer("fx_spark", 1.0f), spark_layer("fx_missing", 1.0f), spark_layer("fx_spark", 0.5f)};
        files["MESH\\BUILDING\\M_FIRE.OBJ"] = yeln_fixture::thing_file(
            4, nodes(),
            {submesh("m_root", yeln_fixture::lit_box_geometry({-1, 0, -1}, {1, 0.3f, 1}),
                     yeln_fixture::material_record("m_wood"))},
            yeln_fixture::particle_tail({unused, fire}));
        files["MESH\\BUILDING\\M_FIRE.ACT"] = clip();
        // Both submeshes are opaque, use one texture and are named after nodes, so a proxy has to
        // bring geometry from two nodes into one mesh.
        files["MESH\\BUILDING\\M_TOWER.OBJ"] = yeln_fixture::thing_file(
            4, nodes(),
            {submesh("m_root", yeln_fixture::lit_box_geometry({-1, 0, -1}, {1, 8, 1}),
                     yeln_fixture::material_record("m_wood")),
             submesh("m_arm", yeln_fixture::lit_box_geometry({-2, 8, -2}, {2, 9, 2}),
                     yeln_fixture::material_record("m_wood"))});
        files["MESH\\BUILDING\\M_TOWER.ACT"] = clip();
        files["MESH\\BUILDING\\FX_SPARK.DDS"] = yeln_fixture::solid_rgba_dds(4, 4, {255, 200, 80, 255});
    }
    std::vector<std::uint8_t> detailed_scene() const {
        const std::vector<yeln_fixture::SceObjectDefinitionSpec> defs = {{1, 0, 0, "m_fire"}, {2, 0, 0, "m_tower"},
                                                                         {3, 0, 0, "m_mill"}};
        // Two campfires to test sharing between placements, one tower for the proxy and one mill
        // whose effects rule a proxy out.
        const std::vector<yeln_fixture::SceObjectPlacementSpec> placed = {at(1, 100, 50), at(1, 105, 50),
                                                                          at(2, 140, 90), at(3, 120, 70)};
        return yeln_fixture::SceWriter().zeros(3).placements(defs, placed).take();
    }
    // Searches the whole world, so a test that spawned twice would get the emitters of both runs.
    std::vector<engine::Entity> emitters() {
        std::vector<engine::Entity> out;
        for (auto [e, b] : engine::query<engine::Entity, const thing_particle::ThingParticleEmitterBinding&>(world))
            out.push_back(e);
        return out;
    }
    // A placement with a proxy is known by its controller, which holds the distance for the
    // switch.
    std::vector<engine::Entity> with_proxy(const AnimatedSpawnResult& r) {
        std::vector<engine::Entity> out;
        for (const engine::Entity p : placements(r))
            if (world.has<thing_animation_system::AnimatedThingLodController>(p)) out.push_back(p);
        return out;
    }
};

// Follows the campfire's emitters from layer to material, node and seed, then checks which of the
// four placements gets a proxy.
TEST_F(DetailedScene, EmittersFollowTheirNodesAndShareMaterialsAcrossPlacements) {
    // Tests that look at emitters or lamp cards pass scene_spawn_hooks(); the plain scene tests
    // keep the empty default.
    const auto r = spawn(detailed_scene(), "10300", scene_spawn_hooks());
    const auto found = emitters();
    // Two usable layers a campfire; the layer without a texture is skipped.
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(r.report.particle_layers, 4u);
    // The asset's count covers its placements together: 2 layers × 2 campfires.
    EXPECT_EQ(r.report.assets.at("M_FIRE.OBJ").particles, 4u);
    // Two colours: two shared materials for four emitters.
    EXPECT_EQ(r.report.shared_particle_materials, 2u);
    // Gathering the ids in a set shows how many distinct materials the four emitters really use.
    std::set<engine::AssetId<engine::StandardMaterial>> materials;
    for (const auto e : found) {
        const auto id = *standard_id(e);
        materials.insert(id);
        const auto* m = standard.get(id);
        EXPECT_EQ(m->alpha_mode, engine::AlphaMode::Add);
        EXPECT_TRUE(m->unlit);
        EXPECT_TRUE(m->base_color_texture);
        EXPECT_TRUE(world.has<engine::NotShadowCaster>(e));
        // Each follows the arm node of its own placement.
        const auto* node = world.get<thing_particle::ThingParticleEmitterNode>(e);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(world.get<engine::Name>(node->node)->name, "m_arm");
    }
    EXPECT_EQ(materials.size(), 2u);
    // Named by model, emitter and layer positions (the type-1 emitter and the skipped layer count).
    std::set<std::string> seeds;
    for (const auto e : found) seeds.insert(std::to_string(world.get<thing_particle::ThingParticleEmitterBinding>(e)->random_state));
    EXPECT_EQ(seeds.size(), 2u);  // the two placements' emitters of a layer share a name
    // Rebuilds the seed of the second usable layer: emitter 1 comes after the passed-over one, and
    // layer 2 after the one without a texture. The words can be zeros because just the seed is
    // compared.
    const auto named = thing_particle::ThingParticleEmitterBinding::new_with_looping(
        std::vector<std::uint32_t>(22), {}, "m_fire:1:2:fx_spark", true);
    EXPECT_TRUE(seeds.contains(std::to_string(named.random_state)));
    // Capacity from the words: 2 a burst over 3 frames.
    EXPECT_EQ(world.get<thing_particle::ThingParticleEmitterBinding>(found[0])->max_particles, 8u);

    // Only the tower is all plain opaque wood: it alone gets a proxy, hidden, of one merged mesh.
    const auto proxied = with_proxy(r);
    // The campfires are ruled out by their emitters and the mill by its water and glow.
    ASSERT_EQ(proxied.size(), 1u);
    EXPECT_EQ(world.get<MeshNameTag>(proxied[0])->name, "m_tower");
    // Kept as a square, 120 × 120 = 14400, so it must be compared with a squared distance.
    EXPECT_EQ(world.get<thing_animation_system::AnimatedThingLodController>(proxied[0])->switch_distance_squared,
              120.0f * 120.0f);
    engine::Entity proxy{};
    for (const auto c : world.children(proxied[0]))
        if (world.has<AnimatedThingProxyLod>(c)) proxy = c;
    ASSERT_TRUE(world.is_alive(proxy));
    // The proxy starts hidden so that it is not drawn on top of the full model before a distance
    // has been measured.
    EXPECT_EQ(*world.get<engine::Visibility>(proxy), engine::Visibility::Hidden);
    ASSERT_EQ(world.children(proxy).size(), 1u);
    const auto* merged = meshes.get(world.get<engine::Mesh3d>(world.children(proxy)[0])->handle);
    EXPECT_EQ(merged->vertex_count(), 48u);  // two boxes of 24 vertices
    EXPECT_EQ(r.report.proxy_mesh_entities, 1u);
    // The tower's two full segments are replaced by the one proxy mesh.
    EXPECT_EQ(r.report.replaceable_full_segments, 2u);
}

// Whether a model may have a proxy depends on what is really spawned. Without emitters a campfire
// is one plain wooden box and qualifies, while the mill still does not.
TEST_F(DetailedScene, SkippingParticlesLeavesNoEmittersAndLetsTheFireHaveAProxy) {
    ScopedEnv skip("YELN_SKIP_THING_PARTICLES", "1");
    const auto r = spawn(detailed_scene(), "10300", scene_spawn_hooks());
    EXPECT_TRUE(emitters().empty());
    EXPECT_EQ(r.report.shared_particle_materials, 0u);
    EXPECT_EQ(with_proxy(r).size(), 3u);  // both campfires and the tower
}

// There are no node entities here, so an emitter keeps the instance and the node's name instead of
// a node to follow.
TEST_F(DetailedScene, TheGpuRendererHangsEmittersOnItsInstances) {
    ScopedEnv gpu_only("YELN_ANIM_RENDERER", "gpu");
    const auto r = spawn(detailed_scene(), "10300", scene_spawn_hooks());
    const auto found = emitters();
    ASSERT_EQ(found.size(), 4u);
    for (const auto e : found) {
        const auto* follow = world.get<thing_particle::GpuParticleEmitter>(e);
        ASSERT_NE(follow, nullptr);
        EXPECT_EQ(follow->node_name, "m_arm");
        // The parent and the remembered root have to be the same instance, since the node's pose
        // is looked up there.
        EXPECT_EQ(world.get<engine::ChildOf>(e)->parent, follow->root);
        EXPECT_TRUE(world.has<runtime_thing_asset::AnimatedThingInstance>(follow->root));
    }
    EXPECT_EQ(r.report.particle_layers, 0u);  // the report counts the legacy renderer's layers
    EXPECT_EQ(r.report.shared_particle_materials, 2u);
    // Each instance has one child a mesh group, each with a material of its own and no shadows.
    std::set<engine::AssetId<gpu_animated_thing_material::GpuAnimatedThingMaterial>> own;
    // Counts the mesh groups, to be compared with the number of distinct materials.
    std::size_t groups = 0;
    for (auto [e, m] : engine::query<engine::Entity,
                                     const engine::MeshMaterial3d<gpu_animated_thing_material::GpuAnimatedThingMaterial>&>(world)) {
        ++groups;
        own.insert(m.handle.id());
        EXPECT_TRUE(world.has<engine::NotShadowCaster>(e));
        EXPECT_TRUE(world.has<engine::NotShadowReceiver>(e));
        EXPECT_TRUE(world.has<runtime_thing_asset::AnimatedThingInstance>(world.get<engine::ChildOf>(e)->parent));
    }
    // Every placement gives at least one group; how many more there are depends on how its
    // submeshes are grouped.
    EXPECT_GE(groups, 4u);  // two campfires, the tower and the mill
    // As many materials as groups means that none is shared, unlike the standard materials of the
    // node trees.
    EXPECT_EQ(own.size(), groups);
}

namespace {

using GpuMaterial = gpu_animated_thing_material::GpuAnimatedThingMaterial;
using scene_point_light_grid::ScenePointLightGridTextures;

// The loader's seam and the grid sync in one app: spawns as the loader does
// and finishes a scene as the loader's last stage does.
struct GroupGridApp {
    // A test calls spawn and finish_scene in either order, then app.update(), and reads the
    // groups. Nothing reaches the materials before the update, because the grid is copied by a
    // system.
    engine::App app;
    std::optional<yeln_client_test::TestCatalog> catalog;
    explicit GroupGridApp(const Files& files) {
        catalog.emplace(yeln_client_test::catalog_of(files));
        plugin(app);
        // Added by hand, so one update is enough to bring the groups in line with the scene.
        app.add_systems(engine::Update, sync_gpu_group_point_light_grid);
    }
    void spawn(const yeln_sce::terrain_scene::TerrainSceneAssets& terrain, std::vector<std::uint8_t> sce) {
        scene_loader::PreparedSceneLoad load;
        load.scene_id = "10300";
        load.extent = {SCALE, 0.0f, 256.0f, 256.0f};
        load.scene_bytes = std::move(sce);
        load.terrain = terrain;
        engine::CommandQueue queue;
        engine::Commands commands(app.world(), queue);
        // Goes through the seam held in the world, with no direct call to the spawner.
        app.world().get_resource<scene_loader::SceneLoaderSeams>()->spawn_animated_thing_instances(
            commands, catalog->catalog, load, std::nullopt);
        queue.apply(app.world());
    }
    ScenePointLightGridTextures finish_scene(const yeln_sce::terrain_scene::TerrainSceneAssets& terrain) {
        // The textures go into the app's own image store, so the handles in the groups' materials
        // refer to the same images.
        auto grid = scene_point_light_grid::scene_point_light_grid_textures(
            terrain, *app.world().get_resource_mut<engine::Assets<engine::Image>>());
        // Puts the new scene in place of any earlier one. The sync sees a change of scene through
        // this resource.
        app.world().insert_resource(scene_loader::SceneTerrain{"MAP\\10300.SCE", terrain, grid, {}, std::nullopt});
        return grid;
    }
    const GpuMaterial* material(const engine::MeshMaterial3d<GpuMaterial>& m) {
        return app.world().get_resource<engine::Assets<GpuMaterial>>()->get(m.handle.id());
    }
    // Takes the groups of placements alone and leaves out other users of the same material. The
    // tests ask again after each update instead of keeping the pointers.
    std::vector<const GpuMaterial*> groups() {
        std::vector<const GpuMaterial*> out;
        for (const auto& m :
             engine::query<const engine::MeshMaterial3d<GpuMaterial>&, engine::With<GpuMeshGroupChild>>(app.world()))
            out.push_back(material(m));
        return out;
    }
};

// A scene with one lamp whose grid is 2 cells a side, in the given world square.
yeln_sce::terrain_scene::TerrainSceneAssets lit_terrain(const yeln_sce::terrain_scene::TerrainSceneAssets& base,
                                                        yeln_sce::scene_layout::SceneWorldConfig frame) {
    auto t = base;
    t.world_config = frame;
    // These 16 cells a side become a light grid of 2 a side, as the tests check on grid_size.
    t.layer_grid.cells_per_side = 16;
    // One lamp inside the world square is enough for the scene to have a grid.
    t.light_objects.resize(1);
    t.light_objects[0].world_position = {100.0f, 0.0f, 100.0f};
    t.light_objects[0].light.value_69 = 4.0f;
    return t;
}

// On: the grid's size, the scene's world square and its five textures; off: zeros and none.
void expect_grid(const GpuMaterial* m, const std::optional<ScenePointLightGridTextures>& grid,
                 yeln_sce::scene_layout::SceneWorldConfig frame, const std::string& what) {
    // Adds the case's name to any failure below, since this helper is called in loops.
    SCOPED_TRACE(what);
    // A fatal check leaves this helper but not the test that called it, so the remaining groups
    // are still examined.
    ASSERT_NE(m, nullptr);
    const auto& l = m->uniform.lighting;
    if (!grid) {
        // Size and world square are zeroed along with the textures, so no value of an earlier
        // scene stays behind.
        EXPECT_EQ(l.scene_point_light_grid, glm::vec4(0.0f));
        EXPECT_EQ(l.scene_world_min, 0.0f);
        EXPECT_EQ(l.scene_world_size, 0.0f);
        EXPECT_FALSE(m->point_light_ambient || m->point_light_attenuation_spot || m->point_light_color_falloff ||
                     m->point_light_direction_spot || m->point_light_position_range);
        return;
    }
    // The first two parts are the cells a side and the lamp slots in a cell; the last two stay 0.
    EXPECT_EQ(l.scene_point_light_grid,
              glm::vec4(static_cast<float>(grid->grid_size), static_cast<float>(scene_point_light_grid::SLOTS_PER_CELL),
                        0.0f, 0.0f));
    EXPECT_EQ(l.scene_world_min, frame.world_min);
    EXPECT_EQ(l.scene_world_size, frame.world_size);
    EXPECT_EQ(m->point_light_ambient, std::optional(grid->ambient));
    EXPECT_EQ(m->point_light_attenuation_spot, std::optional(grid->attenuation_spot));
    EXPECT_EQ(m->point_light_color_falloff, std::optional(grid->color_falloff));
    EXPECT_EQ(m->point_light_direction_spot, std::optional(grid->direction_spot));
    EXPECT_EQ(m->point_light_position_range, std::optional(grid->position_range));
    // The rest of the lighting stays as the spawn call set it.
    EXPECT_EQ(l.unlit, 0.0f);
}

}  // namespace

// Here the scene is in place before the groups spawn, and the three cases differ in the switch and
// in whether there is a scene.
TEST_F(DetailedScene, GpuGroupsDrawWithThePointLightGridExactlyWhenTheSceneHasOne) {
    ScopedEnv gpu_only("YELN_ANIM_RENDERER", "gpu");
    const auto frame = yeln_sce::scene_layout::SceneWorldConfig::wide();
    struct Case {
        const char* name;
        const char* grid_switch;
        bool scene;
        bool on;
    };
    for (const Case c : {Case{"a scene whose lighting has a grid", "1", true, true},
                         Case{"the grid switched off", "0", true, false},
                         Case{"no scene yet", "1", false, false}}) {
        // Set before the app and the grid are made, so both see the case's value.
        ScopedEnv grid_switch("YELN_SCENE_POINT_LIGHT_GRID", c.grid_switch);
        GroupGridApp g(files);
        std::optional<ScenePointLightGridTextures> grid;
        if (c.scene) grid = g.finish_scene(lit_terrain(terrain, frame));
        // Spawns with the terrain that has no lamp, so the expected grid can come only from the
        // scene finish_scene put in place.
        g.spawn(terrain, detailed_scene());
        ASSERT_TRUE(g.app.update());
        const auto found = g.groups();
        ASSERT_GE(found.size(), 4u) << c.name;
        if (c.on) {
            EXPECT_EQ(grid->grid_size, 2u);
        }
        if (c.scene && !c.on) {
            // The scene is there but its grid has size 0, which must be treated like having none.
            EXPECT_EQ(grid->grid_size, 0u);
        }
        for (const auto* m : found) expect_grid(m, c.on ? grid : std::nullopt, frame, c.name);
    }
}

// Takes one app through no scene, a first, a second and again none, with an update between the
// steps. The groups must follow each time without being spawned again.
TEST_F(DetailedScene, GpuGroupsFollowTheScenesPointLightGridWhenItChanges) {
    ScopedEnv gpu_only("YELN_ANIM_RENDERER", "gpu");
    ScopedEnv grid_on("YELN_SCENE_POINT_LIGHT_GRID", "1");
    GroupGridApp g(files);
    // Groups spawn before the loader's last stage puts the scene in place.
    g.spawn(terrain, detailed_scene());
    // A skinned body that is not a placement's group keeps its own lighting.
    auto& materials = *g.app.world().get_resource_mut<engine::Assets<GpuMaterial>>();
    // This entity has the same material type but no GpuMeshGroupChild mark, so the sync must pass
    // it by.
    const auto other = g.app.world().spawn(engine::MeshMaterial3d<GpuMaterial>{materials.add(GpuMaterial{})});
    ASSERT_TRUE(g.app.update());
    const std::size_t first = g.groups().size();
    ASSERT_GE(first, 4u);
    for (const auto* m : g.groups()) expect_grid(m, std::nullopt, {}, "before the scene is in place");

    const auto compact = yeln_sce::scene_layout::SceneWorldConfig::compact();
    // The compact world square differs from the wide one used later, so a stale position or size
    // would show.
    const auto a = g.finish_scene(lit_terrain(terrain, compact));
    // This update has to reach groups that were made before the grid existed.
    ASSERT_TRUE(g.app.update());
    for (const auto* m : g.groups()) expect_grid(m, a, compact, "once the scene is in place");
    expect_grid(g.material(*g.app.world().get<engine::MeshMaterial3d<GpuMaterial>>(other)), std::nullopt, {},
                "a material that is not a group's");

    // Placements spawned while the grid stays take it too.
    g.spawn(terrain, scene());
    ASSERT_TRUE(g.app.update());
    // The first placements are still there, so the checks cover old and new groups together.
    ASSERT_GT(g.groups().size(), first);
    for (const auto* m : g.groups()) expect_grid(m, a, compact, "spawned later");

    // The next scene brings its own grid and world square.
    const auto wide = yeln_sce::scene_layout::SceneWorldConfig::wide();
    const auto b = g.finish_scene(lit_terrain(terrain, wide));
    // If both scenes used the same handle, the check below could not tell the new grid from the
    // old one.
    ASSERT_NE(b.ambient, a.ambient);
    ASSERT_TRUE(g.app.update());
    for (const auto* m : g.groups()) expect_grid(m, b, wide, "after the next scene");

    // Without a scene the grid is off again.
    g.app.world().remove_resource<scene_loader::SceneTerrain>();
    // Removing the scene has to take the textures out of the materials too.
    ASSERT_TRUE(g.app.update());
    for (const auto* m : g.groups()) expect_grid(m, std::nullopt, {}, "without a scene");
}

// Spawns one lamp three times: without a light file, with one, and with cards switched off. Each
// run is judged by its own root and its own captured output.
TEST_F(DetailedScene, LampMarkersBecomeCardsOnlyWithALightTemplate) {
    // A post with a lamp marker spanning x 1..3 (centre -2 once mirrored) and a six-letter look-alike.
    files["MESH\\BUILDING\\M_LAMP.OBJ"] = yeln_fixture::thing_file(
        4, nodes(),
        {submesh("m_root", yeln_fixture::lit_box_geometry({-0.2f, 0, -0.2f}, {0.2f, 4, 0.2f}),
                 yeln_fixture::material_record("m_wood")),
         submesh("m_light01", yeln_fixture::lit_box_geometry({1, 4, -0.5f}, {3, 5, 0.5f}),
                 yeln_fixture::material_record("m_card")),
         submesh("m_ligh", yeln_fixture::lit_box_geometry({1, 4, -0.5f}, {3, 5, 0.5f}),
                 yeln_fixture::material_record("m_card"))});
    // The fixture has this texture only under ARTICLE, and the lamp is a building.
    files["MESH\\BUILDING\\M_CARD.DDS"] = yeln_fixture::solid_rgba_dds(4, 4, {250, 240, 120, 255});
    files["MESH\\BUILDING\\M_LAMP.ACT"] = clip();
    const std::vector<yeln_fixture::SceObjectDefinitionSpec> defs = {{1, 0, 0, "m_lamp"}};
    const std::vector<yeln_fixture::SceObjectPlacementSpec> placed = {at(1, 100, 50)};
    // The same bytes serve the three runs, so just files and switches change between them.
    const auto sce = yeln_fixture::SceWriter().zeros(3).placements(defs, placed).take();
    // The cards below one call's root.
    const auto cards = [&](const AnimatedSpawnResult& r) {
        // The world still holds the earlier runs, so a card counts only if it hangs on the root of
        // the call in question.
        std::vector<engine::Entity> out;
        for (auto [e, card] : engine::query<engine::Entity, const static_thing_spawner::MeshAttachedLightBillboard&>(world))
            if (world.get<engine::ChildOf>(e)->parent == *r.root) out.push_back(e);
        return out;
    };

    // No light file: no marker is even looked at.
    testing::internal::CaptureStdout();
    const auto without = spawn(sce, "10300", scene_spawn_hooks());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(cards(without).empty());
    EXPECT_EQ(out.find("Found m_light submesh"), std::string::npos) << out;
    EXPECT_NE(out.find("LIGHTS\\LIGHT17.LIO not found in catalog for animated thing spawner"), std::string::npos) << out;

    files["LIGHTS\\LIGHT01.LIO"] = yeln_fixture::lio_file({});
    // The first spawn built the catalog without the light file, so it has to be dropped before the
    // new file can be found.
    catalog.reset();
    testing::internal::CaptureStdout();
    const auto r = spawn(sce, "10300", scene_spawn_hooks());
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[LIGHTING] Found mesh-attached light asset in animated thing spawner: LIGHTS\\LIGHT01.LIO"),
              std::string::npos) << out;
    EXPECT_NE(out.find("[LIGHTING] Found m_light submesh m_light01 in animated mesh m_lamp"), std::string::npos) << out;
    // The trailing word keeps this from matching the line for m_light01, where more characters
    // follow.
    EXPECT_EQ(out.find("m_ligh in"), std::string::npos) << out;
    const auto found = cards(r);
    // Of the two markers at the same place just m_light01 counts; m_ligh is one letter short.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(world.get<engine::ChildOf>(found[0])->parent, *r.root);
    const auto* t = world.get<engine::Transform>(found[0]);
    EXPECT_EQ(t->scale, glm::vec3(0.45f));  // whatever the placement's 0.2
    // The marker's mirrored centre (-2, 4.5, 0), moved by the placement (scale 0.2 about its anchor).
    const auto placed_now = placements(r);
    ASSERT_EQ(placed_now.size(), 1u);
    const auto* placement = world.get<engine::Transform>(placed_now[0]);
    // The marker spans 4 to 5 in height, so its centre of 4.5 ends up 0.2 × 4.5 = 0.9 above the
    // placement.
    const glm::vec3 want = placement->translation + 0.2f * (glm::vec3(-2.0f, 4.5f, 0.0f) - glm::vec3(0.0f));
    EXPECT_NEAR(t->translation.y, want.y, 0.05f);
    EXPECT_TRUE(world.has<engine::NotShadowCaster>(found[0]));
    EXPECT_EQ(standard_of(found[0])->alpha_mode, engine::AlphaMode::Add);

    // Cards switched off: the lines stay, the card goes.
    ScopedEnv off("YELN_MESH_ATTACHED_LIGHT_CARDS", "0");
    testing::internal::CaptureStdout();
    const auto off_run = spawn(sce, "10300", scene_spawn_hooks());
    out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(cards(off_run).empty());
    EXPECT_NE(out.find("[LIGHTING] Spawning animated mesh-attached light billboard for m_lamp at position"),
              std::string::npos) << out;
}

// The name has to begin with m_light in either case; anything may follow it, but nothing may stand
// before it.
TEST(AnimatedLightCards, MarkerNamesAndCentres) {
    EXPECT_TRUE(is_light_marker_name("M_LIGHT01"));
    EXPECT_TRUE(is_light_marker_name("m_light"));
    EXPECT_FALSE(is_light_marker_name("m_ligh"));
    EXPECT_FALSE(is_light_marker_name("xm_light"));
    yeln_thing::types::DecodedThingSubmesh sub;
    sub.vertex_count = 2;
    sub.positions = {1, 0, 0, 3, 2, 4};
    // The middle of the two points is (2, 1, 2), and x is mirrored as for the rest of the model.
    EXPECT_EQ(light_marker_centre(sub), glm::vec3(-2, 1, 2));
    sub.vertex_count = 3;  // positions for only two
    // Three vertices need nine floats and there are six, so there is no centre rather than one
    // from part of the data.
    EXPECT_FALSE(light_marker_centre(sub));
}

// The sample's world scene: the campfire's sparks rise, the lamp has its
// card, and the far tower stands ready to swap to its proxy.
TEST(SampleWorldScene, FireLampAndFarTower) {
    SampleScene sample;
    ASSERT_TRUE(sample.spawn("MAP\\10300.SCE", "10300", scene_spawn_hooks()));
    auto& world = sample.world;
    auto placed = sample.placed();
    for (const char* name : {"m_sample_fire", "m_sample_lamp", "m_sample_tower"}) ASSERT_TRUE(placed.contains(name)) << name;
    // Two layers, two emitters; only the tower gets a proxy.
    std::vector<engine::Entity> emitters;
    for (auto [e, b] : engine::query<engine::Entity, const thing_particle::ThingParticleEmitterBinding&>(world))
        emitters.push_back(e);
    ASSERT_EQ(emitters.size(), 2u);
    EXPECT_TRUE(world.has<thing_animation_system::AnimatedThingLodController>(placed["m_sample_tower"]));
    EXPECT_FALSE(world.has<thing_animation_system::AnimatedThingLodController>(placed["m_sample_fire"]));
    // Counts the cards in the whole world, so it also shows that no other model brought one.
    EXPECT_EQ(engine::query<const static_thing_spawner::MeshAttachedLightBillboard&>(world).count(), 1u);

    // A second of frames: the particles climb in the emitter's space (no
    // visibility propagation here: the emitters count as shown).
    world.spawn(MainCamera{}, engine::GlobalTransform{});
    // No system works out visibility in this test, so it is set by hand for the emitters to be
    // ticked.
    for (const auto e : emitters) world.insert(e, engine::InheritedVisibility{true});
    // 30 steps of 1/30 second make one second of simulated time.
    for (int i = 0; i < 30; ++i) thing_particle::tick_particle_emitters(world, 1.0f / 30.0f, 1e12f);
    for (const auto e : emitters) {
        const auto& b = *world.get<thing_particle::ThingParticleEmitterBinding>(e);
        // Stops the test here if nothing was emitted, as the average below divides by the count.
        ASSERT_FALSE(b.particles.empty());
        float rise = 0.0f;
        for (const auto& p : b.particles) rise += p.position.y;
        // An average is used because the newest particles are still near the start while the
        // oldest have climbed furthest.
        EXPECT_GT(rise / static_cast<float>(b.particles.size()), 1.0f);
    }
}
