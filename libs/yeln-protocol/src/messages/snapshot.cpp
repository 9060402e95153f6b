/*
 * Gives the JSON layout of world snapshots and of the smaller mob events that follow single mobs.
 * The combined snapshot holds players, the own player, mobs and npcs, while the narrower ones hold
 * players or mobs and name the scene they belong to. Each struct has its own table even where keys
 * repeat, so a key renamed in one must be renamed in the others by hand.
 */
#include "yeln_protocol/snapshot.hpp"

namespace yeln_protocol::snapshot {

using namespace engine::json;

const RecordDesc& json_record_desc(const SnapshotEvent*) {
    using T = SnapshotEvent;
    // The member self_player goes by the shorter key "self". Mobs and npcs are optional here,
    // though mobs is required in the mob snapshots below, so a handler must allow for their
    // absence.
    static constexpr FieldDesc fields[] = {
        required<&T::players>("players"),
        defaulted<&T::observed_players>("observedPlayers"),
        required<&T::self_player>("self"),
        optional<&T::mobs>("mobs"),
        optional_tail<&T::npcs>("npcs"),
    };
    static constexpr RecordDesc desc = record("SnapshotEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const PlayerSnapshotEvent*) {
    using T = PlayerSnapshotEvent;
    // Has no own player, mobs or npcs; the scene id and path are required instead.
    static constexpr FieldDesc fields[] = {
        required<&T::players>("players"),
        defaulted<&T::observed_players>("observedPlayers"),
        required<&T::scene_id>("sceneId"),
        required<&T::scene_path>("scenePath"),
    };
    static constexpr RecordDesc desc = record("PlayerSnapshotEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const MobSnapshotEvent*) {
    using T = MobSnapshotEvent;
    static constexpr FieldDesc fields[] = {
        required<&T::mobs>("mobs"),
        required<&T::scene_id>("sceneId"),
        required<&T::scene_path>("scenePath"),
    };
    static constexpr RecordDesc desc = record("MobSnapshotEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const MobSnapshotChunkEvent*) {
    using T = MobSnapshotChunkEvent;
    // The mob snapshot's fields plus the chunk's place in its series. The table does not compare
    // the two numbers or join chunks, so whoever collects them cannot assume that the index is
    // below the count.
    static constexpr FieldDesc fields[] = {
        required<&T::mobs>("mobs"),
        required<&T::scene_id>("sceneId"),
        required<&T::scene_path>("scenePath"),
        required<&T::chunk_index>("chunkIndex"),
        required<&T::chunk_count>("chunkCount"),
    };
    static constexpr RecordDesc desc = record("MobSnapshotChunkEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const MobSpawnedEvent*) {
    using T = MobSpawnedEvent;
    // The mob sits under its own key, as {"mob": …}, and its fields are not spread into the event.
    static constexpr FieldDesc fields[] = {required<&T::mob>("mob")};
    static constexpr RecordDesc desc = record("MobSpawnedEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const MobDespawnedEvent*) {
    using T = MobDespawnedEvent;
    static constexpr FieldDesc fields[] = {
        required<&T::mob_id>("mobId"),
        required<&T::scene_id>("sceneId"),
        required<&T::scene_path>("scenePath"),
    };
    static constexpr RecordDesc desc = record("MobDespawnedEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const MobTransformEvent*) {
    using T = MobTransformEvent;
    // Position, yaw, state and action serial are all required, so each event gives the whole pose
    // and not just what changed. Only the summon mode and the teleport flag may be left out.
    static constexpr FieldDesc fields[] = {
        required<&T::mob_id>("mobId"),
        required<&T::position>("position"),
        required<&T::scene_id>("sceneId"),
        required<&T::scene_path>("scenePath"),
        required<&T::yaw_degrees>("yawDegrees"),
        required<&T::state>("state"),
        required<&T::action_serial>("actionSerial"),
        optional_tail<&T::summon_mode>("summonMode"),
        defaulted<&T::teleport>("teleport"),
    };
    static constexpr RecordDesc desc = record("MobTransformEvent", fields);
    return desc;
}

}  // namespace yeln_protocol::snapshot
