// Static scenery from synthetic scene placements and models: the entity tree,
// the counters, the scene-id rules, collision triangles, material sharing,
// the batching switch and the lamps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <engine/app/app.hpp>
#include <engine/ecs/world.hpp>
#include <engine/log/log.hpp>
#include <engine/render/camera.hpp>
#include <yeln_fixture/lio.hpp>
#include <yeln_fixture/sce.hpp>
#include <yeln_fixture/thing.hpp>

#include "../catalog_fixture.hpp"
#include "core/scene_mesh_identity.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_state.hpp"
#include "../scene/scene_fixture.hpp"
#include "statics/static_thing_spawner.hpp"

namespace {

using namespace yeln_client;
using namespace yeln_client::static_thing_spawner;
using yeln_fixture::SceObjectDefinitionSpec;
using yeln_fixture::SceObjectPlacementSpec;
using Files = std::map<std::string, std::vector<std::uint8_t>>;

using scene_fixture::ScopedEnv;

// World x runs against SCE x, so `at` mirrors it: world (100, 50) becomes SCE x = 5 * (256 - 100)
// = 780 and z = 5 * 50 = 250. The same factor turns up inverted, as 0.2, in the placement scales
// expected below.
constexpr float SCALE = 5.0f;  // SCE units per world unit; the frame is 0 .. 256

// A model with one submesh per name: boxes of side 2 on the ground, each
// textured by `texture` through one material segment.
std::vector<std::uint8_t> model(std::vector<std::string> submeshes, const std::string& texture = "m_wood") {
    // `submeshes` must hold at least one name, because the first section is taken with front().
    // Each section gets the same box, so the models differ only by submesh name and texture, and
    // those are what the tests vary.
    std::vector<yeln_fixture::AtmSection> sections;
    for (const auto& name : submeshes) {
        yeln_fixture::AtmSection s{name, yeln_fixture::box_geometry({-1, 0, -1}, {1, 2, 1})};
        s.region = yeln_fixture::material_region({}, {yeln_fixture::material_record(texture)});
        sections.push_back(std::move(s));
    }
    // The writer takes the primary section apart from the rest. It has to be a copy, since the
    // erase on the next line would otherwise change what a reference to the first element points
    // at.
    const auto primary = sections.front();
    sections.erase(sections.begin());
    return yeln_fixture::atm_file(primary, sections);
}

// A single colour fills the whole image, so its alpha alone drives the opaque or cut-out decision.
// The tests use 255 for opaque, and 128 and 0 for cut-out.
std::vector<std::uint8_t> texture(std::array<std::uint8_t, 4> pixel) {
    return yeln_fixture::solid_rgba_dds(4, 4, pixel);
}

// A placement of definition `id` at world (x, z).
SceObjectPlacementSpec at(std::uint32_t id, float x, float z, std::uint32_t instance = 0) {
    // Fields not set here keep the defaults of the spec. The casts drop any fraction, so
    // coordinates should be multiples of 0.2 world units if a test compares positions exactly; the
    // whole numbers used here convert without loss.
    SceObjectPlacementSpec p;
    p.instance_id = instance;
    p.definition_id = id;
    p.x = static_cast<std::int32_t>(SCALE * (256.0f - x));
    p.z = static_cast<std::int32_t>(SCALE * z);
    return p;
}

// Placements refer to definitions by id and not by position in `defs`, so a test can place an id
// that has no definition.
std::vector<std::uint8_t> scene(std::vector<SceObjectDefinitionSpec> defs, std::vector<SceObjectPlacementSpec> placed) {
    return yeln_fixture::SceWriter().zeros(3).placements(defs, placed).take();
}

// The entities belong to one spawn call. Tests that spawn several times into the same world look
// only below the root of the result in hand, so leftovers of an earlier spawn do not disturb their
// counts.
struct Spawned {
    StaticSpawnSummary summary;
    std::vector<engine::Entity> placements;  // in spawn order
};

// A test first adds its models and textures to `files` and then calls `spawn`. World and asset
// stores live as long as the test, so results of earlier spawns remain there when it spawns again.
struct StaticScene : ::testing::Test {
    Files files;
    std::optional<yeln_client_test::TestCatalog> catalog;
    engine::World world;
    engine::Assets<engine::Mesh> meshes;
    engine::Assets<SceneMeshMaterial> scene_materials;
    engine::Assets<engine::StandardMaterial> standard_materials;
    engine::Assets<engine::Image> images;
    yeln_sce::terrain_scene::TerrainSceneAssets terrain;

    // The flat heightmap at height zero keeps terrain out of the expected positions. The opaque
    // box model and its texture are present in every test of this fixture, so scenes can use
    // "m_box" without further setup.
    void SetUp() override {
        terrain.heightmap.width = terrain.heightmap.height = 2;
        terrain.heightmap.heights = {0, 0, 0, 0};
        terrain.world_config = {SCALE, 0.0f, 256.0f, 256.0f};
        files["MESH\\BUILDING\\M_BOX.OBJ"] = model({"m_box"});
        files["MESH\\BUILDING\\M_WOOD.DDS"] = texture({200, 150, 100, 255});
    }

    Spawned spawn(const std::vector<std::uint8_t>& sce, std::string_view scene_id,
                  std::vector<ResolvedLegionBuilding> stations = {}) {
        // The catalog is built once, on the first spawn. Entries put into `files` after that are
        // not picked up, so a test must add its files before it spawns for the first time.
        if (!catalog) catalog.emplace(yeln_client_test::catalog_of(files));
        engine::CommandQueue queue;
        engine::Commands commands(world, queue);
        Spawned out;
        out.summary = spawn_static_thing_instances(
            commands, StaticThingAssets{meshes, scene_materials, standard_materials, images}, catalog->catalog,
            StaticThingScene{sce, scene_id, terrain.world_config, &terrain, nullptr, stations});
        // The spawner works through a command queue, so the tree can be read from the world only
        // once the queue has been applied. Looking up the root's children earlier would miss what
        // is still queued.
        queue.apply(world);
        // With no root the placement list stays empty. Otherwise the tag check is needed because
        // batch meshes, lamp lights and light cards hang directly below the root too, as siblings
        // of the placements.
        if (out.summary.root)
            for (const engine::Entity e : world.children(*out.summary.root))
                if (world.has<StaticThingPlacement>(e)) out.placements.push_back(e);
        return out;
    }

    // The segment entities below a placement (placement → pivot → segments).
    std::vector<engine::Entity> segments(engine::Entity placement) {
        // Two levels are walked because the drawable parts hang below the pivot. With batching on
        // the result is empty, as the parts are then merged into meshes under the root.
        std::vector<engine::Entity> out;
        for (const engine::Entity pivot : world.children(placement))
            for (const engine::Entity s : world.children(pivot)) out.push_back(s);
        return out;
    }
    // The entity must be a drawn segment with a live material, since both lookups are dereferenced
    // unchecked. The reference points into the asset store, so equal addresses mean one shared
    // material, which the sharing test relies on.
    const SceneMeshMaterial& material_of(engine::Entity e) {
        return *scene_materials.get(world.get<engine::MeshMaterial3d<SceneMeshMaterial>>(e)->handle);
    }
    // Counts direct children only, and needs a summary whose root is set. Segments lie deeper and
    // are not seen here, so a mesh found at this level is a batch.
    std::size_t count_below_root(const Spawned& s, auto has) {
        std::size_t n = 0;
        for (const engine::Entity e : world.children(*s.summary.root)) n += has(e) ? 1 : 0;
        return n;
    }
};

// Four records give two spawned and one skipped. The box is placed twice, id 3 names a model that
// is not in the catalog, and id 2 has no definition, so it appears in neither counter.
TEST_F(StaticScene, PlacementsFormTheEntityTreeAndShareMeshesAndMaterials) {
    // Definition 2 does not exist: that record has no model name.
    const auto sce = scene({{1, 0, 0, "m_box"}, {3, 0, 0, "m_missing"}},
                           {at(1, 100, 50), at(2, 0, 0), at(3, 10, 10), at(1, 120, 60)});
    const Spawned s = spawn(sce, "10300");

    EXPECT_EQ(s.summary.spawned, 2u);
    EXPECT_EQ(s.summary.skipped, 1u);  // the model that does not resolve; the nameless record is not counted
    EXPECT_EQ(s.summary.unique_meshes, 1u);
    EXPECT_EQ(s.summary.shared_materials, 1u);
    ASSERT_TRUE(s.summary.root);
    const auto* root = world.get<engine::Transform>(*s.summary.root);
    // The root sits at the centre of the 256 frame, (128, 128), shifted by half a unit: 128 - 0.5
    // = 127.5 in x and 128 + 0.5 = 128.5 in z.
    EXPECT_EQ(root->translation, glm::vec3(127.5f, 0.0f, 128.5f));
    ASSERT_EQ(s.placements.size(), 2u);

    // The nameless record still takes placement index 1.
    const auto* first = world.get<gm_mesh_editor::SceneMeshEditable>(s.placements[0]);
    const auto* second = world.get<gm_mesh_editor::SceneMeshEditable>(s.placements[1]);
    // The id is made of the placement index, the definition id and the upper-case model name. The
    // second box is the fourth record, hence index 3: records that spawn nothing still use up an
    // index, which keeps ids stable for the rest.
    EXPECT_EQ(first->mesh_id, "static:0:1:M_BOX");
    EXPECT_EQ(second->mesh_id, "static:3:1:M_BOX");
    EXPECT_EQ(first->scene_id, 10300u);
    EXPECT_EQ(first->mesh_kind, "static");
    EXPECT_EQ(world.get<MeshNameTag>(s.placements[0])->name, "m_box");
    EXPECT_TRUE(world.has<gm_mesh_editor::SceneMeshPickBounds>(s.placements[0]));
    EXPECT_EQ(world.get<gm_mesh_editor::SceneMeshBaseTransform>(s.placements[0])->transform,
              *world.get<engine::Transform>(s.placements[0]));
    // World (100, 50) relative to the root's centre 128, at a fifth of model size.
    const auto* t = world.get<engine::Transform>(s.placements[0]);
    // Translations are relative to the centre and leave out the half-unit shift, which only the
    // root carries: 100 - 128 = -28 and 50 - 128 = -78.
    EXPECT_NEAR(t->translation.x, -28.0f, 1e-4f);
    EXPECT_NEAR(t->translation.z, -78.0f, 1e-4f);
    EXPECT_EQ(t->scale, glm::vec3(0.2f));

    const auto a = segments(s.placements[0]), b = segments(s.placements[1]);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    // Comparing handles rather than contents proves that the second placement reuses the stored
    // mesh and material instead of adding equal copies.
    EXPECT_EQ(world.get<engine::Mesh3d>(a[0])->handle, world.get<engine::Mesh3d>(b[0])->handle);
    EXPECT_EQ(world.get<engine::MeshMaterial3d<SceneMeshMaterial>>(a[0])->handle,
              world.get<engine::MeshMaterial3d<SceneMeshMaterial>>(b[0])->handle);
    EXPECT_EQ(*world.get<engine::RenderLayers>(a[0]), engine::RenderLayers::of({0, 13}));
    EXPECT_TRUE(world.has<engine::NotShadowCaster>(a[0]));
    EXPECT_TRUE(world.has<engine::NotShadowReceiver>(a[0]));
    EXPECT_EQ(s.summary.backface_cull, 0u);
    // Two boxes are drawn but the count is one, so the tally follows the shared assets and not the
    // placements.
    EXPECT_EQ(s.summary.two_sided, 1u);
}

// The seeded triangle shows that a scene without placement data leaves the resource alone. That
// differs from a scene that has placements but yields no collision triangles, where the resource
// is removed.
TEST_F(StaticScene, WithoutAPlacementBlockNothingIsSpawnedAndPlatformsStay) {
    world.insert_resource(SceneCollisionPlatforms{{{glm::vec3(1), glm::vec3(2), glm::vec3(3)}}});
    const Spawned s = spawn(yeln_fixture::SceWriter().zeros(64).take(), "10300");
    EXPECT_FALSE(s.summary.root);
    ASSERT_NE(world.get_resource<SceneCollisionPlatforms>(), nullptr);
    EXPECT_EQ(world.get_resource<SceneCollisionPlatforms>()->triangles.size(), 1u);
}

TEST_F(StaticScene, AnimatedModelsAndUndecodableModelsAreSkipped) {
    files["MESH\\BUILDING\\M_FLAG.OBJ"] = model({"m_flag"});
    // Its content is no valid animation; the presence of an .ACT file beside the model is enough
    // to have it skipped.
    files["MESH\\BUILDING\\M_FLAG.ACT"] = {1, 2, 3};
    files["MESH\\BUILDING\\M_JUNK.OBJ"] = {'n', 'o', 'p', 'e'};
    const Spawned s = spawn(scene({{1, 0, 0, "m_flag"}, {2, 0, 0, "m_junk"}, {3, 0, 0, "m_box"}},
                                  {at(1, 10, 10), at(2, 20, 20), at(1, 30, 30), at(3, 40, 40)}),
                            "10300");
    EXPECT_EQ(s.summary.spawned, 1u);
    // Skips are counted per placement and not per model: the flag is placed twice and the junk
    // model once, which makes three.
    EXPECT_EQ(s.summary.skipped, 3u);
    EXPECT_EQ(s.summary.unique_meshes, 1u);
}

// The same scene and runtime list are spawned under four ids, so any difference in the result
// comes from the id alone.
TEST_F(StaticScene, SceneIdRules) {
    files["MESH\\NATURE\\M_NAR007.OBJ"] = model({"m_rock"});
    // These are the nine models of the station's default buildings, followed by the one used as
    // runtime building. All ten must resolve, or the count of twelve for scene 30400 would fall
    // short.
    for (const char* m : {"M_HBL013", "M_HBL021", "M_HBL006", "M_HBL012", "M_HBL014", "M_HBL015", "M_HBL018",
                          "M_HBL022", "M_HBL010", "M_HBLRUN"})
        files[std::string("MESH\\BUILDING\\") + m + ".OBJ"] = model({"m_wall"});
    const auto sce = scene({{1, 0, 0, "m_box"}, {2, 2, 0, "m_nar007"}}, {at(1, 100, 100), at(2, 110, 110)});
    const std::vector<ResolvedLegionBuilding> runtime{{"m_hblrun", 0, 90, 90, 1}};

    const auto ids = [&](const Spawned& s) {
        std::vector<std::string> out;
        for (const auto e : s.placements) out.push_back(world.get<gm_mesh_editor::SceneMeshEditable>(e)->mesh_id);
        return out;
    };
    struct Case {
        std::string_view scene_id;
        std::size_t spawned;
        std::uint32_t scene_number;
    };
    // Scene 30400 gives two scene placements, nine defaults and one runtime building. 10300 loses
    // the rock and keeps one, 10100 keeps both, and an id that is not a number behaves like an
    // ordinary scene and is recorded as 0.
    for (const Case c : {Case{"30400", 2 + 9 + 1, 30400}, Case{"10300", 1, 10300}, Case{"10100", 2, 10100},
                         Case{"abc", 2, 0}}) {
        SCOPED_TRACE(c.scene_id);
        const Spawned s = spawn(sce, c.scene_id, runtime);
        ASSERT_EQ(s.summary.spawned, c.spawned);
        EXPECT_EQ(world.get<gm_mesh_editor::SceneMeshEditable>(s.placements[0])->scene_id, c.scene_number);
        const auto list = ids(s);
        // Scene 10300 never shows the rock; only the station gets the buildings.
        const bool rock = std::any_of(list.begin(), list.end(), [](auto& id) { return id.ends_with("M_NAR007"); });
        EXPECT_EQ(rock, c.scene_id != "10300");
        if (c.scene_id == "30400") {
            // Station buildings continue the index after the scene's own records. With indices 0
            // and 1 taken, the defaults run from 2 to 10 and the runtime building gets 11.
            EXPECT_EQ(list[2], "static:2:" + std::to_string(0x4C530001u) + ":M_HBL013");
            EXPECT_EQ(list[10], "static:10:" + std::to_string(0x4C530009u) + ":M_HBL010");
            EXPECT_EQ(list[11], "static:11:" + std::to_string(0x4C531000u) + ":M_HBLRUN");
        }
    }
}

TEST(LegionStation, DefaultPlacementsAreTheNineStationIds) {
    yeln_sce::object_placement::SceObjectPlacement p;
    // The ids probe both edges of the range: 0x4C530001 to 0x4C530009 count as defaults, while the
    // neighbours on either side and the first runtime id, 0x4C531000, do not.
    for (const auto& [id, expected] : std::initializer_list<std::pair<std::uint32_t, bool>>{
             {0x4C530000u, false}, {0x4C530001u, true}, {0x4C530009u, true}, {0x4C53000Au, false},
             {0x4C531000u, false}}) {
        p.instance_id = id;
        EXPECT_EQ(is_legion_station_runtime_default(p), expected) << std::hex << id;
    }
    // Defaults and runtime buildings stand on the ground, in SCE units.
    yeln_sce::terrain_scene::TerrainSceneAssets terrain;
    terrain.heightmap.width = terrain.heightmap.height = 2;
    terrain.heightmap.heights = {50, 50, 50, 50};  // 10 world units
    terrain.world_config = {SCALE, 0.0f, 256.0f, 256.0f};
    const auto list = legion_station_placements(std::vector<ResolvedLegionBuilding>{{"m_x", 3, 40, 60, 2}}, terrain);
    // Nine defaults come first and the runtime building is appended, so it is found at index 9.
    ASSERT_EQ(list.size(), 10u);
    // The first default stands at world (76, 150), which is SCE x = 5 * (256 - 76) = 900 and z = 5
    // * 150 = 750. Its height is the raw terrain value 50, not the 10 world units it stands for.
    EXPECT_EQ(list[0].x, static_cast<std::int32_t>(SCALE * (256 - 76)));
    EXPECT_EQ(list[0].z, static_cast<std::int32_t>(SCALE * 150));
    EXPECT_EQ(list[0].y, 50);
    EXPECT_EQ(list[0].orientation, 3);
    EXPECT_EQ(list[0].folder_index, 0u);
    // Runtime buildings are numbered from 0x4C531000, apart from the defaults. Folder 3 and
    // orientation 2 are carried over from the resolved building.
    EXPECT_EQ(list[9].definition_id, 0x4C531000u);
    EXPECT_EQ(list[9].folder_index, 3u);
    EXPECT_EQ(list[9].orientation, 2);
}

TEST_F(StaticScene, CollisionPlatformsAreCollectedInWorldSpaceOrRemoved) {
    // A tall part and a small "m_hd" plate: the plate is not drawn but collides.
    yeln_fixture::AtmSection body{"m_body", yeln_fixture::box_geometry({-1, 0, -1}, {1, 2, 1})};
    yeln_fixture::AtmSection plate{"m_hd", {}};
    // One flat triangle at height zero, each vertex given as position, normal and texture
    // coordinates. Its first corner is off the origin in x, so a lost mirror step would show up in
    // the expected position.
    plate.geometry.vertices = {{{1, 0, 0, 0, 1, 0, 0, 0}}, {{1, 0, 2, 0, 1, 0, 0, 0}}, {{3, 0, 0, 0, 1, 0, 0, 0}}};
    plate.geometry.indices = {0, 1, 2};
    files["MESH\\BUILDING\\M_DECK.OBJ"] = yeln_fixture::atm_file(body, {plate});
    world.insert_resource(SceneCollisionPlatforms{});
    const Spawned s = spawn(scene({{1, 0, 0, "m_deck"}}, {at(1, 100, 50)}), "10300");
    ASSERT_EQ(s.summary.collision_triangles, 1u);
    const auto* platforms = world.get_resource<SceneCollisionPlatforms>();
    ASSERT_NE(platforms, nullptr);
    ASSERT_EQ(platforms->triangles.size(), 1u);
    // Model point (1, 0, 0) mirrors to (-1, 0, 0), moves by the pivot offset
    // (2.5, -2.5, -2.5) and is scaled by 0.2 around world (100, 0, 50), with
    // the root's half-unit shift.
    const glm::vec3 p = platforms->triangles[0][0];
    // In numbers: x = 99.5 + 0.2 * (-1 + 2.5) = 99.8, y = 0.2 * -2.5 = -0.5 and z = 50.5 - 0.5 =
    // 50.
    EXPECT_NEAR(p.x, 100.0f - 0.5f + 0.2f * 1.5f, 1e-4f);
    EXPECT_NEAR(p.y, 0.2f * -2.5f, 1e-4f);
    EXPECT_NEAR(p.z, 50.0f + 0.5f + 0.2f * -2.5f, 1e-4f);
    for (const auto e : s.placements) EXPECT_EQ(segments(e).size(), 1u);  // only the body is drawn

    // The box has no collision plate, so this spawn takes the resource away. Without that the
    // deck's triangle would stay solid in a scene that no longer contains it.
    spawn(scene({{1, 0, 0, "m_box"}}, {at(1, 100, 50)}), "10300");
    EXPECT_EQ(world.get_resource<SceneCollisionPlatforms>(), nullptr);
}

TEST_F(StaticScene, MaterialsAreSharedByTextureTreatmentAndColourRule) {
    files["MESH\\BUILDING\\M_CRATE.OBJ"] = model({"m_crate"});               // same texture as the box
    files["MESH\\BUILDING\\M_HAZ013.OBJ"] = model({"m_sign"});               // keeps its texture colour
    files["MESH\\NATURE\\M_NAF028.OBJ"] = model({"m_grass"}, "m_leaf");        // translucent by authoring
    files["MESH\\BUILDING\\M_HAD033.OBJ"] = model({"m_gate"}, "m_leaf");       // forced opaque
    files["MESH\\BUILDING\\M_FENCE.OBJ"] = model({"m_fence"}, "m_leaf");       // cut-out by its texture
    files["MESH\\BUILDING\\M_BARE.OBJ"] = model({"m_bare"}, "m_nothing");      // no texture at all
    // The leaf texture has the same pixels in both folders. The grass, gate and fence that use it
    // still end up blended, opaque and cut-out, so the model name can override what the texture's
    // alpha suggests.
    files["MESH\\BUILDING\\M_LEAF.DDS"] = texture({10, 200, 10, 128});
    files["MESH\\NATURE\\M_LEAF.DDS"] = texture({10, 200, 10, 128});
    const std::vector<std::string> names{"m_box", "m_crate", "m_haz013", "m_naf028", "m_had033", "m_fence", "m_bare"};
    std::vector<SceObjectDefinitionSpec> defs;
    std::vector<SceObjectPlacementSpec> placed;
    for (std::uint32_t i = 0; i < names.size(); ++i) {
        defs.push_back({i + 1, 0, 0, names[i]});
        placed.push_back(at(i + 1, 20.0f + 10.0f * i, 100));
    }
    const Spawned s = spawn(scene(defs, placed), "10300");
    ASSERT_EQ(s.placements.size(), names.size());
    std::vector<const SceneMeshMaterial*> m;
    // Pointers into the asset store are kept here, so nothing may be spawned between this loop and
    // the checks below.
    for (const auto e : s.placements) m.push_back(&material_of(segments(e).at(0)));

    EXPECT_EQ(m[0], m[1]);  // box and crate
    // Seven models need six materials because only box and crate agree in everything. The sign
    // uses the same wood texture but is unlit, so it cannot share theirs.
    EXPECT_EQ(s.summary.shared_materials, 6u);
    EXPECT_EQ(m[2]->uniform.lighting.unlit, 1.0f);
    EXPECT_EQ(m[2]->uniform.lighting.ambient, glm::vec3(1.0f));
    struct Want {
        engine::AlphaMode mode;
        float cutoff;
    };
    // The cutoff travels in fog_params.w: 0 for opaque, 0.3 for cut-out and -1 for blended.
    // Entries follow the order of `names`.
    const Want want[] = {{engine::AlphaMode::Opaque, 0.0f}, {engine::AlphaMode::Opaque, 0.0f},
                         {engine::AlphaMode::Opaque, 0.0f}, {engine::AlphaMode::Blend, -1.0f},
                         {engine::AlphaMode::Opaque, 0.0f}, {engine::AlphaMode::Mask, 0.3f},
                         {engine::AlphaMode::Opaque, 0.0f}};
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(m[i]->alpha_mode, want[i].mode);
        EXPECT_FLOAT_EQ(m[i]->uniform.fog_params.w, want[i].cutoff);
        EXPECT_TRUE(m[i]->double_sided);
    }
    // A segment without a texture is drawn in a flat grey. Textured ones get white, which leaves
    // the texture's colours unchanged.
    EXPECT_EQ(m[6]->uniform.base_color, glm::vec4(0.6f, 0.6f, 0.65f, 1.0f));
    EXPECT_EQ(m[0]->uniform.base_color, glm::vec4(1.0f));
    EXPECT_EQ(m[0]->uniform.lighting.scene_point_light_grid, glm::vec4(0.0f));  // lamps never light statics
    // The three counts add up to the six shared materials and not to the seven models: box and
    // crate count once, and with sign, gate and bare model that makes four opaque.
    EXPECT_EQ(s.summary.opaque, 4u);
    EXPECT_EQ(s.summary.masked, 1u);
    EXPECT_EQ(s.summary.blended, 1u);
}

TEST_F(StaticScene, ClassificationSwitchDecidesTheCutoffOfTexturedSegments) {
    files["MESH\\BUILDING\\M_FENCE.OBJ"] = model({"m_fence"}, "m_mask");
    files["MESH\\BUILDING\\M_MASK.DDS"] = texture({10, 200, 10, 0});
    struct Case {
        const char* value;
        float box;    // opaque texture
        float fence;  // 0/255 alpha
    };
    // Only "off" disables the classification, and then the opaque box gets the 0.3 cutoff as well.
    // An unknown value such as "maybe" acts like an unset one. The fence is cut-out in each case.
    for (const Case c : {Case{nullptr, 0.0f, 0.3f}, Case{"off", 0.3f, 0.3f}, Case{"maybe", 0.0f, 0.3f}}) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        // The variable has to be set before the spawn in each round. The spawner must look at it
        // on every call, since a value cached from the first round would break the later cases.
        ScopedEnv env("YELN_STATIC_MATERIAL_CLASSIFY", c.value);
        const Spawned s = spawn(scene({{1, 0, 0, "m_box"}, {2, 0, 0, "m_fence"}}, {at(1, 10, 10), at(2, 20, 20)}),
                                "10300");
        ASSERT_EQ(s.placements.size(), 2u);
        EXPECT_FLOAT_EQ(material_of(segments(s.placements[0])[0]).uniform.fog_params.w, c.box);
        EXPECT_FLOAT_EQ(material_of(segments(s.placements[1])[0]).uniform.fog_params.w, c.fence);
    }
}

TEST_F(StaticScene, BatchingSwitchMergesSegmentsPerMaterial) {
    const auto sce = scene({{1, 0, 0, "m_box"}}, {at(1, 100, 50), at(1, 110, 50), at(1, 120, 50)});
    struct Case {
        const char* value;
        std::string_view scene_id;
        bool batched;
    };
    // The value is trimmed, so " yes " counts, but it is case-sensitive, so "Yes" does not. Scene
    // 100 is batched even though its switch says "0".
    for (const Case c : {Case{nullptr, "10300", false}, Case{"1", "10300", true}, Case{" yes ", "10300", true},
                         Case{"Yes", "10300", false}, Case{"0", "100", true}}) {
        SCOPED_TRACE(std::string(c.value ? c.value : "unset") + " " + std::string(c.scene_id));
        ScopedEnv env("YELN_STATIC_MESH_BATCH", c.value);
        const Spawned s = spawn(sce, c.scene_id);
        EXPECT_EQ(s.summary.batching, c.batched);
        const std::size_t batches = count_below_root(s, [&](engine::Entity e) { return world.has<engine::Mesh3d>(e); });
        EXPECT_EQ(batches, c.batched ? 1u : 0u);
        EXPECT_EQ(s.summary.combined_segments, c.batched ? 3u : 0u);
        EXPECT_EQ(s.summary.material_batches, c.batched ? 1u : 0u);
        // The parts must not be drawn twice. When they are merged, the placements stay in the tree
        // but have no segments below them; otherwise each of the three boxes keeps its own.
        std::size_t drawn = 0;
        for (const auto e : s.placements) drawn += segments(e).size();
        EXPECT_EQ(drawn, c.batched ? 0u : 3u);
        if (!c.batched) continue;
        // The merged mesh holds three boxes in the root's space.
        for (const engine::Entity e : world.children(*s.summary.root)) {
            if (!world.has<engine::Mesh3d>(e)) continue;
            const engine::Mesh* mesh = meshes.get(world.get<engine::Mesh3d>(e)->handle);
            // A box has 8 vertices, so three merged boxes give 24. The merge appends geometry and
            // does not reuse the shared box mesh.
            EXPECT_EQ(mesh->vertex_count(), 3u * 8u);
        }
    }
    // Batching with nothing placed: no batch, zero counts.
    ScopedEnv env("YELN_STATIC_MESH_BATCH", "1");
    const Spawned none = spawn(scene({{1, 0, 0, "m_gone"}}, {at(1, 10, 10)}), "10300");
    EXPECT_EQ(none.summary.material_batches, 0u);
    EXPECT_EQ(none.summary.combined_segments, 0u);
}

TEST_F(StaticScene, LampSubmeshesBecomePointLightsAndCards) {
    files["MESH\\BUILDING\\M_LAMP.OBJ"] = model({"m_post", "m_light01"}, "m_glow");
    files["MESH\\BUILDING\\M_GLOW.DDS"] = texture({255, 220, 120, 255});
    yeln_fixture::LioFields red;
    red.diffuse = {1.0f, 0.0f, 0.0f, 1.0f};
    // Range and brightness are set to differ from each other, so that the range check below cannot
    // pass on the wrong field.
    red.values = {7.0f, 10.0f, 0.0f, 0, 0, 0, 0};  // range 7, brightness 10 (capped)
    files["LIGHTS\\LIGHT17.LIO"] = yeln_fixture::lio_file(red);
    const auto sce = scene({{1, 0, 0, "m_lamp"}}, {at(1, 100, 50)});
    const auto lights = [&](const Spawned& s) {
        return count_below_root(s, [&](engine::Entity e) { return world.has<engine::PointLight>(e); });
    };
    const auto cards = [&](const Spawned& s) {
        return count_below_root(s, [&](engine::Entity e) { return world.has<MeshAttachedLightBillboard>(e); });
    };

    const Spawned s = spawn(sce, "10300");
    ASSERT_EQ(lights(s), 1u);
    EXPECT_EQ(cards(s), 1u);
    // The model has two submeshes, a post and a lamp. Only the post remains as a segment, while
    // the lamp is replaced by a light and a card under the root.
    EXPECT_EQ(segments(s.placements.at(0)).size(), 1u);  // the lamp submesh is not drawn
    for (const engine::Entity e : world.children(*s.summary.root)) {
        // `get` returns null for children without the component, so both checks can run over the
        // whole list, placements included.
        if (const auto* light = world.get<engine::PointLight>(e)) {
            EXPECT_NEAR(light->color.r, 1.0, 1e-6);
            // Pure red in the light file comes out with raised green and blue, so the light's
            // colour is not simply the file's diffuse value.
            EXPECT_NEAR(light->color.g, 0.69, 1e-6);
            EXPECT_NEAR(light->color.b, 0.555, 1e-6);
            EXPECT_FLOAT_EQ(light->intensity, 680000.0f);
            EXPECT_FLOAT_EQ(light->range, 7.0f);
        }
        if (const auto* card = world.get<MeshAttachedLightBillboard>(e)) {
            EXPECT_TRUE(card->face_camera);
            // The axis is the side the card shows to the camera; light_card_rotation turns this
            // same vector towards the viewer.
            EXPECT_EQ(card->axis, glm::vec3(-1, 0, 0));
            EXPECT_EQ(world.get<engine::Transform>(e)->scale, glm::vec3(0.45f));
        }
    }
    {
        // The inner block ends this setting before the next switch is tested. Turning off the
        // cards must leave the light itself in place.
        ScopedEnv off("YELN_MESH_ATTACHED_LIGHT_CARDS", "off");
        const Spawned no_cards = spawn(sce, "10300");
        EXPECT_EQ(lights(no_cards), 1u);
        EXPECT_EQ(cards(no_cards), 0u);
    }
    ScopedEnv off("YELN_MESH_ATTACHED_LIGHTS", "0");
    const Spawned dark = spawn(sce, "10300");
    EXPECT_EQ(lights(dark), 0u);
    // With the lights switched off the lamp submesh still stays hidden, so the switch does not
    // bring its geometry back.
    EXPECT_EQ(segments(dark.placements.at(0)).size(), 1u);
}

TEST(MeshAttachedLights, NamesSpecsAndCardTurning) {
    // A submesh counts as a lamp when its name starts with "m_light" in either case; "m_ligh" is
    // too short. The model m_hbd019 is an exception whose matching submesh is not treated as a
    // lamp.
    EXPECT_TRUE(is_mesh_attached_light_submesh_name("m_light01", "MESH\\BUILDING\\M_LAMP.OBJ"));
    EXPECT_TRUE(is_mesh_attached_light_submesh_name("M_LIGHT", "MESH\\BUILDING\\M_LAMP.OBJ"));
    EXPECT_FALSE(is_mesh_attached_light_submesh_name("m_ligh", "MESH\\BUILDING\\M_LAMP.OBJ"));
    EXPECT_FALSE(is_mesh_attached_light_submesh_name("m_light01", "MESH\\BUILDING\\m_hbd019.obj"));

    yeln_sce::scene_light::SceneLightAsset black;
    black.value_73 = 0.0f;
    const auto dark = mesh_attached_light_spec(black);
    EXPECT_EQ(glm::vec3(dark.color), glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(dark.intensity, 8500.0f);
    // A zero value_73 gives a tiny positive range instead of zero, and a black lamp still has a
    // non-zero intensity.
    EXPECT_FLOAT_EQ(dark.range, 0.001f);

    const auto turned = light_card_rotation({-1, 0, 0}, {0, 0, 0}, {0, 5, -10});
    ASSERT_TRUE(turned);
    const glm::vec3 faced = *turned * glm::vec3(-1, 0, 0);
    // The camera is 5 up and 10 away along -z. The card turns about the vertical only, so height
    // is ignored and it faces (0, 0, -1).
    EXPECT_NEAR(faced.x, 0.0f, 1e-5f);
    EXPECT_NEAR(faced.z, -1.0f, 1e-5f);
    // Seen from almost straight above, the horizontal distance is just 0.0005. That gives no
    // usable direction, so no rotation is returned.
    EXPECT_FALSE(light_card_rotation({-1, 0, 0}, {0, 0, 0}, {0, 10, 0.0005f}));
    // Facing the other way needs half a turn.
    const auto back = light_card_rotation({-1, 0, 0}, {0, 0, 0}, {10, 0, 0});
    ASSERT_TRUE(back);
    // Here the target is exactly opposite to the axis, where a rotation built from their cross
    // product would have no axis to turn around. The result must still be a proper half turn.
    EXPECT_NEAR((*back * glm::vec3(-1, 0, 0)).x, 1.0f, 1e-5f);
}

struct Warnings : engine::log::Layer {
    std::vector<std::string> lines;
    void on_record(const engine::log::Record& r) override {
        if (r.level == engine::log::Level::Warn) lines.push_back(r.message);
    }
};

// The system compares the revision of the building state with the last one it applied. The steps
// below depend on each other, since each begins with the revision and root that the previous one
// left behind.
TEST(LegionStationRefresh, RebuildsOnlyTheStationOncePerChangeAndRetriesAFailedRead) {
    Files files;
    files["MESH\\BUILDING\\M_BOX.OBJ"] = model({"m_box"});
    files["MAP\\30400.SCE"] = scene({{1, 0, 0, "m_box"}}, {at(1, 100, 100)});
    auto catalog = yeln_client_test::catalog_of(files);
    engine::App app;
    auto& w = app.world();
    scene_state::DurizIrirCatalog game;
    // The catalog is moved into shared ownership here, so the local variable must not be used for
    // lookups after this line.
    game.archives = std::make_shared<const yeln_archive::catalog::LpqCatalog>(std::move(catalog.catalog));
    w.insert_resource(std::move(game));
    w.init_resource<engine::Time<>>();
    w.init_resource<engine::Assets<engine::Mesh>>();
    w.init_resource<engine::Assets<SceneMeshMaterial>>();
    w.init_resource<engine::Assets<engine::StandardMaterial>>();
    w.init_resource<engine::Assets<engine::Image>>();
    w.init_resource<LegionStationBuildingState>();
    w.init_resource<LegionBuildingRefreshState>();
    app.add_systems(engine::Update, refresh_legion_station_buildings);
    scene_loader::SceneTerrain terrain;
    terrain.terrain.heightmap.width = terrain.terrain.heightmap.height = 2;
    terrain.terrain.heightmap.heights = {0, 0, 0, 0};
    terrain.terrain.world_config = {SCALE, 0.0f, 256.0f, 256.0f};
    const auto roots = [&] {
        // Component storage is walked slot by slot, and a slot may belong to an entity that is
        // gone or has lost the component. Both checks are needed so that a replaced root is not
        // counted.
        std::vector<engine::Entity> out;
        if (const auto* roots = w.find_storage<StaticThingRoot>())
            for (std::size_t slot = 0; slot < roots->slot_count(); ++slot) {
                const engine::Entity e = roots->entity_at(slot);
                if (w.is_alive(e) && w.has<StaticThingRoot>(e)) out.push_back(e);
            }
        return out;
    };
    // Only the revision signals a change. The building list must therefore be filled in before the
    // next update, as editing it alone would not be noticed.
    const auto change = [&](std::uint64_t revision) {
        w.get_resource_mut<LegionStationBuildingState>()->revision = revision;
    };
    // A bare root stands in for statics spawned earlier, so the test can tell whether a refresh
    // leaves it alone or replaces it.
    const engine::Entity old_root = w.spawn(StaticThingRoot{});

    // Without a scene nothing is recorded; another scene only records.
    change(1);
    app.update();
    // The change stays pending while no scene is loaded. Recording it now would lose it for the
    // station.
    EXPECT_EQ(w.get_resource<LegionBuildingRefreshState>()->applied_revision, 0u);
    terrain.scene_path = "MAP\\10300.SCE";
    w.insert_resource(terrain);
    app.update();
    // In a scene other than the station there is nothing to rebuild, so the revision is marked as
    // done and the old root survives.
    EXPECT_EQ(w.get_resource<LegionBuildingRefreshState>()->applied_revision, 1u);
    EXPECT_EQ(roots(), std::vector<engine::Entity>{old_root});

    // In the station two changes before a frame rebuild once.
    terrain.scene_path = "MAP\\30400.SCE";
    w.insert_resource(terrain);
    w.get_resource_mut<LegionStationBuildingState>()->buildings = {{"m_box", 0, 60, 60, 0}};
    change(2);
    change(3);
    app.update();
    const auto rebuilt = roots();
    ASSERT_EQ(rebuilt.size(), 1u);
    EXPECT_NE(rebuilt[0], old_root);
    // Revision 2 is never applied on its own: one update goes straight to 3 and leaves a single
    // new root.
    EXPECT_EQ(w.get_resource<LegionBuildingRefreshState>()->applied_revision, 3u);
    std::size_t placed = 0;
    for (const engine::Entity e : w.children(rebuilt[0])) placed += w.has<StaticThingPlacement>(e);
    EXPECT_EQ(placed, 2u);  // the scene's box and the runtime box; the defaults' models are absent

    // A scene file that cannot be read: one warning, retried later, old statics kept.
    auto warnings = std::make_shared<Warnings>();
    const auto layer = engine::log::add_layer(warnings);
    // The path still names the station, so a rebuild is attempted, but the catalog has no such
    // file and the read fails.
    terrain.scene_path = "MAP2\\30400.SCE";
    w.insert_resource(terrain);
    change(4);
    for (int frame = 0; frame < 5; ++frame) app.update();
    // Time is moved by hand so that a delayed retry can come due. Eight frames and a possible
    // second failure must still add up to one warning.
    w.get_resource_mut<engine::Time<>>()->advance_by(std::chrono::seconds(40));
    for (int frame = 0; frame < 3; ++frame) app.update();
    engine::log::remove_layer(layer);
    EXPECT_EQ(std::count_if(warnings->lines.begin(), warnings->lines.end(),
                            [](const std::string& l) { return l.find("Could not refresh Legion station buildings") !=
                                                              std::string::npos; }),
              1);
    // The failed revision 4 is not recorded, which keeps the change pending for another try. The
    // old root is removed only when a replacement can be built, so the station does not go empty
    // in the meantime.
    EXPECT_EQ(w.get_resource<LegionBuildingRefreshState>()->applied_revision, 3u);
    EXPECT_EQ(roots(), rebuilt);
}

}  // namespace
