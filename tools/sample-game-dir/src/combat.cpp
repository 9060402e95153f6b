// What fighting needs: the player bodies' attack clip, which the sample's
// skills name as their action ("Attack"), so a cast plays on the caster's
// body. The right hand swings forward and back once; the skeleton rests at
// the identity, so the clip places each bone by offsets.

#include <cstdio>
#include <string>
#include <vector>

#include <yeln_fixture/act.hpp>

#include "form_kit.hpp"
#include "sample_parts.hpp"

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

}  // namespace

void add_combat(Archives& archives) {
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
