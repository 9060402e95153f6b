/*
 * Turns clicks on skill nodes into changes of the skill state and into learn requests to the
 * server. Each tick works on copies of the skill state and of the wait, and writes them back at
 * the end through set_if_neq, so an idle frame marks neither as changed. The wait is settled
 * first, then left-click selections are applied, then at most one right click. A raise is shown
 * before the server answers, and the levels saved in DfmUnansweredLearn are what allows it to be
 * undone.
 */
#include "skills/dfm_skill_tree_interactions.hpp"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"

namespace yeln_client::dfm_skill_tree_interactions {

namespace {

namespace skill = yeln_dfm_client::controller::skill;
namespace c2s = yeln_protocol::client_to_server;

std::uint32_t non_negative(std::int32_t v) { return v < 0 ? 0 : static_cast<std::uint32_t>(v); }

}  // namespace

bool learn_on_right_click(skill::DfmSkillState& state,
                          yeln_dfm_client::controller::player_profile::DfmPlayerProfile& profile,
                          std::uint32_t skill_id, const yeln_dfm_client::skill_data::DfmSkillDataBundle& data) {
    state.selected_skill = skill_id;
    if (!skill::is_skill_learnable(state, skill_id, data)) return false;
    // The class is the id without its last two digits: skill 1203 belongs to class 12.
    const std::uint32_t skill_class = skill_id / 100;
    const auto lineage = yeln_dfm_client::skill_data::class_lineage(non_negative(state.character_class));
    if (std::ranges::find(lineage, skill_class) == lineage.end()) {
        // A skill id below 2^32 over 100 always fits.
        state.character_class = static_cast<std::int32_t>(skill_class);
        profile.class_id = static_cast<std::int32_t>(skill_class);
    }
    // A skill not yet in the map is inserted at 0 here, so its first raise gives level 1.
    auto& level = state.learned_levels[skill_id];
    if (level < UINT32_MAX) ++level;
    return true;
}

void settle_unanswered_learn(DfmUnansweredLearn& wait, skill::DfmSkillState& state, double now) {
    if (!wait.levels_before) return;
    // The record has already replaced the levels, so the saved ones are dropped, not restored over
    // it.
    if (state.records_applied != wait.records_seen) {
        wait = {};
        return;
    }
    if (now < wait.deadline) return;
    state.learned_levels = std::move(*wait.levels_before);
    wait = {};
}

void tick_skill_tree_interactions(
    engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
    engine::Res<engine::ButtonInput<engine::MouseButton>> mouse, engine::Res<engine::Time<>> time,
    engine::ResOpt<yeln_dfm_client::skill_data::DfmSkillDataBundle> data, engine::ResMut<skill::DfmSkillState> skills,
    engine::ResMut<yeln_dfm_client::controller::player_profile::DfmPlayerProfile> profile,
    engine::ResMut<DfmUnansweredLearn> wait, engine::MessageWriter<yeln_net_client::SendWorldMessage> send,
    SkillButtons buttons, SkillNodes nodes) {
    if (!data) {
        // Clicks made before the skill data exists are discarded here, so they are not acted on
        // once it arrives.
        activations.clear();
        return;
    }
    const double now = time->elapsed_secs_f64();
    skill::DfmSkillState next = *skills;
    DfmUnansweredLearn waiting = *wait;
    // Settling comes before the clicks, so a raise made on the frame the deadline passes starts
    // from the restored levels.
    settle_unanswered_learn(waiting, next, now);
    for (const auto& a : activations.read()) {
        if (a.form_name.size() != 7 || !engine::text::ascii_iequals(a.form_name, "formsk2")) continue;
        if (const auto node = nodes.get(a.control)) next.selected_skill = (*node)->skill_id;
    }
    if (mouse->just_pressed(engine::MouseButton::Right)) {
        for (auto [node, interaction] : buttons) {
            if (interaction == engine::Interaction::None) continue;
            auto next_profile = *profile;
            const auto before = next.learned_levels;
            if (learn_on_right_click(next, next_profile, node.skill_id, *data)) {
                // Only the first unanswered raise saves levels and sets the deadline. With raises
                // at 0 s and 8 s and no record, both are undone at 10 s.
                if (!waiting.levels_before) {
                    waiting.levels_before = before;
                    waiting.deadline = now + LEARN_ANSWER_SECONDS;
                    waiting.records_seen = next.records_applied;
                }
                profile.set_if_neq(std::move(next_profile));
                send.write(yeln_net_client::SendWorldMessage{c2s::LearnSkill{node.skill_id}});
            }
            // One press acts on the first hovered node only, whether or not its skill could be
            // learned.
            break;
        }
    }
    skills.set_if_neq(std::move(next));
    wait.set_if_neq(std::move(waiting));
}

void add_systems(engine::App& app) {
    app.init_resource<DfmUnansweredLearn>();
    app.add_systems(engine::Update, tick_skill_tree_interactions);
}

}  // namespace yeln_client::dfm_skill_tree_interactions
