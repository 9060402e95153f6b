/*
 * Keeps the local player's predicted actions and matches server events against them. A prediction
 * waits either as a timed entry under its normalised name or as the single pending transform,
 * which an action event and a buff event confirm separately. Changing scene or losing the
 * connection drops both kinds.
 */
#include "core/predicted_actions.hpp"

#include <limits>
#include <variant>

#include "engine/core/text.hpp"

namespace yeln_client::net::predicted_actions {

std::string normalize_action_name(std::string_view name) {
    // Trimming comes first because a trailing space would hide the extension: " walk.act " becomes
    // "WALK".
    std::string_view text = engine::text::trim(name);
    while (text.ends_with(".ACT")) text.remove_suffix(4);
    while (text.ends_with(".act")) text.remove_suffix(4);
    return engine::text::ascii_upper(text);
}

void PredictedLocalPlayerActions::record_legacy(std::string_view action_name, Clock::time_point now) {
    // A fully confirmed transform is dropped here, not while reconciling, so its two events may
    // arrive in either order.
    if (pending_transform && pending_transform->action_confirmed && pending_transform->buff_confirmed)
        pending_transform.reset();
    std::erase_if(legacy_actions, [&](const auto& entry) { return now - entry.second > LEGACY_LIFETIME; });
    legacy_actions.insert_or_assign(normalize_action_name(action_name), now);
}

std::pair<bool, std::uint64_t> PredictedLocalPlayerActions::begin_transform(
    const yeln_protocol::client_to_server::SkillTargetRequest& target, std::string_view action_name) {
    const auto* player = std::get_if<yeln_protocol::client_to_server::SkillTargetRequest::Player>(&target.value);
    if (!player) return {false, 0};
    // Wrapping goes to 1, keeping 0 for the refused, non-player target above.
    next_sequence = next_sequence == std::numeric_limits<std::uint64_t>::max() ? 1 : next_sequence + 1;
    // Replaces any transform still pending, along with its confirmations.
    pending_transform = PredictedTransformPresentation{player->character_id, normalize_action_name(action_name),
                                                       next_sequence, false, false, false};
    return {true, next_sequence};
}

std::optional<std::uint64_t> PredictedLocalPlayerActions::reject_transform() {
    if (!pending_transform) return std::nullopt;
    const std::uint64_t sequence = pending_transform->sequence;
    pending_transform.reset();
    return sequence;
}

void PredictedLocalPlayerActions::reset_for_scene(std::uint32_t scene_id) {
    legacy_actions.clear();
    pending_transform.reset();
    authoritative_scene_id = scene_id;
}

void PredictedLocalPlayerActions::begin_scene_transition(std::uint32_t scene_id) { reset_for_scene(scene_id); }

void PredictedLocalPlayerActions::clear_connection() {
    legacy_actions.clear();
    pending_transform.reset();
    // With no scene known, the stale check in `reconcile_local_player_action` lets events of any
    // scene through.
    authoritative_scene_id.reset();
}

ActionReconcile PredictedLocalPlayerActions::reconcile_local_player_action(
    const yeln_protocol::presence::PlayerActionEvent& event, Clock::time_point now) {
    if (authoritative_scene_id && *authoritative_scene_id != event.scene_id) return ActionReconcile::Stale;
    const std::string name = normalize_action_name(event.action_name);
    // Tried before the timed entries; a match consumes nothing, so a repeated event matches again.
    if (pending_transform && pending_transform->request_sent && pending_transform->action_name == name) {
        pending_transform->action_confirmed = true;
        return ActionReconcile::Matched;
    }
    const auto it = legacy_actions.find(name);
    if (it == legacy_actions.end()) return ActionReconcile::NotPredicted;
    // Age is checked again because old entries are purged only when a new one is recorded. Fresh
    // or not, the entry is erased, so it answers one event at most.
    const bool fresh = now - it->second <= LEGACY_LIFETIME;
    legacy_actions.erase(it);
    return fresh ? ActionReconcile::Matched : ActionReconcile::NotPredicted;
}

bool PredictedLocalPlayerActions::reconcile_local_transform_buff(const yeln_protocol::combat::BuffAppliedEvent& event) {
    // The negated comparison also turns away a NaN duration.
    if (event.skill_id != 209 || !(event.duration_seconds > 0.0f) || !pending_transform ||
        !pending_transform->request_sent || pending_transform->target_character_id != event.target_character_id ||
        pending_transform->action_name != normalize_action_name(event.action_name))
        return false;
    pending_transform->buff_confirmed = true;
    return true;
}

}  // namespace yeln_client::net::predicted_actions
