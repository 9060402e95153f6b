/*
 * Builds one scene in memory by chaining SceWriter calls, one block after another, and returns the
 * bytes. The catalog and scene seeds both start from it, so a change to the block order or sizes
 * here alters those seeds too.
 */
#pragma once
// A small scene holding every block the readers look for, for seed corpora
// and robustness tests.

#include <array>
#include <cstdint>
#include <vector>

#include <yeln_fixture/sce.hpp>

namespace sce_sample {

inline std::vector<std::uint8_t> full_scene() {
    using namespace yeln_fixture;
    // 81 heights, the same count as each of the three node maps below; keep them equal when
    // resizing.
    std::vector<std::uint8_t> heights(9 * 9);
    // The last value is 80 * 3 = 240, so the ramp fits a byte without wrapping.
    for (std::size_t i = 0; i < heights.size(); ++i) heights[i] = static_cast<std::uint8_t>(i * 3);
    SceObjectPlacementSpec placed;
    placed.definition_id = 1;
    placed.x = 640;
    placed.z = 320;
    placed.orientation = 2;
    placed.variants = {1, 2};
    // Copied after the shared fields are set, so it keeps the id, position and variants and
    // differs only in orientation and transform.
    SceObjectPlacementSpec transformed = placed;
    transformed.orientation = -1;
    // A leading 2.0 followed by sixteen floats that form a 4 × 4 identity matrix.
    transformed.transform = std::array<float, 17>{2.0f, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Four identical cells of eight bytes each.
    const std::vector<std::array<std::uint8_t, 8>> cells(4, {0, 1, 0, 0, 0x21, 0, 0x05, 0});
    SceWriter w;
    w.zeros(1)
        .text_block(0x102, "day.lig")
        .heightmap(heights)
        .node_map(0x206, std::vector<std::uint8_t>(81, 4))
        .node_map(0x207, std::vector<std::uint8_t>(81, 1))
        .node_map(0x208, std::vector<std::uint8_t>(81, 2))
        .terrain_cells(cells)
        .placements(std::vector<SceObjectDefinitionSpec>{{1, 2, 0, "tree01"}}, std::vector{placed, transformed})
        .block(0x115, 1, std::vector<std::uint8_t>(4, 0))
        .sound_definitions(std::vector<SceSoundDefinitionSpec>{{10, "bird.wav"}})
        .sound_regions(std::vector<SceSoundRegionSpec>{{0, 10, 100, 50, 30, 0, {1, 2, 3, 4, 5}}})
        .lights(std::vector<SceLightDefinitionSpec>{{1, "lamp.lio"}},
                std::vector<SceLightInstanceSpec>{{0, 1, 0, {100, 50, 200}, {0, -1, 0}}})
        .environment(600, std::vector<SceEnvironmentRecordSpec>{{0x400, "clouds01"}, {0x450, "water"}})
        .sub_u8(0x302, 1)
        .sub_fog(10, 200, 0x00112233)
        .sub_u32(0x307, 0x0028002D)
        .sub_u32(0x306, 0)
        .text("grass01 BLACK00 c_rock");
    return w.take();
}

}  // namespace sce_sample
