#pragma once
// The skill tree's clicks: a click selects a skill, a right click spends a
// point on it when it can be learned (advancing the class when the skill is
// the next class's) and asks the server to confirm. The raise shows at once;
// the next character record replaces it, and a raise no record answered is
// taken back after a while.

#include <cstdint>
#include <map>
#include <optional>

#include "engine/app/app.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/interaction.hpp"
#include "yeln_dfm_client/controller/player_profile.hpp"
#include "yeln_dfm_client/controller/skill.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/skill_data.hpp"
#include "yeln_dfm_client/widget/skill_node.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::dfm_skill_tree_interactions {

// How long a raise waits for the server's record before it is undone.
inline constexpr double LEARN_ANSWER_SECONDS = 10.0;

// The learned levels before the oldest raise no record has answered yet.
struct DfmUnansweredLearn {
    std::optional<std::map<std::uint32_t, std::uint32_t>> levels_before;
    std::uint64_t records_seen = 0;  // `records_applied` when the wait began
    double deadline = 0.0;
    bool operator==(const DfmUnansweredLearn&) const = default;
};

// Selects the skill and, when it is learnable, raises it by one (advancing
// the class in the state and the profile first); true when a learn request
// is to be sent.
bool learn_on_right_click(yeln_dfm_client::controller::skill::DfmSkillState& state,
                          yeln_dfm_client::controller::player_profile::DfmPlayerProfile& profile,
                          std::uint32_t skill_id, const yeln_dfm_client::skill_data::DfmSkillDataBundle& data);

// Keeps the raise while it waits; a character record (which replaces the
// levels) ends the wait; past the deadline the levels from before the raise
// come back.
void settle_unanswered_learn(DfmUnansweredLearn& wait, yeln_dfm_client::controller::skill::DfmSkillState& state,
                             double now);

using SkillButtons = engine::Query<const yeln_dfm_client::widget::DfmSkillNode&, const engine::Interaction&>;
using SkillNodes = engine::Query<const yeln_dfm_client::widget::DfmSkillNode&>;

void tick_skill_tree_interactions(
    engine::MessageReader<yeln_dfm_client::form::lifecycle::DfmControlActivated> activations,
    engine::Res<engine::ButtonInput<engine::MouseButton>> mouse, engine::Res<engine::Time<>> time,
    engine::ResOpt<yeln_dfm_client::skill_data::DfmSkillDataBundle> data,
    engine::ResMut<yeln_dfm_client::controller::skill::DfmSkillState> skills,
    engine::ResMut<yeln_dfm_client::controller::player_profile::DfmPlayerProfile> profile,
    engine::ResMut<DfmUnansweredLearn> wait, engine::MessageWriter<yeln_net_client::SendWorldMessage> send,
    SkillButtons buttons, SkillNodes nodes);

void add_systems(engine::App& app);

}  // namespace yeln_client::dfm_skill_tree_interactions
