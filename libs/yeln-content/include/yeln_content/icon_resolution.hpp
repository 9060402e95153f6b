#pragma once
// Equipment icon paths under "ICONS\EQUIP\": slot number, tier letter twice
// and band, derived from an item's legacy code, kind and level.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace yeln_content::icon_resolution {

struct FamilyTier {
    char tier = 'A';
    std::uint8_t band = 1;
    bool operator==(const FamilyTier&) const = default;
};

// "ICONS\EQUIP\" + two-digit slot + tier + tier + two-digit band + ".DDS".
std::string build_icon_path(std::uint8_t slot, char tier, std::uint8_t band);
FamilyTier level_to_family_tier(std::uint32_t level);
// 0 for tier A up to 4 for tier E.
std::uint8_t family_band_index(std::uint32_t level);

// Both texts are folded A–Z to a–z; nothing else is normalised.
std::uint8_t armor_icon_slot(std::string_view armor_kind, std::string_view slot_name);
// Compared exactly; no kind or an unknown kind gives 1.
std::uint8_t weapon_icon_slot(std::optional<std::string_view> weapon_kind);
std::uint8_t accessory_icon_slot(std::string_view accessory_name);

std::string resolve_armor_icon(std::string_view armor_kind, std::string_view item_code, std::uint32_t level);
std::string resolve_weapon_icon(std::optional<std::string_view> weapon_kind, std::uint32_t level);
std::string resolve_shield_icon(std::string_view item_code, std::uint32_t level);
// None when the code is not an accessory code.
std::optional<std::string> resolve_accessory_icon(std::string_view item_code, std::uint32_t level);

}  // namespace yeln_content::icon_resolution
