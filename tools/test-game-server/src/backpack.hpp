#pragma once
// The loopback world's backpack: a synthetic inventory and wallet for each
// world session, sent when its scene shows, and the answers to moving, using
// and deleting items, each followed by the new inventory.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "yeln_protocol/inventory.hpp"

namespace yeln_test_game {

inline constexpr const char* POTION_ID = "item-red-potion";
inline constexpr const char* SWORD_ID = "item-long-sword";

class LoopbackBackpack {
  public:
    LoopbackBackpack();
    // "inventorySnapshot" and "wallet".
    std::vector<std::string> arrival_frames() const;
    // The frames that answer one client frame of the given type; none for a
    // frame that is no backpack request or does not parse.
    std::vector<std::string> answer(std::string_view type, std::string_view frame);
    static bool is_backpack_request(std::string_view type);
    // Three items whose icons and templates no game directory has, in slots 5 to 7.
    void add_unknown_items();
    const std::vector<yeln_protocol::items::InventoryItemDto>& items() const { return items_; }
    // For the equipment window's answers: an item by instance id, taken out,
    // put in at its slot index, the first free regular slot, the snapshot.
    std::optional<yeln_protocol::items::InventoryItemDto> find(std::string_view instance_id) const;
    std::optional<yeln_protocol::items::InventoryItemDto> take(std::string_view instance_id);
    void put(yeln_protocol::items::InventoryItemDto item);
    std::optional<std::uint32_t> free_slot() const;
    std::string snapshot_frame() const;

  private:
    std::vector<yeln_protocol::items::InventoryItemDto> items_;
    yeln_protocol::inventory::WalletEvent wallet_;
};

}  // namespace yeln_test_game
