// A campfire whose sparks and flames rise from two emitter layers, a lamp
// post whose m_light marker glows as a card, and a far stone tower plain
// enough to swap to its merged proxy as the player walks away (its raised
// wings then go). Each is a
// THING model with its node tree, the ACT clip beside it and its textures.

#include <bit>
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

constexpr std::uint32_t FIRE = 30;
constexpr std::uint32_t LAMP = 31;
constexpr std::uint32_t TOWER = 32;

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// An additive layer: colour (four floats), blend 1, a 1 x 1 atlas.
yeln_fixture::ParticleLayerSpec layer(std::string texture, float r, float g, float b, float a) {
    yeln_fixture::ParticleLayerSpec l;
    l.texture_name = std::move(texture);
    l.parameters = {bits(r), bits(g), bits(b), bits(a), 1, 1, 1, 0};
    return l;
}

void add_fire(Archives& archives) {
    // One emitter on node m_fire: two particles a legacy frame, launched up
    // within 0.35 rad of the vertical, living about a second, shrinking out.
    yeln_fixture::ParticleEmitterSpec emitter;
    emitter.kind = 2;
    emitter.name = "m_fire";
    auto& w = emitter.parameters;
    w[0] = bits(0.0f);
    w[1] = bits(0.35f);
    w[3] = bits(3.14159f);
    w[4] = bits(1.2f);   // units a legacy frame
    w[5] = bits(0.4f);
    w[7] = 2;
    w[9] = 0;
    w[10] = 4800;        // a looping second
    w[11] = 4000;        // life
    w[12] = 1200;
    w[13] = bits(4.0f);  // size
    w[14] = bits(0.3f);
    w[15] = 600;         // grow in
    w[16] = 2000;        // shrink out
    w[18] = 9600;        // one turn in two seconds
    w[20] = bits(0.5f);
    w[21] = bits(1.0f);
    emitter.layers = {layer("m_sample_spark", 1.0f, 0.8f, 0.35f, 1.0f), layer("m_sample_flame", 1.0f, 0.35f, 0.08f, 0.8f)};
    const auto model = yeln_fixture::thing_file(
        4, {yeln_fixture::tree_node("m_fire").with_flags(1)},
        {submesh("m_logs", yeln_fixture::lit_box_geometry({-8.0f, 0.0f, -8.0f}, {8.0f, 3.0f, 8.0f}), "m_sample_logs")},
        yeln_fixture::particle_tail({emitter}));
    archives.add(MAP, "MESH\\BUILDING\\M_SAMPLE_FIRE.OBJ", model);
    archives.add(MAP, "MESH\\BUILDING\\M_SAMPLE_FIRE.ACT", still_clip("m_fire"));
    archives.add(MAP, "MESH\\BUILDING\\M_SAMPLE_LOGS.DDS", yeln_fixture::RgbaCanvas(8, 8, {90, 60, 35, 255}).dds());
    yeln_fixture::RgbaCanvas spark(16, 16, {0, 0, 0, 0});
    spark.fill(5, 5, 6, 6, {255, 230, 160, 255}).fill(7, 7, 2, 2, {255, 255, 255, 255});
    archives.add(MAP, "MESH\\BUILDING\\M_SAMPLE_SPARK.DDS", spark.dds());
    yeln_fixture::RgbaCanvas flame(16, 16, {0, 0, 0, 0});
    flame.fill(2, 2, 12, 12, {200, 80, 20, 120}).fill(4, 4, 8, 8, {255, 160, 60, 220});
    archives.add(MAP, "MESH\\BUILDING\\M_SAMPLE_FLAME.DDS", flame.dds());
}

void add_lamp(Archives& archives) {
    // A post with a lamp box on top; the box is the m_light marker the card sits on.
    const auto model = yeln_fixture::thing_file(
        4, {yeln_fixture::tree_node("m_lamp").with_flags(1)},
        {submesh("m_post", yeln_fixture::lit_box_geometry({-1.0f, 0.0f, -1.0f}, {1.0f, 30.0f, 1.0f}), "m_sample_logs"),
         submesh("m_light01", yeln_fixture::lit_box_geometry({-3.0f, 30.0f, -3.0f}, {3.0f, 36.0f, 3.0f}),
                 "m_sample_lampglow")});
    archives.add(MAP, "MESH\\BUILDING\\M_SAMPLE_LAMP.OBJ", model);
    archives.add(MAP, "MESH\\BUILDING\\M_SAMPLE_LAMP.ACT", still_clip("m_lamp"));
    yeln_fixture::RgbaCanvas glow(16, 16, {0, 0, 0, 0});
    glow.fill(3, 3, 10, 10, {180, 130, 40, 200}).fill(6, 6, 4, 4, {255, 240, 180, 255});
    archives.add(MAP, "MESH\\BUILDING\\M_SAMPLE_LAMPGLOW.DDS", glow.dds());
}

void add_tower(Archives& archives) {
    // Plain opaque stone on three nodes: every segment merges into one proxy
    // mesh. Two wings rest sunk in the ground and their clip raises them
    // beside the shaft within the first second, for ten minutes; the proxy,
    // built from the clip's first frame, is the bare shaft without them.
    const auto model = yeln_fixture::thing_file(
        4,
        {yeln_fixture::tree_node("m_tower", {yeln_fixture::tree_node("m_top").with_flags(1),
                                             yeln_fixture::tree_node("m_wings").with_flags(1)})
             .with_flags(1)},
        {submesh("m_tower", yeln_fixture::lit_box_geometry({-10.0f, 0.0f, -10.0f}, {10.0f, 120.0f, 10.0f}),
                 "m_sample_stone"),
         submesh("m_top", yeln_fixture::lit_box_geometry({-14.0f, 120.0f, -14.0f}, {14.0f, 130.0f, 14.0f}),
                 "m_sample_stone"),
         submesh("m_wings",
                 yeln_fixture::merged_geometry({yeln_fixture::lit_box_geometry({-40.0f, 0.0f, -6.0f}, {-10.0f, 50.0f, 6.0f}),
                                                yeln_fixture::lit_box_geometry({10.0f, 0.0f, -6.0f}, {40.0f, 50.0f, 6.0f})}),
                 "m_sample_stone")});
    archives.add(MAP, "MESH\\BUILDING\\M_SAMPLE_TOWER.OBJ", model);
    yeln_fixture::ActFile act;
    for (const char* node : {"m_tower", "m_top"})
        act.nodes.push_back(yeln_fixture::act_node(node).position_key(0, 0, 0, 0).rotation_key(0, 0, 0, 0, 1));
    act.nodes.push_back(yeln_fixture::act_node("m_wings")
                            .position_key(0, 0, -100.0f, 0)
                            .position_key(4800, 0, 0, 0)
                            .position_key(600 * 4800, 0, 0, 0)
                            .rotation_key(0, 0, 0, 0, 1));
    archives.add(MAP, "MESH\\BUILDING\\M_SAMPLE_TOWER.ACT", yeln_fixture::act_file(act));
}

}  // namespace

void add_fire_and_lamp_placements(std::vector<yeln_fixture::SceObjectDefinitionSpec>& definitions,
                                  std::vector<yeln_fixture::SceObjectPlacementSpec>& placements) {
    definitions.push_back({FIRE, 0, 0, "m_sample_fire"});
    definitions.push_back({LAMP, 0, 0, "m_sample_lamp"});
    definitions.push_back({TOWER, 0, 0, "m_sample_tower"});
    // The fire and the lamp in front of the huts, the tower far off across the slope.
    placements.push_back(placed(40, FIRE, 128.0f, 136.0f));
    placements.push_back(placed(41, LAMP, 121.0f, 137.0f));
    placements.push_back(placed(42, TOWER, 128.0f, 10.0f));
}

void add_fire_and_lamp(Archives& archives) {
    add_fire(archives);
    add_lamp(archives);
    add_tower(archives);
}

}  // namespace yeln_sample
