// The static spawner over arbitrary bytes: the first byte picks whether the
// rest is the scene file (over a fixed model with a lamp and a collision
// plate) or the model file (placed by a fixed scene), so both the placement
// records and the decoded geometry the spawner walks come from the input.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <engine/ecs/world.hpp>
#include <yeln_archive/catalog.hpp>
#include <yeln_fixture/game_dir.hpp>
#include <yeln_fixture/lio.hpp>
#include <yeln_fixture/sce.hpp>
#include <yeln_fixture/thing.hpp>

#include "statics/static_thing_spawner.hpp"

namespace {

using namespace yeln_client;

// Three sections exercise separate paths: the body and the lamp carry a material region naming
// m_wood, whose texture spawn puts in the archive, while the plate has geometry and no region. The
// body ends at height 2, where the lamp box begins.
std::vector<std::uint8_t> lamp_model() {
    yeln_fixture::AtmSection body{"m_body", yeln_fixture::box_geometry({-1, 0, -1}, {1, 2, 1})};
    body.region = yeln_fixture::material_region({}, {yeln_fixture::material_record("m_wood")});
    yeln_fixture::AtmSection plate{"m_hd", yeln_fixture::strip_geometry(3)};
    yeln_fixture::AtmSection lamp{"m_light01", yeln_fixture::box_geometry({0, 2, 0}, {1, 3, 1})};
    lamp.region = yeln_fixture::material_region({}, {yeln_fixture::material_record("m_wood")});
    return yeln_fixture::atm_file(body, {plate, lamp});
}

std::vector<std::uint8_t> placing_scene() {
    std::vector<yeln_fixture::SceObjectPlacementSpec> placed(2);
    // Both records share definition 1, the single entry in defs, so one model is placed twice. The
    // second placement differs by its orientation and its two variants.
    placed[0].definition_id = placed[1].definition_id = 1;
    placed[0].x = 500, placed[0].z = 500;
    placed[1].x = 700, placed[1].z = 300, placed[1].orientation = 2, placed[1].variants = {3, 12};
    const std::vector<yeln_fixture::SceObjectDefinitionSpec> defs{{1, 0, 0, "m_box"}};
    return yeln_fixture::SceWriter().zeros(3).placements(defs, placed).take();
}

// Packs the model bytes as M_BOX.OBJ, the stem that placing_scene and the station entry both use,
// so that the input is reached by name through the catalog. The world, stores and queue are
// locals, so nothing spawned carries over to the next run.
void spawn(std::span<const std::uint8_t> scene, std::span<const std::uint8_t> model) {
    const auto dir = yeln_fixture::GameDirBuilder()
                         .file("data.bhl", "MESH\\BUILDING\\M_BOX.OBJ", std::vector<std::uint8_t>(model.begin(), model.end()))
                         .file("data.bhl", "MESH\\BUILDING\\M_WOOD.DDS", yeln_fixture::solid_rgba_dds(2, 2, {9, 9, 9, 100}))
                         .file("data.bhl", "LIGHTS\\LIGHT01.LIO", yeln_fixture::lio_file({}))
                         .build();
    auto catalog = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(dir.path(), "fuzz");
    if (!catalog) return;
    yeln_sce::terrain_scene::TerrainSceneAssets terrain;
    terrain.heightmap.width = terrain.heightmap.height = 2;
    // Four heights fill the 2 by 2 grid; a change to the width or height needs a matching count
    // here.
    terrain.heightmap.heights = {0, 10, 20, 30};
    terrain.world_config = {5.0f, 0.0f, 256.0f, 256.0f};
    engine::World world;
    engine::Assets<engine::Mesh> meshes;
    engine::Assets<scene_mesh_material::SceneMeshMaterial> materials;
    engine::Assets<engine::StandardMaterial> standard;
    engine::Assets<engine::Image> images;
    engine::CommandQueue queue;
    engine::Commands commands(world, queue);
    const std::vector<static_thing_spawner::ResolvedLegionBuilding> stations{{"m_box", 0, 300, 65535, 255}};
    static_thing_spawner::spawn_static_thing_instances(
        commands, {meshes, materials, standard, images}, *catalog,
        {scene, "30400", terrain.world_config, &terrain, nullptr, stations});
    // The spawner records into the queue through commands, so the recorded work still has to be
    // applied to the world.
    queue.apply(world);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Empty input has no selector byte to read, and size - 1 would wrap round to a huge span.
    if (size == 0) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    // Parity decides, so every selector value is usable: 0 and 2 read the rest as a scene, 1 and 3
    // as a model.
    if (data[0] % 2 == 0) {
        // The fixed half is built on first use and kept const, so later runs reuse the same bytes.
        static const auto model = lamp_model();
        spawn(rest, model);
    } else {
        static const auto scene = placing_scene();
        spawn(scene, rest);
    }
    return 0;
}
