#pragma once
// The effect cues of a skill by presentation phase, read from its skill
// data: what the local cast, the charge and the server's hits and buffs all
// show. Shared by the cast and by the world events.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/skill_readiness.hpp"
#include "yeln_dfm_client/skill_data.hpp"

namespace yeln_client::net::combat_sync {

inline constexpr std::uint32_t TRANSFORM_SKILL = 209;
inline constexpr std::uint32_t CAST_AS_HIT_SKILL = 2312;

enum class SkillCuePhase : std::uint8_t {
    InstantCast = 0,
    ChargeBegin = 1,
    ChargeRelease = 2,
    RemoteChargedRelease = 3,
    ChargedReleaseCompleted = 4,
};

struct SkillEffectCues {
    std::vector<std::uint32_t> cast_effects;
    std::vector<std::uint32_t> loop_effects;
    std::vector<std::uint32_t> fire_effects;
    std::vector<std::uint32_t> fly_effects;
    std::vector<std::uint32_t> hit_effects;
    std::optional<std::uint32_t> fly_speed;
    bool operator==(const SkillEffectCues&) const = default;
};

// Adds `id` once; never 0.
void push_unique_effect(std::vector<std::uint32_t>& list, bool present, std::uint32_t id);
void push_unique_effect(std::vector<std::uint32_t>& list, std::optional<std::uint32_t> id);
SkillEffectCues local_skill_effect_cues(std::uint32_t skill, const DfmSkillDataBundle& data, SkillCuePhase phase);
bool is_permanent_combat_summon_skill(std::uint32_t skill);


}  // namespace yeln_client::net::combat_sync

namespace yeln_client::charge {

// Whether a buff the server applies is the presentation of a charged
// release (its cues come with the buff, not with the cast).
bool authoritative_buff_owns_charged_release(std::uint32_t skill,
                                             const net::combat_sync::DfmSkillDataBundle& data);

}  // namespace yeln_client::charge
