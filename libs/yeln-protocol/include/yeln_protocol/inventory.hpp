/*
 * Wraps the item records of items.hpp into messages: three snapshots, each a single list, beside a
 * use result and the balances. The lists carry no marker for adding or removing an entry, and an
 * empty list is a valid state.
 */
#pragma once

// The backpack, equipment and cosmetic snapshots, item-use results and the
// wallet.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/json/record.hpp"
#include "yeln_protocol/items.hpp"

namespace yeln_protocol::inventory {

struct InventorySnapshotEvent {
    // Equality depends on the order: the same items listed differently compare unequal. An item's
    // place in the backpack is its slot_index, not its position in this list.
    std::vector<items::InventoryItemDto> items;
    friend bool operator==(const InventorySnapshotEvent&, const InventorySnapshotEvent&) = default;
};

struct EquipmentSnapshotEvent {
    std::vector<items::EquippedItemDto> items;
    friend bool operator==(const EquipmentSnapshotEvent&, const EquipmentSnapshotEvent&) = default;
};

struct CosmeticEquipmentSnapshotEvent {
    std::vector<items::CosmeticEquipmentDto> items;
    friend bool operator==(const CosmeticEquipmentSnapshotEvent&, const CosmeticEquipmentSnapshotEvent&) = default;
};

struct ItemUseResultEvent {
    bool success = false;
    std::string message;
    friend bool operator==(const ItemUseResultEvent&, const ItemUseResultEvent&) = default;
};

struct WalletEvent {
    // Four separate unsigned balances. Compare before subtracting a price, since 3 minus 5 wraps
    // to a huge number.
    std::uint64_t crowns = 0;
    std::uint64_t soul_crowns = 0;
    std::uint64_t shillings = 0;
    std::uint64_t soul_shillings = 0;
    friend bool operator==(const WalletEvent&, const WalletEvent&) = default;
};

const engine::json::RecordDesc& json_record_desc(const InventorySnapshotEvent*);
const engine::json::RecordDesc& json_record_desc(const EquipmentSnapshotEvent*);
const engine::json::RecordDesc& json_record_desc(const CosmeticEquipmentSnapshotEvent*);
const engine::json::RecordDesc& json_record_desc(const ItemUseResultEvent*);
const engine::json::RecordDesc& json_record_desc(const WalletEvent*);

}  // namespace yeln_protocol::inventory
