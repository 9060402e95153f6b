/*
 * Ties the session events, from scene transitions to game master commands, to their JSON keys.
 * Each overload hands out a constant table of member pointers and keys, and generic JSON code uses
 * it to fill the struct. The tables say which fields must be present but put no limits on the
 * values, so handlers cannot assume a range has been checked.
 */
#include "yeln_protocol/session.hpp"

namespace yeln_protocol::session {

using namespace engine::json;

// Built at compile time and alive for the whole program, so the returned reference may be kept.
const RecordDesc& json_record_desc(const SceneTransitionAcceptedEvent*) {
    using T = SceneTransitionAcceptedEvent;
    // Only the transition id is required. The other fields are marked defaulted, so a handler has
    // to cope with a position, scene or yaw that was not sent.
    static constexpr FieldDesc fields[] = {
        required<&T::transition_id>("transitionId"), defaulted<&T::position>("position"),
        defaulted<&T::scene_id>("sceneId"),          defaulted<&T::scene_path>("scenePath"),
        defaulted<&T::yaw_degrees>("yawDegrees"),
    };
    static constexpr RecordDesc desc = record("SceneTransitionAcceptedEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const SceneTransitionRejectedEvent*) {
    using T = SceneTransitionRejectedEvent;
    // Uses the same transitionId key as the accepted event, so either answer can be matched to its
    // transition.
    static constexpr FieldDesc fields[] = {
        required<&T::transition_id>("transitionId"),
        required<&T::reason>("reason"),
    };
    static constexpr RecordDesc desc = record("SceneTransitionRejectedEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const LeaveWorldRejectedEvent*) {
    using T = LeaveWorldRejectedEvent;
    // The unit is part of the key: the value is in seconds.
    static constexpr FieldDesc fields[] = {required<&T::remaining_seconds>("remainingSeconds")};
    static constexpr RecordDesc desc = record("LeaveWorldRejectedEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const WorldClosedEvent*) {
    using T = WorldClosedEvent;
    static constexpr FieldDesc fields[] = {
        required<&T::code>("code"),
        required<&T::reason>("reason"),
    };
    static constexpr RecordDesc desc = record("WorldClosedEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const NpcAppearanceChangedEvent*) {
    using T = NpcAppearanceChangedEvent;
    static constexpr FieldDesc fields[] = {
        required<&T::placement_id>("placementId"),
        required<&T::scene_id>("sceneId"),
        required<&T::scene_path>("scenePath"),
        required<&T::npc>("npc"),
    };
    static constexpr RecordDesc desc = record("NpcAppearanceChangedEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const NpcPlacementDeletedEvent*) {
    using T = NpcPlacementDeletedEvent;
    // Unlike the appearance event this has no scene path, so a handler has just the two ids to
    // find the placement by.
    static constexpr FieldDesc fields[] = {
        required<&T::placement_id>("placementId"),
        required<&T::scene_id>("sceneId"),
    };
    static constexpr RecordDesc desc = record("NpcPlacementDeletedEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const GameMasterCommandEvent*) {
    using T = GameMasterCommandEvent;
    static constexpr FieldDesc fields[] = {
        required<&T::action>("action"),
        required<&T::message>("message"),
    };
    static constexpr RecordDesc desc = record("GameMasterCommandEvent", fields);
    return desc;
}

}  // namespace yeln_protocol::session
