/*
 * Holds what the server answers or announces about the session itself. A transition request ends
 * in an accepted or a rejected event, and both carry the transition id, so an answer can be
 * matched to its request. Only the accepted one brings the destination: scene, position and
 * facing. The other events stand alone, and none of the structs validates what it holds.
 */
#pragma once

// Scene transition answers, NPC placement changes, the end of the world
// session, refused leaves and game-master commands.

#include <cstdint>
#include <string>

#include "engine/json/record.hpp"
#include "yeln_protocol/npc.hpp"
#include "yeln_types/world_position.hpp"

namespace yeln_protocol::session {

struct SceneTransitionAcceptedEvent {
    std::string transition_id;
    yeln_types::WorldPosition position;
    // The scene is given by number and by path; the struct does not check that they agree.
    std::uint32_t scene_id = 0;
    std::string scene_path;
    float yaw_degrees = 0.0f;
    friend bool operator==(const SceneTransitionAcceptedEvent&, const SceneTransitionAcceptedEvent&) = default;
};

struct SceneTransitionRejectedEvent {
    std::string transition_id;
    std::string reason;
    friend bool operator==(const SceneTransitionRejectedEvent&, const SceneTransitionRejectedEvent&) = default;
};

struct LeaveWorldRejectedEvent {
    std::uint32_t remaining_seconds = 0;
    friend bool operator==(const LeaveWorldRejectedEvent&, const LeaveWorldRejectedEvent&) = default;
};

// The two reasons the client acts on.
inline constexpr std::string_view INTENTIONAL_LEAVE_ACCEPTED = "intentional_leave_accepted";
// Both constants view string literals, so they stay valid for the whole run. Comparison with a
// reason string is byte for byte, so a change of case or spelling here stops the match.
inline constexpr std::string_view PREVIOUS_CHARACTER_STILL_IN_WORLD = "previous_character_still_in_world";

struct WorldClosedEvent {
    // Holds 0 to 65535; 0 is also what a default-constructed event shows.
    std::uint16_t code = 0;
    std::string reason;
    friend bool operator==(const WorldClosedEvent&, const WorldClosedEvent&) = default;
};

struct NpcAppearanceChangedEvent {
    std::string placement_id;
    std::uint32_t scene_id = 0;
    std::string scene_path;
    // A whole NPC record, not a list of changes. Stems in it may be empty to mean none;
    // stems::without_empty_stems turns those into absent ones.
    npc::WorldNpcDto npc;
    friend bool operator==(const NpcAppearanceChangedEvent&, const NpcAppearanceChangedEvent&) = default;
};

struct NpcPlacementDeletedEvent {
    std::string placement_id;
    // Unlike the appearance event, a deletion carries no scene path, so the scene can be told only
    // by this number.
    std::uint32_t scene_id = 0;
    friend bool operator==(const NpcPlacementDeletedEvent&, const NpcPlacementDeletedEvent&) = default;
};

struct GameMasterCommandEvent {
    std::string action;  // "granted", "openTeleport" or anything else
    std::string message;
    friend bool operator==(const GameMasterCommandEvent&, const GameMasterCommandEvent&) = default;
};

const engine::json::RecordDesc& json_record_desc(const SceneTransitionAcceptedEvent*);
const engine::json::RecordDesc& json_record_desc(const SceneTransitionRejectedEvent*);
const engine::json::RecordDesc& json_record_desc(const LeaveWorldRejectedEvent*);
const engine::json::RecordDesc& json_record_desc(const WorldClosedEvent*);
const engine::json::RecordDesc& json_record_desc(const NpcAppearanceChangedEvent*);
const engine::json::RecordDesc& json_record_desc(const NpcPlacementDeletedEvent*);
const engine::json::RecordDesc& json_record_desc(const GameMasterCommandEvent*);

}  // namespace yeln_protocol::session
