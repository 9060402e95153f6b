// The sample scenes: the login scene and two more to pick from, each a gentle
// slope with a row of huts (one with a lamp). The login scene is dressed for
// the pre-game screens: their settings files (sky, fog, sun, camera paths),
// water on its low side, a few trees, an animated flag by the huts, a scene
// sound near them, and music for every screen and scene.

#include <array>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <yeln_fixture/act.hpp>
#include <yeln_fixture/byte_writer.hpp>
#include <yeln_fixture/canvas.hpp>
#include <yeln_fixture/lio.hpp>
#include <yeln_fixture/node_tree.hpp>
#include <yeln_fixture/sce.hpp>
#include <yeln_fixture/thing.hpp>
#include <yeln_fixture/wav.hpp>

#include "durizirir/testing/spt_writer.hpp"

#include "sample_parts.hpp"
#include "scenery_kit.hpp"

namespace yeln_sample {

namespace {

const std::string MAP = "map.bhl";

// The login scene, the default first scene and one more to pick from.
constexpr const char* SCENES[] = {"MAP\\100.SCE", "MAP\\10100.SCE", "MAP\\10300.SCE"};

constexpr std::size_t HEIGHT_SIDE = 17;
constexpr std::size_t NODE_SIDE = 257;

// Height byte of heightmap column `column`: the slope rises along the file's x.
std::uint8_t slope_height(std::size_t column) {
    return static_cast<std::uint8_t>(4 + column);
}

// World x to the SCE's own x (it runs opposite, five units to one).
std::int32_t sce_x(float world_x) {
    return static_cast<std::int32_t>(5.0f * (256.0f - world_x));
}

// The terrain height (world units) at world x on the slope.
float slope_height_at(float world_x) {
    const float column = (1.0f - world_x / 256.0f) * static_cast<float>(HEIGHT_SIDE - 1);
    return 0.2f * (4.0f + column);
}

// A gentle slope over 2 x 2 terrain cells, so the terrain loads and has a
// height range (the benchmark route flies over it), with a row of sample huts
// (one with a lamp) around its centre; the login scene adds its animated flag.
yeln_fixture::SceWriter scene_writer(bool login) {
    std::vector<std::uint8_t> heights(HEIGHT_SIDE * HEIGHT_SIDE);
    for (std::size_t i = 0; i < heights.size(); ++i) heights[i] = slope_height(i % HEIGHT_SIDE);
    const std::vector<std::array<std::uint8_t, 8>> cells(4, {0, 0, 0, 0, 0, 0, 0x01, 0});
    std::vector<yeln_fixture::SceObjectDefinitionSpec> definitions{{1, 0, 0, "m_sample01"},
                                                                   {2, 0, 0, "m_sample02"}};
    std::vector<yeln_fixture::SceObjectPlacementSpec> placed;
    // A shallow arc of huts across the scene's middle, the first with the lamp.
    const float along[] = {-21.0f, -13.0f, -5.0f, 5.0f, 13.0f, 21.0f};
    for (std::uint32_t i = 0; i < 6; ++i) {
        yeln_fixture::SceObjectPlacementSpec p;
        p.instance_id = i;
        p.definition_id = i == 0 ? 2 : 1;
        p.x = sce_x(128.0f + along[i]);
        p.z = static_cast<std::int32_t>(5.0f * (126.0f + 0.12f * along[i] * along[i] / 4.0f));
        p.orientation = static_cast<std::int32_t>(i % 4);
        placed.push_back(p);
    }
    add_fire_and_lamp_placements(definitions, placed);
    if (login) {
        definitions.push_back({3, 0, 0, "m_sample_flag"});
        // On the ground: a placement's height is its own, and at 0 the pole stood under the slope.
        placed.push_back(scenery::placed(6, 3, 129.0f, 119.0f));
        add_animated_scenery_placements(definitions, placed);
    } else {
        add_walk_course_placements(definitions, placed);
    }
    yeln_fixture::SceWriter w;
    w.zeros(3).heightmap(heights).terrain_cells(cells).placements(definitions, placed);
    return w;
}



// The scene sound: one looping wind region around the huts, right after the
// placements where the scene's sound blocks belong.
void add_scene_sound(yeln_fixture::SceWriter& w) {
    const yeln_fixture::SceSoundDefinitionSpec wind{1, "wind01.wav"};
    yeln_fixture::SceSoundRegionSpec region;
    region.definition_id = 1;
    region.x = 256 - 128;  // world units, mirrored like the placements
    region.z = 124;
    region.height = 20;
    region.value_at_20 = 60;  // radius
    w.sound_definitions(std::span(&wind, 1)).sound_regions(std::span(&region, 1));
}

// Water on the slope's low side: the level map and the presence map (the
// water surface stands at level 0; the terrain rises out of it towards the
// huts). The first rows stay dry and level with the terrain, which reads the
// same maps as height corrections.
void add_water_maps(yeln_fixture::SceWriter& w) {
    std::vector<std::uint8_t> level(NODE_SIDE * NODE_SIDE, 0);
    std::vector<std::uint8_t> presence(NODE_SIDE * NODE_SIDE, 0);
    for (std::size_t row = 2; row + 2 < NODE_SIDE; ++row)
        for (std::size_t column = 2; column + 2 < NODE_SIDE; ++column) presence[row * NODE_SIDE + column] = 1;
    w.node_map(0x206, level).node_map(0x207, presence);
}

// Tree placements, found by the tree file's name: the count, then records of
// id, x, y, z (SCE units), yaw (degrees) and scale.
void add_tree_placements(yeln_fixture::SceWriter& w) {
    struct Tree {
        float x, z, yaw, scale;
    };
    const Tree trees[] = {{112.0f, 112.0f, 0.0f, 0.9f},
                          {142.0f, 110.0f, 60.0f, 1.1f},
                          {104.0f, 132.0f, 130.0f, 1.0f},
                          {146.0f, 136.0f, 200.0f, 0.8f},
                          {124.0f, 140.0f, 300.0f, 1.2f}};
    yeln_fixture::ByteWriter b;
    b.text("sample_tree01.spt").u32(static_cast<std::uint32_t>(std::size(trees)));
    std::uint32_t id = 1;
    for (const Tree& t : trees)
        b.u32(id++)
            .f32(5.0f * (256.0f - t.x))
            .f32(5.0f * slope_height_at(t.x))
            .f32(5.0f * t.z)
            .f32(t.yaw)
            .f32(t.scale);
    w.raw(b.view());
}

// The other scenes: the huts and the same trees, without the login dressing.
std::vector<std::uint8_t> small_scene() {
    auto w = scene_writer(false);
    add_tree_placements(w);
    return w.take();
}

std::vector<std::uint8_t> login_scene() {
    auto w = scene_writer(true);
    add_scene_sound(w);
    add_water_maps(w);
    add_tree_placements(w);
    return w.take();
}

// Each scene's terrain atlas: "MAPDATA\\<number>_TE.DDS".
std::string atlas_path(const std::string& scene_path) {
    const auto number = scene_path.substr(4, scene_path.size() - 8);  // "MAP\\" and ".SCE"
    return "MAPDATA\\" + number + "_TE.DDS";
}

// The sample huts (six world units wide once placed): a textured block with
// a roof, and one with a lamp above it. Placement centres a model on its
// spot, so a foundation as deep as the hut is high keeps the hut above ground.
void add_static_things(Archives& archives) {
    yeln_fixture::AtmSection hut{
        "m_hut",
        yeln_fixture::merged_geometry({yeln_fixture::lit_box_geometry({-15, -29, -15}, {15, 20, 15}),
                                       yeln_fixture::lit_box_geometry({-17, 20, -17}, {17, 25, 17})})};
    hut.region = yeln_fixture::material_region({}, {yeln_fixture::material_record("m_sample_wood")});
    yeln_fixture::AtmSection lamp{"m_light01", yeln_fixture::lit_box_geometry({-2, 26, -2}, {2, 29, 2})};
    lamp.region = yeln_fixture::material_region({}, {yeln_fixture::material_record("m_sample_glow")});
    archives.add(MAP, "MESH\\BUILDING\\M_SAMPLE01.OBJ", yeln_fixture::atm_file(hut, {}));
    archives.add(MAP, "MESH\\BUILDING\\M_SAMPLE02.OBJ", yeln_fixture::atm_file(hut, {lamp}));
    archives.add(MAP, "MESH\\BUILDING\\M_SAMPLE_WOOD.DDS",
                 yeln_fixture::solid_rgba_dds(8, 8, {150, 110, 70, 255}));
    archives.add(MAP, "MESH\\BUILDING\\M_SAMPLE_GLOW.DDS",
                 yeln_fixture::solid_rgba_dds(8, 8, {255, 220, 140, 255}));
    archives.add(MAP, "LIGHTS\\LIGHT01.LIO", yeln_fixture::lio_file({}));
}

// Stand-ins for the pre-game screens' settings files (login, character
// select, character create): fog, sun and time of day, and each screen's
// camera path over the login scene's huts, in the files' own units (x runs
// opposite to world x, five units to one).
void add_login_settings(Archives& archives) {
    const auto file = [&](const char* path, std::string_view fog, std::string_view keys) {
        std::string text =
            "// Stand-in: the game's own file replaces this one.\n"
            "fixedtime\n720\nsunlightyaw\n45\nsunlightpitch\n40\n"
            "cloudtexture\nlogin_clouds01.dds\nbk01.dds\nfog\n";
        text.append(fog).append("\ncamera\n").append(keys);
        archives.add("config.bhl", path, text);
    };
    // Login: from high in the south-west down to the huts. Select and create
    // stand lower at the same spot and look the same way: the preview is
    // placed ten units ahead of wherever the camera is when it appears, which
    // is the login camera's last key for select.
    file("CONFIG\\LOGINSETTING1.TXT", "400 3000 170 190 210",
         "0 45 760 90 420 640 16 620\n6 42 640 45 500 640 16 620\n");
    file("CONFIG\\LOGINSETTING2.TXT", "300 2500 150 160 190",
         "0 42 640 45 500 640 16 620\n2 40 640 28 500 640 18 620\n");
    file("CONFIG\\LOGINSETTING3.TXT", "300 2500 190 170 150", "0 40 640 28 500 640 18 620\n");
}

// The sky: for the pre-game screens a cloud layer and a backdrop, named by
// the settings files' cloud section (looked up under MAP\), and the default
// layers of every other scene.
void add_sky(Archives& archives) {
    yeln_fixture::RgbaCanvas clouds(64, 64, {255, 255, 255, 0});
    for (int i = 0; i < 12; ++i)
        clouds.fill((i * 23) % 56, (i * 37) % 56, 12 + i % 3 * 4, 6,
                    {250, 250, 255, static_cast<std::uint8_t>(120 + 8 * i)});
    archives.add(MAP, "MAP\\LOGIN_CLOUDS01.DDS", clouds.dds());
    yeln_fixture::RgbaCanvas backdrop(32, 64);
    backdrop.gradient(0, 0, 32, 64, {70, 110, 180, 255}, {200, 215, 230, 255});
    archives.add(MAP, "MAP\\BK01.DDS", backdrop.dds());
    // A scene without its own sky file takes the two default cloud layers.
    archives.add(MAP, "MAP\\CLOUDS01.DDS", backdrop.dds());
    archives.add(MAP, "MAP\\CLOUDS02.DDS", clouds.dds());
}

// Music for each pre-game screen and each sample scene: short synthetic tunes.
void add_music(Archives& archives) {
    const auto tune = [](float root) {
        std::vector<yeln_fixture::Tone> tones;
        const float steps[] = {1.0f, 1.25f, 1.5f, 2.0f, 1.5f, 1.25f};
        for (float step : steps) tones.push_back({root * step, 0.35f, 0.2f});
        tones.push_back({0.0f, 0.4f});
        return yeln_fixture::wav_tones(tones);
    };
    const std::pair<const char*, float> tracks[] = {
        {"LOGIN", 220.0f}, {"11000", 262.0f}, {"10300", 294.0f}, {"10100", 330.0f}};
    for (const auto& [name, root] : tracks)
        archives.add("audio.bhl", std::string("AUDIO\\BGM\\") + name + ".MP3", tune(root));
}

// The water's animation frames and the login scene's water mask.
void add_water(Archives& archives) {
    for (int frame = 0; frame < 4; ++frame) {
        yeln_fixture::RgbaCanvas c(32, 32, {40, 90, 140, 200});
        for (int i = 0; i < 8; ++i)
            c.fill((i * 7 + frame * 5) % 28, (i * 11 + frame * 3) % 30, 6, 1, {120, 170, 210, 220});
        char path[48];
        std::snprintf(path, sizeof path, "MESH\\NATURE\\WATER%02d.DDS", frame);
        archives.add(MAP, path, c.dds());
    }
    archives.add(MAP, "MAPDATA\\100_WA.DDS", yeln_fixture::solid_rgba_dds(64, 64, {255, 255, 255, 255}));
}

// A small broad-leafed tree grown by the tree runtime from its own file
// format, with bark, leaf and frond pictures.
void add_trees(Archives& archives) {
    archives.add("durizirir.bhl", "DURIZIRIR\\DATA\\TREEMODELS\\SAMPLE_TREE01.SPT",
                 durizirir::testing::spt_leafy_tree(45.0f, 0.25f, -90.0f));
    yeln_fixture::RgbaCanvas bark(16, 16, {90, 64, 40, 255});
    for (int x = 0; x < 16; x += 4) bark.fill(x, 0, 1, 16, {60, 42, 26, 255});
    yeln_fixture::RgbaCanvas leaves(16, 16, {50, 110, 40, 255});
    for (int i = 0; i < 16; ++i) leaves.fill((i * 5) % 14, (i * 7) % 14, 3, 2, {90, 150, 60, 255});
    const std::pair<const char*, const yeln_fixture::RgbaCanvas*> pictures[] = {{"_BARK", &bark},
                                                                                {"_BRANCHES", &bark},
                                                                                {"_LEAF", &leaves},
                                                                                {"_FROND", &leaves},
                                                                                {"_DIFFUSE", &leaves}};
    for (const auto& [suffix, canvas] : pictures)
        archives.add("durizirir.bhl",
                     std::string("DURIZIRIR\\DATA\\TREEMODELS\\SAMPLE_TREE01") + suffix + ".DDS",
                     canvas->dds());
}

// The animated thing by the huts: a pole with a flag that waves, a THING model
// with its node tree and the ACT clip beside it.
constexpr float FLAG_HEIGHT = 25.0f;  // where the cloth hangs on the pole, model units

void add_animated_flag(Archives& archives) {
    const auto submesh = [](std::string name, yeln_fixture::MeshGeometry geometry) {
        yeln_fixture::ThingSubmesh s;
        s.name = std::move(name);
        s.geometry = std::move(geometry);
        yeln_fixture::ThingFooterSpec footer;
        const auto prefix = yeln_fixture::thing_footer_prefix(4, footer);
        const auto region =
            yeln_fixture::material_region({}, {yeln_fixture::material_record("m_sample_flag")});
        s.region.assign(prefix.begin(), prefix.end());
        s.region.insert(s.region.end(), region.begin(), region.end());
        return s;
    };
    // Taller than the player (models are drawn at a fifth of their size), the cloth near the top.
    const auto flag = yeln_fixture::thing_file(
        4,
        {yeln_fixture::tree_node("m_flagpole",
                                 {yeln_fixture::tree_node("m_flag").with_words(0, 0, FLAG_HEIGHT).with_flags(1)})
             .with_flags(1)},
        {submesh("m_flagpole", yeln_fixture::lit_box_geometry({-0.6f, 0, -0.6f}, {0.6f, 26.0f, 0.6f})),
         submesh("m_flag", yeln_fixture::lit_box_geometry({0.6f, -6.0f, -0.3f}, {10.0f, 0.0f, 0.3f}))});
    archives.add(MAP, "MESH\\BUILDING\\M_SAMPLE_FLAG.OBJ", flag);
    yeln_fixture::ActFile act;
    auto pole = yeln_fixture::act_node("m_flagpole");
    pole.position_key(0, 0, 0, 0).rotation_key(0, 0, 0, 0, 1).scale_key(0, 1, 1, 1);
    auto cloth = yeln_fixture::act_node("m_flag");
    for (int k = 0; k <= 8; ++k) {
        const float angle = 0.35f * std::sin(static_cast<float>(k) * 3.14159265f / 4.0f);
        cloth.rotation_key(static_cast<std::uint32_t>(600 * k), 0, std::sin(angle / 2), 0,
                           std::cos(angle / 2));
    }
    cloth.position_key(0, 0, FLAG_HEIGHT, 0).scale_key(0, 1, 1, 1);
    act.nodes = {pole, cloth};
    act.windows = std::vector<yeln_fixture::ActWindow>{{"wave", 0, 4800, 0.0f, 0.0f}};
    archives.add(MAP, "MESH\\BUILDING\\M_SAMPLE_FLAG.ACT", yeln_fixture::act_file(act));
    yeln_fixture::RgbaCanvas cloth_picture(16, 16, {170, 30, 40, 255});
    cloth_picture.fill(0, 6, 16, 4, {230, 200, 90, 255});
    archives.add(MAP, "MESH\\BUILDING\\M_SAMPLE_FLAG.DDS", cloth_picture.dds());
}

// The wind around the huts: a soft, slowly beating low tone.
void add_scene_sounds(Archives& archives) {
    std::vector<yeln_fixture::Tone> wind;
    for (int i = 0; i < 6; ++i) wind.push_back({110.0f + 7.0f * static_cast<float>(i % 3), 0.5f, 0.08f});
    archives.add("audio.bhl", "AUDIO\\CONDITION\\WIND01.WAV", yeln_fixture::wav_tones(wind));
}

}  // namespace

std::size_t add_scenes(Archives& archives) {
    const auto scene = small_scene();
    const auto dressed = login_scene();
    const auto atlas = yeln_fixture::solid_rgba_dds(512, 256, {90, 120, 30, 255});
    for (const char* path : SCENES) {
        archives.add(MAP, path, std::string_view(path) == "MAP\\100.SCE" ? dressed : scene);
        archives.add(MAP, atlas_path(path), atlas);
    }
    add_static_things(archives);
    add_login_settings(archives);
    add_sky(archives);
    add_music(archives);
    add_water(archives);
    add_trees(archives);
    add_animated_flag(archives);
    add_animated_scenery(archives);
    add_fire_and_lamp(archives);
    add_scene_sounds(archives);
    add_walk_course(archives);
    add_portal_gate(archives);
    return std::size(SCENES) + 1;
}

}  // namespace yeln_sample
