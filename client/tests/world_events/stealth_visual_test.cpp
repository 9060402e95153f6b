// The assassin's stealth silhouette: the hidden character wears its own
// copies of its body materials, the characters that share them keep theirs,
// and ending the stealth puts the shared ones back and drops the copies.

#include <gtest/gtest.h>

#include "../support/server_event_fixture.hpp"
#include "engine/render/material.hpp"
#include "world_events/arms/skill_hits.hpp"
#include "world_events/stealth_visual.hpp"

using namespace yeln_client;
using namespace yeln_client::net::server_event_apply;
using gpu_animated_thing_material::GpuAnimatedThingMaterial;
using Wears = engine::MeshMaterial3d<GpuAnimatedThingMaterial>;

namespace {

// Two characters with the same look. The hero's parts form a chain, with the arm below the head,
// so hiding has to walk down the whole tree and not just the direct children.
struct Bodies {
    engine::World w;
    engine::Handle<GpuAnimatedThingMaterial> skin, cloth;
    engine::Entity hero, hero_head, hero_arm, twin, twin_head;
    Bodies() {
        auto& store = w.init_resource<engine::Assets<GpuAnimatedThingMaterial>>();
        GpuAnimatedThingMaterial lit;
        // These starting values differ from the ones the silhouette sets, so each change, and each
        // value put back, can be seen.
        lit.uniform.base_color = {0.8f, 0.7f, 0.6f, 1.0f};
        lit.uniform.fog_params.w = 0.5f;
        lit.alpha_mode = engine::AlphaMode::Mask;
        skin = store.add(lit);
        // The contents equal those of the skin, but it is a second asset with its own handle.
        // Materials count as distinct by handle, not by value.
        cloth = store.add(lit);
        // Two characters of one look: the head material is shared between them.
        hero = w.spawn(Wears{cloth});
        hero_head = w.spawn(Wears{skin}, engine::ChildOf{hero});
        hero_arm = w.spawn(Wears{skin}, engine::ChildOf{hero_head});
        twin = w.spawn(Wears{cloth});
        twin_head = w.spawn(Wears{skin}, engine::ChildOf{twin});
    }
    engine::Assets<GpuAnimatedThingMaterial>& store() {
        return *w.get_resource_mut<engine::Assets<GpuAnimatedThingMaterial>>();
    }
    // Returns the handle by value, so a result kept from before a change can be compared with what
    // the part wears later.
    engine::Handle<GpuAnimatedThingMaterial> worn(engine::Entity e) { return w.get<Wears>(e)->handle; }
    // The result is dereferenced unchecked: the part must wear a material that is still in the
    // store.
    const GpuAnimatedThingMaterial& material(engine::Entity e) { return *store().get(worn(e)); }
};

}  // namespace

// Hiding swaps each part's handle for a private copy and keeps what is needed to undo it in a
// component on the root. Changing the shared material in place would fade the twin too, which is
// why the twin is checked along with the hero.
TEST(StealthVisual, TheHiddenCharacterWearsItsOwnSilhouetteAndGetsTheSharedMaterialsBack) {
    Bodies b;
    update_assassin_hidden_visual(b.w, b.hero, true);
    const auto* visual = b.w.get<AssassinHiddenVisual>(b.hero);
    ASSERT_NE(visual, nullptr);
    // Three parts wear two materials, so two copies are made: one for the cloth of the root and
    // one for the skin that head and arm share.
    EXPECT_EQ(visual->materials.size(), 2u) << "one copy per distinct material";
    EXPECT_EQ(b.worn(b.hero_head), b.worn(b.hero_arm)) << "parts that shared a material share its copy";
    EXPECT_NE(b.worn(b.hero_head), b.skin);
    EXPECT_NE(b.worn(b.hero), b.cloth);
    const auto& ghost = b.material(b.hero_arm);
    // The base colour is replaced, not tinted: white at 0.55 opacity instead of (0.8, 0.7, 0.6,
    // 1). Blend mode is needed for that opacity to show, since Mask only keeps or drops a pixel.
    EXPECT_EQ(ghost.uniform.base_color, glm::vec4(1, 1, 1, 0.55f));
    EXPECT_EQ(ghost.uniform.fog_params.w, 0.0f);
    EXPECT_EQ(ghost.uniform.lighting.unlit, 2.0f);
    EXPECT_EQ(ghost.alpha_mode, engine::AlphaMode::Blend);
    // The twin, and the shared material itself, are untouched.
    EXPECT_EQ(b.worn(b.twin_head), b.skin);
    EXPECT_EQ(b.material(b.twin_head).alpha_mode, engine::AlphaMode::Mask);
    EXPECT_EQ(b.material(b.twin_head).uniform.base_color, glm::vec4(0.8f, 0.7f, 0.6f, 1.0f));

    const auto copy = b.worn(b.hero_head);
    // A second hide must leave the copies alone. If it took them for the originals, the show below
    // would restore silhouettes instead of the shared materials.
    update_assassin_hidden_visual(b.w, b.hero, true);
    EXPECT_EQ(b.worn(b.hero_head), copy) << "nothing is hidden twice";

    update_assassin_hidden_visual(b.w, b.hero, false);
    EXPECT_EQ(b.w.get<AssassinHiddenVisual>(b.hero), nullptr);
    EXPECT_EQ(b.worn(b.hero), b.cloth);
    EXPECT_EQ(b.worn(b.hero_head), b.skin);
    EXPECT_EQ(b.worn(b.hero_arm), b.skin);
    // The handle was saved before the show, as no part leads to the copy any more. Without the
    // removal, each stealth would leave its copies in the store.
    EXPECT_FALSE(b.store().contains(copy)) << "the copy is dropped";
    EXPECT_EQ(b.material(b.hero_head).alpha_mode, engine::AlphaMode::Mask);
}

TEST(StealthVisual, ShowingANeverHiddenBodyOrOneThatLostAPartIsSafe) {
    Bodies b;
    update_assassin_hidden_visual(b.w, b.twin, false);
    EXPECT_EQ(b.worn(b.twin_head), b.skin) << "never hidden: nothing changes";

    update_assassin_hidden_visual(b.w, b.hero, true);
    const auto copy = b.worn(b.hero_head);
    // The arm goes away while it is hidden, so the undo meets a part that no longer exists. It has
    // to pass over that part, still restore the others and still drop the copy the arm shared with
    // the head.
    b.w.despawn(b.hero_arm);
    update_assassin_hidden_visual(b.w, b.hero, false);
    EXPECT_EQ(b.worn(b.hero_head), b.skin) << "the remaining parts are restored";
    EXPECT_FALSE(b.store().contains(copy));

    // A root whose parts wear nothing gets no marker.
    const engine::Entity bare = b.w.spawn(engine::Transform{});
    // With no material to copy there is nothing to undo, so the root must not be marked as hidden.
    update_assassin_hidden_visual(b.w, bare, true);
    EXPECT_EQ(b.w.get<AssassinHiddenVisual>(bare), nullptr);
}

// The same change driven by the server's buff event instead of a direct call: the stealth skill
// hides its target while the status is persistent, and the same event without persistence shows it
// again.
TEST(StealthVisual, TheStealthBuffHidesItsTargetWhilePersistentAndShowsItAfter) {
    engine::App app;
    server_event_fixture::build_app(app, client_state::ClientState::InGame, "SCENE\\TEST",
                                    yeln_types::CharacterId::parse("0a1b2c3d-0000-4000-8000-000000000069"));
    // The silhouette copies come from this store, so the app needs it before the first stealth
    // event.
    app.init_resource<engine::Assets<GpuAnimatedThingMaterial>>();
    app.init_resource<yeln_dfm_client::skill_data::DfmSkillDataBundle>();
    auto& w = app.world();
    const auto skin = w.get_resource_mut<engine::Assets<GpuAnimatedThingMaterial>>()->add(GpuAnimatedThingMaterial{});
    RemotePlayer remote;
    remote.character_id = "other";
    const engine::Entity other = w.spawn(remote, engine::Transform::from_xyz(0, 0, 10));
    // Only the child wears a material, while the buff names the player. The marker is still
    // expected on the player, the root of the tree.
    const engine::Entity body = w.spawn(Wears{skin}, engine::ChildOf{other});

    yeln_protocol::combat::BuffAppliedEvent stealth;
    stealth.caster_character_id = "other";
    stealth.target_character_id = "other";
    stealth.skill_id = HIDDEN_ASSASSIN_SKILL;
    // The duration is zero in both events, so persistence alone decides between hiding and
    // showing.
    stealth.duration_seconds = 0.0f;
    stealth.persistent = true;
    ASSERT_TRUE(server_event_fixture::send_world_events(app, {yeln_protocol::server_to_client::ServerToClient{stealth}}));
    EXPECT_NE(w.get<Wears>(body)->handle, skin);
    EXPECT_NE(w.get<AssassinHiddenVisual>(other), nullptr);
    stealth.persistent = false;
    ASSERT_TRUE(server_event_fixture::send_world_events(app, {yeln_protocol::server_to_client::ServerToClient{stealth}}));
    EXPECT_EQ(w.get<Wears>(body)->handle, skin);
    EXPECT_EQ(w.get<AssassinHiddenVisual>(other), nullptr);
}
