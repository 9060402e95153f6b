// The monster the loopback server sends walking and dying ("mob_01000001")
// and the ore vein that breaks ("mob_09007001"). The monster is rigid boxes
// on four bones like the horse; its one clip file holds the action windows
// the monster bodies look up by index (0 idle, 4 walk, 5 run, 10 death),
// the windows between them idle. The vein is a still rock without clips;
// its strike has a sound and an effect: a ring laid on the ground (or the
// deck) around it. The guild registrar's robed archetype body
// ("npc_01000020") stands on the monster's bones and clip.

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <yeln_fixture/act.hpp>
#include <yeln_fixture/canvas.hpp>
#include <yeln_fixture/node_tree.hpp>
#include <yeln_fixture/thing.hpp>
#include <yeln_fixture/wav.hpp>

#include "sample_parts.hpp"
#include "scenery_kit.hpp"

namespace yeln_sample {

namespace {

using yeln_fixture::lit_box_geometry;
using yeln_fixture::Rgba;
using yeln_fixture::RgbaCanvas;
using yeln_fixture::shade;

const std::string MESH = "mesh.bhl";
const std::string MAP = "map.bhl";
const std::string MOB_FOLDER = "MESH\\BEING\\MOB\\";
const std::string TEXTURE_FOLDER = "MESH\\BEING\\TEX\\";
constexpr std::uint32_t TICKS_PER_SECOND = 4800;
constexpr float PI = 3.14159265f;

const char* const BONES[] = {"Bip01", "Bip01_Spine", "Bip01_Head", "Bip01_L_Foot", "Bip01_R_Foot"};

struct BonePose {
    std::array<float, 3> offset{};
    float roll = 0.0f;  // radians about z
};
using Pose = std::array<BonePose, 5>;

struct Window {
    const char* name;
    float start, end;  // seconds
    std::function<Pose(float)> pose;  // of the time into the window, in cycles 0..1
};

Pose idle(float u) {
    Pose p{};
    p[1].offset = {0, 0.08f * std::sin(2 * PI * u), 0};
    p[2].offset = {0, 0.15f * std::sin(2 * PI * u + 1.0f), 0};
    return p;
}

Pose stride(float u, float lift, float reach, float bob) {
    Pose p{};
    p[0].offset = {0, bob * std::fabs(std::sin(2 * PI * u)), 0};
    p[3].offset = {0, lift * std::max(0.0f, std::sin(2 * PI * u)), reach * std::sin(2 * PI * u)};
    p[4].offset = {0, lift * std::max(0.0f, -std::sin(2 * PI * u)), -reach * std::sin(2 * PI * u)};
    return p;
}

// It sinks and rolls onto its side, and stays there.
Pose death(float u) {
    Pose p{};
    const float t = std::min(u * 1.6f, 1.0f);
    p[0].offset = {0, -1.2f * t, 0};
    p[0].roll = 1.5f * t;
    return p;
}

std::vector<Window> monster_windows() {
    std::vector<Window> windows;
    const auto add = [&](const char* name, float start, float end, std::function<Pose(float)> pose) {
        windows.push_back({name, start, end, std::move(pose)});
    };
    add("idle", 0.0f, 2.0f, idle);
    for (int i = 1; i <= 3; ++i) add("idle", 0.0f, 2.0f, idle);
    add("walk", 2.0f, 2.8f, [](float u) { return stride(u, 0.4f, 0.8f, 0.1f); });
    add("run", 2.8f, 3.3f, [](float u) { return stride(u, 0.7f, 1.3f, 0.3f); });
    for (int i = 6; i <= 9; ++i) add("idle", 0.0f, 2.0f, idle);
    add("death", 3.3f, 4.3f, death);
    return windows;
}

std::vector<std::uint8_t> monster_clip() {
    const auto windows = monster_windows();
    // The distinct windows in time order, keyed every 0.05 s.
    std::vector<const Window*> spans;
    for (const Window& w : windows) {
        bool seen = false;
        for (const Window* s : spans) seen = seen || s->start == w.start;
        if (!seen) spans.push_back(&w);
    }
    yeln_fixture::ActFile act;
    for (std::size_t b = 0; b < 5; ++b) act.nodes.push_back(yeln_fixture::act_node(BONES[b]));
    for (const Window* w : spans) {
        const int keys = static_cast<int>(std::round((w->end - w->start) / 0.05f));
        for (int k = 0; k <= keys; ++k) {
            const float u = static_cast<float>(k) / static_cast<float>(keys);
            const Pose pose = w->pose(u);
            const auto tick = static_cast<std::uint32_t>((w->start + (w->end - w->start) * u) * TICKS_PER_SECOND);
            for (std::size_t b = 0; b < 5; ++b) {
                const BonePose& bone = pose[b];
                act.nodes[b].position_key(tick, bone.offset[0], bone.offset[1], bone.offset[2]);
                act.nodes[b].rotation_key(tick, 0, 0, std::sin(bone.roll / 2), std::cos(bone.roll / 2));
            }
        }
    }
    for (auto& node : act.nodes) node.scale_key(0, 1, 1, 1);
    std::vector<yeln_fixture::ActWindow> table;
    for (const Window& w : windows)
        table.push_back({w.name, static_cast<std::uint32_t>(w.start * TICKS_PER_SECOND),
                         static_cast<std::uint32_t>(w.end * TICKS_PER_SECOND), 0.0f, 0.0f});
    act.windows = std::move(table);
    return yeln_fixture::act_file(act);
}

yeln_fixture::AtmSection section(const char* submesh, const std::string& texture,
                                 const std::vector<yeln_fixture::MeshGeometry>& boxes) {
    yeln_fixture::AtmSection s{submesh, yeln_fixture::merged_geometry(boxes)};
    s.region = yeln_fixture::material_region({}, {yeln_fixture::material_record(texture)});
    return s;
}

void add_texture(Archives& archives, const std::string& name, Rgba base, Rgba stripe) {
    RgbaCanvas c(16, 16, base);
    c.gradient(0, 0, 16, 16, shade(base, 1.15f), shade(base, 0.7f)).fill(0, 6, 16, 3, stripe);
    archives.add(MESH, TEXTURE_FOLDER + name + ".DDS", c.dds());
}

// The four bones under the root and the one clip file, shared by the beast
// and the robed NPC.
void add_skeleton_and_clip(Archives& archives, const std::string& base) {
    archives.add(MESH, base + ".ATF",
                 yeln_fixture::atf_node_tree_file({yeln_fixture::tree_node(
                     BONES[0], {yeln_fixture::tree_node(BONES[1]), yeln_fixture::tree_node(BONES[2]),
                                yeln_fixture::tree_node(BONES[3]), yeln_fixture::tree_node(BONES[4])})}));
    archives.add(MESH, base + ".ACT", monster_clip());
}

// A bristly grey-brown beast a little smaller than a player, facing -z.
void add_monster(Archives& archives) {
    const std::string stem = "MOB_01000001";
    const std::string base = MOB_FOLDER + stem;
    add_skeleton_and_clip(archives, base);
    const auto leg = [](float x, float z) {
        return lit_box_geometry({x - 0.45f, 0.0f, z - 0.45f}, {x + 0.45f, 2.6f, z + 0.45f});
    };
    archives.add(MESH, base + ".ATM",
                 yeln_fixture::atm_file(
                     section("m_body", stem, {lit_box_geometry({-1.6f, 2.3f, -3.0f}, {1.6f, 5.2f, 3.0f})}),
                     {section("m_head", stem,
                              {lit_box_geometry({-1.1f, 2.6f, -5.2f}, {1.1f, 4.9f, -2.9f}),
                               lit_box_geometry({-0.9f, 2.4f, -5.9f}, {0.9f, 3.4f, -5.1f})}),
                      section("m_foota", stem, {leg(-1.0f, -2.2f), leg(1.0f, 2.2f)}),
                      section("m_footb", stem, {leg(1.0f, -2.2f), leg(-1.0f, 2.2f)})}));
    add_texture(archives, stem + "00", {110, 92, 74, 255}, {60, 48, 40, 255});
}

// A robed keeper of the rolls, the guild registrar's archetype body: the
// beast's skeleton and clip, standing about as tall as a player.
void add_robed_npc(Archives& archives) {
    const std::string stem = "NPC_01000020";
    const std::string base = "MESH\\BEING\\NPC\\" + stem;
    add_skeleton_and_clip(archives, base);
    archives.add(MESH, base + ".ATM",
                 yeln_fixture::atm_file(
                     section("m_body", stem,
                             {lit_box_geometry({-1.3f, 0.0f, -0.9f}, {1.3f, 5.6f, 0.9f}),
                              lit_box_geometry({-1.9f, 3.6f, -0.6f}, {1.9f, 5.2f, 0.6f})}),
                     {section("m_head", stem,
                              {lit_box_geometry({-0.7f, 5.6f, -0.7f}, {0.7f, 7.0f, 0.7f}),
                               lit_box_geometry({-0.9f, 7.0f, -0.9f}, {0.9f, 7.4f, 0.9f})})}));
    add_texture(archives, stem + "00", {70, 54, 120, 255}, {210, 180, 90, 255});
}

// A rock with ore bands, the mining node's stem.
void add_ore_vein(Archives& archives) {
    const std::string stem = "MOB_09007001";
    const std::string base = MOB_FOLDER + stem;
    archives.add(MESH, base + ".ATF", yeln_fixture::atf_node_tree_file({yeln_fixture::tree_node(BONES[0])}));
    archives.add(MESH, base + ".ATM",
                 yeln_fixture::atm_file(section("m_body", stem,
                                                {lit_box_geometry({-3.0f, 0.0f, -2.5f}, {3.0f, 4.0f, 2.5f}),
                                                 lit_box_geometry({-1.8f, 3.8f, -1.5f}, {2.2f, 6.5f, 1.8f})}),
                                        {}));
    add_texture(archives, stem + "00", {96, 96, 104, 255}, {200, 150, 60, 255});
    // The pick's strike: a short high clink falling away.
    archives.add("audio.bhl", "AUDIO\\BEING\\Mob_0116.WAV",
                 yeln_fixture::wav_tones({{1320.0f, 0.05f, 0.5f}, {990.0f, 0.12f, 0.3f}}));
}

// The strike: a ring carrier (renderer type 4: three corners of its square,
// 25 model units = 5 world units from its centre) laid on the ground or the
// deck around the rock, with a clip of two seconds, so a ring lies about as
// long as the next strike takes.
void add_mining_strike(Archives& archives) {
    constexpr std::uint32_t RING = 4;
    constexpr float R = 25.0f;
    yeln_fixture::ThingFooterSpec ring_footer;
    ring_footer.footer_word = RING;
    const yeln_fixture::MeshGeometry corners{{{-R, 0, -R, 0, 1, 0, 0, 0}, {R, 0, -R, 0, 1, 0, 1, 0}, {-R, 0, R, 0, 1, 0, 0, 1}},
                                             {0, 1, 2}};
    const auto model = yeln_fixture::thing_file(
        5, {yeln_fixture::tree_node("m_mining").with_flags(1)},
        {scenery::submesh_of(5, ring_footer, "m_ring", corners, "m_mining_ring", 1)});
    archives.add(MAP, "EFFECT\\EFM\\MINING.OBJ", model);
    yeln_fixture::ActFile act;
    act.nodes.push_back(yeln_fixture::act_node("m_mining").position_key(0, 0, 0, 0).rotation_key(0, 0, 0, 0, 1));
    act.windows = std::vector<yeln_fixture::ActWindow>{{"play", 0, 2 * 4800, 0.0f, 0.0f}};
    archives.add(MAP, "EFFECT\\EFM\\MINING.ACT", yeln_fixture::act_file(act));
    // A magenta band on black, which adds nothing.
    constexpr int SIDE = 64;
    RgbaCanvas ring(SIDE, SIDE, {0, 0, 0, 255});
    for (int y = 0; y < SIDE; ++y)
        for (int x = 0; x < SIDE; ++x) {
            const float d = std::hypot(static_cast<float>(x) - 31.5f, static_cast<float>(y) - 31.5f);
            if (d > 22.0f && d < 30.0f) ring.pixel(x, y, {150, 20, 140, 255});
        }
    archives.add(MAP, "EFFECT\\EFM\\M_MINING_RING.DDS", ring.dds());
}

}  // namespace

void add_monsters(Archives& archives) {
    add_monster(archives);
    add_robed_npc(archives);
    add_ore_vein(archives);
    add_mining_strike(archives);
}

}  // namespace yeln_sample
