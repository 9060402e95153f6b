#pragma once
// What the local player's casts predicted, so that the server's echo of an
// action is not played twice and the transform presentation can be
// confirmed or rolled back. The skill cast records; the world events ask.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "yeln_protocol/client_message.hpp"
#include "yeln_protocol/combat.hpp"
#include "yeln_protocol/presence.hpp"

namespace yeln_client::net::predicted_actions {

using Clock = std::chrono::steady_clock;

// Trimmed, every trailing ".ACT" then every trailing ".act" removed, upper-cased.
std::string normalize_action_name(std::string_view name);

struct PredictedTransformPresentation {
    std::string target_character_id;
    std::string action_name;  // normalized
    std::uint64_t sequence = 0;  // never 0
    bool request_sent = false;
    bool action_confirmed = false;
    bool buff_confirmed = false;
    bool operator==(const PredictedTransformPresentation&) const = default;
};

enum class ActionReconcile : std::uint8_t { NotPredicted = 0, Matched = 1, Stale = 2 };

struct PredictedLocalPlayerActions {
    static constexpr std::chrono::seconds LEGACY_LIFETIME{5};

    std::optional<PredictedTransformPresentation> pending_transform;
    std::optional<std::uint32_t> authoritative_scene_id;  // only this scene's actions count
    std::map<std::string, Clock::time_point> legacy_actions;
    std::uint64_t next_sequence = 0;  // the last one handed out

    void record_legacy(std::string_view action_name, Clock::time_point now = Clock::now());
    std::pair<bool, std::uint64_t> begin_transform(
        const yeln_protocol::client_to_server::SkillTargetRequest& target, std::string_view action_name);
    std::optional<std::uint64_t> reject_transform();
    void reset_for_scene(std::uint32_t scene_id);
    void begin_scene_transition(std::uint32_t scene_id);
    void clear_connection();
    ActionReconcile reconcile_local_player_action(const yeln_protocol::presence::PlayerActionEvent& event,
                                                  Clock::time_point now = Clock::now());
    bool reconcile_local_transform_buff(const yeln_protocol::combat::BuffAppliedEvent& event);

    bool operator==(const PredictedLocalPlayerActions&) const = default;
};

}  // namespace yeln_client::net::predicted_actions
