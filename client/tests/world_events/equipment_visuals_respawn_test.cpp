// The respawns that rebuild the local body from the equipment screens: what
// the new body keeps, which seat it sits on, one marked body a frame, the
// settings revision, and an old body that stays when no new one is built.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "local_player_fixture.hpp"
#include "world_events/equipment_visuals.hpp"

namespace {

using namespace local_player_fixture;
using yeln_client::PlayerCharacter;
using yeln_client::character_appearance::PlayerAppearanceRecipe;
using yeln_client::npc_spawner::PlayerBodyRequest;
using yeln_client::taxi::TaxiPassenger;
namespace dfm = yeln_dfm_client::controller;

// A seat asked for by the test's respawn system; none leaves it idle.
struct SeatRequest {
    // An empty value and a held KeepTaxiSeat differ: the first means no respawn at all, the second
    // a respawn that carries the present seat over.
    std::optional<TaxiRequest> taxi;
};

// Calls the respawn directly, with no marker and no settings change, so a test can pick the seat
// argument itself. The visuals carry a weapon stem and no taxi prefix, so a prefix seen in the
// request was worked out from the seat after this call.
void respawn_on_request(engine::Commands commands, LocalPlayerQueries queries, BodyAssets assets,
                        engine::Res<yeln_client::scene_state::DurizIrirCatalog> catalog,
                        engine::ResMut<SeatRequest> request) {
    if (!request->taxi) return;
    LocalAppearanceVisuals visuals;
    visuals.weapon.stem = "SWORD";
    respawn_local_player_for_appearance(commands, queries, assets, *catalog->archives, visuals,
                                        *request->taxi);
    // Clearing the seat makes the request one-shot; left set, it would respawn the body again on
    // the next update.
    request.write().taxi.reset();
}

// Holds the resources the equipment systems read, all at their defaults, so that each test changes
// just the worn items, settings or pets it needs before calling update.
struct Stage : BodyApp {
    Stage() {
        app.init_resource<yeln_client::dfm_equip_ui::EquippedCosmeticsState>();
        app.init_resource<yeln_client::dfm_equip_ui::EquippedItemsState>();
        app.init_resource<dfm::option_plus::DfmOptionPlusState>();
        app.init_resource<dfm::pet::DfmPetState>();
        app.init_resource<SeatRequest>();
        // The chain fixes the order: the marker is handled first, then a changed settings counter,
        // then the test's own seat request.
        app.add_systems(engine::Update, engine::chain(sync_new_local_player_equipment_appearance,
                                                      sync_main_costume_setting, respawn_on_request));
    }

    // A local body as the world entry or an earlier build left it, with one part.
    engine::Entity spawn_local(bool with_recipe = true, bool passenger = true) {
        // Builds a body whose every carried part can be told from a default: its own place,
        // rotation and name, and an x scale of -0.23 that a mounted rebuild must turn positive.
        // Without a recipe nothing can be rebuilt from it; without a passenger it starts off the
        // taxi.
        auto& w = world();
        const engine::Entity root = w.spawn(
            PlayerCharacter{}, engine::Name{"LocalPlayer_Hero"},
            engine::Transform{{1, 2, 3}, glm::quat(0.0f, 0.0f, 1.0f, 0.0f), glm::vec3(-0.23f, 0.23f, 0.23f)},
            LocalPlayerVisualState{});
        if (with_recipe) {
            CharacterAppearanceRecipe recipe;
            recipe.body_stem = "M_BODY21001";
            w.insert(root, PlayerAppearanceRecipe{recipe});
        }
        if (passenger) w.insert(root, TaxiPassenger{"host", 1});
        // This child stands for a body part, and shows whether the old body's parts go or stay
        // together with their root.
        w.spawn(engine::ChildOf{root});
        return root;
    }
    std::vector<engine::Entity> roots() { return entities_with<PlayerCharacter>(); }
    const PlayerBodyRequest* last_request() const { return std::get_if<PlayerBodyRequest>(&last_plan()); }
};

TEST(LocalRespawn, TheEquipmentRespawnKeepsPlaceNameRecipeAndSeatAndDropsTheVisualState) {
    Stage s;
    auto& w = s.world();
    const engine::Entity old = s.spawn_local();
    // Taking the front is enough here, since the stage has just one child entity before the
    // rebuild.
    const engine::Entity old_part = s.entities_with<engine::ChildOf>().front();
    w.insert(old, NeedsEquipmentAppearanceSync{});
    yeln_protocol::items::EquippedItemDto armor;
    armor.equipment_stem = "ARMOR";
    w.get_resource_mut<yeln_client::dfm_equip_ui::EquippedItemsState>()->items["armor"] = armor;
    auto& pets = *w.get_resource_mut<dfm::pet::DfmPetState>();
    // The mount counts only because active_mount_id below names the same instance id as this
    // entry.
    pets.mounts.resize(1);
    pets.mounts[0].instance_id = "m1";
    pets.mounts[0].body_stem = "MOUNT_BODY401";
    pets.active_mount_id = "m1";
    s.app.update();

    // The marker alone must cause one build; the default settings counter and the empty seat
    // request must add none.
    ASSERT_EQ(s.builds(), 1u);
    const auto* request = s.last_request();
    ASSERT_NE(request, nullptr);
    // The worn armor decides the body that is built, while the recipe keeps its own M_BODY21001,
    // checked further down. The taxi prefix follows that recipe body and not ARMOR.
    EXPECT_EQ(request->body_stem, "ARMOR");
    EXPECT_EQ(request->mount_body_stem, "MOUNT_BODY401");
    EXPECT_EQ(request->frame_prefix_override, "PM201TAXI_");
    EXPECT_EQ(request->position, glm::vec3(1, 2, 3));

    ASSERT_EQ(s.roots().size(), 1u);
    const engine::Entity root = s.roots().front();
    // A rebuild makes a new root and removes the old one with its part, so an entity id kept from
    // before the respawn no longer names the local body.
    EXPECT_FALSE(w.is_alive(old));
    EXPECT_FALSE(w.is_alive(old_part));
    const auto& t = *w.get<engine::Transform>(root);
    EXPECT_EQ(t.translation, glm::vec3(1, 2, 3));
    EXPECT_EQ(t.rotation, glm::quat(0.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_EQ(t.scale, glm::vec3(0.23f, 0.23f, 0.23f));  // mounted
    EXPECT_EQ(w.get<engine::Name>(root)->name, "LocalPlayer_Hero");
    EXPECT_EQ(w.get<PlayerAppearanceRecipe>(root)->recipe.body_stem, "M_BODY21001");
    ASSERT_NE(w.get<TaxiPassenger>(root), nullptr);
    EXPECT_EQ(w.get<TaxiPassenger>(root)->seat_index, 1);
    // The visual state and the marker belong to the old body. A marker carried over would start
    // another rebuild on the next frame.
    EXPECT_EQ(w.get<LocalPlayerVisualState>(root), nullptr);
    EXPECT_EQ(w.get<NeedsEquipmentAppearanceSync>(root), nullptr);
    EXPECT_EQ(w.get<yeln_client::character_preview::CharacterPreview>(root), nullptr);
}

TEST(LocalRespawn, AGivenSeatReplacesTheKeptOne) {
    struct Case {
        const char* name;
        TaxiRequest taxi;
        std::optional<std::string> host;
        std::optional<std::string> prefix;
    };
    // Every row starts from a body seated with "host", seat 1. A host without a seat gives no
    // passenger but still the taxi prefix, because the prefix needs the host alone. In the last
    // row both are empty, which clears the kept seat, unlike KeepTaxiSeat.
    const std::vector<Case> cases{
        {"kept", KeepTaxiSeat{}, "host", "PM201TAXI_"},
        {"another host", GivenTaxiSeat{"other", 3}, "other", "PM201TAXI_"},
        {"host without seat", GivenTaxiSeat{"other", std::nullopt}, std::nullopt, "PM201TAXI_"},
        {"off the taxi", GivenTaxiSeat{}, std::nullopt, "PH201"},
    };
    for (const Case& c : cases) {
        Stage s;
        s.spawn_local();
        s.world().get_resource_mut<SeatRequest>()->taxi = c.taxi;
        s.app.update();
        ASSERT_EQ(s.roots().size(), 1u) << c.name;
        const auto* passenger = s.world().get<TaxiPassenger>(s.roots().front());
        EXPECT_EQ(passenger ? std::optional(passenger->host_character_id) : std::nullopt, c.host) << c.name;
        // The request must exist before its prefix is read. An absent override is compared as
        // PH201, so the last row passes when no taxi prefix is set.
        ASSERT_NE(s.last_request(), nullptr);
        // The test's weapon is no weapon-slot costume, so only a taxi sets a prefix.
        EXPECT_EQ(s.last_request()->frame_prefix_override.value_or("PH201"), c.prefix.value_or("PH201"))
            << c.name;
    }
}

// The second marked entity is no player body, yet its marker also rebuilds the local one. The
// counts run 1, 2, 2: one marker is used up in each of the first two updates, and the third finds
// none left.
TEST(LocalRespawn, OneMarkedBodyIsHandledPerFrame) {
    Stage s;
    const engine::Entity first = s.spawn_local();
    s.world().insert(first, NeedsEquipmentAppearanceSync{});
    const engine::Entity second = s.world().spawn(NeedsEquipmentAppearanceSync{});
    s.app.update();
    EXPECT_EQ(s.builds(), 1u);
    EXPECT_NE(s.world().get<NeedsEquipmentAppearanceSync>(second), nullptr);
    s.app.update();
    EXPECT_EQ(s.builds(), 2u);
    EXPECT_EQ(s.world().get<NeedsEquipmentAppearanceSync>(second), nullptr);
    s.app.update();
    EXPECT_EQ(s.builds(), 2u);
}

// With no local body the marker is still removed, so it does not come up again each frame. With a
// body but no recipe there is nothing to build from, and the old root keeps its visual state.
TEST(LocalRespawn, NothingIsBuiltWithoutALocalBodyOrItsRecipe) {
    Stage none;
    const engine::Entity marked = none.world().spawn(NeedsEquipmentAppearanceSync{});
    none.app.update();
    EXPECT_EQ(none.builds(), 0u);
    EXPECT_EQ(none.world().get<NeedsEquipmentAppearanceSync>(marked), nullptr);

    Stage bare;
    const engine::Entity root = bare.spawn_local(false);
    bare.world().insert(root, NeedsEquipmentAppearanceSync{});
    bare.app.update();
    EXPECT_EQ(bare.builds(), 0u);
    EXPECT_TRUE(bare.world().is_alive(root));
    EXPECT_NE(bare.world().get<LocalPlayerVisualState>(root), nullptr);
}

TEST(LocalRespawn, AFailedBuildLeavesTheOldBodyWhole) {
    Stage s;
    const engine::Entity old = s.spawn_local();
    s.world().insert(old, NeedsEquipmentAppearanceSync{});
    // The failing build is still counted, so one build with the old root in place means it was
    // tried and gave no body.
    s.log->fail = true;
    s.app.update();
    EXPECT_EQ(s.builds(), 1u);
    // Compares the entity itself and not just the count, so a replacement body would not pass.
    ASSERT_EQ(s.roots(), std::vector<engine::Entity>{old});
    EXPECT_NE(s.world().get<TaxiPassenger>(old), nullptr);
    EXPECT_EQ(s.entities_with<engine::ChildOf>().size(), 1u);
}

TEST(LocalRespawn, AppliedSettingsRespawnOnceEachButNotOnTheFirstFrame) {
    Stage s;
    s.spawn_local();
    // Looks the resource up on each call, so no pointer is held across an update.
    auto options = [&] { return s.world().get_resource_mut<dfm::option_plus::DfmOptionPlusState>(); };
    options()->change_counter = 5;  // loaded settings: nothing to show anew
    s.app.update();
    EXPECT_EQ(s.builds(), 0u);
    ++options()->change_counter;  // applied, costume option unchanged
    s.app.update();
    EXPECT_EQ(s.builds(), 1u);
    s.app.update();
    EXPECT_EQ(s.builds(), 1u);
    // This toggle turns the costume option on. With it the body cosmetic set below is shown, so
    // ROBE in the request proves that the respawn read the new settings.
    options()->settings.others_toggles_2000[0] = true;
    ++options()->change_counter;
    yeln_protocol::items::CosmeticEquipmentDto robe;
    robe.slot_key = "body";
    robe.equipment_stem = "ROBE";
    s.world().get_resource_mut<yeln_client::dfm_equip_ui::EquippedCosmeticsState>()->items["body"] = robe;
    s.app.update();
    ASSERT_EQ(s.builds(), 2u);
    EXPECT_EQ(s.last_request()->body_stem, "ROBE");
}

}  // namespace
