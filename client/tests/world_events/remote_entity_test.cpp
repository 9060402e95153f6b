// Which body inputs another player's observed equipment, mount and taxi seat
// give: the slot keys and their fallbacks, the costume and hair rules, and
// the frame prefixes the body assembly receives.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "world_events/remote_entity.hpp"

namespace {

using namespace yeln_client::net::server_event_apply;
using yeln_protocol::world::ObservedEquipmentDto;

// The texture is the stem with "_TX" added, so "H1" always pairs with "H1_TX" and a test can tell
// when a stem and a texture came from different entries. The stem is copied rather than moved
// because the next initializer still reads it.
ObservedEquipmentDto item(std::string key, std::string stem, bool hide_hair = false) {
    return {std::move(key), stem, stem + "_TX", hide_hair};
}

// Sets the body stem alone and leaves the rest of the recipe at its defaults, so what a test sees
// beyond the stem comes from the equipment, the mount, the taxi seat or those defaults.
CharacterAppearanceRecipe recipe_of(std::string body_stem) {
    CharacterAppearanceRecipe r;
    r.body_stem = std::move(body_stem);
    return r;
}

yeln_protocol::items::CharacterMountDto horse() {
    yeln_protocol::items::CharacterMountDto m;
    m.body_stem = "MOUNT_HORSE";
    m.body_texture_stem = "MOUNT_HORSE_TX";
    return m;
}

TEST(RemoteBodyInputs, SlotKeysFallBackInOrderIgnoringCase) {
    // Body, head and shoulders are given here under fallback keys alone (armor, helmet,
    // shoulder_right), and the mixed letter case of "ARMOR" and "Helmet" checks that keys match
    // whatever their case.
    const std::vector<ObservedEquipmentDto> armor_only{item("ARMOR", "A1"), item("Helmet", "H1"), item("gloves", "G1"),
                                                       item("boots", "B1"), item("belt", "BL1"), item("cape", "C1"),
                                                       item("shoulder_right", "SR1"), item("shield", "SH1")};
    const auto v = remote_body_visuals(armor_only, std::nullopt, std::nullopt, recipe_of("M_BODY11001"));
    EXPECT_EQ(v.body.stem, "A1");
    EXPECT_FALSE(v.body_costume) << "ARMOR is the body part, not a costume";
    EXPECT_EQ(v.head.stem, "H1");
    EXPECT_EQ(v.gloves.stem, "G1");
    EXPECT_EQ(v.extras.boots.stem, "B1");
    EXPECT_EQ(v.extras.belt.stem, "BL1");
    EXPECT_EQ(v.extras.cape.stem, "C1");
    EXPECT_EQ(v.extras.shoulders.stem, "SR1") << "the last shoulder fallback";
    EXPECT_EQ(v.extras.shield_stem, "SH1");
    EXPECT_TRUE(v.hides_hair) << "a helmet hides the hair";
    EXPECT_FALSE(v.mount.stem);
    EXPECT_FALSE(v.taxi_prefix);

    // The first key wins over its fallbacks.
    const std::vector<ObservedEquipmentDto> both{item("shoulder_left", "SL"), item("shoulders", "S"),
                                                 item("armor", "A"), item("body", "B")};
    // The list names each fallback before its first key: shoulder_left before shoulders, armor
    // before body. A lookup that took the first matching entry of the list would give "SL" and
    // "A"; the key order has to decide, not the list order.
    const auto w = remote_body_visuals(both, std::nullopt, std::nullopt, recipe_of("M_BODY11001"));
    EXPECT_EQ(w.extras.shoulders.stem, "S");
    EXPECT_EQ(w.body.stem, "B");
    EXPECT_TRUE(w.body_costume);

    // An empty stem names nothing: that piece is not worn, and the next key's is.
    const std::vector<ObservedEquipmentDto> empty_stem{{"head", "", "", false}, item("helmet", "H1")};
    // Stem and texture are compared together, so taking the stem from the helmet entry but the
    // texture from the empty head entry would fail as well.
    EXPECT_EQ(remote_body_visuals(empty_stem, std::nullopt, std::nullopt, recipe_of("M_BODY11001")).head,
              (SlotVisual{"H1", "H1_TX"}));
}

TEST(RemoteBodyInputs, HairFollowsABodyEntryAloneElseHeadwear) {
    // A body entry settles the question alone, whatever else is worn. Without one, a helmet hides
    // the hair even when its own flag is false, while a head entry follows its flag.
    struct Case {
        const char* name;
        std::vector<ObservedEquipmentDto> equipment;
        bool hides;
    };
    const Case cases[] = {
        {"nothing worn", {}, false},
        {"a body costume that shows hair beats a helmet", {item("helmet", "H"), item("body", "B", false)}, false},
        {"a body costume that hides hair", {item("body", "B", true)}, true},
        {"any helmet", {item("helmet", "H", false)}, true},
        {"a head that hides hair", {item("head", "HD", true)}, true},
        {"a head that shows hair", {item("head", "HD", false)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(observed_headwear_hides_hair(c.equipment), c.hides);
    }
}

TEST(RemoteBodyInputs, FramePrefixesFromWeaponSlotMountAndTaxiSeat) {
    struct Case {
        const char* name;
        std::vector<ObservedEquipmentDto> equipment;
        bool mounted;
        std::optional<std::string> taxi_host;
        std::string body_stem;
        std::optional<std::string> prefix;
    };
    // The digit after M_BODY returns after the PM or PH of the prefix: M_BODY21001 gives PM202
    // mounted and PH201 on foot, M_BODY11001 gives PM101TAXI_. Both taxi rows end in 01TAXI_, one
    // with a weapon and one without, so the seat outweighs the weapon slot.
    const Case cases[] = {
        {"mounted, weapon slot, body of the second gender", {item("weapon", "W")}, true, std::nullopt, "M_BODY21001",
         "PM202"},
        {"on foot, weapon slot", {item("weapon", "W")}, false, std::nullopt, "M_BODY21001", "PH201"},
        {"right hand gives no prefix", {item("right_hand", "W")}, true, std::nullopt, "M_BODY21001", std::nullopt},
        {"taxi passenger of the first gender with a weapon", {item("weapon", "W")}, false, "host", "M_BODY11001",
         "PM101TAXI_"},
        {"taxi passenger of the second gender", {}, false, "host", "M_BODY21001", "PM201TAXI_"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto recipe = recipe_of(c.body_stem);
        // The mount is passed as an optional, present for the mounted rows alone. The same recipe
        // goes to both calls, since the prefix is worked out from the visuals and the recipe
        // together.
        const auto v =
            remote_body_visuals(c.equipment, c.mounted ? std::optional(horse()) : std::nullopt, c.taxi_host, recipe);
        EXPECT_EQ(body_frame_prefix(v, recipe), c.prefix);
        if (c.mounted) {
            EXPECT_EQ(v.mount, (SlotVisual{"MOUNT_HORSE", "MOUNT_HORSE_TX"}));
        }
    }
}

TEST(RemoteBodyInputs, NothingWornIsTheRecipeOnlyBody) {
    const auto recipe = recipe_of("M_BODY11001");
    const auto v = remote_body_visuals({}, std::nullopt, std::nullopt, recipe);
    const auto plan = plan_character_body(v, recipe, {});
    // The plan is a variant, so this check has to stop the test before std::get, which throws when
    // another alternative is held. The recipe sets nothing but its stem, so the scale of 0.23
    // comes from the defaults.
    ASSERT_TRUE(std::holds_alternative<RecipeOnlyBody>(plan));
    EXPECT_FLOAT_EQ(std::get<RecipeOnlyBody>(plan).scale, 0.23f);
}

}  // namespace
