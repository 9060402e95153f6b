// The login scene's moving scenery beside the flag: a stream whose water
// scrolls, a glow that adds its light, and a platform that rises and sinks
// (its walkable m_hd plate moves with it). Each is a THING model with its
// node tree, the ACT clip beside it and its textures.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <yeln_fixture/act.hpp>
#include <yeln_fixture/canvas.hpp>
#include <yeln_fixture/node_tree.hpp>
#include <yeln_fixture/sce.hpp>
#include <yeln_fixture/thing.hpp>

#include "sample_parts.hpp"
#include "scenery_kit.hpp"

namespace yeln_sample {

namespace {

using scenery::placed;
using scenery::still_clip;
using scenery::submesh;

const std::string MAP = "map.bhl";

constexpr std::uint32_t STREAM = 10;
constexpr std::uint32_t GLOW = 11;
constexpr std::uint32_t LIFT = 12;

void add_stream(Archives& archives) {
    // A shallow bed whose texture runs along it; the water's uvs climb with
    // the banks, so its texture scrolls downstream.
    const auto model = yeln_fixture::thing_file(
        4, {yeln_fixture::tree_node("m_stream").with_flags(1)},
        {submesh("m_w01", yeln_fixture::lit_box_geometry({-10.0f, 0.0f, -70.0f}, {10.0f, 1.5f, 70.0f}),
                 "m_sample_water")});
    archives.add(MAP, "MESH\\BUILDING\\M_SAMPLE_STREAM.OBJ", model);
    archives.add(MAP, "MESH\\BUILDING\\M_SAMPLE_STREAM.ACT", still_clip("m_stream"));
    yeln_fixture::RgbaCanvas water(32, 32, {40, 100, 160, 210});
    for (int i = 0; i < 12; ++i) water.fill((i * 11) % 30, (i * 7) % 30, 2, 6, {150, 200, 235, 230});
    archives.add(MAP, "MESH\\BUILDING\\M_SAMPLE_WATER.DDS", water.dds());
}

void add_glow(Archives& archives) {
    // A warm lantern beside the flag, blended additively (blend code 1).
    const auto model = yeln_fixture::thing_file(
        4, {yeln_fixture::tree_node("m_glow").with_flags(1)},
        {submesh("m_glow", yeln_fixture::lit_box_geometry({-7.5f, 2.5f, -7.5f}, {7.5f, 17.5f, 7.5f}),
                 "m_sample_glow", 1)});
    archives.add(MAP, "MESH\\BUILDING\\M_SAMPLE_GLOW.OBJ", model);
    archives.add(MAP, "MESH\\BUILDING\\M_SAMPLE_GLOW.ACT", still_clip("m_glow"));
    yeln_fixture::RgbaCanvas glow(16, 16, {0, 0, 0, 0});
    glow.fill(2, 2, 12, 12, {120, 80, 20, 160}).fill(5, 5, 6, 6, {255, 210, 120, 255});
    archives.add(MAP, "MESH\\BUILDING\\M_SAMPLE_GLOW.DDS", glow.dds());
}

void add_lift(Archives& archives) {
    // A stone platform on node m_lift that rises 15 units and sinks again every
    // four seconds; its m_hd plate is walkable and rides along. Models are
    // placed at a fifth of their size, so they are drawn five times larger.
    const auto model = yeln_fixture::thing_file(
        4, {yeln_fixture::tree_node("m_lift").with_flags(1)},
        {submesh("m_lift", yeln_fixture::lit_box_geometry({-15.0f, 0.0f, -15.0f}, {15.0f, 5.0f, 15.0f}),
                 "m_sample_stone"),
         submesh("m_hd", yeln_fixture::box_geometry({-15.0f, 4.5f, -15.0f}, {15.0f, 5.0f, 15.0f}),
                 "m_sample_stone")});
    archives.add(MAP, "MESH\\BUILDING\\M_SAMPLE_LIFT.OBJ", model);
    yeln_fixture::ActFile act;
    auto lift = yeln_fixture::act_node("m_lift");
    for (std::uint32_t k = 0; k <= 8; ++k) {
        const float height = 7.5f - 7.5f * std::cos(static_cast<float>(k) * 3.14159265f / 4.0f);
        lift.position_key(2400 * k, 0, height, 0);
    }
    lift.rotation_key(0, 0, 0, 0, 1).scale_key(0, 1, 1, 1);
    act.nodes = {lift};
    act.windows = std::vector<yeln_fixture::ActWindow>{{"rise", 0, 19200, 0.0f, 0.0f}};
    archives.add(MAP, "MESH\\BUILDING\\M_SAMPLE_LIFT.ACT", yeln_fixture::act_file(act));
    yeln_fixture::RgbaCanvas stone(16, 16, {120, 115, 105, 255});
    stone.fill(0, 7, 16, 2, {90, 85, 80, 255}).fill(7, 0, 2, 16, {90, 85, 80, 255});
    archives.add(MAP, "MESH\\BUILDING\\M_SAMPLE_STONE.DDS", stone.dds());
}

}  // namespace

void add_animated_scenery_placements(std::vector<yeln_fixture::SceObjectDefinitionSpec>& definitions,
                                     std::vector<yeln_fixture::SceObjectPlacementSpec>& placements) {
    definitions.push_back({STREAM, 0, 0, "m_sample_stream"});
    definitions.push_back({GLOW, 0, 0, "m_sample_glow"});
    definitions.push_back({LIFT, 0, 0, "m_sample_lift"});
    placements.push_back(placed(20, STREAM, 121.0f, 116.0f, 0.3f));
    placements.push_back(placed(21, GLOW, 125.0f, 121.0f, 0.0f));
    placements.push_back(placed(22, LIFT, 136.0f, 118.0f, 1.0f));
}

void add_animated_scenery(Archives& archives) {
    add_stream(archives);
    add_glow(archives);
    add_lift(archives);
}

}  // namespace yeln_sample
