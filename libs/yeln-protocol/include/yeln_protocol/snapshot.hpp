#pragma once

// Replication of the world around the entered character: the full snapshot,
// the players of one scene and the monster set, chunk, spawn, despawn and
// transform messages.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/json/record.hpp"
#include "yeln_protocol/mob.hpp"
#include "yeln_protocol/npc.hpp"
#include "yeln_protocol/world.hpp"
#include "yeln_types/world_position.hpp"

namespace yeln_protocol::snapshot {

struct SnapshotEvent {
    std::vector<world::WorldPlayerDto> players;
    std::vector<world::ObservedPlayerDto> observed_players;
    world::WorldPlayerDto self_player;  // key "self"
    // None keeps the monsters held; a list, even an empty one, replaces them.
    std::optional<std::vector<mob::WorldMobDto>> mobs;
    std::optional<std::vector<npc::WorldNpcDto>> npcs;
    friend bool operator==(const SnapshotEvent&, const SnapshotEvent&) = default;
};

struct PlayerSnapshotEvent {
    std::vector<world::WorldPlayerDto> players;
    std::vector<world::ObservedPlayerDto> observed_players;
    std::uint32_t scene_id = 0;
    std::string scene_path;
    friend bool operator==(const PlayerSnapshotEvent&, const PlayerSnapshotEvent&) = default;
};

struct MobSnapshotEvent {
    std::vector<mob::WorldMobDto> mobs;
    std::uint32_t scene_id = 0;
    std::string scene_path;
    friend bool operator==(const MobSnapshotEvent&, const MobSnapshotEvent&) = default;
};

struct MobSnapshotChunkEvent {
    std::vector<mob::WorldMobDto> mobs;
    std::uint32_t scene_id = 0;
    std::string scene_path;
    std::uint32_t chunk_index = 0;  // 0 starts a new set
    std::uint32_t chunk_count = 0;
    friend bool operator==(const MobSnapshotChunkEvent&, const MobSnapshotChunkEvent&) = default;
};

struct MobSpawnedEvent {
    mob::WorldMobDto mob;
    friend bool operator==(const MobSpawnedEvent&, const MobSpawnedEvent&) = default;
};

struct MobDespawnedEvent {
    std::string mob_id;
    std::uint32_t scene_id = 0;
    std::string scene_path;
    friend bool operator==(const MobDespawnedEvent&, const MobDespawnedEvent&) = default;
};

struct MobTransformEvent {
    std::string mob_id;
    yeln_types::WorldPosition position;
    std::uint32_t scene_id = 0;
    std::string scene_path;
    float yaw_degrees = 0.0f;
    std::string state;               // free text chosen by the server
    std::uint32_t action_serial = 0;  // a new serial restarts the action
    std::optional<std::string> summon_mode;
    bool teleport = false;
    friend bool operator==(const MobTransformEvent&, const MobTransformEvent&) = default;
};

const engine::json::RecordDesc& json_record_desc(const SnapshotEvent*);
const engine::json::RecordDesc& json_record_desc(const PlayerSnapshotEvent*);
const engine::json::RecordDesc& json_record_desc(const MobSnapshotEvent*);
const engine::json::RecordDesc& json_record_desc(const MobSnapshotChunkEvent*);
const engine::json::RecordDesc& json_record_desc(const MobSpawnedEvent*);
const engine::json::RecordDesc& json_record_desc(const MobDespawnedEvent*);
const engine::json::RecordDesc& json_record_desc(const MobTransformEvent*);

}  // namespace yeln_protocol::snapshot
