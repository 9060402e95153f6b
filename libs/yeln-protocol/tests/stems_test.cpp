// What a record's stem names: an empty or blank stem names nothing and reads
// as absent, every other one is kept as sent, in every record that is taken
// in so; the wire itself keeps the empty text it was given.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/json/record.hpp"
#include "yeln_protocol/client_message.hpp"
#include "yeln_protocol/stems.hpp"

namespace {

using namespace yeln_protocol;
using stems::named_stem;
using stems::without_empty_stems;

TEST(Stems, OnlyAnEmptyOrBlankStemNamesNothing) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"", std::nullopt},
        {" ", std::nullopt},
        {"\t\r\n ", std::nullopt},
        {"M_BODY11001", "M_BODY11001"},
        {" MOUNT_BODY131 ", " MOUNT_BODY131 "},  // a name is not trimmed: its readers have their own rules
        {"0", "0"},
    };
    for (const auto& [stem, named] : cases) {
        EXPECT_EQ(named_stem(stem), named) << '"' << stem << '"';
        EXPECT_EQ(named_stem(std::optional<std::string>(stem)), named) << '"' << stem << '"';
    }
    EXPECT_EQ(named_stem(std::optional<std::string>()), std::nullopt);
}

// Every member of a body's stems: all given empty, the body names nothing;
// all given a name, it is kept whole.
TEST(Stems, EveryStemTextureAndOverrideOfABodyIsRead) {
    const std::string golden =
        R"({"mountAnimationOverride":"a","mountArmorStem":"b","mountBodyStem":"c",)"
        R"("npcBodyStem":"d","npcBodyTexture":"e","playerBodyStem":"f",)"
        R"("playerBodyTexture":"g","playerCloakStem":"h","playerCloakTexture":"i",)"
        R"("playerFootStem":"j","playerFootTexture":"k","playerFramePrefixOverride":"l",)"
        R"("playerHairStem":"m","playerHairTexture":"n","playerHandStem":"o",)"
        R"("playerHandTexture":"p","playerHeadStem":"q","playerHeadTexture":"r",)"
        R"("playerPantsStem":"s","playerPantsTexture":"t","playerShoulderStem":"u",)"
        R"("playerShoulderTexture":"v","playerHelmetStem":"w","playerHelmetTexture":"x",)"
        R"("playerWeaponStem":"y","playerBackStem":"z","playerShieldStem":"A"})";
    const auto named = engine::json::from_text<npc::NpcBodyStems>(golden);
    ASSERT_TRUE(named);
    EXPECT_EQ(without_empty_stems(*named), *named);
    // The same keys, every value empty.
    std::string empty;
    for (std::size_t at = 0; at < golden.size();) {
        const auto colon = golden.find(":\"", at);
        if (colon == std::string::npos) {
            empty += golden.substr(at);
            break;
        }
        empty += golden.substr(at, colon - at) + ":\"\"";
        at = golden.find('"', colon + 2) + 1;
    }
    const auto emptied = engine::json::from_text<npc::NpcBodyStems>(empty);
    ASSERT_TRUE(emptied) << empty;
    EXPECT_NE(*emptied, npc::NpcBodyStems{}) << "the wire keeps the empty texts";
    EXPECT_EQ(without_empty_stems(*emptied), npc::NpcBodyStems{}) << empty;
}

TEST(Stems, TheRecordsTakenInLoseOnlyTheirEmptyStems) {
    npc::WorldNpcDto smith;
    smith.id = "npc-smith";
    smith.stems.player_body_stem = "M_BODY11002";
    smith.stems.mount_body_stem = "";
    const npc::WorldNpcDto taken = without_empty_stems(smith);
    EXPECT_EQ(taken.id, "npc-smith");
    EXPECT_EQ(taken.stems.player_body_stem, "M_BODY11002");
    EXPECT_EQ(taken.stems.mount_body_stem, std::nullopt);

    mob::WorldMobDto boar;
    boar.mob_body_stem = "";
    boar.mob_body_texture = "";
    const mob::WorldMobDto boar_taken = without_empty_stems(boar);
    EXPECT_EQ(boar_taken.mob_body_texture, std::nullopt);
    EXPECT_EQ(boar_taken.mob_body_stem, "") << "required on the wire: its readers ask named_stem";

    items::EquippedItemDto helmet{
        .instance_id = "i1", .equipment_stem = "", .equipment_texture_stem = "H1100101"};
    const auto helmet_taken = without_empty_stems(helmet);
    EXPECT_EQ(helmet_taken.instance_id, "i1");
    EXPECT_EQ(helmet_taken.equipment_stem, std::nullopt);
    EXPECT_EQ(helmet_taken.equipment_texture_stem, "H1100101");

    character::CharacterDto hero;
    hero.equipped_armor = items::EquippedItemDto{.equipment_stem = " "};
    hero.equipped_items = {helmet,
                           items::EquippedItemDto{.equipment_stem = "W05A001", .equipment_texture_stem = ""}};
    const auto hero_taken = without_empty_stems(hero);
    ASSERT_TRUE(hero_taken.equipped_armor) << "the item stays; only its stem goes";
    EXPECT_EQ(hero_taken.equipped_armor->equipment_stem, std::nullopt);
    ASSERT_EQ(hero_taken.equipped_items.size(), 2u);
    EXPECT_EQ(hero_taken.equipped_items[0].equipment_stem, std::nullopt);
    EXPECT_EQ(hero_taken.equipped_items[1].equipment_stem, "W05A001");
    EXPECT_EQ(hero_taken.equipped_items[1].equipment_texture_stem, std::nullopt);

    EXPECT_EQ(stems::ridden_mount_body(std::nullopt), std::nullopt);
    EXPECT_EQ(stems::ridden_mount_body(items::CharacterMountDto{.instance_id = "m1"}), std::nullopt);
    EXPECT_EQ(stems::ridden_mount_body(items::CharacterMountDto{.body_stem = "MOUNT_BODY131"}),
              "MOUNT_BODY131");
}

// The editor says "no mount" with empty texts, and a peer relies on them:
// they go out as sent and come back as sent.
TEST(Stems, TheEditorsEmptyMountStemsTravelAsSent) {
    client_to_server::NpcPlacementUpdate update;
    update.placement_id = "npc-smith";
    update.stems.mount_body_stem = "";
    update.stems.mount_armor_stem = "";
    const std::string text = engine::json::to_text(update);
    EXPECT_NE(text.find(R"("mountBodyStem":"")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("mountArmorStem":"")"), std::string::npos) << text;
    const auto back = engine::json::from_text<client_to_server::NpcPlacementUpdate>(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->stems, update.stems);
}

}  // namespace
