/*
 * Describes the JSON bodies of events about players: joining, leaving, moving, acting, appearance
 * and riding. A caller selects a table through the pointer type alone and gets a reference to a
 * constant that lives for the whole program. Some tables hold a single key with the payload nested
 * under it, while others list flat keys next to characterId. Several types have identical keys, so
 * the type has to be settled before a body is decoded.
 */
#include "yeln_protocol/presence.hpp"

namespace yeln_protocol::presence {

using namespace engine::json;

const RecordDesc& json_record_desc(const PlayerJoinedEvent*) {
    using T = PlayerJoinedEvent;
    static constexpr FieldDesc fields[] = {required<&T::player>("player")};
    static constexpr RecordDesc desc = record("PlayerJoinedEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const PlayerLeftEvent*) {
    using T = PlayerLeftEvent;
    static constexpr FieldDesc fields[] = {required<&T::character_id>("characterId")};
    static constexpr RecordDesc desc = record("PlayerLeftEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const PlayerPositionEvent*) {
    using T = PlayerPositionEvent;
    // The key set equals that of PlayerJoinedEvent and ObservedPlayerJoinedEvent, so an object
    // whose only key is player fits all three at the top level.
    static constexpr FieldDesc fields[] = {required<&T::player>("player")};
    static constexpr RecordDesc desc = record("PlayerPositionEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const PlayerTransformEvent*) {
    using T = PlayerTransformEvent;
    // Flat counterpart to PlayerPositionEvent: position, scene and yaw sit at the top level beside
    // characterId, with no player object around them. All five keys are required, so there is no
    // partial form that sends only what changed.
    static constexpr FieldDesc fields[] = {
        required<&T::character_id>("characterId"), required<&T::position>("position"),
        required<&T::scene_id>("sceneId"),         required<&T::scene_path>("scenePath"),
        required<&T::yaw_degrees>("yawDegrees"),
    };
    static constexpr RecordDesc desc = record("PlayerTransformEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const PlayerActionEvent*) {
    using T = PlayerActionEvent;
    static constexpr FieldDesc fields[] = {
        required<&T::action_name>("actionName"),
        required<&T::character_id>("characterId"),
        required<&T::scene_id>("sceneId"),
        required<&T::scene_path>("scenePath"),
    };
    static constexpr RecordDesc desc = record("PlayerActionEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const PlayerLoggingOutEvent*) {
    using T = PlayerLoggingOutEvent;
    static constexpr FieldDesc fields[] = {
        required<&T::character_id>("characterId"),
        required<&T::remaining_seconds>("remainingSeconds"),
    };
    static constexpr RecordDesc desc = record("PlayerLoggingOutEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const ObservedPlayerJoinedEvent*) {
    using T = ObservedPlayerJoinedEvent;
    static constexpr FieldDesc fields[] = {required<&T::player>("player")};
    static constexpr RecordDesc desc = record("ObservedPlayerJoinedEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const ObservedPlayerAppearanceEvent*) {
    using T = ObservedPlayerAppearanceEvent;
    static constexpr FieldDesc fields[] = {
        required<&T::character_id>("characterId"),
        required<&T::scene_id>("sceneId"),
        required<&T::scene_path>("scenePath"),
        required<&T::equipment>("equipment"),
    };
    static constexpr RecordDesc desc = record("ObservedPlayerAppearanceEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const ObservedTaxiStateEvent*) {
    using T = ObservedTaxiStateEvent;
    // The two taxi keys are optional one by one. The table does not tie them together, so code
    // that uses the event has to handle one without the other.
    static constexpr FieldDesc fields[] = {
        required<&T::character_id>("characterId"),
        required<&T::scene_id>("sceneId"),
        required<&T::scene_path>("scenePath"),
        optional<&T::taxi_host_character_id>("taxiHostCharacterId"),
        optional<&T::taxi_seat_index>("taxiSeatIndex"),
    };
    static constexpr RecordDesc desc = record("ObservedTaxiStateEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const ObservedMountRideStateEvent*) {
    using T = ObservedMountRideStateEvent;
    // mount is optional while characterId is required, so an event without a mount still names the
    // character. MountRideStateEvent repeats these two entries in its own table, and a key changed
    // here does not change there.
    static constexpr FieldDesc fields[] = {
        required<&T::character_id>("characterId"),
        optional<&T::mount>("mount"),
    };
    static constexpr RecordDesc desc = record("ObservedMountRideStateEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const CharacterUpdatedEvent*) {
    using T = CharacterUpdatedEvent;
    // self is required here, whereas MobHitEvent has it as optional. The member is self_player,
    // the one name that member_name produces by a special case.
    static constexpr FieldDesc fields[] = {required<&T::self_player>("self")};
    static constexpr RecordDesc desc = record("CharacterUpdatedEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const MountRideStateEvent*) {
    using T = MountRideStateEvent;
    static constexpr FieldDesc fields[] = {
        required<&T::character_id>("characterId"),
        optional<&T::mount>("mount"),
    };
    static constexpr RecordDesc desc = record("MountRideStateEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const MountRosterEvent*) {
    using T = MountRosterEvent;
    // Unlike the ride state events, this body has no top-level characterId, so it does not say
    // there whose mounts are listed.
    static constexpr FieldDesc fields[] = {required<&T::mounts>("mounts")};
    static constexpr RecordDesc desc = record("MountRosterEvent", fields);
    return desc;
}

}  // namespace yeln_protocol::presence
