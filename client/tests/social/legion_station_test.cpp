// The station's buildings from the server: a guild snapshot's legion fills
// the station list through the catalogue, and the station scene spawns those
// buildings beside its own scenery.

#include <gtest/gtest.h>

#include <map>

#include <engine/app/app.hpp>
#include <engine/app/schedule.hpp>
#include <engine/ecs/world.hpp>
#include <yeln_fixture/sce.hpp>
#include <yeln_fixture/thing.hpp>

#include "../catalog_fixture.hpp"
#include "scene/scene_loader.hpp"
#include "scene/scene_roots.hpp"
#include "social/dfm_legion_blueprint_ui.hpp"

using namespace yeln_client;
using namespace yeln_client::dfm_legion_blueprint_ui;
namespace statics = yeln_client::static_thing_spawner;

namespace {

// The station scene's scale, used both for the placed box's coordinates and as the first value of
// the terrain's world_config. The two must stay equal, or the box and the terrain would disagree
// about where a cell lies.
constexpr float SCALE = 5.0f;

// One box from (-1, 0, -1) to (1, 2, 1) with a single material, in the bytes of a model file. The
// scene's own definition and both catalogue entries name m_box, so this one model serves scenery
// and buildings alike.
std::vector<std::uint8_t> box_model() {
    yeln_fixture::AtmSection s{"m_box", yeln_fixture::box_geometry({-1, 0, -1}, {1, 2, 1})};
    s.region = yeln_fixture::material_region({}, {yeln_fixture::material_record("m_wood")});
    return yeln_fixture::atm_file(s, {});
}

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Emplaces the legion before filling it, because the snapshot's legion is optional. An empty list
// passed here would still mean a legion without buildings, which is not the same message as a
// snapshot without a legion.
yeln_net_client::ServerWorldEvent snapshot_with(std::vector<yeln_protocol::guild::LegionBuildingDto> buildings) {
    yeln_protocol::guild::GuildSnapshotEvent snapshot;
    snapshot.legion.emplace();
    snapshot.legion->buildings = std::move(buildings);
    return {yeln_protocol::server_to_client::ServerToClient{std::move(snapshot)}};
}

}  // namespace

TEST(LegionStation, SnapshotBuildingsStandInTheStationScene) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    files["MESH\\BUILDING\\M_BOX.OBJ"] = box_model();
    yeln_fixture::SceObjectPlacementSpec placed;
    placed.definition_id = 1;
    // 5 * 156 gives x 780 and 5 * 100 gives z 500, stored as whole numbers.
    placed.x = static_cast<std::int32_t>(SCALE * 156.0f);
    placed.z = static_cast<std::int32_t>(SCALE * 100.0f);
    const std::vector<yeln_fixture::SceObjectDefinitionSpec> definitions{{1, 0, 0, "m_box"}};
    const std::vector<yeln_fixture::SceObjectPlacementSpec> placements_of_scene{placed};
    // The key must match the terrain's scene_path below, since that path is how the scene is named
    // to the spawner.
    files["MAP\\30400.SCE"] = yeln_fixture::SceWriter().zeros(3).placements(definitions, placements_of_scene).take();
    // The two entries differ in Type and in size, so the width of 8 checked later can only come
    // from the first one.
    files["CONFIG\\MBUILDING.XML"] =
        bytes("<MBA0><Type>0</Type><Model>m_box</Model><MeshClass>0</MeshClass><Width>8</Width><Height>8</Height></MBA0>"
              "<MBA1><Type>15</Type><Model>m_box</Model><MeshClass>0</MeshClass><Width>4</Width><Height>4</Height>"
              "</MBA1>");
    auto catalog = yeln_client_test::catalog_of(files);

    engine::App app;
    auto& w = app.world();
    scene_state::DurizIrirCatalog game;
    game.archives = std::make_shared<const yeln_archive::catalog::LpqCatalog>(std::move(catalog.catalog));
    w.insert_resource(std::move(game));
    w.init_resource<engine::Time<>>();
    w.init_resource<engine::Assets<engine::Mesh>>();
    w.init_resource<engine::Assets<scene_mesh_material::SceneMeshMaterial>>();
    w.init_resource<engine::Assets<engine::StandardMaterial>>();
    w.init_resource<engine::Assets<engine::Image>>();
    // No plugin is added, so the resources and the message type are set up by hand before the
    // first update.
    w.init_resource<statics::LegionStationBuildingState>();
    w.init_resource<statics::LegionBuildingRefreshState>();
    w.init_resource<BuildingCatalogIndex>();
    app.add_message<yeln_net_client::ServerWorldEvent>();
    // The first system fills the station's list and the second spawns from it. Chaining fixes that
    // order, so a single update carries a snapshot through to entities; otherwise the placement
    // counts could lag a frame behind.
    app.add_systems(engine::Update,
                    engine::chain(sync_legion_station_buildings, statics::refresh_legion_station_buildings));
    scene_loader::SceneTerrain terrain;
    // The smallest grid with an area: 2 x 2 needs four heights, and zeros keep the ground flat.
    terrain.terrain.heightmap.width = terrain.terrain.heightmap.height = 2;
    terrain.terrain.heightmap.heights = {0, 0, 0, 0};
    terrain.terrain.world_config = {SCALE, 0.0f, 256.0f, 256.0f};
    terrain.scene_path = "MAP\\30400.SCE";
    w.insert_resource(terrain);

    // Writes one event and runs exactly one update, so the checks after each send see the result
    // of a single frame.
    const auto send = [&](yeln_net_client::ServerWorldEvent e) {
        w.get_resource_mut<engine::Messages<yeln_net_client::ServerWorldEvent>>()->write(std::move(e));
        app.update();
    };
    // Counts the placements that are direct children of a live station root. A missing storage
    // means that no root was ever made and counts as 0. A slot can outlast its entity, hence the
    // test for life and component before the children are read.
    const auto placements = [&] {
        std::size_t n = 0;
        if (const auto* roots = w.find_storage<StaticThingRoot>())
            for (std::size_t slot = 0; slot < roots->slot_count(); ++slot) {
                const engine::Entity e = roots->entity_at(slot);
                if (!w.is_alive(e) || !w.has<StaticThingRoot>(e)) continue;
                for (const engine::Entity c : w.children(e)) n += w.has<StaticThingPlacement>(c);
            }
        return n;
    };
    // Two buildings and one whose template is no blueprint.
    send(snapshot_with({{"b", "Fn015409", 60, 60, 1}, {"a", "Fn001409", 120, 40, 0}, {"c", "Potion", 10, 10, 0}}));
    // Taken once and read again after the later sends, so the systems have to change this resource
    // in place.
    const auto* state = w.get_resource<statics::LegionStationBuildingState>();
    // Three buildings were sent and the Potion is dropped. A fatal check, because the lines below
    // index the list.
    ASSERT_EQ(state->buildings.size(), 2u);
    // Sent as b, a, c but held as a, b: the list has an order of its own.
    EXPECT_EQ(state->buildings[0].id, "a");
    EXPECT_EQ(state->buildings[0].width, 8);
    EXPECT_EQ(state->buildings[1].id, "b");
    EXPECT_EQ(state->revision, 1u);
    EXPECT_EQ(placements(), 3u);  // the scene's own box and the two buildings

    // The same buildings again: nothing changes, nothing is rebuilt.
    send(snapshot_with({{"a", "Fn001409", 120, 40, 0}, {"b", "Fn015409", 60, 60, 1}}));
    // This snapshot has the other order and lacks the Potion, yet the revision stays at 1. What
    // counts as a change is therefore the filtered, ordered list and not the message as it was
    // sent.
    EXPECT_EQ(state->revision, 1u);
    // A snapshot without a legion leaves the station its own scenery.
    yeln_protocol::guild::GuildSnapshotEvent empty;
    // The legion is left unset here, which clears the list and counts as a change, taking the
    // revision from 1 to 2.
    send({yeln_protocol::server_to_client::ServerToClient{empty}});
    EXPECT_TRUE(state->buildings.empty());
    EXPECT_EQ(state->revision, 2u);
    // Both building placements must be gone within that same update: 3 - 2 leaves the scene's box.
    EXPECT_EQ(placements(), 1u);
}
