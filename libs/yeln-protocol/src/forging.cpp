/*
 * Gives the JSON layout of the two forging events: the opening of a forge station and the outcome
 * of an attempt. The tables are compile-time constants returned by reference, and all their rows
 * are marked required.
 */
#include "yeln_protocol/forging.hpp"

namespace yeln_protocol::forging {

using namespace engine::json;

const RecordDesc& json_record_desc(const EquipmentForgeStationOpenedEvent*) {
    using T = EquipmentForgeStationOpenedEvent;
    static constexpr FieldDesc fields[] = {
        required<&T::npc_placement_id>("npcPlacementId"),
        required<&T::station_name>("stationName"),
        required<&T::scene_id>("sceneId"),
        required<&T::lucky_bonus_percent>("luckyBonusPercent"),
        required<&T::lucky_bonus_remaining_seconds>("luckyBonusRemainingSeconds"),
    };
    static constexpr RecordDesc desc = record("EquipmentForgeStationOpenedEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const ForgeEquipmentResultEvent*) {
    using T = ForgeEquipmentResultEvent;
    // attempted and success are separate flags, so a result can say that no attempt took place as
    // well as that one failed. Both star levels are carried, which lets a reader see the change
    // without remembering the earlier state.
    static constexpr FieldDesc fields[] = {
        required<&T::attempted>("attempted"),
        required<&T::success>("success"),
        required<&T::message>("message"),
        required<&T::previous_star_level>("previousStarLevel"),
        required<&T::resulting_star_level>("resultingStarLevel"),
    };
    static constexpr RecordDesc desc = record("ForgeEquipmentResultEvent", fields);
    return desc;
}

}  // namespace yeln_protocol::forging
