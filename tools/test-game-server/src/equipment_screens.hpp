#pragma once
// The loopback world's equipment window: what the character wears and the
// cosmetics over it, sent when its scene shows; the answers to equipping
// from the backpack, taking items and cosmetics off, and spending attribute
// points, each followed by the new snapshots or the new character record.

#include <string>
#include <string_view>
#include <vector>

#include "backpack.hpp"
#include "yeln_protocol/character.hpp"
#include "yeln_protocol/inventory.hpp"
#include "yeln_protocol/world.hpp"

namespace yeln_test_game {

inline constexpr const char* RING_ID = "item-silver-ring";
inline constexpr const char* GOWN_ID = "cosmetic-festival-gown";
inline constexpr std::int32_t STARTING_ATTRIBUTE_POINTS = 3;

// The figures a new character starts with, points to spend among them.
void give_starting_figures(yeln_protocol::character::CharacterDto& character);

class LoopbackEquipment {
  public:
    LoopbackEquipment();
    // "equipmentSnapshot" and "cosmeticEquipmentSnapshot".
    std::vector<std::string> arrival_frames() const;
    static bool is_equipment_request(std::string_view type);
    // The worn vest becomes one whose body model no game directory has.
    void wear_unknown_vest();
    // Equipping and taking off: the new snapshots (the backpack's too when
    // an item moved between them); none for a frame that does not parse.
    std::vector<std::string> answer(std::string_view type, std::string_view frame, LoopbackBackpack& backpack);
    const std::vector<yeln_protocol::items::EquippedItemDto>& items() const { return items_; }

  private:
    std::string items_frame() const;
    std::string cosmetics_frame() const;
    std::vector<yeln_protocol::items::EquippedItemDto> items_;
    std::vector<yeln_protocol::items::CosmeticEquipmentDto> cosmetics_;
};

// One "spendAttribute": a point moved from the remaining points to the
// attribute; false (nothing changed) without points or for an unknown key.
bool spend_attribute(yeln_protocol::character::CharacterDto& character, std::string_view frame);
// The "characterUpdated" world message.
std::string character_updated_frame(const yeln_protocol::world::WorldPlayerDto& self);

}  // namespace yeln_test_game
