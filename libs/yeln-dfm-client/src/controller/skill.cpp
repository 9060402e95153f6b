/*
 * Decides whether a character can learn a skill and opens or closes the skill forms on button
 * presses. The learning check draws on the learned levels in the state and on the loaded skill
 * data; points spent are not stored but summed from the learned levels over a class and its
 * lineage.
 */
#include "yeln_dfm_client/controller/skill.hpp"

#include <algorithm>
#include <string>

#include "engine/app/app.hpp"
#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"
#include "yeln_domain/skill_tree.hpp"

namespace yeln_dfm_client::controller::skill {

namespace {

// A skill that is not in the map counts as level 0.
std::uint32_t learned_level(const DfmSkillState& state, std::uint32_t skill_id) {
    const auto it = state.learned_levels.find(skill_id);
    return it == state.learned_levels.end() ? 0 : it->second;
}

// Without this a negative class or level would turn into a huge unsigned number and pass the level
// checks.
std::uint32_t non_negative(std::int32_t v) { return v < 0 ? 0 : static_cast<std::uint32_t>(v); }

}  // namespace

// Uses the first decimal digit less one: class 12 gives 0 and class 305 gives 2. Class 0 also
// gives 0.
std::uint32_t get_class_family_tag(std::uint32_t class_id) {
    const char first = std::to_string(class_id).front();
    return first >= '1' && first <= '9' ? static_cast<std::uint32_t>(first - '1') : 0;
}

std::uint32_t lineage_points(const DfmSkillState& state, std::uint32_t class_id,
                             const skill_data::DfmSkillDataBundle& data) {
    std::uint64_t sum = 0;
    for (const std::uint32_t cls : skill_data::class_lineage(class_id)) {
        for (const auto& entry : data.layout_for_class(cls)) {
            if (const auto it = state.learned_levels.find(entry.skill_id); it != state.learned_levels.end())
                sum += it->second;
        }
    }
    // Levels come from the server: saturate rather than wrap.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, UINT32_MAX));
}

// Tests one requirement after another and stops at the first that fails; it changes nothing.
bool is_skill_learnable(const DfmSkillState& state, std::uint32_t skill_id,
                        const skill_data::DfmSkillDataBundle& data) {
    const std::uint32_t cls = non_negative(state.character_class);
    const std::uint32_t level = non_negative(state.character_level);
    // The class is part of the skill id: 1203 / 100 gives class 12.
    if (!yeln_domain::skill_tree::can_learn_skill_class(cls, level, skill_id / 100)) return false;
    // Points spent must stay below the character level: at level 10, nine spent points leave room
    // for one more and ten do not.
    if (lineage_points(state, cls, data) >= level || data.definitions.empty()) return false;
    const auto def = data.definitions.find(skill_id);
    if (def == data.definitions.end()) return false;
    const std::uint32_t current = learned_level(state, skill_id);
    if (def->second.level_max && current >= *def->second.level_max) return false;
    const auto study = data.study_requirements.find(skill_id);
    std::uint32_t required_points = 0;
    // A study entry takes the place of the definition's own level requirement, which is checked
    // only when there is no such entry.
    if (study != data.study_requirements.end()) {
        if (level < study->second.player_level) return false;
        required_points = study->second.pre_points;
    } else if (def->second.level_req && level < *def->second.level_req) {
        return false;
    }
    // Counted over the lineage of the skill's class, which can differ from the character's class
    // used above.
    if (lineage_points(state, def->second.class_id, data) < required_points) return false;
    // A required skill without a stated level must be at level 1 or higher, so merely having it is
    // enough.
    if (study != data.study_requirements.end() && study->second.required_skill &&
        learned_level(state, *study->second.required_skill) < study->second.required_skill_level.value_or(1))
        return false;
    return true;
}

void tick_skill_controller(engine::MessageReader<form::lifecycle::DfmControlActivated> activations,
                           engine::MessageWriter<form::lifecycle::DfmFormToggled> toggles) {
    const auto toggle = [&](const char* form) { toggles.write(form::lifecycle::DfmFormToggled{form, std::nullopt}); };
    for (const auto& a : activations.read()) {
        const std::string form_name = engine::text::ascii_upper(a.form_name);
        if (form_name != "FORMSK2" && form_name != "FORMCLASS") continue;
        // Matched anywhere in the control name and on either form. The component id is then
        // ignored, so one press is not handled twice.
        if (engine::text::ascii_upper(a.control_name).find("TOGGLE") != std::string::npos) {
            toggle("FORMSK2.DFM");
            toggle("FORMCLASS.DFM");
            continue;
        }
        if (form_name != "FORMSK2" || !a.component_id) continue;
        if (*a.component_id == 1) toggle("FORMAUTOSKILL.DFM");
        else if (*a.component_id == 2) toggle("FORMCLASS.DFM");
    }
}

void plugin(engine::App& app) {
    app.insert_resource(DfmSkillState{});
    app.add_systems(engine::Update, tick_skill_controller);
}

}  // namespace yeln_dfm_client::controller::skill
