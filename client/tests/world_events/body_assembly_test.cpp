// Which body the visual inputs make: recipe-only or composite, which parts a
// costume drops, what falls back to the recipe, and the frame prefixes.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include <yeln_fixture/node_tree.hpp>

#include "../characters/body_fixture.hpp"
#include "characters/character_appearance.hpp"
#include "characters/player_animation.hpp"
#include "local_player_fixture.hpp"
#include "world_events/body_assembly.hpp"
#include "engine/log/log.hpp"

namespace {

using namespace yeln_client::net::server_event_apply;
using yeln_client::npc_spawner::PlayerBodyRequest;

// Only the body stem varies, because the frame-prefix cases depend on it; the body texture stays
// M_BODY1100201 whichever stem is passed. Stems and textures differ from part to part, so an
// expectation cannot pass on a neighbouring part's value. The cloak is given a stem but no
// texture.
CharacterAppearanceRecipe test_recipe(std::string body_stem = "M_BODY11002") {
    CharacterAppearanceRecipe r;
    r.body_stem = std::move(body_stem);
    r.body_texture_stem = "M_BODY1100201";
    r.head_stem = "M_HEAD11001";
    r.head_texture_stem = "M_HEAD1100101";
    r.hair_stem = "M_HAIR11003";
    r.hair_texture_stem = "M_HAIR1100302";
    r.hand_stem = "M_HANDA11002";
    r.hand_texture_stem = "M_HAND1100201";
    r.foot_stem = "M_FOOT11002";
    r.foot_texture_stem = "M_FOOT1100201";
    r.pants_stem = "M_PANTS11002";
    r.pants_texture_stem = "M_PANTS1100201";
    r.cloak_stem = "M_CLOAK9";
    return r;
}

// Leaving the texture out gives an absent optional, so a test can tell a piece without its own
// texture from one that names it.
SlotVisual stem(std::string s, std::optional<std::string> texture = std::nullopt) {
    return {std::move(s), std::move(texture)};
}

// Every slot worn, so each rule has something to keep or drop.
CharacterBodyVisuals fully_dressed() {
    // The costume, hidden-hair and weapon-slot flags and the taxi prefix keep their defaults, so a
    // test switches on just the rule it is after.
    CharacterBodyVisuals v;
    v.body = stem("A_BODY", "A_BODY_T");
    v.head = stem("HELM", "HELM_T");
    v.weapon = stem("SWORD", "SWORD_T");
    v.back = stem("WINGS", "WINGS_T");
    v.gloves = stem("GLOVE", "GLOVE_T");
    v.extras.boots = stem("BOOT", "BOOT_T");
    v.extras.belt = stem("BELT", "BELT_T");
    v.extras.cape = stem("CAPE", "CAPE_T");
    v.extras.shoulders = stem("PAD", "PAD_T");
    v.extras.shield_stem = "SHIELD";
    v.mount = stem("MOUNT_BODY401", "MOUNT_BODY40101");
    return v;
}

// A recipe-only plan is recorded as a failure and a blank static request is returned, so the
// caller's later expectations still run. Otherwise the reference points into the plan: when the
// plan is a temporary, copy the result or use it within the same expression, as the tests here do.
const PlayerBodyRequest& composite(const CharacterBodyPlan& plan) {
    EXPECT_TRUE(std::holds_alternative<PlayerBodyRequest>(plan));
    static const PlayerBodyRequest none;
    const auto* r = std::get_if<PlayerBodyRequest>(&plan);
    return r ? *r : none;
}

// Goes through the visuals that do and do not turn a plan into a composite. Textures and flags
// alone leave the recipe-only body; a single stem in any one of the tried slots, or a taxi prefix,
// is enough to change it.
TEST(BodyAssembly, OnlyAGivenStemMakesACompositeBody) {
    struct Case {
        const char* name;
        CharacterBodyVisuals visuals;
        bool composite;
    };
    // Three textures and two flags are set, but no stem, so nothing here replaces a part.
    CharacterBodyVisuals textures_only;
    textures_only.body.texture_stem = "T";
    textures_only.gloves.texture_stem = "T";
    textures_only.mount.texture_stem = "T";
    textures_only.hides_hair = true;
    textures_only.weapon_from_weapon_slot = true;
    CharacterBodyVisuals empty_back;
    empty_back.back.stem = "";
    CharacterBodyVisuals shield;
    shield.extras.shield_stem = "S";
    CharacterBodyVisuals taxi;
    taxi.taxi_prefix = "PM101TAXI_";
    const std::vector<Case> cases{
        {"nothing", {}, false},
        {"textures and flags only", textures_only, false},
        {"empty back stem", empty_back, true},
        {"shield", shield, true},
        {"taxi prefix", taxi, true},
        {"everything", fully_dressed(), true},
    };
    const CharacterAppearanceRecipe recipe = test_recipe();
    for (const Case& c : cases) {
        const auto plan = plan_character_body(c.visuals, recipe, {1, 2, 3});
        EXPECT_EQ(std::holds_alternative<PlayerBodyRequest>(plan), c.composite) << c.name;
        // Reached by the first two cases. The recipe-only arm must carry the recipe and the
        // position through unchanged, at a scale of 0.23.
        if (const auto* base = std::get_if<RecipeOnlyBody>(&plan)) {
            EXPECT_EQ(base->recipe, recipe);
            EXPECT_EQ(base->position, glm::vec3(1, 2, 3));
            EXPECT_FLOAT_EQ(base->scale, 0.23f);
        }
    }
    // back_stem is an optional, and an absent one equals no string, so this also proves that the
    // stem came through the plan instead of being dropped.
    EXPECT_EQ(composite(plan_character_body(empty_back, recipe, {})).back_stem, "");
}

// Compares a plan with every slot worn against one with only a weapon, to show for each part
// whether the worn piece or the recipe supplies it.
TEST(BodyAssembly, EquipmentReplacesRecipePartsAndEachBodyTextFallsBackAlone) {
    const CharacterAppearanceRecipe recipe = test_recipe();
    const PlayerBodyRequest dressed = composite(plan_character_body(fully_dressed(), recipe, {4, 5, 6}));
    EXPECT_EQ(dressed.body_stem, "A_BODY");
    EXPECT_EQ(dressed.body_texture, "A_BODY_T");
    // The head stays the recipe's even with a helmet on: the helmet travels in its own pair of
    // fields and does not replace the head.
    EXPECT_EQ(dressed.head_stem, recipe.head_stem);
    EXPECT_EQ(dressed.head_texture, recipe.head_texture_stem);
    // The tuples compare optionals with plain strings, so each of these lines fails when either
    // the stem or the texture is absent, not only when it is wrong.
    EXPECT_EQ(std::tie(dressed.helmet_stem, dressed.helmet_texture), std::tuple("HELM", "HELM_T"));
    EXPECT_EQ(std::tie(dressed.hand_stem, dressed.hand_texture), std::tuple("GLOVE", "GLOVE_T"));
    EXPECT_EQ(std::tie(dressed.foot_stem, dressed.foot_texture), std::tuple("BOOT", "BOOT_T"));
    EXPECT_EQ(std::tie(dressed.pants_stem, dressed.pants_texture), std::tuple("BELT", "BELT_T"));
    EXPECT_EQ(std::tie(dressed.cloak_stem, dressed.cloak_texture), std::tuple("CAPE", "CAPE_T"));
    EXPECT_EQ(std::tie(dressed.weapon_stem, dressed.weapon_texture), std::tuple("SWORD", "SWORD_T"));
    EXPECT_EQ(std::tie(dressed.back_stem, dressed.back_texture), std::tuple("WINGS", "WINGS_T"));
    EXPECT_EQ(std::tie(dressed.shoulder_stem, dressed.shoulder_texture), std::tuple("PAD", "PAD_T"));
    EXPECT_EQ(dressed.shield_stem, "SHIELD");
    EXPECT_EQ(std::tie(dressed.mount_body_stem, dressed.mount_texture),
              std::tuple("MOUNT_BODY401", "MOUNT_BODY40101"));
    // The visuals name no mount armour. The plan derives it from the mount's body stem:
    // MOUNT_BODY401 gives MOUNT_ARMOR401.
    EXPECT_EQ(dressed.mount_armor_stem, "MOUNT_ARMOR401");
    {
        // An empty texture stem names nothing: the mount takes its default texture.
        CharacterBodyVisuals bare_mount = fully_dressed();
        bare_mount.mount = mount_visual("MOUNT_BODY401", "");
        const PlayerBodyRequest r = composite(plan_character_body(bare_mount, recipe, {}));
        EXPECT_EQ(r.mount_body_stem, "MOUNT_BODY401");
        EXPECT_FALSE(r.mount_texture);
    }
    EXPECT_EQ(dressed.position, glm::vec3(4, 5, 6));

    // Only a weapon: the body, hands, feet and pants come from the recipe,
    // and the recipe's own cloak is not a cape.
    CharacterBodyVisuals weapon_only;
    weapon_only.weapon = stem("SWORD");
    // A body texture without a body stem. The two fall back separately, so the plan joins the
    // recipe's M_BODY11002 with the texture DYED.
    weapon_only.body.texture_stem = "DYED";
    const PlayerBodyRequest plain = composite(plan_character_body(weapon_only, recipe, {}));
    EXPECT_EQ(plain.body_stem, recipe.body_stem);
    EXPECT_EQ(plain.body_texture, "DYED");
    EXPECT_EQ(std::tie(plain.hand_stem, plain.hand_texture),
              std::tie(recipe.hand_stem, recipe.hand_texture_stem));
    EXPECT_EQ(std::tie(plain.foot_stem, plain.foot_texture),
              std::tie(recipe.foot_stem, recipe.foot_texture_stem));
    EXPECT_EQ(std::tie(plain.pants_stem, plain.pants_texture),
              std::tie(recipe.pants_stem, recipe.pants_texture_stem));
    EXPECT_FALSE(plain.cloak_stem);
    EXPECT_FALSE(plain.helmet_stem);
    EXPECT_FALSE(plain.mount_body_stem);
    // With no mount body there is nothing to derive the armour from, so it must be absent too.
    EXPECT_FALSE(plain.mount_armor_stem);
    EXPECT_EQ(std::tie(plain.hair_stem, plain.hair_texture),
              std::tie(recipe.hair_stem, recipe.hair_texture_stem));

    // Covered hair goes through the covered-hair rule.
    weapon_only.hides_hair = true;
    // The expected pair comes from the rule's own function, so this checks that the plan applies
    // the rule to the recipe's hair, not what the rule itself yields.
    const auto covered = yeln_client::character_appearance::resolve_retail_covered_hair(
        recipe.hair_stem, recipe.hair_texture_stem, true);
    const PlayerBodyRequest hatted = composite(plan_character_body(weapon_only, recipe, {}));
    EXPECT_EQ(std::tie(hatted.hair_stem, hatted.hair_texture), std::tie(covered.first, covered.second));
}

// Starts from every slot worn and sets only the costume flag. Five pairs must vanish: helmet,
// hands, feet, pants and cloak. The recipe has its own hand, foot, pants and cloak stems, so their
// absence shows that a dropped piece does not fall back to the recipe. Body, head, hair, weapon,
// back, shoulders, shield and mount stay.
TEST(BodyAssembly, ABodyCostumeDropsWhatItCoversRecipePartsIncluded) {
    CharacterBodyVisuals v = fully_dressed();
    v.body_costume = true;
    const CharacterAppearanceRecipe recipe = test_recipe();
    const PlayerBodyRequest r = composite(plan_character_body(v, recipe, {}));
    // Joining the two optionals with || makes the check fail on a texture left behind without its
    // stem as well.
    EXPECT_FALSE(r.helmet_stem || r.helmet_texture);
    EXPECT_FALSE(r.hand_stem || r.hand_texture);
    EXPECT_FALSE(r.foot_stem || r.foot_texture);
    EXPECT_FALSE(r.pants_stem || r.pants_texture);
    EXPECT_FALSE(r.cloak_stem || r.cloak_texture);
    EXPECT_EQ(r.body_stem, "A_BODY");
    EXPECT_EQ(r.head_stem, recipe.head_stem);
    EXPECT_EQ(r.hair_stem, recipe.hair_stem);
    EXPECT_EQ(r.weapon_stem, "SWORD");
    EXPECT_EQ(r.back_stem, "WINGS");
    EXPECT_EQ(r.shoulder_stem, "PAD");
    EXPECT_EQ(r.shield_stem, "SHIELD");
    EXPECT_EQ(r.mount_body_stem, "MOUNT_BODY401");
}

// The table pins the order of choice: a taxi prefix wins outright; otherwise a weapon and the
// weapon-slot flag are both needed, or there is no prefix. The text then depends on the mount and
// the body stem: M_BODY21001 gives PM202 when mounted and PH201 on foot, while M_BODY11001 on foot
// gives PH101.
TEST(BodyAssembly, FramePrefixComesFromTheTaxiSeatElseAWeaponSlotWeapon) {
    struct Case {
        const char* name;
        std::optional<std::string> body_stem;
        std::string recipe_body;
        bool weapon;
        bool weapon_slot;
        bool mounted;
        std::optional<std::string> taxi;
        std::optional<std::string> prefix;
    };
    // The first three rows give the recipe the opposite body, so they fail if the recipe is read
    // while a body is worn. The short stem M_BOD2 also keeps the recipe out: it gives PM102,
    // though the recipe's M_BODY21001 would have led to PM202.
    const std::vector<Case> cases{
        {"mounted, female body", "M_BODY21001", "M_BODY11001", true, true, true, {}, "PM202"},
        {"on foot, female body", "M_BODY21001", "M_BODY11001", true, true, false, {}, "PH201"},
        {"on foot, male body", "M_BODY11001", "M_BODY21001", true, true, false, {}, "PH101"},
        {"recipe body decides", {}, "M_BODY21001", true, true, false, {}, "PH201"},
        {"short stem counts as 1", "M_BOD2", "M_BODY21001", true, true, true, {}, "PM102"},
        {"weapon not from the weapon slot", "M_BODY21001", "M_BODY21001", true, false, true, {}, {}},
        {"flag without a weapon", "M_BODY21001", "M_BODY21001", false, true, false, {}, {}},
        {"taxi wins", "M_BODY21001", "M_BODY21001", true, true, true, "PM101TAXI_", "PM101TAXI_"},
    };
    for (const Case& c : cases) {
        CharacterBodyVisuals v;
        v.body.stem = c.body_stem;
        if (c.weapon) v.weapon.stem = "SWORD";
        v.weapon_from_weapon_slot = c.weapon_slot;
        if (c.mounted) v.mount.stem = "MOUNT_BODY401";
        v.taxi_prefix = c.taxi;
        const CharacterAppearanceRecipe recipe = test_recipe(c.recipe_body);
        EXPECT_EQ(body_frame_prefix(v, recipe), c.prefix) << c.name;
        // composite() records a failure for a recipe-only plan, so the prefix is compared through
        // the plan only for rows that supply a stem. Each present row does; a new row with none of
        // the three is checked by the direct call alone.
        if (c.body_stem || c.weapon || c.mounted) {
            EXPECT_EQ(composite(plan_character_body(v, recipe, {})).frame_prefix_override, c.prefix)
                << c.name;
        }
    }
}

// The two layers of optional mean different things. An empty outer one says the system has not
// run; an empty inner one says it ran and the spawner returned no body.
struct Built {
    std::optional<std::optional<engine::Entity>> root;
};

// Carries a case's inputs to build_once, which as a system takes its arguments from the world.
struct ToBuild {
    CharacterBodyVisuals visuals;
    CharacterAppearanceRecipe recipe;
};

// Calls the spawner from inside a system, since it needs commands and the body assets. The catalog
// must hold archives, as the pointer is dereferenced unchecked.
void build_once(engine::Commands commands, BodyAssets assets,
                engine::Res<yeln_client::scene_state::DurizIrirCatalog> catalog, engine::Res<ToBuild> request,
                engine::ResMut<Built> built) {
    // The system runs in every update; without this test a second update would spawn another body
    // and overwrite the recorded root.
    if (built->root) return;
    built.write().root = spawn_composite_or_base_character(commands, assets, *catalog->archives, {1, 0, 2},
                                                           request->visuals, request->recipe);
}

// Without the spawners swapped, the character spawners build the body from
// the game files: a composite from its parts; a worn body the files lack
// leaves the character's own body in its place; none when that is missing too.
TEST(BodyAssembly, TheCharacterSpawnersBuildTheCompositeAndReportAMissingBody) {
    using namespace yeln_fixture;
    const std::string frame = "MESH\\BEING\\PLAYER\\FRAME\\";
    // One skeleton, one idle clip and one body model. The recipe's head, hair, hand, foot and
    // pants models are not among them, yet three cases expect a body: those parts may be missing,
    // while a missing torso leaves none.
    const std::map<std::string, std::vector<std::uint8_t>> files{
        {frame + "PH1.ATF", atf_node_tree_file({tree_node("Bip01")})},
        {frame + "PH101IDLE.ACT", body_fixture::still_clip()},
        {"MESH\\BEING\\PLAYER\\BODY\\M_BODY11001.ATM", body_fixture::box_part("m_body")}};
    struct Case {
        const char* name;
        std::string body_stem, recipe_body;
        bool built;
    };
    // Lives outside the loop so that the count at the end spans all four cases.
    engine::log::Capture capture;
    // Three of the four cases ask for M_BODY19999, each in a new app, and the final count still
    // expects a single message. The memory of what was already reported must therefore outlast one
    // app.
    for (const Case& c : {Case{"parts present", "M_BODY11001", "M_BODY11001", true},
                          Case{"a worn body without its model", "M_BODY19999", "M_BODY11001", true},
                          Case{"the same again", "M_BODY19999", "M_BODY11001", true},
                          Case{"no body at all", "M_BODY19999", "M_BODY18888", false}}) {
        local_player_fixture::BodyApp stage(false, files);
        CharacterBodyVisuals visuals;
        visuals.body.stem = c.body_stem;
        stage.app.insert_resource(ToBuild{visuals, test_recipe(c.recipe_body)});
        stage.app.init_resource<Built>();
        stage.app.add_systems(engine::Update, build_once);
        stage.app.update();
        const auto& built = stage.world().get_resource<Built>()->root;
        // Checks the outer optional first: if the system did not run, the inner one cannot be
        // read, so the test stops here.
        ASSERT_TRUE(built) << c.name;
        EXPECT_EQ(built->has_value(), c.built) << c.name;
        // *built is the inner optional, true when a body was returned; **built is its root entity.
        if (*built) {
            EXPECT_TRUE(stage.world().is_alive(**built));
            EXPECT_NE(stage.world().get<yeln_client::player_animation::PlayerAnimationSet>(**built), nullptr);
            const auto* segments = stage.world().get<engine::Children>(**built);
            EXPECT_TRUE(segments && !segments->empty()) << c.name << ": the torso is drawn";
        }
    }
    EXPECT_EQ(capture.count_containing("MESH\\BEING\\PLAYER\\BODY\\M_BODY19999.ATM"), 1u)
        << "the missing model is named once";
}

// A worn piece's own part is kept beneath it in the plan, for when the
// piece's model is missing; a costume or bare slot has none.
TEST(BodyAssembly, WornPartsKeepTheCharactersOwnPartBeneath) {
    // The dressed plan has pieces over the body, hands, feet and pants, so each base must be the
    // recipe's own stem and texture pair. The weapon-only plan covers none of these and must leave
    // all four bases empty. The last part follows the bases into the slots that the spawner draws
    // from.
    const CharacterAppearanceRecipe recipe = test_recipe();
    const PlayerBodyRequest dressed = composite(plan_character_body(fully_dressed(), recipe, {}));
    using yeln_client::npc_spawner::BasePart;
    EXPECT_EQ(dressed.base_body, (BasePart{"M_BODY11002", "M_BODY1100201"}));
    EXPECT_EQ(dressed.base_hand, (BasePart{"M_HANDA11002", "M_HAND1100201"}));
    EXPECT_EQ(dressed.base_foot, (BasePart{"M_FOOT11002", "M_FOOT1100201"}));
    EXPECT_EQ(dressed.base_pants, (BasePart{"M_PANTS11002", "M_PANTS1100201"}));
    CharacterBodyVisuals weapon_only;
    weapon_only.weapon.stem = "SWORD";
    const PlayerBodyRequest bare = composite(plan_character_body(weapon_only, recipe, {}));
    EXPECT_FALSE(bare.base_body || bare.base_hand || bare.base_foot || bare.base_pants)
        << "the character's own parts are drawn as they are";

    const auto slots = yeln_client::npc_spawner::player_part_slots(dressed);
    // Finds a slot by part name and returns a copy. An unknown name is recorded as a failure and
    // gives a default slot.
    const auto slot = [&](std::string_view part) {
        for (const auto& s : slots)
            if (s.part_name == part) return s;
        ADD_FAILURE() << part;
        return yeln_client::npc_spawner::PlayerPartSlot{};
    };
    // The assertion has to come before the next line, which dereferences the base.
    ASSERT_TRUE(slot("body").base);
    EXPECT_EQ(slot("body").base->mesh_path, "MESH\\BEING\\PLAYER\\BODY\\M_BODY11002.ATM");
    ASSERT_TRUE(slot("handb").base);
    // The plan keeps one hand stem, M_HANDA11002, for both hands. The handb slot must turn it into
    // M_HANDB11002 for the mesh path, while the texture M_HAND1100201 is used as it stands.
    EXPECT_EQ(slot("handb").base->mesh_path, "MESH\\BEING\\PLAYER\\HAND\\M_HANDB11002.ATM");
    EXPECT_EQ(slot("handb").base->texture_stem, "M_HAND1100201");
    // The helmet does not take the head's place, so the head slot already holds the character's
    // own part and has no other beneath it.
    EXPECT_FALSE(slot("head").base);
}

}  // namespace
