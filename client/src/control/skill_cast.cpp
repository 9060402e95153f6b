/*
 * Turns a wanted skill into a cast, or into a walk that makes the cast possible. A pending skill
 * is a single request, used up when handled; an active skill stays and is tried again until
 * something clears it. Both go through the same checks of mana, mount, target and range. In range,
 * the local presentation is predicted and the message sent; out of range, a path is written to
 * ClickToMoveState for the movement system to follow, with growing pauses between attempts.
 */
#include "control/skill_cast.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>
#include <variant>

#include "core/skill_readiness.hpp"
#include "control/transform_actions.hpp"
#include "engine/core/num.hpp"
#include "engine/log/log.hpp"
#include "yeln_domain/combat/dash.hpp"

namespace yeln_client::net::combat_sync {

namespace {

constexpr std::string_view LOG_TARGET = "yeln_client::net::combat_sync";
constexpr double EPSILON = std::numeric_limits<double>::epsilon();

// These go to the selected player and fall back to the caster when none is selected.
constexpr std::array<std::uint32_t, 11> PLAYER_OR_SELF_SKILLS{305,  306,  1205, 1211, 3102, 3107,
                                                              3202, 3207, 3208, 3302, 3308};
// These ignore the selection altogether and land on the caster.
constexpr std::array<std::uint32_t, 22> SELF_ONLY_SKILLS{310,   2113,  2213,  3112,  3212,  3312,  11313, 12113,
                                                         13112, 13113, 13311, 21110, 21111, 21312, 22113, 22313,
                                                         23112, 23313, 31212, 32313, 33113, 33213};
// Has no fallback: without a selected player it resolves to no target.
constexpr std::uint32_t PLAYER_ONLY_SKILL = 3113;

template <std::size_t N>
bool listed(const std::array<std::uint32_t, N>& list, std::uint32_t skill) {
    return std::find(list.begin(), list.end(), skill) != list.end();
}

// Height is left out, so a target on a slope or a bridge is as far as its x and z say.
float ground_distance(glm::vec3 a, glm::vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

using T = SkillTargetRequest;

void send_use_skill(engine::MessageWriter<yeln_net_client::SendWorldMessage>& send, std::uint32_t skill,
                    const SkillTargetRequest& target) {
    send.write(yeln_net_client::SendWorldMessage{yeln_protocol::client_to_server::ClientToServer{
        yeln_protocol::client_to_server::UseSkill{skill, target}}});
}

void stop_walk(AutoCombatMoveContext& move) {
    if (*move.click_to_move != player_movement::ClickToMoveState{}) move.click_to_move.write().clear();
}

}  // namespace

std::optional<SkillTargetRequest> resolve_skill_target(std::uint32_t skill, const SelectedTarget& selected,
                                                       const DfmSkillDataBundle& data) {
    const auto player = [&]() -> std::optional<SkillTargetRequest> {
        if (!selected.player_id) return std::nullopt;
        return T{T::Player{*selected.player_id}};
    };
    // The id lists are asked before the skill data, so a listed skill keeps its targeting whatever
    // the data says about it.
    if (listed(PLAYER_OR_SELF_SKILLS, skill)) return player().value_or(T{T::SelfTarget{}});
    if (listed(SELF_ONLY_SKILLS, skill)) return T{T::SelfTarget{}};
    if (skill == PLAYER_ONLY_SKILL) return player();
    if (is_buff_like_skill(skill, data)) {
        if (skill_allows_friendly_player_target(skill, data))
            if (auto p = player()) return p;
        return T{T::SelfTarget{}};
    }
    // With several kinds selected at once, a mob wins over a player and a player over an NPC.
    if (selected.mob_id) return T{T::Mob{*selected.mob_id}};
    if (selected.player_id) return T{T::Player{*selected.player_id}};
    if (selected.npc_id) return T{T::Npc{*selected.npc_id}};
    return std::nullopt;
}

float local_skill_range(std::uint32_t skill, const DfmSkillDataBundle& data) {
    // The data's range gets one unit of slack: 5 becomes 6, the same as for a skill without a
    // range.
    const auto* def = skill_definition(data, skill);
    if (!def || !def->range) return 6.0f;
    return static_cast<float>(*def->range) + 1.0f;
}

bool skill_target_in_range(std::uint32_t skill, const SkillTargetRequest& target, const DfmSkillDataBundle& data,
                           std::optional<glm::vec3> player, std::optional<glm::vec3> target_position) {
    if (!player) return false;
    // A target without a known position is out of reach unless it is the caster, who needs no
    // distance check.
    if (!target_position) return std::holds_alternative<T::SelfTarget>(target.value);
    return ground_distance(*player, *target_position) < local_skill_range(skill, data);
}

bool skill_target_is_in_local_range(std::uint32_t skill, const SkillTargetRequest& target,
                                    const DfmSkillDataBundle& data, const SkillCastFeedbackContext& ctx) {
    return skill_target_in_range(skill, target, data, ctx.player_position(), ctx.target_position(target));
}

std::optional<glm::vec3> skill_approach_destination(std::uint32_t skill, const DfmSkillDataBundle& data,
                                                    glm::vec3 player, glm::vec3 target) {
    const auto* def = skill_definition(data, skill);
    // Aims 0.75 inside the limit of local_skill_range, so arriving passes the strict comparison
    // there. Range 5 gives 5.25, and so does a missing range; range 0 would give 0.25 and is
    // raised to 0.75, still under its limit of 1.
    const float distance =
        def && def->range ? std::max(static_cast<float>(*def->range) + 1.0f - 0.75f, 0.75f) : 5.25f;
    // Points from the target to the player, so the walk ends on the player's side. With the target
    // at x 0 and the player at x 10, range 5 leads to x 5.25.
    const glm::vec2 offset{player.x - target.x, player.z - target.z};
    const float length = glm::length(offset);
    if (!(length > 0.0f) || !std::isfinite(length)) return std::nullopt;
    const glm::vec2 direction = offset / length;
    return glm::vec3{target.x + direction.x * distance, target.y, target.z + direction.y * distance};
}

bool AutoApproachMemory::should_attempt(std::uint32_t s, const SkillTargetRequest& t, double now, bool walking,
                                        bool& first) {
    // A change of skill or target starts afresh and is attempted at once. The out parameter is set
    // on every path, so the caller can read it even when the answer is no.
    first = skill != s || target != t;
    if (first) {
        skill = s;
        target = t;
        backoff_seconds = FIRST_BACKOFF;
        next_attempt_at = now + backoff_seconds;
        return true;
    }
    // A walk in progress does not use up an attempt; the pause grows only when a new one is made.
    if (walking || now < next_attempt_at) return false;
    // With a first pause of b and no walk in the way, attempts fall at 0, b, 3b and 7b, until the
    // cap is reached.
    backoff_seconds = std::min(backoff_seconds * 2.0, MAX_BACKOFF);
    next_attempt_at = now + backoff_seconds;
    return true;
}

bool request_auto_move_to_skill_range(std::uint32_t skill, const SkillTargetRequest& target,
                                      const DfmSkillDataBundle& data, const SkillCastFeedbackContext& ctx,
                                      AutoCombatMoveContext& move, bool log) {
    // False tells the caller that no walk could be requested and the player should hear of it.
    // True also covers cases with nothing to report, such as a player without a position.
    if (!move.terrain) {
        if (log) engine::log::info(LOG_TARGET, "Skill {} target is out of range — no terrain for auto-approach", skill);
        return false;
    }
    const auto player = ctx.player_position();
    if (!player) return true;  // no player to walk yet: nothing to tell
    const auto goal = ctx.target_position(target);
    if (!goal) {
        if (log) engine::log::info(LOG_TARGET, "Skill {} target is out of range — target position unavailable", skill);
        return false;
    }
    const auto destination = skill_approach_destination(skill, data, *player, *goal);
    if (!destination) return true;  // standing on the target: the next frame casts
    click_to_move::request_path_to(*destination, *player, *move.terrain,
                                   move.navigation ? &*move.navigation : nullptr, move.click_to_move.write());
    return true;
}

std::optional<glm::vec3> skill_dash_end(glm::vec3 player, glm::vec3 target) {
    const float d = ground_distance(player, target);
    // Already close enough means no dash, and a NaN distance fails this test too. Otherwise the
    // end lies DASH_STOP_DISTANCE from the target, on the line to the player.
    if (!(d > static_cast<float>(DASH_STOP_DISTANCE))) return std::nullopt;
    const glm::vec2 u = glm::vec2{player.x - target.x, player.z - target.z} / d;
    if (!std::isfinite(u.x) || !std::isfinite(u.y)) return std::nullopt;
    return glm::vec3{target.x + u.x * static_cast<float>(DASH_STOP_DISTANCE), target.y,
                     target.z + u.y * static_cast<float>(DASH_STOP_DISTANCE)};
}

void predict_skill_dash(std::uint32_t skill, const SkillTargetRequest& target, const DfmSkillDataBundle& data,
                        SkillCastFeedbackContext& ctx) {
    const auto* def = skill_definition(data, skill);
    const std::string action = def && def->action ? *def->action : std::string();
    // Ids above the signed range saturate instead of turning negative, and a missing action is
    // passed as an empty string.
    if (!yeln_domain::combat::dash::skill_uses_gap_closing_dash(engine::saturating_int_cast<std::int32_t>(skill),
                                                                std::string_view(action)))
        return;
    const auto player = ctx.player_position();
    const auto goal = ctx.target_position(target);
    if (!player || !goal) return;
    const auto end = skill_dash_end(*player, *goal);
    if (!end) return;
    auto single = ctx.local_player.single();
    if (!single) return;
    auto& [entity, transform] = *single;
    const glm::vec2 delta{goal->x - end->x, goal->z - end->z};
    // Turns the player towards the target, with the same added pi as the walk's facing. If the
    // dash ends practically on the target there is no direction to face, so the rotation is kept.
    if (glm::dot(delta, delta) > 1e-6f) {
        auto next = *transform;
        next.rotation = glm::angleAxis(std::atan2(delta.x, delta.y) + glm::pi<float>(), glm::vec3(0, 1, 0));
        transform.write() = next;
    }
    // The position itself is not changed here; only a pending correction is left, marked as
    // waiting for the server and not yet active. Made at 10 s, it expires at 12.2 s.
    ctx.pending_forced_movement.write() = movement_sync::PendingForcedMovementCorrection{
        .dash_origin = *player,
        .target = *end,
        .dash_started_at = 0.0,
        .dash_duration = 0.0,
        .expires_at = ctx.now() + 2.2,
        .awaiting_server_dash = true,
        .dash_active = false,
    };
}

void client_skill_cast_system(engine::ResMut<yeln_dfm_client::controller::skill::DfmSkillState> skills,
                              engine::Res<SelectedTarget> selected, engine::Res<party_ui::PartyUiState> party,
                              engine::Res<DfmSkillDataBundle> data, engine::ResMut<LocalSkillCombatState> combat,
                              engine::MessageWriter<yeln_net_client::SendWorldMessage> send, SkillCastGuards guards,
                              SkillCastFeedbackContext feedback, LocalSkillActionContext action,
                              AutoCombatMoveContext move, engine::Local<AutoApproachMemory> approach,
                              engine::ResMutOpt<dfm_system_message_ui::DfmSystemMessageState> messages) {
    if (game_keys_blocked(*guards.picker, *guards.keyboard_captured,
                          yeln_dfm_client::focus::text_input_has_focus(*guards.focus, guards.edits),
                          guards.client_state->get() == client_state::ClientState::InGame,
                          guards.chat_focus->focused))
        return;
    if (!skills->pending_skill && !combat->active_skill) return;
    if (feedback.player_is_taxi_passenger()) {
        if (skills->pending_skill) skills.write().pending_skill.reset();
        if (combat->active_skill) combat.write().active_skill.reset();
        return;
    }
    const double now = feedback.now();
    if (skills->pending_skill && possession_skill_is_locally_blocked(*feedback.buff_status, now, *skills->pending_skill))
        skills.write().pending_skill.reset();
    if (combat->active_skill && possession_skill_is_locally_blocked(*feedback.buff_status, now, *combat->active_skill)) {
        combat.write().active_skill.reset();
        stop_walk(move);
    }
    {
        // The check works on copies, so each resource is marked as changed only if its skill
        // really was discarded.
        auto request = skills->pending_skill;
        auto active = combat->active_skill;
        const bool gated = transform_actions::discard_blocked_pending_skills(*feedback.buff_status, now, request, active);
        if (request != skills->pending_skill) skills.write().pending_skill = request;
        if (active != combat->active_skill) combat.write().active_skill = active;
        if (gated && !request && !active) return;
    }
    // The request is left pending and untouched here, which also holds back the active skill.
    if (skills->pending_skill && skill_uses_authored_charge(*skills->pending_skill, *data)) return;
    // Returns before the request is taken, so a skill asked for during another action waits
    // instead of being lost.
    if (local_skill_action_is_playing(action)) return;

    const auto cast = [&](std::uint32_t skill, const SkillTargetRequest& target, bool from_request) {
        // The walk stops before the presentation for a repeat and after it for a request, but in
        // both cases before the dash is predicted, so no old path is left to steer against it. The
        // message goes out last.
        if (!from_request) stop_walk(move);
        begin_local_skill_presentation_prediction(skill, target, *data, action);
        record_local_skill_cast_feedback(skill, target, *data, feedback, SkillCuePhase::InstantCast);
        play_local_skill_action(skill, *data, action, true, cast_action_duration_seconds(skill, *data));
        if (from_request) stop_walk(move);
        predict_skill_dash(skill, target, *data, feedback);
        mark_local_skill_request_sent(skill, action);
        send_use_skill(send, skill, target);
    };
    const auto approach_range = [&](std::uint32_t skill, const SkillTargetRequest& target) {
        bool first = false;
        // A stored destination stands for a walk under way, including one the player clicked.
        const bool walking = move.click_to_move->destination.has_value();
        // A target out of reach that no walk can close is said once, in a
        // player's words, as a basic attack's is.
        if (approach->should_attempt(skill, target, now, walking, first) &&
            !request_auto_move_to_skill_range(skill, target, *data, feedback, move, first) && first && messages)
            messages.write().push(TOO_FAR_WORDS);
        return first;
    };

    if (const auto request = skills->pending_skill) {
        const std::uint32_t s = *request;
        // Taken before the checks, so a refused request is not tried again next frame. Only the
        // out-of-range case lives on, as the active skill.
        skills.write().pending_skill.reset();
        const double remaining = combat->cooldown_remaining_seconds(s, now);
        // Remainders too small to matter, left by floating-point subtraction, count as finished.
        if (remaining > EPSILON) {
            engine::log::info(LOG_TARGET, "Skill {} is cooling down for {:.2f}s — cast skipped", s, remaining);
        } else if (!local_mount_skill_is_ready(s, *data, *feedback.pet_state)) {
            engine::log::info(LOG_TARGET, "Skill {} skipped locally because its mount requirements are not met", s);
        } else if (!has_sufficient_local_mp(s, *data, *skills, feedback)) {
            engine::log::info(LOG_TARGET, "Skill {} skipped locally due to insufficient MP", s);
        } else if (const auto target = resolve_skill_target(s, *selected, *data); !target) {
            // The one refusal the player can mend at once: said where the player reads, in a player's words.
            engine::log::info(LOG_TARGET, "Skill {} needs a target but none is selected \u2014 cast skipped", s);
            if (messages) messages.write().push(NO_TARGET_WORDS);
        } else if (offensive_skill_targets_party_member(s, *target, *data, *party)) {
            engine::log::info(LOG_TARGET, "Skill {} skipped because the selected player is a party member", s);
        } else if (skill_target_is_in_local_range(s, *target, *data, feedback)) {
            engine::log::info(LOG_TARGET, "Triggering skill {} on target {}", s, describe_target(*target));
            cast(s, *target, true);
            combat.write().start_skill_cooldown(s, now, local_skill_repeat_seconds(s, *data));
        } else {
            approach_range(s, *target);
            // Hands the skill to the block below, which casts it once the walk has brought the
            // player into range.
            combat.write().active_skill = s;
            engine::log::info(LOG_TARGET, "Skill {} target is out of range — auto-approaching before cast", s);
        }
    }

    if (combat->active_skill && now >= combat->next_repeat_at) {
        const std::uint32_t a = *combat->active_skill;
        // Resolved anew each time, so the repeat follows the current selection. Without a target
        // it only waits: the active skill is kept and goes on when one is selected.
        const auto target = resolve_skill_target(a, *selected, *data);
        if (!target) return;
        if (offensive_skill_targets_party_member(a, *target, *data, *party)) {
            combat.write().active_skill.reset();
            engine::log::info(LOG_TARGET, "Repeated skill {} stopped because the selected player is a party member", a);
        } else if (!has_sufficient_local_mp(a, *data, *skills, feedback)) {
            combat.write().active_skill.reset();
            engine::log::info(LOG_TARGET, "Repeated skill {} stopped locally due to insufficient MP", a);
        } else if (!local_mount_skill_is_ready(a, *data, *feedback.pet_state)) {
            combat.write().active_skill.reset();
            engine::log::info(LOG_TARGET, "Repeated skill {} stopped because its mount requirements are not met", a);
        } else if (skill_target_is_in_local_range(a, *target, *data, feedback)) {
            cast(a, *target, false);
            const double repeat = local_skill_repeat_seconds(a, *data);
            // The next repeat and the cooldown share one length: a repeat of 1.5 s cast at 20 s
            // sets the next to 21.5 s. Clearing the approach memory drops the grown pause, so a
            // target that moves away is followed without it.
            auto& state = combat.write();
            state.next_repeat_at = now + repeat;
            state.start_skill_cooldown(a, now, repeat);
            *approach = AutoApproachMemory{};
        } else {
            // The active skill stays set, so range is checked again each frame while the walk goes
            // on.
            approach_range(a, *target);
        }
    }
}

}  // namespace yeln_client::net::combat_sync
