// The horse the loopback server's visitor rides ("MOUNT_HORSE01") and the
// sitting clips of the player bodies. The horse is rigid boxes bound to its
// bones by submesh name: the body on the spine, the head on the head, and the
// diagonal leg pairs on the two feet, so its run clip trots. Its skeleton
// carries the seat node the rider is put on; the skeleton rests at the
// identity, so the clips place every bone by offsets. Like the players, the
// horse faces -z.

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <yeln_fixture/act.hpp>
#include <yeln_fixture/canvas.hpp>
#include <yeln_fixture/node_tree.hpp>
#include <yeln_fixture/thing.hpp>

#include "sample_parts.hpp"

namespace yeln_sample {

namespace {

using yeln_fixture::lit_box_geometry;
using yeln_fixture::Rgba;
using yeln_fixture::RgbaCanvas;
using yeln_fixture::shade;

const std::string MESH = "mesh.bhl";
const std::string HORSE = "MOUNT_HORSE01";
const std::string MOUNT_FOLDER = "MESH\\BEING\\MOUNT\\";
constexpr std::uint32_t TICKS_PER_SECOND = 4800;
constexpr float SEAT_HEIGHT = 3.4f;  // the rider's feet sit this far up, so its hips rest on the back
constexpr float BACK_HEIGHT = SEAT_HEIGHT + HORSE_BACK_OVER_SEAT;

using Offset = std::array<float, 3>;

// One bone's track: its offset at rest and how far it swings (a sine over the clip).
struct Track {
    const char* bone;
    Offset rest;
    Offset swing{};
    float phase = 0.0f;  // in cycles
};

std::vector<std::uint8_t> swinging_clip(const char* window, float seconds, const std::vector<Track>& tracks) {
    yeln_fixture::ActFile act;
    const auto ticks = static_cast<std::uint32_t>(seconds * TICKS_PER_SECOND);
    constexpr int KEYS = 8;
    for (const Track& track : tracks) {
        auto node = yeln_fixture::act_node(track.bone);
        for (int k = 0; k <= KEYS; ++k) {
            const float t = static_cast<float>(k) / KEYS;
            const float wave = std::sin(2.0f * 3.14159265f * (t + track.phase));
            node.position_key(ticks * static_cast<std::uint32_t>(k) / KEYS, track.rest[0] + track.swing[0] * wave,
                              track.rest[1] + track.swing[1] * wave, track.rest[2] + track.swing[2] * wave);
        }
        node.rotation_key(0, 0, 0, 0, 1).scale_key(0, 1, 1, 1);
        act.nodes.push_back(std::move(node));
    }
    act.windows = std::vector<yeln_fixture::ActWindow>{{window, 0, ticks, 0.0f, 0.0f}};
    return yeln_fixture::act_file(act);
}

// Bones moving in a straight line from one pose to another over the clip.
struct Move {
    const char* bone;
    Offset from;
    Offset to;
};

std::vector<std::uint8_t> moving_clip(const char* window, float seconds, const std::vector<Move>& moves) {
    yeln_fixture::ActFile act;
    const auto ticks = static_cast<std::uint32_t>(seconds * TICKS_PER_SECOND);
    for (const Move& m : moves) {
        auto node = yeln_fixture::act_node(m.bone);
        node.position_key(0, m.from[0], m.from[1], m.from[2]).position_key(ticks, m.to[0], m.to[1], m.to[2]);
        node.rotation_key(0, 0, 0, 0, 1).scale_key(0, 1, 1, 1);
        act.nodes.push_back(std::move(node));
    }
    act.windows = std::vector<yeln_fixture::ActWindow>{{window, 0, ticks, 0.0f, 0.0f}};
    return yeln_fixture::act_file(act);
}

void add_horse(Archives& archives) {
    const std::string frame = MOUNT_FOLDER + "FRAME\\" + HORSE;
    archives.add(MESH, frame + ".ATF",
                 yeln_fixture::atf_node_tree_file({yeln_fixture::tree_node(
                     "Bip01", {yeln_fixture::tree_node("Bip01_Spine"), yeln_fixture::tree_node("Bip01_Head"),
                               yeln_fixture::tree_node("Bip01_L_Foot"), yeln_fixture::tree_node("Bip01_R_Foot"),
                               yeln_fixture::tree_node("link_ride01")})}));
    // Idle: the head dips to graze and the flanks breathe; run: a trot with a bob.
    const Offset seat{0, SEAT_HEIGHT, 0.6f};
    archives.add(MESH, frame + "IDLE.ACT",
                 swinging_clip("idle", 2.5f,
                               {{"Bip01", {}},
                                {"Bip01_Spine", {}, {0, 0.05f, 0}},
                                {"Bip01_Head", {}, {0, 0.3f, -0.1f}, 0.25f},
                                {"Bip01_L_Foot", {}},
                                {"Bip01_R_Foot", {}},
                                {"link_ride01", seat}}));
    archives.add(MESH, frame + "RUN.ACT",
                 swinging_clip("run", 0.6f,
                               {{"Bip01", {}, {0, 0.3f, 0}},
                                {"Bip01_Spine", {}},
                                {"Bip01_Head", {}, {0, 0.2f, 0}, 0.1f},
                                {"Bip01_L_Foot", {}, {0, 0.25f, 1.0f}, 0.0f},
                                {"Bip01_R_Foot", {}, {0, 0.25f, 1.0f}, 0.5f},
                                {"link_ride01", seat}}));

    // The material names the texture: a ridden mount's record may give none.
    const auto section = [](const char* submesh, const std::vector<yeln_fixture::MeshGeometry>& boxes) {
        yeln_fixture::AtmSection s{submesh, yeln_fixture::merged_geometry(boxes)};
        s.region = yeln_fixture::material_region({}, {yeln_fixture::material_record(HORSE)});
        return s;
    };
    const auto leg = [](float x, float z) { return lit_box_geometry({x - 0.35f, 0.0f, z - 0.35f}, {x + 0.35f, 4.6f, z + 0.35f}); };
    archives.add(MESH, MOUNT_FOLDER + "BODY\\" + HORSE + ".ATM",
                 yeln_fixture::atm_file(
                     section("m_body", {lit_box_geometry({-1.3f, 4.4f, -3.6f}, {1.3f, BACK_HEIGHT, 3.6f}),
                                        lit_box_geometry({-0.25f, 4.2f, 3.5f}, {0.25f, 6.6f, 4.3f})}),
                     {section("m_head", {lit_box_geometry({-0.6f, 6.0f, -5.0f}, {0.6f, 9.2f, -3.3f}),
                                         lit_box_geometry({-0.5f, 8.0f, -6.6f}, {0.5f, 9.1f, -4.9f})}),
                      section("m_foota", {leg(-0.9f, -2.9f), leg(0.9f, 2.9f)}),
                      section("m_footb", {leg(0.9f, -2.9f), leg(-0.9f, 2.9f)})}));

    // A bay coat with a dark mane stripe along the top.
    const Rgba coat{140, 88, 50, 255};
    RgbaCanvas c(16, 16, coat);
    c.gradient(0, 0, 16, 16, shade(coat, 1.1f), shade(coat, 0.75f)).fill(0, 0, 16, 3, {40, 28, 20, 255});
    archives.add(MESH, MOUNT_FOLDER + "TEX\\" + HORSE + "00.DDS", c.dds());
}

// Sitting down lowers the whole body and brings the feet forward on the
// ground; seated it breathes; standing up is the way back.
void add_sitting(Archives& archives) {
    constexpr float DROP = 2.0f;
    const Offset up{}, down{0, -DROP, 0};
    const Offset feet_out{0, DROP, -1.6f}, hands_on_knees{0, -0.4f, -0.9f};
    const std::vector<Move> sit{{"Bip01", up, down},
                                {"Bip01_L_Foot", up, feet_out},
                                {"Bip01_R_Foot", up, feet_out},
                                {"Bip01_L_Hand", up, hands_on_knees},
                                {"Bip01_R_Hand", up, hands_on_knees}};
    std::vector<Move> stand = sit;
    for (Move& m : stand) std::swap(m.from, m.to);
    const auto sit_down = moving_clip("sit_down", 0.8f, sit);
    const auto sit_stand = moving_clip("sit_stand", 0.8f, stand);
    const auto sit_sit = swinging_clip("sit_sit", 3.0f,
                                       {{"Bip01", down},
                                        {"Bip01_Spine", {}, {0, 0.05f, 0}},
                                        {"Bip01_Head", {}, {0.15f, 0, 0}, 0.25f},
                                        {"Bip01_L_Foot", feet_out},
                                        {"Bip01_R_Foot", feet_out},
                                        {"Bip01_L_Hand", hands_on_knees},
                                        {"Bip01_R_Hand", hands_on_knees}});
    // Every standing weapon set (01 to 11) of both genders can sit.
    for (int gender = 1; gender <= 2; ++gender) {
        for (int set = 1; set <= 11; ++set) {
            char prefix[16];
            std::snprintf(prefix, sizeof prefix, "PH%d%02d", gender, set);
            const std::string base = std::string("MESH\\BEING\\PLAYER\\FRAME\\") + prefix;
            archives.add(MESH, base + "SIT_DOWN.ACT", sit_down);
            archives.add(MESH, base + "SIT_SIT.ACT", sit_sit);
            archives.add(MESH, base + "SIT_STAND.ACT", sit_stand);
        }
    }
}

}  // namespace

void add_mount_and_sitting(Archives& archives) {
    add_horse(archives);
    add_sitting(archives);
}

}  // namespace yeln_sample
