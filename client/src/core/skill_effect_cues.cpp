/*
 * Sorts the effect ids of a skill's definition into cast, loop, fire, fly and hit lists according
 * to the phase of the cast. The lists go through push_unique_effect, which keeps them free of
 * zeros and repeats. Two further checks tell permanent summons apart and decide whether a charged
 * release belongs to the server's buff.
 */
#include "core/skill_effect_cues.hpp"

#include <algorithm>
#include <array>

namespace yeln_client::net::combat_sync {

namespace {

constexpr std::array<std::uint32_t, 10> PERMANENT_COMBAT_SUMMONS{2103,  2205,  2209,  22110, 22210,
                                                                 22303, 23110, 23210, 31204, 31209};

}  // namespace

// An id of 0 counts as no effect. Insertion order is kept, and a repeat is dropped within its own
// list only; the same id may still stand in another list.
void push_unique_effect(std::vector<std::uint32_t>& list, bool present, std::uint32_t id) {
    if (!present || id == 0) return;
    if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}

void push_unique_effect(std::vector<std::uint32_t>& list, std::optional<std::uint32_t> id) {
    push_unique_effect(list, id.has_value(), id.value_or(0));
}

SkillEffectCues local_skill_effect_cues(std::uint32_t skill, const DfmSkillDataBundle& data, SkillCuePhase phase) {
    SkillEffectCues cues;
    const auto* def = skill_definition(data, skill);
    if (!def) return cues;
    if (phase == SkillCuePhase::ChargeBegin) {
        push_unique_effect(cues.cast_effects, def->x_sing);
        push_unique_effect(cues.cast_effects, def->x_sing_loop);
        // The looping effect goes into both lists: it is among the cast effects and is also named
        // as the one that loops.
        push_unique_effect(cues.loop_effects, def->x_sing_loop);
    } else if (phase != SkillCuePhase::ChargedReleaseCompleted && skill != CAST_AS_HIT_SKILL) {
        // A plain cast gets these effects together with the fire, fly and hit ones below. A charge
        // splits them: the release takes only this part, its completion only the part below.
        push_unique_effect(cues.cast_effects, def->x_cast);
    }
    if (phase != SkillCuePhase::ChargeBegin && phase != SkillCuePhase::ChargeRelease) {
        // For this skill the cast effect counts as a hit effect, placed ahead of x_hit, so its
        // ChargeRelease phase yields no effects at all.
        if (skill == CAST_AS_HIT_SKILL) push_unique_effect(cues.hit_effects, def->x_cast);
        push_unique_effect(cues.fire_effects, def->x_fire);
        push_unique_effect(cues.fly_effects, def->x_fly);
        push_unique_effect(cues.hit_effects, def->x_hit);
        push_unique_effect(cues.hit_effects, def->x_boom);
    }
    cues.fly_speed = def->fly_speed;
    return cues;
}

bool is_permanent_combat_summon_skill(std::uint32_t skill) {
    return std::find(PERMANENT_COMBAT_SUMMONS.begin(), PERMANENT_COMBAT_SUMMONS.end(), skill) !=
           PERMANENT_COMBAT_SUMMONS.end();
}

}  // namespace yeln_client::net::combat_sync

namespace yeln_client::charge {

namespace cs = net::combat_sync;

bool authoritative_buff_owns_charged_release(std::uint32_t skill, const cs::DfmSkillDataBundle& data) {
    if (!cs::skill_uses_authored_charge(skill, data)) return false;
    // The transform skill qualifies without being buff-like; a permanent summon is refused even
    // when it is.
    return (skill == cs::TRANSFORM_SKILL || cs::is_buff_like_skill(skill, data)) &&
           !cs::is_permanent_combat_summon_skill(skill);
}

}  // namespace yeln_client::charge
