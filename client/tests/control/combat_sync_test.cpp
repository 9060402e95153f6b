// The target faceplate following the selection, written only on change, and
// the combat state emptied when the world is left or the character changes.

#include <gtest/gtest.h>

#include "control/combat_sync.hpp"

using namespace yeln_client;
using namespace yeln_client::net::combat_sync;
using yeln_dfm_client::controller::hud::DfmTargetHudState;

namespace {

// Runs the faceplate system alone, so what the HUD holds after a frame comes from the selection
// and the spawned entities. The constructor creates both resources, which the accessors
// dereference without a check.
struct HudApp {
    engine::App app;
    HudApp() {
        app.init_resource<SelectedTarget>();
        app.init_resource<DfmTargetHudState>();
        app.add_systems(engine::Update, sync_selected_target_hud);
    }
    engine::World& world() { return app.world(); }
    const DfmTargetHudState& hud() { return *world().get_resource<DfmTargetHudState>(); }
    const SelectedTarget& selected() { return *world().get_resource<SelectedTarget>(); }
    // Replaces the whole selection, so no id of an earlier target stays set beside the new one,
    // then runs the one frame in which the HUD follows it.
    void select(SelectedTarget s) {
        *world().get_resource_mut<SelectedTarget>() = std::move(s);
        app.update();
    }
};

SelectedTarget mob(std::string id) {
    SelectedTarget s;
    s.mob_id = std::move(id);
    return s;
}

}  // namespace

TEST(CombatSync, TheFaceplateShowsTheSelectionAndIsWrittenOnlyOnChange) {
    HudApp t;
    // Five hit points with a maximum of 0 is the edge case here: the ratio has to come out as 0
    // instead of a division by zero.
    t.world().spawn(net::server_event_apply::RemoteMob{.id = "m", .display_name = "Boar", .level = 4, .current_hp = 5,
                                                  .max_hp = 0},
                    engine::Transform{});
    t.select(mob("m"));
    EXPECT_EQ(t.hud().kind, "mob");
    EXPECT_EQ(t.hud().name, "Boar");
    EXPECT_EQ(t.hud().level, 4u);
    EXPECT_EQ(t.hud().hp_ratio, 0.0) << "no maximum: an empty bar";
    EXPECT_EQ(t.hud().mp_ratio, 0.0);
    // Comparing HUD values could not reveal a rewrite with equal contents. The change tick of the
    // resource's box does, since it moves on a write even when the value stays the same.
    const auto changed = [&] { return t.world().resource_box(engine::type_id<DfmTargetHudState>())->changed; };
    const auto tick = changed();
    t.app.update();
    EXPECT_EQ(changed(), tick) << "an unchanged target is not rewritten";

    // An NPC has no hit points to show, so both bars are full, unlike the monster above, whose
    // missing maximum gave an empty one.
    net::server_event_apply::RemoteNpc npc;
    npc.id = "n";
    npc.display_name = "Smith";
    t.world().spawn(npc, engine::Transform{});
    SelectedTarget smith;
    smith.npc_id = "n";
    t.select(smith);
    EXPECT_EQ(t.hud().kind, "npc");
    EXPECT_FALSE(t.hud().level) << "no level for an NPC";
    EXPECT_EQ(t.hud().hp_ratio, 1.0);
    EXPECT_EQ(t.hud().mp_ratio, 1.0);

    net::server_event_apply::RemotePlayer rider;
    rider.character_id = "p";
    // Having a host is what marks this player as a passenger. The system then writes back to the
    // selection as well as to the HUD, and both are clear after the same frame.
    rider.taxi_host_character_id = "host";
    t.world().spawn(rider, engine::GlobalTransform{});
    SelectedTarget p;
    p.player_id = "p";
    t.select(p);
    EXPECT_FALSE(t.selected().player_id) << "a taxi passenger is deselected";
    EXPECT_FALSE(t.hud().target_id);

    // No spawned monster has this id. The stale selection is removed, not kept in case the monster
    // returns.
    t.select(mob("gone"));
    EXPECT_FALSE(t.selected().mob_id) << "a monster that no longer exists is dropped";
    // Compares the whole state with a default one, so a name, level or ratio left over from an
    // earlier target would fail here.
    t.select(SelectedTarget{});
    EXPECT_EQ(t.hud(), DfmTargetHudState{});
}

// Default resources for the two reset tests below. It must run before the first update, and before
// the tests fetch these resources to fill them.
void init_combat_state(engine::App& app) {
    app.init_resource<net::predicted_actions::PredictedLocalPlayerActions>();
    app.init_resource<LocalSkillCombatState>();
    app.init_resource<SelectedTarget>();
    app.init_resource<charge::ActiveCharge>();
    app.init_resource<charge::MovementLocked>();
    app.init_resource<yeln_dfm_client::controller::skill::DfmSkillState>();
    app.init_resource<PendingMiningApproach>();
}

// The reset system is added straight to Update, so the single update stands for leaving the world
// and no state change is needed. Before it each piece of state is given a value that differs from
// its default, otherwise the checks after it would prove nothing.
TEST(CombatSync, LeavingTheWorldEndsTheChargeAndTheSelectionButKeepsCooldowns) {
    engine::App app;
    init_combat_state(app);
    app.add_systems(engine::Update, reset_combat_sync_state);
    auto& w = app.world();
    const auto id = *yeln_types::CharacterId::parse("0a1b2c3d-0000-4000-8000-000000000068");
    auto* combat = w.get_resource_mut<LocalSkillCombatState>();
    // Set before the cooldown starts: start_skill_cooldown takes no character, and the entry is
    // looked up under this id at the end.
    combat->character_id = id;
    combat->active_skill = 101;
    // Started at 0 s for 3 s, so the stored value is the time the skill is ready again, 3.0, not
    // the time left.
    combat->start_skill_cooldown(101, 0.0, 3.0);
    w.get_resource_mut<SelectedTarget>()->mob_id = "m";
    w.get_resource_mut<charge::ActiveCharge>()->skill_id = 103;
    w.get_resource_mut<charge::ActiveCharge>()->charge_seconds = 2.0f;
    w.get_resource_mut<charge::MovementLocked>()->locked = true;
    w.get_resource_mut<yeln_dfm_client::controller::skill::DfmSkillState>()->pending_skill = 102;
    w.get_resource_mut<PendingMiningApproach>()->mob_id = "vein";
    w.get_resource_mut<net::predicted_actions::PredictedLocalPlayerActions>()->reset_for_scene(10300);
    app.update();
    EXPECT_FALSE(w.get_resource<charge::ActiveCharge>()->running());
    EXPECT_FALSE(w.get_resource<charge::MovementLocked>()->locked);
    EXPECT_FALSE(w.get_resource<SelectedTarget>()->any());
    EXPECT_FALSE(w.get_resource<yeln_dfm_client::controller::skill::DfmSkillState>()->pending_skill);
    EXPECT_FALSE(w.get_resource<PendingMiningApproach>()->mob_id);
    EXPECT_FALSE(w.get_resource<net::predicted_actions::PredictedLocalPlayerActions>()->authoritative_scene_id);
    const auto* after = w.get_resource<LocalSkillCombatState>();
    EXPECT_FALSE(after->active_skill);
    EXPECT_FALSE(after->character_id);
    // The current character is cleared but its entry in the map is not. Had the reset erased it,
    // at() would throw and the test would fail too.
    EXPECT_EQ(after->ready_at_by_character.at(id).at(101), 3.0) << "the cooldowns stay";
}

TEST(CombatSync, ALostWorldSessionOrAnotherCharacterEmptiesTheCombatState) {
    engine::App app;
    init_combat_state(app);
    app.add_message<yeln_net_client::WorldDisconnected>();
    app.insert_resource(yeln_net_client::SelectedCharacterSession{});
    app.add_systems(engine::PreUpdate, sync_local_skill_combat_character);
    // The explicit order makes the reset run after the character has been brought up to date in
    // the same frame. Without it the two systems would have no fixed order within PreUpdate.
    app.add_systems(engine::PreUpdate,
                    engine::system(reset_combat_state_on_session_end).after(sync_local_skill_combat_character));
    auto& w = app.world();
    const auto first = *yeln_types::CharacterId::parse("0a1b2c3d-0000-4000-8000-000000000001");
    const auto second = *yeln_types::CharacterId::parse("0a1b2c3d-0000-4000-8000-000000000002");
    // Fills the state again before each reset, as the previous one has emptied it. The cooldown is
    // filed under the current character, so a frame must have adopted the selected character
    // first.
    const auto fight = [&] {
        auto* combat = w.get_resource_mut<LocalSkillCombatState>();
        combat->active_skill = 101;
        combat->next_repeat_at = 9.0;
        combat->start_skill_cooldown(101, 0.0, 3.0);
        w.get_resource_mut<SelectedTarget>()->mob_id = "m";
        w.get_resource_mut<charge::ActiveCharge>()->skill_id = 103;
        w.get_resource_mut<charge::ActiveCharge>()->charge_seconds = 2.0f;
        w.get_resource_mut<charge::MovementLocked>()->locked = true;
        w.get_resource_mut<yeln_dfm_client::controller::skill::DfmSkillState>()->pending_skill = 102;
        w.get_resource_mut<net::predicted_actions::PredictedLocalPlayerActions>()->reset_for_scene(10300);
        w.get_resource_mut<net::predicted_actions::PredictedLocalPlayerActions>()->record_legacy("ATTACK");
    };
    // Holds the checks common to both resets. The character id is checked separately, since a lost
    // session keeps it and a change of character replaces it.
    const auto emptied = [&](const char* when) {
        EXPECT_FALSE(w.get_resource<charge::ActiveCharge>()->running()) << when;
        EXPECT_FALSE(w.get_resource<charge::MovementLocked>()->locked) << when;
        EXPECT_FALSE(w.get_resource<SelectedTarget>()->any()) << when;
        EXPECT_FALSE(w.get_resource<yeln_dfm_client::controller::skill::DfmSkillState>()->pending_skill) << when;
        const auto* predicted = w.get_resource<net::predicted_actions::PredictedLocalPlayerActions>();
        EXPECT_FALSE(predicted->authoritative_scene_id) << when;
        EXPECT_TRUE(predicted->legacy_actions.empty()) << when;
        EXPECT_FALSE(w.get_resource<LocalSkillCombatState>()->active_skill) << when;
        EXPECT_EQ(w.get_resource<LocalSkillCombatState>()->next_repeat_at, 0.0) << when;
    };

    // This frame adopts the first character before the fight begins, so that the cooldown is filed
    // under the first id.
    w.get_resource_mut<yeln_net_client::SelectedCharacterSession>()->character_id = first;
    app.update();
    fight();
    // A control frame with no disconnect and no new character. It shows that the later resets come
    // from those events and not from the systems merely running.
    app.update();
    EXPECT_EQ(w.get_resource<SelectedTarget>()->mob_id, "m") << "an ordinary frame keeps the fight";
    EXPECT_TRUE(w.get_resource<charge::ActiveCharge>()->running());

    // Written between frames, so the reset reads it in PreUpdate of the next update.
    w.get_resource_mut<engine::Messages<yeln_net_client::WorldDisconnected>>()->write({});
    app.update();
    emptied("after the world session closed");
    EXPECT_EQ(w.get_resource<LocalSkillCombatState>()->character_id, first) << "the same character stays selected";

    fight();
    // No new disconnect message is written this time, so the change of character alone has to
    // cause the reset.
    w.get_resource_mut<yeln_net_client::SelectedCharacterSession>()->character_id = second;
    app.update();
    emptied("after the character changed");
    const auto* combat = w.get_resource<LocalSkillCombatState>();
    EXPECT_EQ(combat->character_id, second);
    EXPECT_EQ(combat->ready_at_by_character.at(first).at(101), 3.0) << "the first character's cooldowns stay";
    // Changing character does not even create an empty entry for the second one; its cooldowns
    // start with the first skill it uses.
    EXPECT_FALSE(combat->ready_at_by_character.contains(second)) << "and do not apply to the second";
}
