#pragma once
// What the character in play wears, by slot key ("armor", "helmet", ...);
// replaced whole by each equipment snapshot from the server.

#include <map>
#include <string>

#include <yeln_protocol/items.hpp>

namespace yeln_client::dfm_equip_ui {

struct EquippedItemsState {
    std::map<std::string, yeln_protocol::items::EquippedItemDto> items;
};

}  // namespace yeln_client::dfm_equip_ui
