#pragma once
// What the character in play wears, by slot key ("armor", "helmet", ...),
// and the cosmetics over it ("head", "body", ...); each replaced whole by its
// snapshot from the server.

#include <map>
#include <string>

#include <yeln_protocol/items.hpp>

namespace yeln_client::dfm_equip_ui {

struct EquippedItemsState {
    std::map<std::string, yeln_protocol::items::EquippedItemDto> items;
};

struct EquippedCosmeticsState {
    std::map<std::string, yeln_protocol::items::CosmeticEquipmentDto> items;
};

}  // namespace yeln_client::dfm_equip_ui
