/*
 * Checks how an item level and a code or name become the path of an equipment icon. A level yields
 * a family letter and a band, and the path is built from a slot number, that letter and that band,
 * so the item table exercises both steps at once. The slot lookups for accessories and armour are
 * also checked alone, without a level.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "yeln_content/icon_resolution.hpp"

using namespace yeln_content::icon_resolution;

TEST(IconResolution, TiersAndBands) {
    struct Case {
        std::uint32_t level;
        char tier;
        std::uint8_t band;
        std::uint8_t index;
    };
    // Bands are ten levels wide and tiers fifty, counted from 5, with lower levels held in the
    // first band: 54 is still A5 and 55 is B1. E has no upper end, so 245 and above stay at band
    // 5. The index follows the letter alone, A as 0 up to E as 4.
    const Case cases[] = {
        {0, 'A', 1, 0},   {1, 'A', 1, 0},   {4, 'A', 1, 0},   {14, 'A', 1, 0},  {15, 'A', 2, 0},
        {54, 'A', 5, 0},  {55, 'B', 1, 1},  {104, 'B', 5, 1}, {105, 'C', 1, 2}, {204, 'D', 5, 3},
        {205, 'E', 1, 4}, {215, 'E', 2, 4}, {245, 'E', 5, 4}, {1000, 'E', 5, 4}, {4294967295U, 'E', 5, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(level_to_family_tier(c.level), (FamilyTier{c.tier, c.band})) << c.level;
        EXPECT_EQ(family_band_index(c.level), c.index) << c.level;
    }
    // The letter is written twice, and two digits are a minimum width: slot 1 becomes 01, while
    // 255 keeps its three digits.
    EXPECT_EQ(build_icon_path(43, 'A', 1), "ICONS\\EQUIP\\43AA01.DDS");
    EXPECT_EQ(build_icon_path(1, 'C', 1), "ICONS\\EQUIP\\01CC01.DDS");
    EXPECT_EQ(build_icon_path(255, 'E', 255), "ICONS\\EQUIP\\255EE255.DDS");
}

TEST(IconResolution, ItemPaths) {
    struct Case {
        std::string_view name;
        std::string actual;
        std::string_view expected;
    };
    // Level 150 is tier C, band (150 - 105) / 10 + 1 = 5. The two cape rows show that band lowered
    // to 2 for a robe and to 1 for other armour.
    const Case cases[] = {
        {"robe helmet", resolve_armor_icon("Robe", "A010010101", 60), "ICONS\\EQUIP\\52BB01.DDS"},
        {"robe cape capped to band 2", resolve_armor_icon("robe", "A080010101", 150), "ICONS\\EQUIP\\67CC02.DDS"},
        {"other cape forced to band 1", resolve_armor_icon("Compound Armour", "A080010101", 150),
         "ICONS\\EQUIP\\66CC01.DDS"},
        {"default body", resolve_armor_icon("Compound Armour", "A02", 1), "ICONS\\EQUIP\\43AA01.DDS"},
        {"accessory code as armour", resolve_armor_icon("Compound Armour", "A04", 1), "ICONS\\EQUIP\\43AA01.DDS"},
        {"short code is body", resolve_armor_icon("light plate", "A0", 60), "ICONS\\EQUIP\\42BB01.DDS"},
        {"trailing space matches no kind", resolve_armor_icon("robe ", "A02", 1), "ICONS\\EQUIP\\43AA01.DDS"},
        {"leather armour boots fall back", resolve_armor_icon("LEATHER ARMOUR", "A05", 300), "ICONS\\EQUIP\\62EE05.DDS"},
        {"no weapon kind", resolve_weapon_icon(std::nullopt, 1), "ICONS\\EQUIP\\01AA01.DDS"},
        {"weapon kinds are not folded", resolve_weapon_icon("Axe", 1), "ICONS\\EQUIP\\01AA01.DDS"},
        {"axe", resolve_weapon_icon("axe", 100), "ICONS\\EQUIP\\02BB05.DDS"},
        {"two-handed staff", resolve_weapon_icon("2h_staff", 210), "ICONS\\EQUIP\\18EE01.DDS"},
        {"second shield", resolve_shield_icon("A0700103", 1), "ICONS\\EQUIP\\65AA01.DDS"},
        {"seven-character shield", resolve_shield_icon("A070010", 1), "ICONS\\EQUIP\\64AA01.DDS"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.name;

    // The longer code picks the second slot: A12 alone gives 53 and A1200103 gives 54. An unknown
    // or empty code yields no path, whereas armour and weapons above fall back to a slot.
    EXPECT_EQ(resolve_accessory_icon("A12", 1), "ICONS\\EQUIP\\53AA01.DDS");
    EXPECT_EQ(resolve_accessory_icon("A1200103", 1), "ICONS\\EQUIP\\54AA01.DDS");
    EXPECT_EQ(resolve_accessory_icon("A13", 55), "ICONS\\EQUIP\\22BB01.DDS");
    EXPECT_EQ(resolve_accessory_icon("B01", 1), std::nullopt);
    EXPECT_EQ(resolve_accessory_icon("", 1), std::nullopt);

    EXPECT_EQ(accessory_icon_slot("RING"), 23);
    EXPECT_EQ(accessory_icon_slot(""), 53);
    EXPECT_EQ(accessory_icon_slot("Shoulder Guards"), 27);
    EXPECT_EQ(armor_icon_slot("Thick Robe", "Knee Guards"), 60);
    EXPECT_EQ(armor_icon_slot("robe", "shoulders"), 27);
    // An unknown part falls back to 43 even for a robe, the slot the default body row uses.
    EXPECT_EQ(armor_icon_slot("robe", "tail"), 43);
}
