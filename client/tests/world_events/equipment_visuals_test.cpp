// The local look from what is worn: cosmetics over items, the costume
// option, the hair rule, the extra slots, the taxi prefix and the mount.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "world_events/equipment_visuals.hpp"

namespace {

using namespace yeln_client::net::server_event_apply;
using yeln_protocol::items::CosmeticEquipmentDto;
using yeln_protocol::items::EquippedItemDto;

// The texture is derived as the stem plus "_T", the same rule worn() uses, so an expected look can
// be written from the stem alone.
CosmeticEquipmentDto cosmetic(std::string slot, std::string stem, bool hide_hair = false) {
    CosmeticEquipmentDto c;
    c.instance_id = "c-" + slot;
    c.slot_key = slot;
    c.equipment_stem = stem;
    c.equipment_texture_stem = stem + "_T";
    c.hide_hair = hide_hair;
    return c;
}

// An absent stem leaves the texture absent too. It describes an item that is worn but has no look
// of its own.
EquippedItemDto item(std::string slot, std::optional<std::string> stem) {
    EquippedItemDto i;
    i.instance_id = "i-" + slot;
    i.slot_key = slot;
    i.equipment_stem = stem;
    if (stem) i.equipment_texture_stem = *stem + "_T";
    return i;
}

// Files each cosmetic under its own slot key, so of two with the same key the later one stays. The
// move takes place inside the assignment, after the key has been looked up, so reading the slot
// key from the same object is sound.
CosmeticsBySlot cosmetics_of(std::vector<CosmeticEquipmentDto> list) {
    CosmeticsBySlot out;
    for (auto& c : list) out[c.slot_key] = std::move(c);
    return out;
}
ItemsBySlot items_of(std::vector<EquippedItemDto> list) {
    ItemsBySlot out;
    for (auto& i : list) out[i.slot_key] = std::move(i);
    return out;
}

// The expected look when stem and texture come from the same source; a mix of cosmetic and item
// would fail the comparison.
SlotVisual worn(const std::string& stem) {
    return {stem, stem + "_T"};
}

CharacterAppearanceRecipe recipe_with_body(std::string body) {
    CharacterAppearanceRecipe r;
    r.body_stem = std::move(body);
    return r;
}

// Both calls get the same cosmetics, items and recipe, and differ only in the costume argument.
// Body and weapon switch from item to cosmetic with it, while head, gloves and back show the
// cosmetic both times.
TEST(EquipmentVisuals, CostumeModeDecidesBodyAndWeaponButNotHeadGlovesOrBack) {
    const auto cosmetics = cosmetics_of({cosmetic("body", "COS_BODY"), cosmetic("right_hand", "COS_STAFF"),
                                         cosmetic("head", "COS_HAT"), cosmetic("gloves", "COS_GLOVE"),
                                         cosmetic("back", "COS_WINGS")});
    // There is an item for every slot but the back, so each cosmetic there has something to win
    // over or lose to.
    const auto items = items_of(
        {item("armor", "ARMOR"), item("weapon", "SWORD"), item("helmet", "HELM"), item("gloves", "GLOVE")});
    const CharacterAppearanceRecipe recipe = recipe_with_body("M_BODY11001");

    const auto off = local_appearance_visuals(cosmetics, items, false, {}, std::nullopt, recipe);
    EXPECT_EQ(off.body, worn("ARMOR"));
    EXPECT_FALSE(off.body_costume);
    EXPECT_EQ(off.weapon, worn("SWORD"));
    EXPECT_FALSE(off.weapon_from_weapon_slot);
    EXPECT_EQ(off.head, worn("COS_HAT"));
    EXPECT_EQ(off.gloves, worn("COS_GLOVE"));
    EXPECT_EQ(off.back, worn("COS_WINGS"));

    const auto on = local_appearance_visuals(cosmetics, items, true, {}, std::nullopt, recipe);
    EXPECT_EQ(on.body, worn("COS_BODY"));
    EXPECT_TRUE(on.body_costume);
    EXPECT_EQ(on.weapon, worn("COS_STAFF"));
    // The costume weapon is shown, but it comes from the right hand, and the flag is kept for the
    // weapon slot.
    EXPECT_FALSE(on.weapon_from_weapon_slot);
    EXPECT_EQ(on.head, worn("COS_HAT"));
    EXPECT_EQ(on.back, worn("COS_WINGS"));
}

TEST(EquipmentVisuals, OnlyACostumeWeaponFromTheWeaponSlotSetsTheFlag) {
    struct Case {
        const char* name;
        CosmeticsBySlot cosmetics;
        std::string weapon;
        bool flag;
    };
    // A cosmetic filed under "weapon" whose own slot key says otherwise does not count.
    CosmeticEquipmentDto misfiled = cosmetic("right_hand", "COS_MISFILED");
    // Filled by hand, because cosmetics_of would file this cosmetic under its own key,
    // "right_hand", and the mismatch would be lost.
    CosmeticsBySlot misfiled_map;
    misfiled_map["weapon"] = misfiled;
    // The right hand is looked at before the weapon slot, so with both worn COS_STAFF wins and the
    // flag stays false. The misfiled cosmetic is still shown; only its flag is refused.
    const std::vector<Case> cases{
        {"weapon cosmetic", cosmetics_of({cosmetic("weapon", "COS_AXE")}), "COS_AXE", true},
        {"right hand first",
         cosmetics_of({cosmetic("weapon", "COS_AXE"), cosmetic("right_hand", "COS_STAFF")}), "COS_STAFF",
         false},
        {"slot key of the cosmetic decides", misfiled_map, "COS_MISFILED", false},
        {"item only", {}, "SWORD", false},
    };
    // The same sword is worn in every row, and shows only where no costume weapon is found.
    const auto items = items_of({item("weapon", "SWORD")});
    for (const Case& c : cases) {
        const auto v = local_appearance_visuals(c.cosmetics, items, true, {}, std::nullopt, {});
        EXPECT_EQ(v.weapon, worn(c.weapon)) << c.name;
        EXPECT_EQ(v.weapon_from_weapon_slot, c.flag) << c.name;
    }
}

TEST(EquipmentVisuals, HairIsHiddenByTheBodyCostumeRuleElseAnyHelmetElseTheHeadCosmetic) {
    struct Case {
        const char* name;
        CosmeticsBySlot cosmetics;
        ItemsBySlot items;
        bool costume;
        bool hidden;
    };
    // The first rule that applies decides, and later ones are not asked. In the first row the body
    // costume shows the hair, so the helmet below it has no say. In the third the costume option
    // is off, so the hiding body costume is passed over, and with no helmet and no head cosmetic
    // the hair shows.
    const std::vector<Case> cases{
        {"body costume that shows the hair beats a helmet", cosmetics_of({cosmetic("body", "B", false)}),
         items_of({item("helmet", "HELM")}), true, false},
        {"body costume that hides the hair", cosmetics_of({cosmetic("body", "B", true)}), {}, true, true},
        {"body costume ignored without costume mode",
         cosmetics_of({cosmetic("body", "B", true)}),
         {},
         false,
         false},
        {"helmet beats a head cosmetic that shows the hair", cosmetics_of({cosmetic("head", "H", false)}),
         items_of({item("helmet", "HELM")}), false, true},
        {"helmet without a stem still covers", {}, items_of({item("helmet", std::nullopt)}), false, true},
        {"head cosmetic that hides the hair", cosmetics_of({cosmetic("head", "H", true)}), {}, true, true},
        {"nothing on the head", {}, items_of({item("armor", "A")}), false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(equipped_headwear_hides_hair(c.cosmetics, c.items, c.costume), c.hidden) << c.name;
}

TEST(EquipmentVisuals, HelmetAndGlovesTakeTheWholeCosmeticElseTheItem) {
    // The cosmetic wins even over an item whose stem is absent, and its
    // texture is never mixed with the item's.
    const auto helm_items = items_of({item("helmet", std::nullopt), item("gloves", "GLOVE")});
    // The helmet in helm_items has no stem, so with no cosmetic the look is empty, although the
    // same helmet still hides the hair.
    EXPECT_EQ(equipped_helmet_visual(cosmetics_of({cosmetic("head", "HAT")}), helm_items), worn("HAT"));
    EXPECT_EQ(equipped_helmet_visual({}, helm_items), SlotVisual{});
    EXPECT_EQ(equipped_helmet_visual({}, items_of({item("helmet", "HELM")})), worn("HELM"));
    EXPECT_EQ(equipped_glove_visual({}, helm_items), worn("GLOVE"));
    EXPECT_EQ(equipped_glove_visual(cosmetics_of({cosmetic("gloves", "MITT")}), helm_items), worn("MITT"));
    EXPECT_EQ(equipped_helmet_visual({}, {}), SlotVisual{});
}

TEST(EquipmentVisuals, ExtrasComeFromItemsWithTheFirstShoulderKeyAndAShieldStemOnly) {
    // The side keys go before the plain "shoulders": LEFT wins here and RIGHT in the second call.
    // Keys are compared with their letter case, so "Boots" does not replace "boots".
    const auto extras = additional_equipment_visuals(items_of(
        {item("boots", "BOOT"), item("belt", "BELT"), item("cape", "CAPE"), item("shoulders", "PADS"),
         item("shoulder_left", "LEFT"), item("shield", "SHIELD"), item("Boots", "WRONG_CASE")}));
    EXPECT_EQ(extras.boots, worn("BOOT"));
    EXPECT_EQ(extras.belt, worn("BELT"));
    EXPECT_EQ(extras.cape, worn("CAPE"));
    EXPECT_EQ(extras.shoulders, worn("LEFT"));
    // The shield gives its stem alone; its texture has no field among the extras.
    EXPECT_EQ(extras.shield_stem, "SHIELD");
    EXPECT_EQ(
        additional_equipment_visuals(items_of({item("shoulder_right", "RIGHT"), item("shoulders", "PADS")}))
            .shoulders,
        worn("RIGHT"));
    EXPECT_EQ(additional_equipment_visuals({}), AdditionalEquipmentVisuals{});
}

TEST(EquipmentVisuals, TaxiPrefixFollowsTheRecipeBodyOnlyWithAHost) {
    // A body stem too short to read, such as "M_BO", falls back to PM101TAXI_. Without a host
    // there is no prefix at all, whatever the body.
    EXPECT_EQ(taxi_frame_prefix("host", recipe_with_body("M_BODY21001")), "PM201TAXI_");
    EXPECT_EQ(taxi_frame_prefix("host", recipe_with_body("M_BODY11001")), "PM101TAXI_");
    EXPECT_EQ(taxi_frame_prefix("host", recipe_with_body("M_BO")), "PM101TAXI_");
    EXPECT_EQ(taxi_frame_prefix(std::nullopt, recipe_with_body("M_BODY21001")), std::nullopt);
    // The same prefix must come out of the full look, and the mount is passed through as given.
    const auto v =
        local_appearance_visuals({}, {}, false, worn("MOUNT_BODY1"), "host", recipe_with_body("M_BODY21001"));
    EXPECT_EQ(v.taxi_prefix, "PM201TAXI_");
    EXPECT_EQ(v.mount, worn("MOUNT_BODY1"));
}

TEST(EquipmentVisuals, TheActiveMountIsLookedUpInThePetScreensList) {
    yeln_dfm_client::controller::pet::DfmPetState pets;
    yeln_dfm_client::controller::pet::DfmPetMountEntry a, b;
    a.instance_id = "m1";
    a.body_stem = "mount_body400";
    a.body_texture_stem = "mount_body40001";
    b.instance_id = "m2";
    b.body_stem = "mount_body500";
    pets.mounts = {a, b};
    // Having mounts is not enough: until an id is active, the look is empty.
    EXPECT_EQ(active_mount_visual(pets), SlotVisual{});
    pets.active_mount_id = "m2";
    EXPECT_EQ(active_mount_visual(pets), (SlotVisual{"mount_body500", std::nullopt}))
        << "an empty texture is none";
    pets.active_mount_id = "m1";
    EXPECT_EQ(active_mount_visual(pets), (SlotVisual{"mount_body400", "mount_body40001"}));
    // An active id that matches no entry, as when the mount has left the list, gives the empty
    // look and not the last one found.
    pets.active_mount_id = "gone";
    EXPECT_EQ(active_mount_visual(pets), SlotVisual{});
}

}  // namespace
