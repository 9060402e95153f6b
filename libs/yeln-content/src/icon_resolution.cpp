/*
 * Works out which equipment icon file an item shows, from its kind or code and its level. A lookup
 * table or a code prefix gives a slot number, the level gives a tier letter and a band, and
 * build_icon_path joins the three into a path. Unknown armour, weapon and accessory names fall
 * back to a default slot, while resolve_accessory_icon returns nothing for a prefix it doesn't
 * know.
 */
#include "yeln_content/icon_resolution.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "engine/core/text.hpp"

namespace yeln_content::icon_resolution {

namespace {

using SlotTable = std::span<const std::pair<std::string_view, std::uint8_t>>;

constexpr std::pair<std::string_view, std::uint8_t> DEFAULT_ARMOR_SLOTS[] = {
    {"body", 43}, {"helmet", 50}, {"gloves", 48}, {"boots", 62},
    {"shoulders", 27}, {"belt", 55}, {"cape", 66}, {"knee guards", 58},
};
constexpr std::uint8_t DEFAULT_ARMOR_SLOT = 43;
constexpr std::pair<std::string_view, std::uint8_t> ROBE_SLOTS[] = {
    {"body", 46}, {"helmet", 52}, {"gloves", 49}, {"boots", 63}, {"knee guards", 60}, {"cape", 67}, {"belt", 56},
};
constexpr std::uint8_t ROBE_CAPE_SLOT = 67;
constexpr std::pair<std::string_view, std::uint8_t> LEATHER_SLOTS[] = {{"body", 45}};
constexpr std::pair<std::string_view, std::uint8_t> LIGHT_PLATE_SLOTS[] = {{"body", 42}};

// A kind's table holds only the slots that differ from the default; a slot it lacks is looked up
// in DEFAULT_ARMOR_SLOTS.
constexpr std::pair<std::string_view, SlotTable> ARMOR_KINDS[] = {
    {"robe", ROBE_SLOTS},
    {"thick robe", ROBE_SLOTS},
    {"leather armour", LEATHER_SLOTS},
    {"light plate", LIGHT_PLATE_SLOTS},
};

// A04, A09 and A11 to A13 are not armour codes here; resolve_accessory_icon handles them.
constexpr std::pair<std::string_view, std::string_view> ARMOR_CODES[] = {
    {"A01", "helmet"}, {"A02", "body"}, {"A03", "belt"}, {"A05", "boots"},
    {"A06", "gloves"}, {"A08", "cape"}, {"A10", "knee guards"},
};

constexpr std::pair<std::string_view, std::uint8_t> WEAPON_SLOTS[] = {
    {"long_sword", 1}, {"axe", 2}, {"dagger", 3}, {"long_bow", 4}, {"bow", 4},
    {"fist", 5}, {"hand", 5}, {"lance", 6}, {"cleric_hammer", 7}, {"mace", 7},
    {"magic_wand", 8}, {"wand", 8}, {"2h_sword", 11}, {"2h_mace", 12}, {"2h_axe", 17}, {"2h_staff", 18},
};

constexpr std::pair<std::string_view, std::uint8_t> ACCESSORY_SLOTS[] = {
    {"ring", 23}, {"armband", 25}, {"necklace", 53}, {"earrings", 22}, {"shoulder guards", 27},
};
constexpr std::uint8_t DEFAULT_ACCESSORY_SLOT = 53;

std::optional<std::uint8_t> find_slot(SlotTable table, std::string_view name) {
    for (const auto& [key, slot] : table) {
        if (key == name) return slot;
    }
    return std::nullopt;
}

// A code under three characters gives an empty prefix, which matches no table entry and no
// accessory branch.
std::string_view code_prefix(std::string_view code) { return code.size() >= 3 ? code.substr(0, 3) : std::string_view{}; }

// Characters 6 and 7 of the code are "03": the second variant of a shield or necklace.
bool is_second_variant(std::string_view code) { return code.size() >= 8 && code.substr(6, 2) == "03"; }

std::string path_for(std::uint8_t slot, std::uint32_t level) {
    const auto t = level_to_family_tier(level);
    return build_icon_path(slot, t.tier, t.band);
}

}  // namespace

std::string build_icon_path(std::uint8_t slot, char tier, std::uint8_t band) {
    // Slot 43, tier C and band 2 give ICONS\EQUIP\43CC02.DDS.
    return fmt::format("ICONS\\EQUIP\\{:02}{}{}{:02}.DDS", slot, tier, tier, band);
}

FamilyTier level_to_family_tier(std::uint32_t level) {
    struct Tier {
        std::uint32_t above;
        char letter;
        std::uint32_t base;
    };
    // Ordered from the highest threshold down because the loop takes the first one the level
    // exceeds. In ascending order each level above 0 would land in tier A.
    static constexpr Tier TIERS[] = {{204, 'E', 205}, {154, 'D', 155}, {104, 'C', 105}, {54, 'B', 55}, {0, 'A', 5}};
    // Level 0 exceeds no threshold, so it needs this starting value of tier A.
    const Tier* tier = &TIERS[4];
    for (const auto& t : TIERS) {
        if (level > t.above) {
            tier = &t;
            break;
        }
    }
    const std::uint32_t l = std::max<std::uint32_t>(level, 1);
    // Bands run from 1 to 5 in steps of ten levels. Level 120 is tier C with base 105: 15 / 10 + 1
    // gives band 2. Level 300 is tier E: 95 / 10 is capped at 4, giving band 5. Levels 1 to 4 lie
    // below tier A's base of 5 and are caught first, since the unsigned subtraction would wrap.
    const std::uint32_t band = l < tier->base ? 1 : std::min<std::uint32_t>((l - tier->base) / 10, 4) + 1;
    return {tier->letter, static_cast<std::uint8_t>(band)};
}

std::uint8_t family_band_index(std::uint32_t level) {
    return static_cast<std::uint8_t>(level_to_family_tier(level).tier - 'A');
}

std::uint8_t armor_icon_slot(std::string_view armor_kind, std::string_view slot_name) {
    const std::string kind = engine::text::ascii_lower(armor_kind);
    const std::string slot = engine::text::ascii_lower(slot_name);
    for (const auto& [name, table] : ARMOR_KINDS) {
        if (name != kind) continue;
        // A miss doesn't end the search: "robe" with "shoulders" finds nothing here and reaches
        // the default table, which gives 27. A slot name unknown there too gives the body slot,
        // 43.
        if (const auto s = find_slot(table, slot)) return *s;
    }
    return find_slot(DEFAULT_ARMOR_SLOTS, slot).value_or(DEFAULT_ARMOR_SLOT);
}

// No kind and an unknown kind both give slot 1. The kind is compared as passed, without the case
// folding that armour and accessory names get.
std::uint8_t weapon_icon_slot(std::optional<std::string_view> weapon_kind) {
    if (!weapon_kind) return 1;
    return find_slot(WEAPON_SLOTS, *weapon_kind).value_or(1);
}

std::uint8_t accessory_icon_slot(std::string_view accessory_name) {
    return find_slot(ACCESSORY_SLOTS, engine::text::ascii_lower(accessory_name)).value_or(DEFAULT_ACCESSORY_SLOT);
}

std::string resolve_armor_icon(std::string_view armor_kind, std::string_view item_code, std::uint32_t level) {
    std::string_view slot_name = "body";
    const std::string_view prefix = code_prefix(item_code);
    for (const auto& [code, name] : ARMOR_CODES) {
        if (code == prefix) slot_name = name;
    }
    const std::uint8_t slot = armor_icon_slot(armor_kind, slot_name);
    // The band is adjusted below, so the tier is kept in a variable instead of going through
    // path_for. A robe cape at level 150 starts as C band 5 and ends as C band 2 in slot 67.
    auto t = level_to_family_tier(level);
    // Capes have fewer bands: two for the robe cape, one for every other.
    if (slot_name == "cape") t.band = slot == ROBE_CAPE_SLOT ? std::min<std::uint8_t>(t.band, 2) : 1;
    return build_icon_path(slot, t.tier, t.band);
}

std::string resolve_weapon_icon(std::optional<std::string_view> weapon_kind, std::uint32_t level) {
    return path_for(weapon_icon_slot(weapon_kind), level);
}

std::string resolve_shield_icon(std::string_view item_code, std::uint32_t level) {
    return path_for(is_second_variant(item_code) ? 65 : 64, level);
}

std::optional<std::string> resolve_accessory_icon(std::string_view item_code, std::uint32_t level) {
    const std::string_view prefix = code_prefix(item_code);
    std::uint8_t slot = 0;
    if (prefix == "A04") slot = 27;
    else if (prefix == "A09") slot = 25;
    else if (prefix == "A11") slot = 23;
    else if (prefix == "A12") slot = is_second_variant(item_code) ? 54 : 53;
    else if (prefix == "A13") slot = 22;
    else return std::nullopt;
    return path_for(slot, level);
}

}  // namespace yeln_content::icon_resolution
