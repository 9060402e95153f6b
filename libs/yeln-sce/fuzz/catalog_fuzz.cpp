// The composed scene loaders over a game directory built from hostile bytes:
// a scene, its shore file and one DDS that serves as the water mask and the
// first water frame. Input: u16 scene length, the scene, u16 shore length,
// the shore file, then the DDS.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <yeln_archive/catalog.hpp>
#include <yeln_fixture/game_dir.hpp>
#include <yeln_sce/terrain_scene.hpp>
#include <yeln_sce/terrain_shore.hpp>
#include <yeln_sce/terrain_water.hpp>
#include <yeln_sce/world_config.hpp>

namespace {
std::span<const std::uint8_t> take(std::span<const std::uint8_t>& in) {
    if (in.size() < 2) {
        in = {};
        return {};
    }
    const std::size_t n = std::min<std::size_t>(in.size() - 2, static_cast<std::size_t>(in[0] | in[1] << 8));
    const auto out = in.subspan(2, n);
    in = in.subspan(2 + n);
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> in(data, size);
    const auto sce = take(in);
    const auto shore = take(in);
    const auto dds = in;
    const auto dir = yeln_fixture::GameDirBuilder()
                         .file("map.bhl", "MAP\\7.SCE", sce)
                         .file("map.bhl", "SHORE\\7.SH", shore)
                         .file("map.bhl", "MAPDATA\\7_WA.DDS", dds)
                         .file("mesh.bhl", "MESH\\NATURE\\WATER00.DDS", dds)
                         .build();
    auto catalog = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(dir.path(), "fuzz");
    if (!catalog) return 0;
    using namespace yeln_sce;
    (void)terrain_scene::load_terrain_scene_assets(*catalog, "MAP\\7.SCE");
    const auto config = world_config::resolve_scene_world_config("MAP\\7.SCE", sce).value_or(scene_layout::SceneWorldConfig::compact());
    (void)terrain_water::load_terrain_water_assets(*catalog, "MAP\\7.SCE", sce, config);
    (void)terrain_water::load_water_frames(*catalog, terrain_water::resolve_terrain_water_name(sce));
    (void)terrain_water::load_coast_assets(*catalog, "MAP\\7.SCE", config);
    (void)terrain_shore::load_terrain_shore_strips(*catalog, "MAP\\7.SCE", config);
    return 0;
}
