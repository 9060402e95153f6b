/*
 * Checks how equipment names, model stems and mob textures map to one another, mostly through
 * tables of inputs with exact results. The catalog tests fix the order and size of the stem lists,
 * and the lookup tests rely on that order, because the indices they expect are positions in it.
 * The tests share no state and can run in any order. The last one reads records through the JSON
 * layer, from both object and array text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "engine/json/record.hpp"
#include "yeln_content/appearance_catalog.hpp"
#include "yeln_content/equipment_visuals.hpp"
#include "yeln_content/items.hpp"
#include "yeln_content/mobs.hpp"

using namespace yeln_content;
using equipment_visuals::EquipmentVisual;
using Slot = equipment_visuals::EquipmentVisualSlot;

TEST(EquipmentVisuals, OrdinaryEquipment) {
    struct Case {
        std::string_view type_name;
        std::uint32_t level;
        // Shows up as the first digit of the helmet and body stems: H11001 when false, H29047 when
        // true.
        bool second_body;
        std::int32_t family;
        std::optional<EquipmentVisual> expected;
    };
    // Letter case and outer spaces do not matter ("  bow "), but a bare "sword" has no visual. The
    // second string is not always the first plus a suffix: the cloak row pairs M_CLOAK12002 with
    // M_CLOAK1000201. Level 0, the largest level and families such as -1 or 4 must still give a
    // result. The sum -2147483647 - 1 spells the smallest 32-bit value without a literal outside
    // the range of int.
    const Case cases[] = {
        {"Long Sword", 60, false, 0, EquipmentVisual{"W05C105", "M05C10500", Slot::Weapon}},
        {"  bow ", 300, true, 1, EquipmentVisual{"W21C024", "M21C02400", Slot::Weapon}},
        {"sword", 60, false, 0, std::nullopt},
        {"Gathering Pick", 999, false, 0, EquipmentVisual{"W01B001", "M01B001", Slot::Weapon}},
        {"Iron Helm", 1, false, 0, EquipmentVisual{"H11001", "H1100103", Slot::Helmet}},
        {"Iron Helm", 160, true, 2, EquipmentVisual{"H29047", "H2904701", Slot::Helmet}},
        {"War Gloves", 205, true, 1, EquipmentVisual{"M_HANDA22005", "M_HAND2200501", Slot::Hand}},
        {"Silk Cape", 60, false, 2, EquipmentVisual{"M_CLOAK12002", "M_CLOAK1000201", Slot::Cloak}},
        {"Knee Guard", 60, false, 0, std::nullopt},
        {"gathering gloves", 60, false, 0, std::nullopt},
        {"Round Buckler", 110, false, 0, EquipmentVisual{"W20E222", "M20E22200", Slot::Shield}},
        {"Shoulder Pads", 200, false, 0, EquipmentVisual{"S11033", "S1103301", Slot::Shoulder}},
        {"Leather Boots", 0, false, -1, EquipmentVisual{"M_FOOTA13001", "M_FOOT1300102", Slot::Foot}},
        {"Leather Belt", 54, false, 4, EquipmentVisual{"M_PANTS12001", "M_PANTS1200102", Slot::Pants}},
        {"Light Plate", 104, true, -2147483647 - 1, EquipmentVisual{"M_BODY22002", "M_BODY2200202", Slot::Body}},
        {"Fine Robe", 4294967295U, false, 0, EquipmentVisual{"M_BODY11007", "M_BODY1100702", Slot::Body}},
        {"", 1, false, 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(equipment_visuals::ordinary_equipment_visual(c.type_name, c.level, c.second_body, c.family),
                  c.expected)
            << c.type_name << " at " << c.level;
}

TEST(EquipmentVisuals, HelmetGrades) {
    struct Case {
        std::string_view stem;
        std::optional<std::uint8_t> grade;
    };
    // The digit after the body digit decides the grade for series 1 to 3, one lower than the
    // digit: H22002 gives 1. Series 9 also depends on the rest, as H19044 gives 3 and H29048 gives
    // 4. The sign rows make sure that "+001" or "-001" is not read as a number.
    const Case cases[] = {
        {"h13003", 2}, {" H29048 ", 4}, {"H11001", 0}, {"H22002", 1}, {"H19044", 3},
        {"H33003", std::nullopt}, {"H1300", std::nullopt}, {"H130031", std::nullopt},
        {"H1+001", std::nullopt}, {"H1-001", std::nullopt}, {"H1300x", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(equipment_visuals::helmet_model_grade(c.stem), c.grade) << c.stem;
}

TEST(AppearanceCatalog, ListsAreSortedWithTheirSizes) {
    namespace a = appearance_catalog;
    struct Case {
        std::string_view name;
        // A view that copies nothing, so the catalog's storage has to outlive the table.
        std::span<const std::string> list;
        std::size_t size;
    };
    const Case cases[] = {
        {"npc", a::npc_body_stems(), 86},           {"mount", a::mount_body_stems(), 41},
        {"player", a::player_body_stems(), 125},    {"head", a::player_part_stems("head"), 28},
        {"hair", a::player_part_stems("hair"), 22}, {"foot", a::player_part_stems("foot"), 52},
        {"hand", a::player_part_stems("hand"), 52}, {"pants", a::player_part_stems("pants"), 52},
        {"shoulder", a::player_part_stems("shoulder"), 104}, {"body", a::player_part_stems("body"), 125},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.list.size(), c.size) << c.name;
        EXPECT_TRUE(std::is_sorted(c.list.begin(), c.list.end())) << c.name;
        // Equal stems are neighbours in a sorted list, so comparing neighbours is enough to find a
        // duplicate.
        EXPECT_TRUE(std::adjacent_find(c.list.begin(), c.list.end()) == c.list.end()) << c.name;
    }
    // An unknown part name gives an empty list, not an error.
    EXPECT_TRUE(a::player_part_stems("legs").empty());
    EXPECT_EQ(a::frame_prefixes().size(), 20U);
}

TEST(AppearanceCatalog, Lookups) {
    namespace a = appearance_catalog;
    // Part and stem are both matched with exact letter case, as the "m_handa12007" and "Hand" rows
    // show.
    EXPECT_TRUE(a::validate_player_part_stem("hand", "M_HANDA12007"));
    EXPECT_FALSE(a::validate_player_part_stem("hand", "M_HANDA12008"));
    EXPECT_FALSE(a::validate_player_part_stem("hand", "m_handa12007"));
    EXPECT_FALSE(a::validate_player_part_stem("Hand", "M_HANDA12007"));
    EXPECT_EQ(a::find_player_part_stem_index("foot", "M_FOOTA10000"), 0U);
    // The last index of 104 shoulder stems; adding or removing a stem before it moves this number
    // and the list size together.
    EXPECT_EQ(a::find_player_part_stem_index("shoulder", "S23021"), 103U);
    EXPECT_EQ(a::find_player_part_stem_index("tail", "S23021"), std::nullopt);
    EXPECT_EQ(a::find_npc_body_stem_index("NPC_01000020"), 0U);
    EXPECT_EQ(a::find_npc_body_stem_index("NPC_04000004"), 85U);
    EXPECT_EQ(a::find_npc_body_stem_index("NPC_02000003"), std::nullopt);
    EXPECT_EQ(a::find_mount_body_stem_index("MOUNT_BODY501"), 40U);
    EXPECT_TRUE(a::validate_mount_body_stem("MOUNT_BODY139"));
    EXPECT_FALSE(a::validate_mount_body_stem("MOUNT_BODY138"));
    EXPECT_TRUE(a::validate_player_body_stem("M_BODY29099"));
    EXPECT_FALSE(a::validate_player_body_stem("M_BODY29013"));
    EXPECT_TRUE(a::validate_npc_body_stem("NPC_01005007"));
}

TEST(AppearanceCatalog, MountArmourAndFrames) {
    namespace a = appearance_catalog;
    EXPECT_EQ(a::derive_mount_armor_stem("MOUNT_BODY401"), "MOUNT_ARMOR401");
    EXPECT_EQ(a::derive_mount_armor_stem("MOUNT_BODY"), "MOUNT_ARMOR");
    // The right prefix is not enough: 080 has no armour stem, although the bare prefix above does.
    EXPECT_EQ(a::derive_mount_armor_stem("MOUNT_BODY080"), std::nullopt);
    EXPECT_EQ(a::derive_mount_armor_stem("MOUNT_BOD"), std::nullopt);
    EXPECT_EQ(a::derive_mount_armor_stem("mount_body401"), std::nullopt);

    struct Case {
        std::string_view stem;
        std::string_view prefix;
    };
    // The digit after M_BODY picks PH1 or PH2, and the rest divided by 1000, plus one, gives the
    // series: 11001 has rest 1001, so 1 + 1 = 2 and PH102. A sign is accepted, so "2+2000" gives
    // PH203. Where no usable series results, as with 14001, an empty rest or an overflowing
    // number, the answer falls back to 01 of the same body, and a foreign prefix falls back to
    // PH101.
    const Case cases[] = {
        {"M_BODY11001", "PH102"}, {"M_BODY19041", "PH110"}, {"M_BODY14001", "PH101"}, {"M_BODY24001", "PH201"},
        {"M_BODY10000", "PH101"}, {"M_BODY2+", "PH201"},     {"M_BODY1-", "PH101"},    {"M_BODY1", "PH101"},
        {"M_BODY2x9", "PH201"},   {"M_BODY2+2000", "PH203"}, {"M_BODY199999999999", "PH101"},
        {"M_BODY1255000", "PH101"},  // series 256 wraps to 0
        {"X_BODY21001", "PH101"},
    };
    for (const auto& c : cases) EXPECT_EQ(a::derive_frame_prefix(c.stem), c.prefix) << c.stem;
}

TEST(Mobs, ChromaTexturesAndContentRecords) {
    // The texture must be the stem, in either letter case, followed by exactly two digits.
    EXPECT_TRUE(mobs::is_numeric_mob_chroma_texture("mob01", "MOB0107"));
    EXPECT_FALSE(mobs::is_numeric_mob_chroma_texture("mob01", "MOB01A7"));
    EXPECT_FALSE(mobs::is_numeric_mob_chroma_texture("mob01", "MOB011"));
    EXPECT_FALSE(mobs::is_numeric_mob_chroma_texture("mob01", "MOB02077"));
    // With an empty stem the two digits alone are enough.
    EXPECT_TRUE(mobs::is_numeric_mob_chroma_texture("", "12"));

    const auto mob = engine::json::from_text<mobs::MobTemplateDefinition>(
        R"({"model_stem":"MOB01","template_id":"wolf","display_name":"Wolf","extra":1})");
    // ASSERT leaves the test before the dereferences below, and the streamed error is evaluated
    // only on failure, when there is an error to read.
    ASSERT_TRUE(mob) << mob.error().message();
    EXPECT_EQ(mob->model_stem, "MOB01");
    EXPECT_EQ(mob->texture_stem, std::nullopt);
    // The array form fills fields by position, and the stack limit left off the end falls back to
    // 1.
    const auto item = engine::json::from_text<items::ItemDefinition>(R"(["potion","Potion","consumable"])");
    ASSERT_TRUE(item) << item.error().message();
    EXPECT_EQ(item->max_stack, 1U);
    const auto bad_item = engine::json::from_text<items::ItemDefinition>("[]");
    ASSERT_FALSE(bad_item);
    EXPECT_TRUE(bad_item.error().message().starts_with("invalid length 0, expected struct ItemDefinition"));
    const auto bad = engine::json::from_text<mobs::MobTemplateDefinition>("5");
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().message().find("struct MobTemplateDefinition"), std::string::npos);
}
