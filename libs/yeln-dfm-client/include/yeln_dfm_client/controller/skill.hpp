#pragma once
// The skill screens' shared state (the skill window, the class window, the
// hotkey bars and the combat input read and write it), the two rules every
// skill screen applies to it (points spent in a lineage and whether a skill
// can be learned now) and the skill window's controller.

#include <cstdint>
#include <map>
#include <optional>

#include "engine/ecs/system_param.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/skill_data.hpp"

namespace engine {
class App;
}

namespace yeln_dfm_client::controller::skill {

struct DfmSkillState {
    std::optional<std::uint32_t> selected_skill;  // shown pressed in the skill tree
    std::optional<std::uint32_t> pending_skill;   // asked for by a hotkey, taken by the combat input
    // Skill id to learned level; replaced whole by each character record.
    std::map<std::uint32_t, std::uint32_t> learned_levels;
    std::int32_t active_class = 11;  // shown by the class window and the skill tree
    std::int32_t family_tab = 0;     // 0, 1 or 2
    std::int32_t character_class = 11;
    // Also the character's total of skill points.
    std::int32_t character_level = 42;
    // Character records applied so far: a learn request is answered by the next one.
    std::uint64_t records_applied = 0;
    bool operator==(const DfmSkillState&) const = default;
};

// The family tab of a class: its first decimal digit less one ('0' gives 0).
std::uint32_t get_class_family_tag(std::uint32_t class_id);

// Points spent on the skills of the class's layouts along its lineage.
std::uint32_t lineage_points(const DfmSkillState& state, std::uint32_t class_id,
                             const skill_data::DfmSkillDataBundle& data);

// Whether a right click may raise the skill by one level now.
bool is_skill_learnable(const DfmSkillState& state, std::uint32_t skill_id,
                        const skill_data::DfmSkillDataBundle& data);

// "Toggle" controls open or close both windows; the skill window's buttons 1
// and 2 toggle the automatic-skill and the class window.
void tick_skill_controller(engine::MessageReader<form::lifecycle::DfmControlActivated> activations,
                           engine::MessageWriter<form::lifecycle::DfmFormToggled> toggles);

// Registers this module's resources and systems; DfmClientPlugin adds it.
void plugin(engine::App& app);

}  // namespace yeln_dfm_client::controller::skill
