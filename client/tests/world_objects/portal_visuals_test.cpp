// The portal visuals: what a scene's terrain arriving asks of the model
// spawner, under which root, and the switch that turns them off.

#include <gtest/gtest.h>

#include <cstdlib>

#include "../catalog_fixture.hpp"
#include "engine/app/app.hpp"
#include "world_objects/portal_visuals.hpp"

using namespace yeln_client;
using namespace yeln_client::scene_portals;

namespace {

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

// One call of the spawner, kept for checking later. The two strings are copies, so a record stays
// readable after the request it came from is gone.
struct Asked {
    std::string asset_path, mesh_key;
    glm::vec3 position;
    float yaw, scale;
    animated_thing_spawner::TerrainBounds bounds;
    bool world_space, loop_effects;
    // True when the call was handed an animated scene material store, that is, when the pointer in
    // its stores was not null.
    bool animated_store;
};

// The portal plugin on a catalog with two portals of scene 10300 (one with
// a model through the effect table, one without any) and a recording spawner.
struct VisualsApp {
    engine::App app;
    std::vector<Asked> asked;
    bool spawns = true;
    VisualsApp() {
        // Both rows belong to scene 10300 and start at (100, 60) and (50, 50). The first carries
        // effect number 126, which both effect tables name differently, so the test can tell which
        // table is read first. The second carries 0, which neither table lists.
        auto files = yeln_client_test::catalog_of(
            {{"CONFIG\\MAPLOADING.TXT",
              bytes("10300, 100, 60, 10500, 1, 2, 0, TELEPORT, 126, 96, 58, 104, 62\n"
                    "10300, 50, 50, 10100, 1, 2, 0, NOTHING, 0, 40, 40, 60, 60\n")},
             {"CONFIGUPDATE\\MODELEFFTBL.TXT", bytes("126 \"GATE\"\n")},
             {"CONFIG\\MODELEFFTBL.TXT", bytes("126 \"OLD_GATE\"\n")},
             {"EFFECT\\EFM\\GATE.OBJ", bytes("model")},
             {"EFFECT\\EFM\\OLD_GATE.OBJ", bytes("model")}});
        catalog = std::make_shared<yeln_client_test::TestCatalog>(std::move(files));
        // The resource points at the archive catalog inside the TestCatalog but shares ownership
        // of the whole fixture, so the archive stays alive as long as the app holds it.
        app.insert_resource(scene_state::DurizIrirCatalog{
            .archives = std::shared_ptr<const yeln_archive::catalog::LpqCatalog>(catalog, &catalog->catalog)});
        app.init_resource<engine::Assets<engine::Mesh>>();
        app.init_resource<engine::Assets<engine::StandardMaterial>>();
        app.init_resource<engine::Assets<engine::Image>>();
        app.init_resource<engine::Assets<animated_scene_material::AnimatedSceneMaterial>>();
        app.add_plugins(plugin);
        // The spawner captures `this`, so a VisualsApp must stay where it was built and must not
        // be copied or moved while the app can still call it.
        app.insert_resource(PortalVisualSpawner{[this](engine::Commands& commands, animated_thing_spawner::SingleThingStores stores,
                                                       const yeln_archive::catalog::LpqCatalog&,
                                                       const animated_thing_spawner::SingleThingRequest& r)
                                                    -> std::optional<engine::Entity> {
            asked.push_back({std::string(r.asset_path), std::string(r.mesh_key), r.position, r.yaw, r.scale,
                             r.terrain_bounds, r.world_space, r.loop_effects, stores.animated_scene_materials != nullptr});
            // The call is recorded before this exit, so a refused spawn still counts as asked.
            if (!spawns) return std::nullopt;
            return commands.spawn(engine::Transform{}).id();
        }});
    }
    std::shared_ptr<yeln_client_test::TestCatalog> catalog;
    engine::World& world() { return app.world(); }
    // Puts a new terrain in place of the last one and runs one frame, so the portal systems have
    // seen it when this returns.
    void terrain(std::string path) {
        scene_loader::SceneTerrain t;
        t.scene_path = std::move(path);
        t.extent = {1.0f, 0.0f, 200.0f, 200.0f};
        world().insert_resource(std::move(t));
        app.update();
    }
    std::vector<engine::Entity> roots() {
        std::vector<engine::Entity> out;
        for (engine::Entity e : engine::query<engine::Entity, engine::With<PortalRoot>>(world())) out.push_back(e);
        return out;
    }
};

}  // namespace

TEST(PortalVisuals, EachModelIsAskedForInSceneCoordinatesUnderTheRoot) {
    ::unsetenv("YELN_PORTAL_VISUALS");
    VisualsApp t;
    t.terrain("MAP\\10300.SCE");
    // This refers into the resource, so it is read before the later frames rebuild the list; the
    // end of the test fetches it afresh.
    const auto& portals = t.world().get_resource<ScenePortals>()->portals;
    ASSERT_EQ(portals.size(), 2u);
    EXPECT_EQ(portals[0].mesh_path, "EFFECT\\EFM\\GATE.OBJ") << "CONFIGUPDATE before CONFIG";
    EXPECT_FALSE(portals[1].mesh_path) << "kept in the list without a model";

    ASSERT_EQ(t.asked.size(), 1u);
    const Asked& a = t.asked[0];
    EXPECT_EQ(a.asset_path, "EFFECT\\EFM\\GATE.OBJ");
    EXPECT_EQ(a.mesh_key, "TELEPORT");
    // The row's 100 and 60 arrive as x and z, with height 0 and no shift for the terrain; the
    // request says so by leaving world_space off.
    EXPECT_EQ(a.position, glm::vec3(100.0f, 0.0f, 60.0f));
    EXPECT_EQ(a.yaw, 0.0f);
    EXPECT_EQ(a.scale, 1.0f);
    EXPECT_EQ(a.bounds.min, 0.0f);
    EXPECT_EQ(a.bounds.size, 200.0f);
    EXPECT_FALSE(a.world_space);
    EXPECT_FALSE(a.loop_effects);
    EXPECT_TRUE(a.animated_store) << "the shared animated material store by default";

    const auto roots = t.roots();
    ASSERT_EQ(roots.size(), 1u);
    // The root stands at the terrain's middle: 1 + 200 / 2 = 101 and 0 + 200 / 2 = 100, with 0.1
    // more on z.
    EXPECT_EQ(t.world().get<engine::Transform>(roots[0])->translation, glm::vec3(101.0f, 0.0f, 100.1f));
    EXPECT_EQ(t.world().get<engine::Name>(roots[0])->name, "Portals_10300");
    const auto* kids = t.world().get<engine::Children>(roots[0]);
    ASSERT_TRUE(kids);
    EXPECT_EQ(kids->size(), 1u);

    // Another frame on the same terrain rebuilds nothing; a new scene replaces the root.
    t.app.update();
    EXPECT_EQ(t.asked.size(), 1u);
    // 10100 occurs in the table as the fourth value of a row, not as the first, so this scene has
    // no portals of its own.
    t.terrain("MAP\\10100.SCE");
    EXPECT_FALSE(t.world().is_alive(roots[0]));
    EXPECT_TRUE(t.roots().empty()) << "no portals there";
    EXPECT_TRUE(t.world().get_resource<ScenePortals>()->portals.empty());
}

TEST(PortalVisuals, TheSwitchAndAFailedSpawn) {
    const struct {
        const char* value;
        // Blanks around the value are dropped, and "FALSE" works as well as "off", but the mixed
        // spellings "Off" and "False" leave the visuals on, as does an empty value.
        std::size_t asked;
    } cases[] = {{" off ", 0}, {"FALSE", 0}, {"0", 0}, {"Off", 1}, {"False", 1}, {"", 1}};
    for (const auto& c : cases) {
        ::setenv("YELN_PORTAL_VISUALS", c.value, 1);
        // The variable is set before the app is built, and each case gets its own app, so no case
        // sees the roots or calls of another.
        VisualsApp t;
        // With the spawner refusing too, the cases that do ask end with a root without children,
        // which must stand just the same.
        t.spawns = false;
        t.terrain("MAP\\10300.SCE");
        EXPECT_EQ(t.asked.size(), c.asked) << "'" << c.value << "'";
        EXPECT_EQ(t.roots().size(), 1u) << "the root stands either way";
        EXPECT_EQ(t.world().get_resource<ScenePortals>()->portals.size(), 2u) << "the portals trigger either way";
    }
    ::unsetenv("YELN_PORTAL_VISUALS");
}

TEST(PortalVisuals, LeavingTheGameEndsATransition) {
    VisualsApp t;
    t.app.init_state<client_state::ClientState>();
    // Lets the initial state settle, so that the change to InGame below is a transition of its
    // own.
    t.app.update();
    t.world().get_resource_mut<engine::NextState<client_state::ClientState>>()->set(client_state::ClientState::InGame);
    t.app.update();
    // The transition is put in by hand; no terrain has arrived, so ScenePortals has to exist from
    // the plugin alone.
    t.world().get_resource_mut<ScenePortals>()->transition = PortalTransition{.transition_id = "t-1"};
    // A frame without a state change must leave the transition alone, which shows that it is the
    // leaving that clears it below.
    t.app.update();
    EXPECT_TRUE(t.world().get_resource<ScenePortals>()->transition);
    t.world().get_resource_mut<engine::NextState<client_state::ClientState>>()->set(client_state::ClientState::LoginScreen);
    t.app.update();
    EXPECT_FALSE(t.world().get_resource<ScenePortals>()->transition);
}
