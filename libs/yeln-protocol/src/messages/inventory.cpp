/*
 * Pairs the members of inventory, equipment, item-use and wallet events with their JSON keys.
 * Overload resolution on the pointer type picks the table, and repeated calls return the same
 * static object, so nothing is built at run time. The three snapshot events share one body shape.
 */
#include "yeln_protocol/inventory.hpp"

namespace yeln_protocol::inventory {

using namespace engine::json;

const RecordDesc& json_record_desc(const InventorySnapshotEvent*) {
    using T = InventorySnapshotEvent;
    static constexpr FieldDesc fields[] = {required<&T::items>("items")};
    static constexpr RecordDesc desc = record("InventorySnapshotEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const EquipmentSnapshotEvent*) {
    using T = EquipmentSnapshotEvent;
    // Same single items key as the inventory and cosmetic snapshots: the top-level keys cannot
    // tell them apart, so the event type must be known before decoding.
    static constexpr FieldDesc fields[] = {required<&T::items>("items")};
    static constexpr RecordDesc desc = record("EquipmentSnapshotEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const CosmeticEquipmentSnapshotEvent*) {
    using T = CosmeticEquipmentSnapshotEvent;
    static constexpr FieldDesc fields[] = {required<&T::items>("items")};
    static constexpr RecordDesc desc = record("CosmeticEquipmentSnapshotEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const ItemUseResultEvent*) {
    using T = ItemUseResultEvent;
    // message is required whatever success holds, so a successful use carries it too.
    static constexpr FieldDesc fields[] = {
        required<&T::success>("success"),
        required<&T::message>("message"),
    };
    static constexpr RecordDesc desc = record("ItemUseResultEvent", fields);
    return desc;
}

const RecordDesc& json_record_desc(const WalletEvent*) {
    using T = WalletEvent;
    static constexpr FieldDesc fields[] = {
        required<&T::crowns>("crowns"),
        required<&T::soul_crowns>("soulCrowns"),
        required<&T::shillings>("shillings"),
        required<&T::soul_shillings>("soulShillings"),
    };
    static constexpr RecordDesc desc = record("WalletEvent", fields);
    return desc;
}

}  // namespace yeln_protocol::inventory
