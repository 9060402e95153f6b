// Building the terrain scene assets of a full-size scene: a 257-node
// heightmap, 256 × 256 layer cells, a four-slot atlas, water, shore and a
// 4 × 4 set of shadow tiles, read through an archive catalog.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <yeln_archive/catalog.hpp>
#include <yeln_fixture/game_dir.hpp>
#include <yeln_fixture/sce.hpp>
#include <yeln_fixture/shore.hpp>
#include <yeln_sce/terrain_scene.hpp>

namespace {

// Makes the scene, its textures, shore and shadow tiles in memory as a map from archive path to
// file bytes. The benchmark packs that map into one archive and opens a catalog on it once, before
// timing starts, then loads the scene's assets through the catalog in each iteration. A failure to
// open or to load ends the run with its error instead of a time.
std::map<std::string, std::vector<std::uint8_t>> full_size_scene_files() {
    using namespace yeln_fixture;
    constexpr std::size_t nodes = 257 * 257;
    std::vector<std::uint8_t> heights(nodes);
    std::vector<std::uint8_t> presence(nodes, 0);
    for (std::size_t i = 0; i < nodes; ++i) {
        heights[i] = static_cast<std::uint8_t>((i * 31) ^ (i >> 9));
        // Marks the first five rows of every fifty: rows 0 to 4, 50 to 54 and so on up to 250 to
        // 254.
        presence[i] = (i / 257) % 50 < 5 ? 1 : 0;
    }
    std::vector<std::array<std::uint8_t, 8>> cells(256 * 256);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const auto id = static_cast<std::uint8_t>(i % 4);
        const auto piece = static_cast<std::uint8_t>((i * 7) % 16);
        // Bytes 4 and 6 hold an id in the high four bits and a piece in the low four; id stays
        // below 4 and piece below 16, so they cannot overlap. Byte 4 is filled in every third cell
        // only, and byte 6 takes id 2 in every fifth. Cell 5 has id 1 and piece 3, giving 0 and
        // 0x23; cell 6 has id 2 and piece 10, giving 0x2A in both.
        cells[i] = {0, id, 0, 0, static_cast<std::uint8_t>(i % 3 ? 0 : (id << 4 | piece)), 0,
                    static_cast<std::uint8_t>((i % 5 ? id : 2) << 4 | piece), 0};
    }
    SceObjectPlacementSpec placed;
    placed.definition_id = 1;
    placed.x = 640;
    placed.z = 320;
    auto sce = SceWriter()
                   .heightmap(heights)
                   .node_map(0x206, heights)
                   .node_map(0x207, presence)
                   .terrain_cells(cells)
                   .placements(std::vector<SceObjectDefinitionSpec>{{1, 0, 0, "tree01"}}, std::vector{placed})
                   .text_block(0x500, "WATER")
                   .take();

    std::vector<std::uint8_t> atlas_rgba(1024 * 512 * 4);
    // A pixel row is 4096 bytes, and i * 13 alone would repeat exactly from row to row; i / 2048
    // shifts each row by 2.
    for (std::size_t i = 0; i < atlas_rgba.size(); ++i) atlas_rgba[i] = static_cast<std::uint8_t>(i * 13 + i / 2048);
    std::map<std::string, std::vector<std::uint8_t>> files{
        {"MAP\\100.SCE", std::move(sce)},
        {"MAPDATA\\100_TE.DDS", rgba_dds(1024, 512, atlas_rgba)},
        {"MAPDATA\\100_WA.DDS", solid_rgba_dds(256, 256, {0, 0, 0, 255})},
        {"MAPDATA\\WATERBUMP.DDS", solid_rgba_dds(64, 64, {128, 128, 255, 255})},
        {"SHORE\\100.SH", shore_file({{{0, 0}, {50, 0}, {50, 50}, {0, 50}}}, "coast")},
        {"SHORE\\coast.DDS", solid_rgba_dds(64, 64, {200, 200, 200, 255})},
    };
    for (int k = 0; k < 4; ++k)
        files[fmt::format("MESH\\NATURE\\WATER{:02}.DDS", k)] = solid_rgba_dds(64, 64, {0, 0, 200, 255});
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            files[fmt::format("MAPDATA\\100_LS_{:02}_{:02}.DDS", col, row)] =
                solid_rgba_dds(64, 64, {0, 0, 0, static_cast<std::uint8_t>(40 + 10 * (row * 4 + col))});
    return files;
}

void BM_LoadTerrainSceneAssets257(benchmark::State& state) {
    const auto dir = yeln_fixture::GameDirBuilder().files("map.bhl", full_size_scene_files()).build();
    auto catalog = yeln_archive::catalog::LpqCatalog::load_from_directory_with_label(dir.path(), "bench");
    if (!catalog) {
        state.SkipWithError(catalog.error().message().c_str());
        return;
    }
    for (auto _ : state) {
        auto assets = yeln_sce::terrain_scene::load_terrain_scene_assets(*catalog, "MAP\\100.SCE");
        if (!assets) {
            state.SkipWithError(assets.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(assets->layer_grid.base_slots.data());
    }
}
BENCHMARK(BM_LoadTerrainSceneAssets257)->Unit(benchmark::kMillisecond);

}  // namespace
