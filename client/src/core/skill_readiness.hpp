#pragma once
// The local rules that decide, before anything is sent, whether the local
// player may use a skill now: MP with the warlock reduction, mounts, the
// possession block, and the classifications the cast, the charge and the
// presentation share. The server stays the authority; these only keep the
// client from sending casts it would refuse and from showing wrong cooldowns.

#include <cstdint>
#include <optional>

#include "core/buff_status.hpp"
#include "core/local_skill_combat_state.hpp"
#include "yeln_dfm_client/controller/pet.hpp"
#include "yeln_dfm_client/controller/skill.hpp"
#include "yeln_dfm_client/skill_data.hpp"

namespace yeln_client::net::combat_sync {

using yeln_dfm_client::skill_data::DfmSkillDataBundle;
using yeln_dfm_client::skill_data::SkillDefinition;

const SkillDefinition* skill_definition(const DfmSkillDataBundle& data, std::uint32_t skill);

// `CDTime` seconds (0 reads as 1), at least 0.25; 1 without one.
double local_skill_repeat_seconds(std::uint32_t skill, const DfmSkillDataBundle& data);
// `CastActTime`, at least 0.05; 1 without one.
float cast_action_duration_seconds(std::uint32_t skill, const DfmSkillDataBundle& data);
// The product of the `SkillDuration` formula's factors with the level as 1,
// at least 1; 300 for a buff-like skill (else 1) when it does not read.
double local_skill_duration_seconds(std::uint32_t skill, const DfmSkillDataBundle& data);

bool skill_uses_authored_charge(std::uint32_t skill, const DfmSkillDataBundle& data);
bool is_buff_like_skill(std::uint32_t skill, const DfmSkillDataBundle& data);
bool is_right_button_skill(std::uint32_t skill, const DfmSkillDataBundle& data);

// A five-digit id without its third digit (13103 gives 1303); else the id.
std::uint32_t mp_fallback_skill_id(std::uint32_t skill);
// The MP the skill costs now; none when nothing stops the cast (no table,
// no formula, or a formula that does not read).
std::optional<std::int32_t> local_skill_mp_cost(std::uint32_t skill, const DfmSkillDataBundle& data,
                                                const yeln_dfm_client::controller::skill::DfmSkillState& skills);
// Whether `current_mp` covers the cost; the caller writes the notice on false.
bool local_mp_covers(std::uint32_t skill, const DfmSkillDataBundle& data,
                     const yeln_dfm_client::controller::skill::DfmSkillState& skills, double current_mp);

bool local_mount_skill_is_ready(std::uint32_t skill, const DfmSkillDataBundle& data,
                                const yeln_dfm_client::controller::pet::DfmPetState& pets);

bool possession_skill_is_locally_blocked(const dfm_buff_status_ui::DfmBuffStatusState& buffs, double now,
                                         std::uint32_t skill);

}  // namespace yeln_client::net::combat_sync
