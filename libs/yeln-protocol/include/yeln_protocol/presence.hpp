/*
 * Gives each presence message a value type of its own, which ServerPayload lists as one
 * alternative per kind. Some events carry a complete player record; others carry a character id
 * with just the part that changed, so a receiver has to match the id to a player it already holds.
 * The structs keep no link to one another and check no values. The json_record_desc overloads at
 * the end give the JSON layer a description of each.
 */
#pragma once

// Players coming, going, moving, acting and changing looks, and the local
// character's own updates and mounts. Character ids are held as sent.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/json/record.hpp"
#include "yeln_protocol/items.hpp"
#include "yeln_protocol/world.hpp"
#include "yeln_types/world_position.hpp"

namespace yeln_protocol::presence {

struct PlayerJoinedEvent {
    world::WorldPlayerDto player;
    friend bool operator==(const PlayerJoinedEvent&, const PlayerJoinedEvent&) = default;
};

struct PlayerLeftEvent {
    std::string character_id;
    friend bool operator==(const PlayerLeftEvent&, const PlayerLeftEvent&) = default;
};

// Same fields as PlayerJoinedEvent, yet a separate type: ServerPayload lists both, and std::get by
// type does not compile for a type that occurs twice in a variant.
struct PlayerPositionEvent {
    world::WorldPlayerDto player;
    friend bool operator==(const PlayerPositionEvent&, const PlayerPositionEvent&) = default;
};

struct PlayerTransformEvent {
    std::string character_id;
    yeln_types::WorldPosition position;
    std::uint32_t scene_id = 0;
    std::string scene_path;
    // In degrees, whereas the standard trigonometric functions take radians: 90 here is about
    // 1.571 there.
    float yaw_degrees = 0.0f;
    // Floats compare exactly, so a NaN yaw makes an event unequal even to its own copy.
    friend bool operator==(const PlayerTransformEvent&, const PlayerTransformEvent&) = default;
};

struct PlayerActionEvent {
    std::string action_name;
    std::string character_id;
    std::uint32_t scene_id = 0;
    std::string scene_path;
    friend bool operator==(const PlayerActionEvent&, const PlayerActionEvent&) = default;
};

struct PlayerLoggingOutEvent {
    std::string character_id;
    std::uint32_t remaining_seconds = 0;
    friend bool operator==(const PlayerLoggingOutEvent&, const PlayerLoggingOutEvent&) = default;
};

struct ObservedPlayerJoinedEvent {
    world::ObservedPlayerDto player;
    friend bool operator==(const ObservedPlayerJoinedEvent&, const ObservedPlayerJoinedEvent&) = default;
};

struct ObservedPlayerAppearanceEvent {
    std::string character_id;
    std::uint32_t scene_id = 0;
    std::string scene_path;
    // A plain list, so a receiver sees an empty one the same way whatever the reason; contrast the
    // optionals of the next two events.
    std::vector<world::ObservedEquipmentDto> equipment;
    friend bool operator==(const ObservedPlayerAppearanceEvent&, const ObservedPlayerAppearanceEvent&) = default;
};

struct ObservedTaxiStateEvent {
    std::string character_id;
    std::uint32_t scene_id = 0;
    std::string scene_path;
    // The two taxi fields are separate optionals: check both before using them as a pair. Seat 0
    // is a set value, so test for presence and not for a nonzero number.
    std::optional<std::string> taxi_host_character_id;
    // Streams print a std::uint8_t as a character, so widen it before logging.
    std::optional<std::uint8_t> taxi_seat_index;  // numbered as the server sends it
    friend bool operator==(const ObservedTaxiStateEvent&, const ObservedTaxiStateEvent&) = default;
};

struct ObservedMountRideStateEvent {
    std::string character_id;
    std::optional<world::ObservedMountDto> mount;  // none: rides no mount
    friend bool operator==(const ObservedMountRideStateEvent&, const ObservedMountRideStateEvent&) = default;
};

struct CharacterUpdatedEvent {
    world::WorldPlayerDto self_player;  // key "self"
    friend bool operator==(const CharacterUpdatedEvent&, const CharacterUpdatedEvent&) = default;
};

struct MountRideStateEvent {
    std::string character_id;
    // This is the optional type that stems::ridden_mount_body takes; a mount can be present here
    // and still name no body to draw.
    std::optional<items::CharacterMountDto> mount;  // none: rides no mount
    friend bool operator==(const MountRideStateEvent&, const MountRideStateEvent&) = default;
};

struct MountRosterEvent {
    std::vector<items::CharacterMountDto> mounts;
    friend bool operator==(const MountRosterEvent&, const MountRosterEvent&) = default;
};

// The pointer's type picks the overload. Because each overload sits in its record's namespace, an
// unqualified call finds it by argument-dependent lookup.
const engine::json::RecordDesc& json_record_desc(const PlayerJoinedEvent*);
const engine::json::RecordDesc& json_record_desc(const PlayerLeftEvent*);
const engine::json::RecordDesc& json_record_desc(const PlayerPositionEvent*);
const engine::json::RecordDesc& json_record_desc(const PlayerTransformEvent*);
const engine::json::RecordDesc& json_record_desc(const PlayerActionEvent*);
const engine::json::RecordDesc& json_record_desc(const PlayerLoggingOutEvent*);
const engine::json::RecordDesc& json_record_desc(const ObservedPlayerJoinedEvent*);
const engine::json::RecordDesc& json_record_desc(const ObservedPlayerAppearanceEvent*);
const engine::json::RecordDesc& json_record_desc(const ObservedTaxiStateEvent*);
const engine::json::RecordDesc& json_record_desc(const ObservedMountRideStateEvent*);
const engine::json::RecordDesc& json_record_desc(const CharacterUpdatedEvent*);
const engine::json::RecordDesc& json_record_desc(const MountRideStateEvent*);
const engine::json::RecordDesc& json_record_desc(const MountRosterEvent*);

}  // namespace yeln_protocol::presence
