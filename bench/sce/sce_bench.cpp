// Terrain of a full-size scene: building its mesh, and height queries against it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <yeln_fixture/sce.hpp>
#include <yeln_sce/heightmap.hpp>
#include <yeln_sce/terrain_mesh.hpp>
#include <yeln_sce/terrain_space.hpp>

namespace {

// Builds a 257 × 257 heightmap with three node maps, writes it as scene bytes and parses it back,
// so both benchmarks work on what the parser returns. Each benchmark does this once before its
// loop, which leaves only the mesh building or the height queries in the measured time.
yeln_sce::heightmap::SceHeightmap full_size_heightmap() {
    std::vector<std::uint8_t> heights(257 * 257);
    std::vector<std::uint8_t> map_208(heights.size());
    for (std::size_t i = 0; i < heights.size(); ++i) {
        // The cast keeps the low eight bits: i = 300 gives 9300 ^ 2 = 9302, stored as 86.
        heights[i] = static_cast<std::uint8_t>((i * 31) ^ (i >> 7));
        map_208[i] = static_cast<std::uint8_t>(i % 3);
    }
    auto sce = yeln_fixture::SceWriter()
                   .heightmap(heights)
                   .node_map(0x206, heights)
                   .node_map(0x207, map_208)
                   .node_map(0x208, map_208)
                   .take();
    return *yeln_sce::heightmap::parse_sce_heightmap(sce);
}

void BM_BuildTerrainMesh257(benchmark::State& state) {
    const auto map = full_size_heightmap();
    for (auto _ : state) {
        auto mesh = yeln_sce::terrain_mesh::build_terrain_mesh_data(map, 0.0f, yeln_sce::SceneWorldConfig::compact());
        benchmark::DoNotOptimize(mesh.normals.data());
    }
}
BENCHMARK(BM_BuildTerrainMesh257)->Unit(benchmark::kMillisecond);

// One million node heights with all node maps present, per iteration.
void BM_MillionHeightQueries(benchmark::State& state) {
    const auto map = full_size_heightmap();
    const std::size_t nodes = map.heights.size();
    for (auto _ : state) {
        float sum = 0.0f;
        std::size_t node = 0;
        for (int i = 0; i < 1'000'000; ++i) {
            sum += yeln_sce::terrain_space::get_world_height_from_terrain_node(map, node);
            // The step is smaller than the 66,049 nodes, so one subtraction is enough to wrap: the
            // ninth step reaches 71,271 and becomes 5,222. It shares no factor with 257 × 257, so
            // every node is visited before one repeats, in jumps of about 31 rows.
            node += 7919;
            if (node >= nodes) node -= nodes;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_MillionHeightQueries)->Unit(benchmark::kMillisecond);

}  // namespace
