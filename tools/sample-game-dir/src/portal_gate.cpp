// Travel between two sample scenes: the portal table with a gate in front of
// the world scene's spawn and one back from the hills, the model effect
// table that names the gate's model, the gate itself (an arch with a glowing
// card and a ribbon streaming round its top) and the hills, a small second
// scene on the same slope with a campfire and a lamp.

#include <cmath>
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
using scenery::submesh_of;

const std::string MAP = "map.bhl";
const std::string CONFIG = "config.bhl";

constexpr std::uint32_t FIRE = 30;
constexpr std::uint32_t LAMP = 31;
constexpr std::uint32_t RIBBON = 3;
constexpr std::uint32_t BILLBOARD = 1;

// Columns: scene, gate x, gate z, destination, arrival x, z, yaw, model
// token, effect index, the trigger rectangle's corners. The world scene's
// gate stands ten units ahead of the spawn (128, 110); the hills' gate leads
// back to the spawn, and so does a gate in the valley (where game masters
// jump to). Each arrival lies outside the gate there.
constexpr const char* PORTAL_TABLE =
    "# Stand-in: the game's own file replaces this one.\n"
    "# scene, x, z, destination, arrival x, arrival z, yaw, token, effect, x1, z1, x2, z2\n"
    "10300, 128, 100, 10500, 128, 120, 0, TELEPORT, 126, 124, 98, 132, 102\n"
    "10500, 128, 140, 10300, 128, 110, 0, TELEPORT, 126, 124, 138, 132, 142\n"
    "10100, 128, 150, 10300, 128, 110, 0, TELEPORT, 126, 124, 148, 132, 152\n";

constexpr const char* EFFECT_TABLE =
    "// Stand-in: the game's own file replaces this one.\n"
    "126 \"M_SAMPLE_GATE\"\n"
    // The sample attack's impact and fireball (the fireball sounds as it leaves).
    "1 \"SAMPLE_IMPACT\" 1\n"
    "2 \"SAMPLE_FIREBALL.obj\" -1 sound(\"sample_fireball.wav\")\n";

yeln_fixture::ThingSubmesh special(std::uint32_t renderer, float a, float b, std::string name,
                                   yeln_fixture::MeshGeometry geometry, std::string texture, std::uint32_t blend) {
    yeln_fixture::ThingFooterSpec footer;
    footer.footer_word = renderer;
    footer.scalars = {a, b};
    return submesh_of(5, footer, std::move(name), std::move(geometry), std::move(texture), blend);
}

// One upright quad across x (a card, not a box: effects draw both sides of a
// triangle, and a box's front and back would each add the glow).
yeln_fixture::MeshGeometry card(float half_width, float bottom, float top) {
    return {{{-half_width, bottom, 0, 0, 0, 1, 0, 1},
             {half_width, bottom, 0, 0, 0, 1, 1, 1},
             {-half_width, top, 0, 0, 0, 1, 0, 0},
             {half_width, top, 0, 0, 0, 1, 1, 0}},
            {0, 1, 3, 0, 3, 2}};
}

// Two stone pillars under a lintel, a glowing card between them and a
// ribbon on a node that circles above the lintel every two seconds.
void add_gate(Archives& archives) {
    const auto plain = [](std::string name, yeln_fixture::MeshGeometry g, std::string texture, std::uint32_t blend = 0) {
        return special(0, 0.0f, 0.0f, std::move(name), std::move(g), std::move(texture), blend);
    };
    const auto model = yeln_fixture::thing_file(
        5,
        {yeln_fixture::tree_node("m_gate", {yeln_fixture::tree_node("m_trail").with_flags(1)}).with_flags(1)},
        {plain("m_pillar01", yeln_fixture::lit_box_geometry({-22.0f, 0.0f, -3.0f}, {-16.0f, 40.0f, 3.0f}),
               "m_sample_gatestone"),
         plain("m_pillar02", yeln_fixture::lit_box_geometry({16.0f, 0.0f, -3.0f}, {22.0f, 40.0f, 3.0f}),
               "m_sample_gatestone"),
         plain("m_lintel", yeln_fixture::lit_box_geometry({-24.0f, 40.0f, -4.0f}, {24.0f, 46.0f, 4.0f}),
               "m_sample_gatestone"),
         plain("m_glow01", card(15.0f, 2.0f, 38.0f), "m_sample_gateglow", 1),
         special(BILLBOARD, 0.0f, 0.0f, "m_spark", yeln_fixture::lit_box_geometry({-4.0f, 46.0f, -4.0f}, {4.0f, 54.0f, 4.0f}),
                 "m_sample_gateglow", 1),
         special(RIBBON, 2.0f, 30.0f, "m_trail", yeln_fixture::lit_box_geometry({-1.0f, 0.0f, -1.0f}, {1.0f, 1.0f, 1.0f}),
                 "m_sample_gateribbon", 1)});
    archives.add(MAP, "EFFECT\\EFM\\M_SAMPLE_GATE.OBJ", model);

    yeln_fixture::ActFile act;
    act.nodes.push_back(yeln_fixture::act_node("m_gate").position_key(0, 0, 0, 0).rotation_key(0, 0, 0, 0, 1));
    auto trail = yeln_fixture::act_node("m_trail");
    for (int k = 0; k <= 16; ++k) {
        const float a = static_cast<float>(k) * 3.14159265f / 8.0f;
        trail.position_key(static_cast<std::uint32_t>(600 * k), 18.0f * std::cos(a), 52.0f, 6.0f * std::sin(a));
    }
    trail.rotation_key(0, 0, 0, 0, 1);
    act.nodes.push_back(trail);
    act.windows = std::vector<yeln_fixture::ActWindow>{{"loop", 0, 9600, 0.0f, 0.0f}};
    archives.add(MAP, "EFFECT\\EFM\\M_SAMPLE_GATE.ACT", yeln_fixture::act_file(act));

    archives.add(MAP, "EFFECT\\EFM\\M_SAMPLE_GATESTONE.DDS", yeln_fixture::RgbaCanvas(8, 8, {120, 118, 130, 255}).dds());
    // Faint but for its core: a camera that backs through the gate looks
    // through the card, which must tint the view, not flood it.
    yeln_fixture::RgbaCanvas glow(16, 16, {40, 90, 200, 40});
    glow.fill(3, 2, 10, 12, {90, 160, 255, 80}).fill(6, 4, 4, 8, {200, 230, 255, 140});
    archives.add(MAP, "EFFECT\\EFM\\M_SAMPLE_GATEGLOW.DDS", glow.dds());
    yeln_fixture::RgbaCanvas ribbon(16, 4, {120, 200, 255, 160});
    ribbon.fill(0, 1, 16, 2, {230, 250, 255, 230});
    archives.add(MAP, "EFFECT\\EFM\\M_SAMPLE_GATERIBBON.DDS", ribbon.dds());
}

// The hills: the world scenes' slope without huts, a campfire and a lamp by
// the arrival, and the gate home behind them.
std::vector<std::uint8_t> hills_scene() {
    constexpr std::size_t SIDE = 17;
    std::vector<std::uint8_t> heights(SIDE * SIDE);
    for (std::size_t i = 0; i < heights.size(); ++i) heights[i] = static_cast<std::uint8_t>(4 + i % SIDE);
    const std::vector<std::array<std::uint8_t, 8>> cells(4, {0, 0, 0, 0, 0, 0, 0x01, 0});
    const std::vector<yeln_fixture::SceObjectDefinitionSpec> definitions{{FIRE, 0, 0, "m_sample_fire"},
                                                                         {LAMP, 0, 0, "m_sample_lamp"}};
    const std::vector<yeln_fixture::SceObjectPlacementSpec> placements{placed(1, FIRE, 134.0f, 126.0f),
                                                                       placed(2, LAMP, 121.0f, 128.0f)};
    yeln_fixture::SceWriter w;
    w.zeros(3).heightmap(heights).terrain_cells(cells).placements(definitions, placements);
    return w.take();
}

}  // namespace

void add_portal_gate(Archives& archives) {
    archives.add(CONFIG, "CONFIG\\MAPLOADING.TXT", PORTAL_TABLE);
    archives.add(CONFIG, "CONFIG\\MODELEFFTBL.TXT", EFFECT_TABLE);
    add_gate(archives);
    archives.add(MAP, HILLS_SCENE, hills_scene());
    archives.add(MAP, "MAPDATA\\10500_TE.DDS", yeln_fixture::solid_rgba_dds(512, 256, {110, 130, 60, 255}));
}

}  // namespace yeln_sample
