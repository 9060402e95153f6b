// What fighting needs: the player bodies' attack clip, which the sample's
// skills name as their action ("Attack"), so a cast plays on the caster's
// body. The right hand swings forward and back once; the skeleton rests at
// the identity, so the clip places each bone by offsets. And the level-up:
// a golden column that rises around the player, with a rising chime.

#include <cstdio>
#include <string>
#include <vector>

#include <yeln_fixture/act.hpp>
#include <yeln_fixture/canvas.hpp>
#include <yeln_fixture/node_tree.hpp>
#include <yeln_fixture/thing.hpp>
#include <yeln_fixture/wav.hpp>

#include "form_kit.hpp"
#include "sample_parts.hpp"
#include "scenery_kit.hpp"

namespace yeln_sample {

namespace {

const std::string MESH = "mesh.bhl";
constexpr std::uint32_t TICKS_PER_SECOND = 4800;
constexpr float SWING_SECONDS = 0.8f;

std::vector<std::uint8_t> attack_clip() {
    yeln_fixture::ActFile act;
    const auto ticks = static_cast<std::uint32_t>(SWING_SECONDS * TICKS_PER_SECOND);
    auto hand = yeln_fixture::act_node("Bip01_R_Hand");
    hand.position_key(0, 0, 0, 0).position_key(ticks / 2, 0, 0.6f, -1.2f).position_key(ticks, 0, 0, 0);
    hand.rotation_key(0, 0, 0, 0, 1).scale_key(0, 1, 1, 1);
    act.nodes.push_back(std::move(hand));
    auto spine = yeln_fixture::act_node("Bip01_Spine");
    spine.position_key(0, 0, 0, 0).position_key(ticks / 2, 0, 0, -0.15f).position_key(ticks, 0, 0, 0);
    spine.rotation_key(0, 0, 0, 0, 1).scale_key(0, 1, 1, 1);
    act.nodes.push_back(std::move(spine));
    act.windows = std::vector<yeln_fixture::ActWindow>{{"attack", 0, ticks, 0.0f, 0.0f}};
    return yeln_fixture::act_file(act);
}

// Four thin glowing walls around the player that rise 10 units over two
// seconds, drawn additively (blend code 1) and faint, so the player shows
// through them. The texture's name has the shape of a model's texture token
// (m_ and a name), or the model would name no texture and draw nothing.
void add_level_up_effect(Archives& archives) {
    const auto wall = [](float x0, float z0, float x1, float z1) {
        return scenery::one_winding_box({x0, 0.0f, z0}, {x1, 12.0f, z1});
    };
    const auto model = yeln_fixture::thing_file(
        4, {yeln_fixture::tree_node("m_level_up").with_flags(1)},
        {scenery::submesh("m_ring_n", wall(-6.0f, 5.5f, 6.0f, 6.0f), "m_level_up_glow", 1),
         scenery::submesh("m_ring_s", wall(-6.0f, -6.0f, 6.0f, -5.5f), "m_level_up_glow", 1),
         scenery::submesh("m_ring_e", wall(5.5f, -6.0f, 6.0f, 6.0f), "m_level_up_glow", 1),
         scenery::submesh("m_ring_w", wall(-6.0f, -6.0f, -5.5f, 6.0f), "m_level_up_glow", 1)});
    archives.add(MESH, "EFFECT\\EFM\\LEVEL_UP.OBJ", model);
    yeln_fixture::ActFile act;
    auto rise = yeln_fixture::act_node("m_level_up");
    const auto ticks = static_cast<std::uint32_t>(2.0f * TICKS_PER_SECOND);
    rise.position_key(0, 0, 0, 0).position_key(ticks, 0, 10.0f, 0);
    rise.rotation_key(0, 0, 0, 0, 1).scale_key(0, 1, 1, 1);
    act.nodes.push_back(std::move(rise));
    act.windows = std::vector<yeln_fixture::ActWindow>{{"level_up", 0, ticks, 0.0f, 0.0f}};
    archives.add(MESH, "EFFECT\\EFM\\LEVEL_UP.ACT", yeln_fixture::act_file(act));
    yeln_fixture::RgbaCanvas glow(16, 16, {255, 200, 60, 30});
    glow.fill(0, 12, 16, 4, {255, 210, 100, 60});
    archives.add(MESH, "EFFECT\\EFM\\M_LEVEL_UP_GLOW.DDS", glow.dds());
    // A rising major chime.
    archives.add("audio.bhl", "AUDIO\\SFX\\LEVEL_UP.WAV",
                 yeln_fixture::wav_tones({{523.0f, 0.12f, 0.4f}, {659.0f, 0.12f, 0.4f}, {784.0f, 0.12f, 0.4f},
                                          {1047.0f, 0.35f, 0.4f}}));
}

}  // namespace

void add_combat(Archives& archives) {
    add_level_up_effect(archives);
    const auto attack = attack_clip();
    // Every body prefix (both kinds, both genders, weapon sets 01 to 11).
    for (const char* kind : {"PH", "PM"}) {
        for (int gender = 1; gender <= 2; ++gender) {
            for (int set = 1; set <= 11; ++set) {
                char prefix[16];
                std::snprintf(prefix, sizeof prefix, "%s%d%02d", kind, gender, set);
                archives.add(MESH, std::string("MESH\\BEING\\PLAYER\\FRAME\\") + prefix + "ATTACK.ACT", attack);
            }
        }
    }
}

}  // namespace yeln_sample
