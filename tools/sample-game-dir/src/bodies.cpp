// Player bodies for every class and gender the create screen offers: the two
// skeletons, the idle, run and bored clips of every frame prefix, part meshes
// (body, head, hair, hands, feet, pants) under the stems the appearance
// recipes name, their textures, and one equipment model per visible slot.
// The parts are rigid boxes bound to their bones by submesh name; the
// skeleton's rest pose is the identity, so the clips move parts by offsets.
// Bodies face -z (the previews turn that side to the camera).

#include <array>
#include <cmath>
#include <cstdio>
#include <span>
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
using yeln_fixture::MeshGeometry;
using yeln_fixture::Rgba;
using yeln_fixture::RgbaCanvas;
using yeln_fixture::shade;

const std::string MESH = "mesh.bhl";

// Built at BODY_FIGURE_SCALE, at the world's scale of 0.23 a body stands
// under the 2.05 at which an NPC's nameplate hangs.
constexpr float FIGURE_SCALE = BODY_FIGURE_SCALE;

// A rider's legs turn forward about the hips (the top of the legs), so what
// reaches farthest back in z ends lowest on the seat: nothing of the trousers
// or the festival gown's skirt reaches back farther than TROUSERS_DEPTH,
// nothing of the long skirts farther than SKIRT_DEPTH.
constexpr float HIPS = 4.0f;
constexpr float TROUSERS_DEPTH = 0.72f;
constexpr float SKIRT_DEPTH = 1.0f;

// The create screen's tables: body numbers by class (first row gender 0),
// class texture suffixes, face numbers by style and hair numbers by hair.
constexpr std::array<std::array<int, 3>, 2> BODY_NUMBERS{{{1002, 2001, 3001}, {1002, 2001, 3002}}};
constexpr std::array<int, 3> CLASS_SUFFIXES{3, 1, 2};
constexpr std::array<std::array<int, 7>, 2> FACES{{{6, 1, 3, 5, 6, 22, 24}, {6, 1, 4, 7, 8, 9, 10}}};
constexpr std::array<std::array<int, 11>, 2> HAIRS{
    {{3, 4, 6, 7, 2, 8, 5, 9, 10, 1, 11}, {6, 7, 10, 9, 4, 2, 5, 3, 1, 8, 11}}};
constexpr int HAIR_COLOURS = 11;     // suffixes 1 to 11
constexpr int STYLE2_SUFFIXES = 14;  // head texture suffixes 10 to 23

constexpr const char* BONES[] = {"Bip01_Pelvis",     "Bip01_Spine",      "Bip01_Spine1", "Bip01_Head",
                                 "Bip01_L_UpperArm", "Bip01_R_UpperArm", "Bip01_L_Hand", "Bip01_R_Hand",
                                 "Bip01_L_Foot",     "Bip01_R_Foot",     "k_weapon01",   "k_weapon02",
                                 "k_weapon09"};

std::string stem(const char* prefix, int gender, int number, int width = 4) {
    char text[48];
    std::snprintf(text, sizeof text, "%s%d%0*d", prefix, gender + 1, width, number);
    return text;
}

std::string with_suffix(const std::string& base, int suffix) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", suffix);
    return base + text;
}

// One rigid submesh: boxes merged, named for the bone that carries it.
yeln_fixture::AtmSection part_section(const std::string& submesh, const std::string& texture,
                                      const std::vector<MeshGeometry>& boxes) {
    yeln_fixture::AtmSection section{submesh, yeln_fixture::merged_geometry(boxes)};
    for (auto& vertex : section.geometry.vertices)
        for (int axis = 0; axis < 3; ++axis) vertex[axis] *= FIGURE_SCALE;
    section.region = yeln_fixture::material_region({}, {yeln_fixture::material_record(texture)});
    return section;
}

// One rigid part: boxes merged into one submesh that names its bone.
std::vector<std::uint8_t> part_file(const std::string& submesh, const std::string& texture,
                                    const std::vector<MeshGeometry>& boxes) {
    return yeln_fixture::atm_file(part_section(submesh, texture, boxes), {});
}

// A texture with a lighter top band and a darker trim, so parts read as cloth.
std::vector<std::uint8_t> part_texture(Rgba colour, Rgba trim) {
    RgbaCanvas c(16, 16, colour);
    c.gradient(0, 0, 16, 16, shade(colour, 1.15f), shade(colour, 0.8f))
        .fill(0, 12, 16, 2, trim)
        .frame(0, 0, 16, 16, 1, shade(colour, 0.6f));
    return c.dds();
}

struct Build {
    float shoulders;  // half width of the torso
    float girth;      // half depth
};

// Class 0 broad, class 1 slim, class 2 heavy; the female bodies (gender 1)
// narrower in the shoulders and slighter.
Build build_of(int gender, int klass) {
    const float widths[] = {1.45f, 1.2f, 1.6f};
    return {widths[klass] * (gender == 0 ? 1.0f : 0.75f), gender == 0 ? 0.8f : 0.62f};
}

constexpr std::array<Rgba, 3> CLASS_COLOURS{{{150, 40, 36, 255}, {40, 90, 150, 255}, {70, 120, 50, 255}}};
constexpr Rgba SKIN{222, 176, 140, 255};
constexpr Rgba LEATHER{92, 64, 40, 255};

// The female bodies' cloth is paler (with a light trim), so the two read apart
// in colour as well as in shape.
Rgba cloth_of(int gender, int klass) {
    const Rgba colour = CLASS_COLOURS[static_cast<std::size_t>(klass)];
    return gender == 0 ? colour : shade(colour, 1.45f);
}

void add_body(Archives& archives, int gender, int klass) {
    const int number = BODY_NUMBERS[gender][klass];
    const Build b = build_of(gender, klass);
    const std::string body = stem("M_BODY", gender, number);
    const std::string tail = body.substr(6);  // gender digit and number, shared by the linked parts
    const int suffix = CLASS_SUFFIXES[klass];
    const Rgba colour = cloth_of(gender, klass);
    const Rgba trim = gender == 0 ? Rgba{200, 170, 90, 255} : Rgba{245, 235, 245, 255};

    archives.add(
        MESH, "MESH\\BEING\\PLAYER\\BODY\\" + body + ".ATM",
        part_file("m_body", with_suffix(body, suffix),
                  {lit_box_geometry({-b.shoulders, 4.6f, -b.girth}, {b.shoulders, 7.6f, b.girth}),
                   lit_box_geometry({-b.shoulders * 0.5f, 7.5f, -0.4f}, {b.shoulders * 0.5f, 7.9f, 0.4f})}));
    // Trousers for the male bodies; a long skirt, wider than the shoulders at its hem, for the female ones.
    const std::vector<MeshGeometry> legs =
        gender == 0 ? std::vector<MeshGeometry>{lit_box_geometry({-b.shoulders * 0.85f, 3.8f, -TROUSERS_DEPTH},
                                                                 {b.shoulders * 0.85f, 4.8f, TROUSERS_DEPTH}),
                                                lit_box_geometry({-1.15f, 0.55f, -0.5f}, {-0.1f, 4.0f, 0.5f}),
                                                lit_box_geometry({0.1f, 0.55f, -0.5f}, {1.15f, 4.0f, 0.5f})}
                    : std::vector<MeshGeometry>{lit_box_geometry({-1.05f, 3.2f, -0.75f}, {1.05f, 4.8f, 0.75f}),
                                                lit_box_geometry({-1.5f, 1.4f, -0.95f}, {1.5f, 3.3f, 0.95f}),
                                                lit_box_geometry({-1.8f, 0.6f, -SKIRT_DEPTH}, {1.8f, 1.5f, SKIRT_DEPTH})};
    archives.add(MESH, "MESH\\BEING\\PLAYER\\PANTS\\M_PANTS" + tail + ".ATM",
                 part_file("m_pants", with_suffix("M_PANTS" + tail, suffix), legs));
    const float arm = b.shoulders + 0.05f;
    archives.add(MESH, "MESH\\BEING\\PLAYER\\HAND\\M_HANDA" + tail + ".ATM",
                 part_file("m_handa", with_suffix("M_HAND" + tail, suffix),
                           {lit_box_geometry({-arm - 0.6f, 4.2f, -0.35f}, {-arm, 7.5f, 0.35f})}));
    archives.add(MESH, "MESH\\BEING\\PLAYER\\HAND\\M_HANDB" + tail + ".ATM",
                 part_file("m_handb", with_suffix("M_HAND" + tail, suffix),
                           {lit_box_geometry({arm, 4.2f, -0.35f}, {arm + 0.6f, 7.5f, 0.35f})}));
    archives.add(MESH, "MESH\\BEING\\PLAYER\\FOOT\\M_FOOTA" + tail + ".ATM",
                 part_file("m_foota", with_suffix("M_FOOT" + tail, suffix),
                           {lit_box_geometry({-1.2f, 0.0f, -0.9f}, {-0.1f, 0.6f, 0.6f})}));
    archives.add(MESH, "MESH\\BEING\\PLAYER\\FOOT\\M_FOOTB" + tail + ".ATM",
                 part_file("m_footb", with_suffix("M_FOOT" + tail, suffix),
                           {lit_box_geometry({0.1f, 0.0f, -0.9f}, {1.2f, 0.6f, 0.6f})}));

    const auto texture = [&](const std::string& name, Rgba c, Rgba trim) {
        archives.add(MESH, "MESH\\BEING\\TEX\\" + name + ".DDS", part_texture(c, trim));
    };
    texture(with_suffix(body, suffix), colour, trim);
    texture(with_suffix("M_PANTS" + tail, suffix), shade(colour, 0.55f), LEATHER);
    texture(with_suffix("M_HAND" + tail, suffix), shade(colour, 0.8f), SKIN);
    texture(with_suffix("M_FOOT" + tail, suffix), LEATHER, shade(LEATHER, 0.6f));
}

// The loopback's festival gown, a body costume: worn in costume mode it
// stands for the whole figure under the head (the hands, feet and trousers
// are not built then), so it carries its own sleeves, skirt and shoes.
void add_festival_gown(Archives& archives) {
    const std::string stem = "M_BODY19001";
    // The skirt and the shoes hang from the pelvis, as trousers do, so a rider's skirt lies along the seat.
    archives.add(MESH, "MESH\\BEING\\PLAYER\\BODY\\" + stem + ".ATM",
                 yeln_fixture::atm_file(
                     part_section("m_body", stem + "01",
                                  {lit_box_geometry({-1.3f, 4.6f, -0.75f}, {1.3f, 7.6f, 0.75f}),
                                   lit_box_geometry({-0.65f, 7.5f, -0.4f}, {0.65f, 7.9f, 0.4f}),
                                   lit_box_geometry({-1.95f, 4.4f, -0.4f}, {-1.35f, 7.5f, 0.4f}),
                                   lit_box_geometry({1.35f, 4.4f, -0.4f}, {1.95f, 7.5f, 0.4f})}),
                     {part_section("m_pants", stem + "01",
                                   {lit_box_geometry({-1.4f, 3.0f, -0.7f}, {1.4f, 4.8f, 0.7f}),
                                    lit_box_geometry({-1.7f, 1.4f, -TROUSERS_DEPTH}, {1.7f, 3.1f, TROUSERS_DEPTH}),
                                    lit_box_geometry({-2.0f, 0.35f, -TROUSERS_DEPTH}, {2.0f, 1.5f, TROUSERS_DEPTH}),
                                    lit_box_geometry({-1.1f, 0.0f, -1.3f}, {-0.2f, 0.4f, -0.5f}),
                                    lit_box_geometry({0.2f, 0.0f, -1.3f}, {1.1f, 0.4f, -0.5f})})}));
    archives.add(MESH, "MESH\\BEING\\TEX\\" + stem + "01.DDS",
                 part_texture({120, 50, 140, 255}, {230, 190, 80, 255}));
}

// The player body list's first stem, worn by no class: the body a game
// master's NPC draft takes when the NPC names no player body. A whole figure
// in one piece, so it shows without any other part.
void add_bare_body(Archives& archives) {
    const std::string body = "M_BODY10000";
    archives.add(MESH, "MESH\\BEING\\PLAYER\\BODY\\" + body + ".ATM",
                 part_file("m_body", body + "01",
                           {lit_box_geometry({-1.3f, 4.6f, -0.75f}, {1.3f, 7.6f, 0.75f}),
                            lit_box_geometry({-0.75f, 7.6f, -0.7f}, {0.75f, 9.2f, 0.7f}),
                            lit_box_geometry({-1.15f, 0.0f, -0.5f}, {-0.1f, 4.6f, 0.5f}),
                            lit_box_geometry({0.1f, 0.0f, -0.5f}, {1.15f, 4.6f, 0.5f})}));
    archives.add(MESH, "MESH\\BEING\\TEX\\" + body + "01.DDS", part_texture({215, 190, 60, 255}, LEATHER));
}

// Faces differ in width and chin; the texture suffix picks the skin tone.
void add_heads(Archives& archives, int gender) {
    for (const int face : FACES[gender]) {
        const std::string head = stem("M_HEAD", gender, face);
        const float width = 0.7f + 0.03f * static_cast<float>(face % 5);
        archives.add(MESH, "MESH\\BEING\\PLAYER\\HEAD\\" + head + ".ATM",
                     part_file("m_head", with_suffix(head, 13),
                               {lit_box_geometry({-width, 7.9f, -0.75f}, {width, 9.4f, 0.75f}),
                                lit_box_geometry({-width * 0.6f, 7.7f, -0.6f}, {width * 0.6f, 8.0f, 0.5f})}));
        for (int s = 0; s < STYLE2_SUFFIXES; ++s) {
            const float tone = 0.8f + 0.03f * static_cast<float>(s);
            RgbaCanvas c(16, 16, shade(SKIN, tone));
            c.fill(4, 6, 2, 2, {30, 24, 20, 255})
                .fill(10, 6, 2, 2, {30, 24, 20, 255})
                .fill(6, 11, 4, 1, {150, 70, 60, 255});
            archives.add(MESH, "MESH\\BEING\\TEX\\" + with_suffix(head, 10 + s) + ".DDS", c.dds());
        }
    }
}

// Hair lengths by style; eleven colours for each.
void add_hair(Archives& archives, int gender) {
    const Rgba colours[HAIR_COLOURS] = {{50, 30, 20, 255},    {120, 70, 30, 255}, {200, 160, 90, 255},
                                        {30, 30, 30, 255},    {150, 40, 30, 255}, {220, 210, 190, 255},
                                        {90, 60, 40, 255},    {60, 70, 110, 255}, {180, 120, 60, 255},
                                        {100, 100, 100, 255}, {160, 90, 120, 255}};
    for (const int style : HAIRS[gender]) {
        const std::string hair = stem("M_HAIR", gender, style);
        // Short hair for the male bodies; for the female ones it falls down the back to the waist.
        const float length = (gender == 0 ? 8.6f : 5.2f) - 0.1f * static_cast<float>(style % 6);
        archives.add(MESH, "MESH\\BEING\\PLAYER\\HAIR\\" + hair + ".ATM",
                     part_file("m_hair", with_suffix(hair, 1),
                               {lit_box_geometry({-0.85f, 9.1f, -0.85f}, {0.85f, 9.8f, 0.85f}),
                                lit_box_geometry({-0.85f, length, 0.5f}, {0.85f, 9.5f, 0.9f})}));
        for (int c = 1; c <= HAIR_COLOURS; ++c) {
            RgbaCanvas t(8, 8, colours[c - 1]);
            t.fill(0, 0, 8, 2, shade(colours[c - 1], 1.3f));
            archives.add(MESH, "MESH\\BEING\\TEX\\" + with_suffix(hair, c) + ".DDS", t.dds());
        }
    }
}

// The skeleton: every bone under Bip01, all resting at the origin.
std::vector<std::uint8_t> skeleton() {
    std::vector<yeln_fixture::TreeNode> bones;
    for (const char* name : BONES) bones.push_back(yeln_fixture::tree_node(name));
    return yeln_fixture::atf_node_tree_file({yeln_fixture::tree_node("Bip01", bones)});
}

constexpr std::uint32_t TICKS_PER_SECOND = 4800;

// `offsets(t)` gives each animated bone's offset at time t (0..1 of the clip);
// bones it leaves out keep a single rest key.
struct BoneMotion {
    const char* bone;
    std::array<float, 3> amplitude;  // offset at the clip's quarter point
    float phase = 0.0f;              // in cycles
};

// Where a bone stands in a pose before its motion: an offset and a turn about x.
struct BonePlace {
    std::array<float, 3> offset{};
    float turn = 0.0f;  // radians about x; a quarter turn brings what hung down forward (-z)
};

// The seated pose on a mount's seat node (the rider's feet stand on it):
// the pelvis turns the legs forward about the hips, the feet stand at the
// legs' ends, and the whole body rises until the lowest of the seat lies
// HORSE_BACK_OVER_SEAT over the node, on the horse's back. `depth`: how far
// back the gender's lower garments reach.
std::array<std::pair<const char*, BonePlace>, 4> riding_pose(float depth) {
    const float hips = HIPS * FIGURE_SCALE;
    const float lift = HORSE_BACK_OVER_SEAT - (HIPS - depth) * FIGURE_SCALE;
    const float quarter = 3.14159265f / 2.0f;
    // The quarter turn takes the hips to (0, 0, hips); the offset brings them back.
    const BonePlace foot{{0.0f, hips - 0.24f, 0.1f - hips}};
    return {{{"Bip01", {{0.0f, lift, 0.0f}}},
             {"Bip01_Pelvis", {{0.0f, hips, -hips}, quarter}},
             {"Bip01_L_Foot", foot},
             {"Bip01_R_Foot", foot}}};
}

std::vector<std::uint8_t> clip(const char* window, float seconds, const std::vector<BoneMotion>& motions,
                               std::span<const std::pair<const char*, BonePlace>> pose = {}) {
    yeln_fixture::ActFile act;
    const auto ticks = static_cast<std::uint32_t>(seconds * TICKS_PER_SECOND);
    std::vector<const char*> names{"Bip01"};
    names.insert(names.end(), std::begin(BONES), std::end(BONES));
    for (const char* name : names) {
        auto node = yeln_fixture::act_node(name);
        BonePlace place;
        for (const auto& [bone, at] : pose)
            if (std::string_view(bone) == name) place = at;
        const BoneMotion* motion = nullptr;
        for (const auto& m : motions)
            if (std::string_view(m.bone) == name) motion = &m;
        const auto& o = place.offset;
        if (motion == nullptr) {
            node.position_key(0, o[0], o[1], o[2]);
        } else {
            constexpr int KEYS = 8;
            for (int k = 0; k <= KEYS; ++k) {
                const float t = static_cast<float>(k) / KEYS;
                const float wave = std::sin(2.0f * 3.14159265f * (t + motion->phase));
                node.position_key(ticks * static_cast<std::uint32_t>(k) / KEYS, o[0] + motion->amplitude[0] * wave,
                                  o[1] + motion->amplitude[1] * wave, o[2] + motion->amplitude[2] * wave);
            }
        }
        // A key holds the inverse of the turn it gives.
        node.rotation_key(0, -std::sin(place.turn / 2.0f), 0, 0, std::cos(place.turn / 2.0f)).scale_key(0, 1, 1, 1);
        act.nodes.push_back(std::move(node));
    }
    act.windows = std::vector<yeln_fixture::ActWindow>{{window, 0, ticks, 0.0f, 0.0f}};
    return yeln_fixture::act_file(act);
}

// Idle breathes, run swings arms and legs against each other with a bob,
// bored lifts the hands and looks around.
void add_clips(Archives& archives) {
    const std::vector<BoneMotion> breathing{{"Bip01_Spine", {0, 0.06f, 0}}, {"Bip01_Head", {0, 0.08f, 0}}};
    const std::vector<BoneMotion> running{{"Bip01", {0, 0.25f, 0}, 0.0f},
                                          {"Bip01_L_Hand", {0, 0, 1.1f}, 0.0f},
                                          {"Bip01_R_Hand", {0, 0, 1.1f}, 0.5f},
                                          {"Bip01_L_Foot", {0, 0.2f, 1.2f}, 0.5f},
                                          {"Bip01_R_Foot", {0, 0.2f, 1.2f}, 0.0f}};
    const std::vector<BoneMotion> looking{{"Bip01_L_Hand", {0, 0.9f, 0.3f}},
                                          {"Bip01_R_Hand", {0, 0.9f, 0.3f}},
                                          {"Bip01_Head", {0.25f, 0, 0}, 0.25f}};
    // Every weapon set's prefix (01 to 11), so a body that holds something
    // still stands; the mounted ones (PM) sit, the male bodies in trousers,
    // the female ones in long skirts.
    for (const char* kind : {"PH", "PM"}) {
        for (int gender = 1; gender <= 2; ++gender) {
            const auto seat = riding_pose(gender == 1 ? TROUSERS_DEPTH : SKIRT_DEPTH);
            std::span<const std::pair<const char*, BonePlace>> pose;
            if (kind[1] == 'M') pose = seat;
            const auto idle = clip("idle", 2.0f, breathing, pose);
            const auto run = clip("run", 0.7f, running, pose);
            const auto bored = clip("bored", 3.0f, looking, pose);
            for (int set = 1; set <= 11; ++set) {
                char prefix[16];
                std::snprintf(prefix, sizeof prefix, "%s%d%02d", kind, gender, set);
                const std::string base = std::string("MESH\\BEING\\PLAYER\\FRAME\\") + prefix;
                archives.add(MESH, base + "IDLE.ACT", idle);
                archives.add(MESH, base + "IDLE02.ACT", bored);
                archives.add(MESH, base + "RUN.ACT", run);
            }
        }
    }
    const auto bones = skeleton();
    archives.add(MESH, "MESH\\BEING\\PLAYER\\FRAME\\PH1.ATF", bones);
    archives.add(MESH, "MESH\\BEING\\PLAYER\\FRAME\\PH2.ATF", bones);
}

// One model per visible slot: a sword, a shield, a helmet, shoulder plates
// and a back piece.
void add_equipment_models(Archives& archives) {
    const auto model = [&](const char* name, const char* texture, std::vector<MeshGeometry> boxes,
                           Rgba colour) {
        yeln_fixture::AtmSection s{"m_" + std::string(name), yeln_fixture::merged_geometry(boxes)};
        s.region = yeln_fixture::material_region({}, {yeln_fixture::material_record(texture)});
        archives.add(MESH, std::string("MESH\\EQUIPMENT\\") + name + ".OBJ", yeln_fixture::atm_file(s, {}));
        archives.add(MESH, std::string("MESH\\EQUIPMENT\\") + texture + ".DDS",
                     part_texture(colour, shade(colour, 0.6f)));
    };
    model("W01A", "W01A",
          {lit_box_geometry({-0.1f, -0.5f, -0.1f}, {0.1f, 4.0f, 0.1f}),
           lit_box_geometry({-0.5f, -0.1f, -0.15f}, {0.5f, 0.1f, 0.15f})},
          {200, 200, 210, 255});
    model("SH01A", "SH01A", {lit_box_geometry({-1.0f, -1.2f, -0.1f}, {1.0f, 1.2f, 0.1f})},
          {120, 90, 60, 255});
    model("HM01A", "HM01A", {lit_box_geometry({-0.9f, 0.0f, -0.9f}, {0.9f, 1.0f, 0.9f})},
          {160, 160, 170, 255});
    model("SL01A", "SL01A", {lit_box_geometry({-0.5f, -0.3f, -0.5f}, {0.5f, 0.3f, 0.5f})},
          {150, 150, 160, 255});
    model("BK01A", "BK01A", {lit_box_geometry({-1.0f, -2.0f, -0.2f}, {1.0f, 1.0f, 0.2f})},
          {110, 40, 40, 255});
}

}  // namespace

void add_bodies(Archives& archives) {
    for (int gender = 0; gender < 2; ++gender) {
        for (int klass = 0; klass < 3; ++klass) add_body(archives, gender, klass);
        add_heads(archives, gender);
        add_hair(archives, gender);
    }
    add_festival_gown(archives);
    add_bare_body(archives);
    add_clips(archives);
    add_equipment_models(archives);
}

}  // namespace yeln_sample
