// The portrait and preview models: the shared stage operations, the
// spawn-then-ready handshake of the hero and target portraits, the
// equipment window's dressing rules and the tooltip and watch previews.

#include <gtest/gtest.h>

#include <functional>

#include <engine/log/log.hpp>

#include "characters/npc_activation.hpp"
#include "core/equipment_tooltip_request.hpp"
#include "core/local_body_status.hpp"
#include "core/party_ui_state.hpp"
#include "core/remote_mob.hpp"
#include "core/remote_npc.hpp"
#include "core/remote_player.hpp"
#include "core/render_layers.hpp"
#include "portrait_stage_fixture.hpp"
#include "scene/scene_markers.hpp"
#include "yeln_dfm_client/controller/option_plus.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"

using namespace portrait_stage;
using engine::Entity;
using engine::RenderLayers;
using net::server_event_apply::RemoteMob;
using net::server_event_apply::RemoteNpc;
using net::server_event_apply::RemotePlayer;

namespace {

// A dressed recipe in which the body stem alone varies. Hands and helmet stay unset so that a test
// can add them and see the change. The frame prefix stays PH101 even for an M_BODY2 body, which
// lets the costume weapon test tell a prefix worked out from the body from one copied out of the
// recipe.
CharacterAppearanceRecipe recipe(std::string body = "M_BODY11001") {
    CharacterAppearanceRecipe r;
    r.body_stem = std::move(body);
    r.body_texture_stem = "M_BODY11001";
    r.head_stem = "M_HEAD11001";
    r.head_texture_stem = "M_HEAD11001";
    r.hair_stem = "M_HAIR11001";
    r.hair_texture_stem = "M_HAIR11001_1";
    r.pants_stem = "M_PANTS11001";
    r.pants_texture_stem = "M_PANTS11001";
    r.foot_stem = "M_FOOT11001";
    r.foot_texture_stem = "M_FOOT11001";
    r.frame_prefix = "PH101";
    return r;
}

// Runs the callback against a command buffer and applies it at once, so the effects can be checked
// on the next line. Inside the callback the world is still in its old state.
void apply(engine::World& world, auto&& f) {
    engine::CommandQueue queue;
    engine::Commands commands(world, queue);
    f(commands);
    queue.apply(world);
}

// Reading the events also empties them, so each call reports what changed since the previous one.
// Tests call it and discard the result to clear the changes made by their own setup.
bool has_modified(engine::Assets<GpuAnimatedThingMaterial>& store) {
    for (const auto& e : store.drain_events())
        if (e.kind == engine::AssetEventKind::Modified) return true;
    return false;
}

}  // namespace

// ---- shared operations -------------------------------------------------------

TEST(PortraitOperations, LayersAreWrittenOnlyWhereTheyDifferButEveryChildIsVisited) {
    // Root and middle are already on layer 2, the leaf is on another layer and the last entity has
    // none. The two that need a write lie below two that do not, so a walk that stopped at a
    // matching node would miss them.
    engine::World w;
    const Entity root = w.spawn(RenderLayers::layer(2), engine::Name{"root"});
    const Entity middle = w.spawn(RenderLayers::layer(2), engine::ChildOf{root});
    const Entity leaf = w.spawn(RenderLayers::layer(0), engine::ChildOf{middle});
    const Entity bare = w.spawn(engine::ChildOf{middle});
    engine::log::Capture logs;
    apply(w, [&](engine::Commands& c) { set_layers_recursive(c, w, root, RenderLayers::layer(2)); });
    EXPECT_EQ(*w.get<RenderLayers>(leaf), RenderLayers::layer(2));
    EXPECT_EQ(*w.get<RenderLayers>(bare), RenderLayers::layer(2));
    // Two writes, for the leaf and the bare entity. Neither has a name, hence the same count for
    // the placeholder; the named root is not among them.
    EXPECT_EQ(logs.count_containing("[PORTRAIT] Setting layer {2} on entity"), 2u);
    EXPECT_EQ(logs.count_containing("(Unnamed)"), 2u);

    // Nothing left to write; a gone entity still logs and its insert is dropped.
    logs.clear();
    apply(w, [&](engine::Commands& c) { set_layers_recursive(c, w, root, RenderLayers::layer(2)); });
    EXPECT_EQ(logs.count_containing("Setting layer"), 0u);
    // A despawned entity has no layers to compare, so it counts as different: the line is logged,
    // then the insert finds no entity and must not bring it back.
    w.despawn(bare);
    apply(w, [&](engine::Commands& c) { set_layers_recursive(c, w, bare, RenderLayers::of({0, 13})); });
    EXPECT_EQ(logs.count_containing("Setting layer {0, 13}"), 1u);
    EXPECT_FALSE(w.is_alive(bare));
}

TEST(PortraitOperations, DespawnAndCountCoverTheWholeHierarchy) {
    engine::World w;
    // Four entities in three levels: the root, two children and one grandchild. The count leaves
    // out the starting entity, which makes three.
    const Entity root = w.spawn(engine::Transform{});
    const Entity child = w.spawn(engine::ChildOf{root});
    const Entity grandchild = w.spawn(engine::ChildOf{child});
    w.spawn(engine::ChildOf{root});
    std::size_t count = 0;
    // The result is added to the counter passed in, so the caller must start it at zero. The
    // second call reuses the counter at 3 and adds nothing for a childless entity.
    count_children(w, root, count);
    EXPECT_EQ(count, 3u);
    count_children(w, grandchild, count);
    EXPECT_EQ(count, 3u);  // childless: unchanged

    // Captured across both despawns: neither the real one nor the repeat on a dead root may log
    // anything.
    engine::log::Capture logs;
    apply(w, [&](engine::Commands& c) { despawn_recursive(c, w, root); });
    EXPECT_FALSE(w.is_alive(root) || w.is_alive(child) || w.is_alive(grandchild));
    apply(w, [&](engine::Commands& c) { despawn_recursive(c, w, root); });  // already gone: nothing happens
    EXPECT_EQ(logs.records().size(), 0u);
}

TEST(PortraitOperations, StudioLightingWritesOnlyMaterialsThatLeftTheStudioState) {
    Stage s;
    std::optional<Entity> root;
    apply(s.world, [&](engine::Commands& c) { root = s.record(c, {}); });
    auto& bodies = *s.world.get_resource_mut<engine::Assets<GpuAnimatedThingMaterial>>();
    auto& weapons = *s.world.get_resource_mut<engine::Assets<SceneMeshMaterial>>();
    // The body mesh comes first among the root's descendants; its material handle is kept to look
    // at the same material after each pass.
    const auto body_handle =
        s.world.get<engine::MeshMaterial3d<GpuAnimatedThingMaterial>>(s.world.descendants(*root)[0])->handle;
    // Gives the material a grid texture that the studio pass has to release. Taking it for writing
    // marks it modified, so the events are drained before the pass is measured.
    bodies.get_mut(body_handle.id())->point_light_ambient = engine::Handle<engine::Image>::fixed(7);
    (void)has_modified(bodies);

    // Body and the weapon under it both switch, grid textures released.
    apply_preview_studio_lighting_recursive(s.world, *root);
    EXPECT_TRUE(s.tree_studio_lit(*root));
    EXPECT_TRUE(has_modified(bodies));
    // The studio state in numbers: full white ambient, the unlit flag at 1, the first fog
    // component at 0 and no point light texture.
    const auto& lit = bodies.get(body_handle.id())->uniform;
    EXPECT_EQ(lit.lighting.ambient, glm::vec3(1.0f));
    EXPECT_EQ(lit.lighting.unlit, 1.0f);
    EXPECT_EQ(lit.fog_params.x, 0.0f);
    EXPECT_FALSE(bodies.get(body_handle.id())->point_light_ambient);

    // Already in the studio state: not fetched for writing.
    apply_preview_studio_lighting_recursive(s.world, *root);
    // A second pass must raise no Modified event. Fetching a material for writing raises one even
    // if no value changes, so the pass has to compare before it fetches.
    EXPECT_FALSE(has_modified(bodies));

    // Only the light direction differs: rewritten in full.
    auto* body = bodies.get_mut(body_handle.id());
    // Every other lighting value still matches, and the fog's first component is already 0, so the
    // direction alone has to trigger the rewrite. The remaining fog values are set to recognisable
    // numbers to show that they survive it.
    body->uniform.lighting.light_dir = {1.0f, 0.0f, 0.0f};
    body->uniform.fog_params = {0.0f, 3.0f, 9.0f, 0.5f};
    (void)has_modified(bodies);
    apply_preview_studio_lighting_recursive(s.world, *root);
    EXPECT_TRUE(has_modified(bodies));
    EXPECT_EQ(bodies.get(body_handle.id())->uniform.lighting.light_dir, glm::vec3(0.0f, -1.0f, 0.0f));
    // The fog's other three components are left as they were.
    EXPECT_EQ(bodies.get(body_handle.id())->uniform.fog_params, glm::vec4(0.0f, 3.0f, 9.0f, 0.5f));
    (void)weapons;
}

TEST(PortraitOperations, FreezingStopsPlaybackAndImagesStartTransparent) {
    engine::World w;
    // Two instances with the same playback, one with a pose and one without. The pose is what
    // marks a model as something to freeze.
    const Entity model = w.spawn(runtime_thing_asset::AnimatedThingInstance{.time = 3.0f, .speed = 1.5f},
                                 runtime_thing_asset::AnimatedThingPose{});
    const Entity plain = w.spawn(runtime_thing_asset::AnimatedThingInstance{.time = 3.0f, .speed = 1.5f});
    freeze_portrait_model_pose(w, model);  // clip not loaded: speed and time only
    freeze_portrait_model_pose(w, plain);  // no pose: left alone
    EXPECT_EQ(w.get<runtime_thing_asset::AnimatedThingInstance>(model)->speed, 0.0f);
    // The time is set even though no clip is loaded, so the model already stands at the frozen
    // moment when its clip can be sampled.
    EXPECT_EQ(w.get<runtime_thing_asset::AnimatedThingInstance>(model)->time, FROZEN_POSE_TIME);
    EXPECT_EQ(w.get<runtime_thing_asset::AnimatedThingInstance>(plain)->speed, 1.5f);

    const engine::Image image = create_portrait_image(128);
    EXPECT_EQ(image.width, 128u);
    EXPECT_EQ(image.height, 128u);
    EXPECT_TRUE(image.render_target);
    EXPECT_EQ(image.format, engine::gpu::TextureFormat::Rgba8UnormSrgb);
    // 128 by 128 pixels of four bytes each make 65536. With all bytes zero the alpha is zero too,
    // so the portrait shows nothing until it is first rendered.
    ASSERT_EQ(image.data.size(), 65536u);
    EXPECT_TRUE(std::ranges::all_of(image.data, [](std::uint8_t b) { return b == 0; }));
}

TEST(PortraitOperations, RetriesBackOffAndTheFirstFailureIsTheOneReported) {
    // The retry counts frames through the calls to due(), so it is asked once per frame. Each
    // failure doubles the number of frames skipped: 1, 2, 4, 8, then 16, which puts the attempts
    // at 0, 2, 5, 10, 19 and 36.
    RetryBackoff retry;
    std::vector<int> attempts;
    int reported = 0;
    for (int frame = 0; frame < 40; ++frame)
        if (retry.due()) {
            attempts.push_back(frame);
            // failed() is true for the first failure alone, so the sum over six failures is one;
            // callers use it to warn once.
            reported += retry.failed();
        }
    EXPECT_EQ(attempts, (std::vector<int>{0, 2, 5, 10, 19, 36}));
    EXPECT_EQ(reported, 1);
    // A success drops the wait that is still pending, so the next attempt is due at once.
    retry.succeeded();
    EXPECT_TRUE(retry.due());
}

// ---- hero portrait --------------------------------------------------------------

namespace {

// The first frame asks for one stand-in on the stage, the next readies it on
// the layer with the camera on, and later frames keep it.
template <class Model>
void expect_stand_in_shown(Stage& s, Entity camera, glm::vec3 stage, std::uint32_t layer,
                           const std::function<void()>& frame) {
    frame();
    ASSERT_EQ(s.calls.size(), 1u);
    EXPECT_EQ(s.calls[0].kind, "stand_in");
    EXPECT_EQ(s.calls[0].position, stage);
    frame();
    const auto models = s.with<Model>();
    ASSERT_EQ(models.size(), 1u);
    EXPECT_TRUE(s.tree_on(models[0], RenderLayers::layer(layer)));
    EXPECT_TRUE(s.active(camera));
    frame();
    EXPECT_EQ(s.calls.size(), 1u);
}

}  // namespace

// The stage is declared first because the camera and player initialisers use its world, and
// members are initialised in order of declaration.
struct HeroPortraitSystem : ::testing::Test {
    Stage s;
    Entity camera = s.camera<HeroPortraitCamera>();
    Entity player = s.world.spawn(PlayerCharacter{}, PlayerAppearanceRecipe{recipe()});
    void frame() { tick_hero_portrait_model(s.world); }
};

TEST_F(HeroPortraitSystem, SpawnedInOneFrameAndReadiedInTheNext) {
    frame();
    ASSERT_EQ(s.calls.size(), 1u);
    // This is the hero stage, 50 units below the origin. The model is turned half round by PI.
    EXPECT_EQ(s.calls[0].position, glm::vec3(0.0f, -50.0f, 0.0f));
    EXPECT_FLOAT_EQ(s.calls[0].yaw, PI);
    const auto models = s.with<HeroPortraitModel>();
    ASSERT_EQ(models.size(), 1u);
    // Not yet readied: still on the world layer, the camera off.
    EXPECT_FALSE(s.tree_on(models[0], RenderLayers::layer(render_layers::HERO_PORTRAIT)));
    EXPECT_FALSE(s.world.get<character_preview::CharacterPreview>(models[0]));
    EXPECT_FALSE(s.active(camera));

    frame();
    EXPECT_TRUE(s.tree_on(models[0], RenderLayers::layer(render_layers::HERO_PORTRAIT)));
    EXPECT_TRUE(s.tree_studio_lit(models[0]));
    // The animation set is taken off when the model is readied, so nothing goes on choosing clips
    // for a portrait meant to stand still.
    EXPECT_FALSE(s.world.get<player_animation::PlayerAnimationSet>(models[0]));
    EXPECT_TRUE(s.active(camera));
    // The camera starts at the origin and is moved next to the model at y = -50 in the same frame
    // that switches it on.
    EXPECT_LT(s.world.get<engine::Transform>(camera)->translation.y, -45.0f);  // on the stage

    frame();
    frame();
    EXPECT_EQ(s.calls.size(), 1u);
    // The same entity as before, not an equal replacement: further frames with an unchanged recipe
    // leave the model alone.
    EXPECT_EQ(s.with<HeroPortraitModel>(), models);
}

TEST_F(HeroPortraitSystem, ARecipeChangeRebuildsAndALostPlayerClears) {
    frame();
    frame();
    const auto first = s.with<HeroPortraitModel>();
    auto changed = recipe();
    changed.helmet_stem = "M_HELMET1";  // an optional field going from none to some
    // Inserting again replaces the component, and the portrait notices by comparing recipes. The
    // change takes two frames: the first finds no model left, the second has the new one, so the
    // stage is empty for a frame in between.
    s.world.insert(player, PlayerAppearanceRecipe{changed});
    frame();  // the old model goes
    EXPECT_TRUE(s.with<HeroPortraitModel>().empty());
    frame();  // and the new one comes
    EXPECT_EQ(s.with<HeroPortraitModel>().size(), 1u);
    EXPECT_TRUE(s.with<HeroPortraitModel>() != first);
    EXPECT_EQ(s.calls.size(), 2u);

    // Without a player the model goes and no build is tried, so the count stays at two.
    s.world.despawn(player);
    frame();
    EXPECT_TRUE(s.with<HeroPortraitModel>().empty());
    EXPECT_EQ(s.calls.size(), 2u);
}

TEST_F(HeroPortraitSystem, FailedBuildsBackOffWithOneWarning) {
    s.fail = true;
    engine::log::Capture logs;
    for (int i = 0; i < 20; ++i) frame();
    // Twenty frames of failure must cost far fewer than twenty builds. With the waits of the retry
    // test the attempts fall on frames 0, 2, 5, 10 and 19, five in all; the bounds leave some room
    // around that.
    EXPECT_LT(s.calls.size(), 8u);
    EXPECT_GE(s.calls.size(), 3u);
    EXPECT_EQ(logs.count_containing("could not be built"), 1u);
    s.fail = false;
    // After the failures the next attempt may be many frames off, 17 by the same pattern, so
    // recovery is awaited for up to 40 frames instead of being expected in the next one.
    for (int i = 0; i < 40 && s.with<HeroPortraitModel>().empty(); ++i) frame();
    EXPECT_EQ(s.with<HeroPortraitModel>().size(), 1u);
}

TEST_F(HeroPortraitSystem, AHeroWhoseBodyCannotBeBuiltShowsItsStandIn) {
    s.world.despawn(player);  // no body: the world shows a stand-in where the hero stands
    const Entity figure = s.world.spawn(local_body_status::LocalBodyStandIn{});
    expect_stand_in_shown<HeroPortraitModel>(s, camera, HERO_STAGE, render_layers::HERO_PORTRAIT, [&] { frame(); });

    // The body stands at last: the character replaces the stand-in.
    s.world.despawn(figure);
    s.world.spawn(PlayerCharacter{}, PlayerAppearanceRecipe{recipe()});
    frame();
    frame();
    ASSERT_EQ(s.calls.size(), 2u);
    EXPECT_EQ(s.calls[1].kind, "character");
    EXPECT_EQ(s.with<HeroPortraitModel>().size(), 1u);
}

// ---- target portrait ---------------------------------------------------------------

struct TargetPortrait : ::testing::Test {
    Stage s;
    Entity camera = s.camera<TargetPortraitCamera>();
    Entity npc, player_npc, mob, other;
    void SetUp() override {
        // The selection is set up empty before the first frame; select() later replaces the whole
        // resource, so an id from an earlier choice cannot linger beside the new one.
        s.world.insert_resource(net::combat_sync::SelectedTarget{});
        RemoteNpc archetype;
        archetype.id = "7";
        archetype.npc_body_stem = "NPC_00000001";
        npc = s.world.spawn(archetype);
        RemoteNpc dressed;
        dressed.id = "8";
        // The body mode decides which stem counts: this NPC is drawn as a player-style body from
        // player_body_stem, the one above from npc_body_stem.
        dressed.body_mode = "player_body";
        dressed.player_body_stem = "M_BODY21002";
        player_npc = s.world.spawn(dressed);
        RemoteMob monster;
        monster.id = "m1";
        monster.mob_body_stem = "MOB_00000002";
        mob = s.world.spawn(monster);
        RemotePlayer remote;
        remote.character_id = "c-1";
        // Starts on layer 0 alone, so the reflection test can see the system add the water layer.
        other = s.world.spawn(remote, PlayerAppearanceRecipe{recipe("M_BODY12001")}, RenderLayers::layer(0));
    }
    void select(net::combat_sync::SelectedTarget target) { s.world.insert_resource(std::move(target)); }
    void frame() { tick_target_portrait_camera(s.world); }
};

TEST_F(TargetPortrait, EachKindOfTargetIsBuiltByItsOwnSpawner) {
    struct Case {
        net::combat_sync::SelectedTarget target;
        const char* kind;
        const char* what;
    };
    const std::vector<Case> cases = {
        {{.player_id = "c-1"}, "character", "M_BODY12001"},
        {{.npc_id = "7"}, "archetype", "NPC_00000001"},
        {{.npc_id = "8"}, "player_body", "M_BODY21002"},
        {{.mob_id = "m1"}, "mob", "MOB_00000002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorded calls are cleared between cases but the world is not. From the second case
        // on, the previous target's model is still there, and the check for exactly one model
        // proves that it was replaced.
        s.calls.clear();
        select(c.target);
        frame();
        ASSERT_EQ(s.calls.size(), 1u);
        EXPECT_EQ(s.calls[0].kind, c.kind);
        EXPECT_EQ(s.calls[0].what, c.what);
        frame();
        const auto models = s.with<TargetPortraitModel>();
        ASSERT_EQ(models.size(), 1u);
        EXPECT_TRUE(s.tree_on(models[0], RenderLayers::layer(render_layers::TARGET_PORTRAIT)));
        EXPECT_TRUE(s.active(camera));
    }
}

TEST_F(TargetPortrait, SwitchingFromAnNpcToAMonsterOnConsecutiveFrames) {
    select({.npc_id = "7"});
    frame();
    // Taken after a single frame, so this model was spawned but not readied when the selection
    // changes. It must still be found and removed.
    const Entity pending_npc = s.with<TargetPortraitModel>().at(0);
    select({.mob_id = "m1"});
    frame();
    EXPECT_FALSE(s.world.is_alive(pending_npc));
    // Unlike the hero portrait after a recipe change, the old model goes and the new one is built
    // within one frame.
    ASSERT_EQ(s.calls.size(), 2u);
    EXPECT_EQ(s.calls[1].kind, "mob");
    const auto models = s.with<TargetPortraitModel>();
    ASSERT_EQ(models.size(), 1u);
    // The key holds the kind as well as the id, so an NPC and a monster with the same id would
    // still count as different targets.
    EXPECT_EQ(s.world.get<TargetPortraitModel>(models[0])->key, "mob:m1");
    frame();
    EXPECT_TRUE(s.tree_on(models[0], RenderLayers::layer(render_layers::TARGET_PORTRAIT)));
}

TEST_F(TargetPortrait, AMissingTargetClearsAndRemotePlayersStayInTheReflection) {
    select({.mob_id = "m1"});
    frame();
    frame();
    ASSERT_TRUE(s.active(camera));
    // An id that no entity carries is treated like no target: one frame is enough to clear the
    // model and switch the camera off.
    select({.mob_id = "gone"});
    frame();
    EXPECT_FALSE(s.active(camera));
    EXPECT_TRUE(s.with<TargetPortraitModel>().empty());
    // Drawn in the world and in the water's reflection, with or without a target.
    const RenderLayers world_and_reflection = RenderLayers::of({render_layers::WORLD, render_layers::WATER_REFLECTION});
    // Remote players get both layers from the portrait's own tick, even in frames where there is
    // nothing to show; the empty selection below checks the same again.
    EXPECT_EQ(*s.world.get<RenderLayers>(other), world_and_reflection);
    select({});
    frame();
    EXPECT_EQ(*s.world.get<RenderLayers>(other), world_and_reflection);
}

TEST_F(TargetPortrait, ATargetTheGameDataCannotDrawShowsTheStandInTheWorldShows) {
    RemoteNpc bare;  // no body stem at all
    bare.id = "9";
    s.world.spawn(bare);
    s.fail = true;
    // The expected colours come from the same function that picks an NPC's placeholder, so the
    // test does not fix the shades. They must differ, or the two NPC rows could not show that the
    // right one was used.
    const glm::vec4 blue = npc_activation::placeholder_for(*s.world.get<RemoteNpc>(npc)).colour;
    const glm::vec4 grey = npc_activation::placeholder_for(bare).colour;
    ASSERT_NE(blue, grey);
    struct Case {
        net::combat_sync::SelectedTarget target;
        std::optional<glm::vec4> colour;  // an NPC's placeholder colour; others the plain stand-in
        const char* what;
    };
    const std::vector<Case> cases = {
        {{.npc_id = "7"}, blue, "an archetype NPC whose model is missing"},
        {{.npc_id = "9"}, grey, "an NPC without a body"},
        {{.mob_id = "m1"}, std::nullopt, "a monster"},
        {{.player_id = "c-1"}, std::nullopt, "another player"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.calls.clear();
        select(c.target);
        frame();
        ASSERT_FALSE(s.calls.empty());
        EXPECT_EQ(s.calls.back().kind, "stand_in");
        EXPECT_EQ(s.calls.back().position, HERO_STAGE);
        EXPECT_EQ(s.calls.back().colour, c.colour);
        frame();
        const auto models = s.with<TargetPortraitModel>();
        ASSERT_EQ(models.size(), 1u);
        EXPECT_TRUE(s.tree_on(models[0], RenderLayers::layer(render_layers::TARGET_PORTRAIT)));
        EXPECT_TRUE(s.active(camera)) << "the portrait shows the stand-in, not a black stage";
        const std::size_t calls = s.calls.size();
        frame();
        frame();
        EXPECT_EQ(s.calls.size(), calls) << "kept, not rebuilt every frame";
    }
}

TEST_F(TargetPortrait, TwoMarkedCamerasAreNeitherPlacedNorSwitched) {
    // With a second marked camera the system cannot tell which one is meant. The model is still
    // built, but both cameras stay off and the first keeps its starting position at the origin.
    const Entity second = s.camera<TargetPortraitCamera>();
    select({.mob_id = "m1"});
    frame();
    frame();
    EXPECT_EQ(s.with<TargetPortraitModel>().size(), 1u);
    EXPECT_FALSE(s.active(camera));
    EXPECT_FALSE(s.active(second));
    EXPECT_EQ(s.world.get<engine::Transform>(camera)->translation, glm::vec3(0.0f));
}

// ---- equipment window ------------------------------------------------------------------

namespace {

// The texture is the stem with _T added, so a test can tell whether stem and texture both came
// from the item: M_BELT1 goes with M_BELT1_T.
yeln_protocol::items::EquippedItemDto item(std::string stem) {
    yeln_protocol::items::EquippedItemDto i;
    i.equipment_stem = stem;
    i.equipment_texture_stem = stem + "_T";
    return i;
}

// The costume counterpart of item(), with the same _T texture rule and a flag for hiding the hair.
yeln_protocol::items::CosmeticEquipmentDto cosmetic(std::string stem, bool hides_hair = false) {
    yeln_protocol::items::CosmeticEquipmentDto c;
    c.equipment_stem = stem;
    c.equipment_texture_stem = stem + "_T";
    c.hide_hair = hides_hair;
    return c;
}

}  // namespace

TEST(EquipPreviewBuild, OverridesFollowTheEquipmentAndTheCostume) {
    const CharacterAppearanceRecipe base = recipe();
    dfm_equip_ui::EquippedItemsState items;
    dfm_equip_ui::EquippedCosmeticsState cosmetics;
    // Plain means nothing is worn, so the caller can show the character straight from its recipe
    // and leave the request unused. The last argument is the option that shows costumes.
    EXPECT_TRUE(equip_preview_build(base, items, cosmetics, false).plain);

    // A belt only: it becomes the pants, everything else from the recipe, turned half round.
    items.items["belt"] = item("M_BELT1");
    auto belt = equip_preview_build(base, items, cosmetics, false);
    ASSERT_FALSE(belt.plain);
    EXPECT_EQ(belt.request.pants_stem, "M_BELT1");
    EXPECT_EQ(belt.request.pants_texture, "M_BELT1_T");
    EXPECT_EQ(belt.request.body_stem, base.body_stem);
    EXPECT_EQ(belt.request.foot_stem, base.foot_stem);
    EXPECT_EQ(belt.request.head_stem, base.head_stem);
    EXPECT_FALSE(belt.request.helmet_stem);
    // A dressed request is turned by PI, whereas the plain character is built with a yaw of 0, as
    // the window test below checks.
    EXPECT_FLOAT_EQ(belt.request.yaw, PI);
    EXPECT_EQ(belt.request.position, EQUIP_STAGE);

    // A cosmetic head replaces the helmet worn.
    items.items["helmet"] = item("M_HELMET1");
    // This takes effect with the option off, so the option does not govern a cosmetic head the way
    // it governs a cosmetic body.
    cosmetics.items["head"] = cosmetic("M_HAT1");
    EXPECT_EQ(equip_preview_build(base, items, cosmetics, false).request.helmet_stem, "M_HAT1");

    // A costume body (option on) empties helmet, hands, feet, pants, cloak, shoulders and shield.
    items.items["cape"] = item("M_CAPE1");
    items.items["shield"] = item("M_SHIELD1");
    items.items["shoulders"] = item("M_SHOULDER1");
    cosmetics.items["body"] = cosmetic("M_COSTUME1", true);
    const auto costume = equip_preview_build(base, items, cosmetics, true);
    EXPECT_EQ(costume.request.body_stem, "M_COSTUME1");
    // Pointers to the optional stems let one loop check the seven slots. The recipe's own feet and
    // pants must be gone too, not just the worn pieces.
    for (const auto* slot : {&costume.request.helmet_stem, &costume.request.hand_stem, &costume.request.foot_stem,
                             &costume.request.pants_stem, &costume.request.cloak_stem, &costume.request.shoulder_stem,
                             &costume.request.shield_stem})
        EXPECT_FALSE(*slot);
    // With the option off the costume body is ignored.
    EXPECT_EQ(equip_preview_build(base, items, cosmetics, false).request.body_stem, base.body_stem);
}

TEST(EquipPreviewBuild, WornPiecesKeepTheCharacterOwnPartsUnderneath) {
    CharacterAppearanceRecipe base = recipe();
    // The shared recipe has no hands, so they are added here; otherwise there would be no own part
    // to keep under the gloves.
    base.hand_stem = "M_HANDA11001";
    base.hand_texture_stem = "M_HAND1100101";
    dfm_equip_ui::EquippedItemsState items;
    dfm_equip_ui::EquippedCosmeticsState cosmetics;
    items.items["armor"] = item("M_BODY19901");
    const auto vest = equip_preview_build(base, items, cosmetics, false).request;
    // Drawn where the vest's model is missing, as the world body draws it.
    EXPECT_EQ(vest.base_body, (npc_spawner::BasePart{base.body_stem, base.body_texture_stem}));
    // A base is recorded just for slots where something is worn. Elsewhere the recipe's part is
    // already the one being drawn.
    EXPECT_FALSE(vest.base_hand || vest.base_foot || vest.base_pants) << "nothing worn there";

    items.items["gloves"] = item("M_HANDA19901");
    items.items["boots"] = item("M_FOOTA19901");
    items.items["belt"] = item("M_PANTS19901");
    const auto dressed = equip_preview_build(base, items, cosmetics, false).request;
    EXPECT_EQ(dressed.base_hand, (npc_spawner::BasePart{*base.hand_stem, base.hand_texture_stem}));
    EXPECT_EQ(dressed.base_foot, (npc_spawner::BasePart{*base.foot_stem, base.foot_texture_stem}));
    EXPECT_EQ(dressed.base_pants, (npc_spawner::BasePart{*base.pants_stem, base.pants_texture_stem}));

    // A costume covers the hands, feet and legs: nothing is drawn under them.
    cosmetics.items["body"] = cosmetic("M_BODY19001");
    const auto costume = equip_preview_build(base, items, cosmetics, true).request;
    // The base under the costume is still the character's own body, not the vest worn beneath it,
    // while the bases for hands, feet and pants from the step before are dropped.
    EXPECT_EQ(costume.base_body, (npc_spawner::BasePart{base.body_stem, base.body_texture_stem}));
    EXPECT_FALSE(costume.base_hand || costume.base_foot || costume.base_pants);
}

TEST(EquipPreviewBuild, ACostumeWeaponFromTheWeaponSlotPicksItsClipPrefix) {
    dfm_equip_ui::EquippedItemsState items;
    dfm_equip_ui::EquippedCosmeticsState cosmetics;
    cosmetics.items["weapon"] = cosmetic("W_SWORD1");
    const auto from_slot = equip_preview_build(recipe("M_BODY21001"), items, cosmetics, true);
    EXPECT_EQ(from_slot.request.weapon_stem, "W_SWORD1");
    // PH201 follows from the 2 in M_BODY21001; the recipe itself still says PH101, so the prefix
    // is worked out anew for this weapon.
    EXPECT_EQ(from_slot.request.frame_prefix_override, "PH201");
    // A right-hand cosmetic wins over the weapon slot when both are filled, and it sets no
    // override, leaving the prefix to the usual choice from body and weapon.
    cosmetics.items["right_hand"] = cosmetic("W_AXE1");
    const auto right_hand = equip_preview_build(recipe("M_BODY21001"), items, cosmetics, true);
    EXPECT_EQ(right_hand.request.weapon_stem, "W_AXE1");
    EXPECT_FALSE(right_hand.request.frame_prefix_override);
}

// The window is represented by a form root entity with its name; the preview follows the existence
// of that entity. close() needs an earlier open(), which stores the entity to despawn.
struct EquipPreview : ::testing::Test {
    Stage s;
    Entity camera = s.camera<EquipPreviewCamera>();
    Entity player = s.world.spawn(PlayerCharacter{}, PlayerAppearanceRecipe{recipe()});
    std::optional<Entity> form;
    void open() {
        form = s.world.spawn(yeln_dfm_client::form::lifecycle::DfmFormRoot{.form_name = "FORMEQUIP.DFM"});
    }
    void close() { s.world.despawn(*form); }
    void frame() { tick_equip_preview_model(s.world); }
};

TEST_F(EquipPreview, FollowsTheWindowAndRebuildsOnEveryOpening) {
    // With the window closed a frame builds nothing, although the player and recipe are already
    // there.
    frame();
    EXPECT_TRUE(s.calls.empty());
    open();
    frame();
    ASSERT_EQ(s.calls.size(), 1u);
    EXPECT_EQ(s.calls[0].kind, "character");  // nothing worn: the plain character, facing the camera
    EXPECT_EQ(s.calls[0].yaw, 0.0f);
    EXPECT_EQ(s.calls[0].position, EQUIP_STAGE);
    frame();
    const auto models = s.with<EquipPreviewModel>();
    ASSERT_EQ(models.size(), 1u);
    EXPECT_TRUE(s.tree_on(models[0], RenderLayers::layer(render_layers::EQUIPMENT_PREVIEW)));
    EXPECT_TRUE(s.active(camera));
    EXPECT_EQ(s.world.get<engine::Transform>(camera)->translation, EQUIP_CAMERA);
    // Idle playback keeps running: the builder's animation set stays off, but nothing froze it.
    frame();
    EXPECT_EQ(s.calls.size(), 1u);

    // Equipping something rebuilds it as a dressed body.
    dfm_equip_ui::EquippedItemsState items;
    items.items["belt"] = item("M_BELT1");
    // The equipment is replaced as a whole resource. Two frames are allowed for the change, and
    // the kind switches from the plain character to a dressed body because the build is no longer
    // plain.
    s.world.insert_resource(std::move(items));
    frame();
    frame();
    ASSERT_EQ(s.calls.size(), 2u);
    EXPECT_EQ(s.calls[1].kind, "player_body");

    close();
    // Closing takes a single frame to remove the model and switch the camera off, so nothing is
    // left to reuse at the next opening.
    frame();
    EXPECT_TRUE(s.with<EquipPreviewModel>().empty());
    EXPECT_FALSE(s.active(camera));
    open();
    frame();
    EXPECT_EQ(s.calls.size(), 3u);  // nothing changed, still rebuilt
}

TEST_F(EquipPreview, AHeroWhoseBodyCannotBeBuiltShowsItsStandIn) {
    s.world.despawn(player);
    s.world.spawn(local_body_status::LocalBodyStandIn{});
    open();
    expect_stand_in_shown<EquipPreviewModel>(s, camera, EQUIP_STAGE, render_layers::EQUIPMENT_PREVIEW,
                                             [&] { frame(); });
    close();
    frame();
    EXPECT_TRUE(s.with<EquipPreviewModel>().empty());
    EXPECT_FALSE(s.active(camera));
}

// ---- tooltip and watch previews ----------------------------------------------------------------

TEST(TooltipPreview, FollowsTheRequestOnItsOwnLayer) {
    Stage s;
    const Entity camera = s.camera<EquipmentTooltipCamera>();
    dfm_equip_ui::EquipmentTooltipPreviewState state;
    // The three values are the identity of the item, its model stem and its texture stem.
    state.request = dfm_equip_ui::EquipmentTooltipPreviewRequest{"item-1", "W_SWORD1", "W_SWORD1"};
    s.world.insert_resource(state);
    // Two ticks, as for the portraits: the first builds the model, the second puts it on its layer
    // and turns the camera on.
    tick_equipment_tooltip_preview(s.world);
    tick_equipment_tooltip_preview(s.world);
    ASSERT_EQ(s.calls.size(), 1u);
    EXPECT_EQ(s.calls[0].position, TOOLTIP_STAGE);
    const auto model = s.with<EquipmentTooltipModel>().at(0);
    // Never the water reflection's layer.
    EXPECT_TRUE(s.tree_on(model, RenderLayers::layer(render_layers::SELECTION_PREVIEW)));
    EXPECT_NE(render_layers::SELECTION_PREVIEW, render_layers::WATER_REFLECTION);
    EXPECT_TRUE(s.active(camera));

    // Only the identity changes: replaced.
    state.request->identity = "item-2";
    s.world.insert_resource(state);
    tick_equipment_tooltip_preview(s.world);
    EXPECT_FALSE(s.world.is_alive(model));
    EXPECT_EQ(s.calls.size(), 2u);

    // A state without a request clears the preview in one tick.
    s.world.insert_resource(dfm_equip_ui::EquipmentTooltipPreviewState{});
    tick_equipment_tooltip_preview(s.world);
    EXPECT_TRUE(s.with<EquipmentTooltipModel>().empty());
    EXPECT_FALSE(s.active(camera));
}

TEST(TooltipPreview, ABodyPartWithoutItsModelShowsTheWearersOwnPart) {
    Stage s;
    const Entity camera = s.camera<EquipmentTooltipCamera>();
    // The local player supplies the part to fall back on; the preview request itself says nothing
    // about who wears the item.
    s.world.spawn(PlayerCharacter{}, PlayerAppearanceRecipe{recipe()});
    // Builds of these two stems fail: a body part, which has an equivalent on the wearer, and a
    // weapon, which has none.
    s.missing = {"M_BODY19901", "W_GONE1"};
    dfm_equip_ui::EquipmentTooltipPreviewState state;
    state.request = dfm_equip_ui::EquipmentTooltipPreviewRequest{"vest", "M_BODY19901", "M_BODY1990101"};
    s.world.insert_resource(state);
    tick_equipment_tooltip_preview(s.world);
    // Two builds within one tick: the requested vest fails first, then the wearer's body is built
    // in its place on the same stage.
    ASSERT_EQ(s.calls.size(), 2u);
    EXPECT_EQ(s.calls[1].what, "M_BODY11001") << "the wearer's own body, as the world body shows it";
    EXPECT_EQ(s.calls[1].position, TOOLTIP_STAGE);
    const auto models = s.with<EquipmentTooltipModel>();
    ASSERT_EQ(models.size(), 1u);
    // The model remembers the stem that was asked for, not the one drawn. Otherwise the next tick
    // would see a mismatch and rebuild it, and the call count below would grow.
    EXPECT_EQ(s.world.get<EquipmentTooltipModel>(models[0])->model_stem, "M_BODY19901") << "kept for its request";
    tick_equipment_tooltip_preview(s.world);
    EXPECT_EQ(s.calls.size(), 2u);
    EXPECT_TRUE(s.active(camera));

    // A weapon has no part of the wearer's under it.
    state.request = dfm_equip_ui::EquipmentTooltipPreviewRequest{"sword", "W_GONE1", "W_GONE1"};
    s.world.insert_resource(state);
    tick_equipment_tooltip_preview(s.world);
    // One more call, the failed weapon itself, with no fallback after it. The vest's model must be
    // gone as well, so the old item is not shown for the new request.
    EXPECT_EQ(s.calls.size(), 3u);
    EXPECT_TRUE(s.with<EquipmentTooltipModel>().empty());
}

TEST(WatchPreview, RebuildsWhenTheWatchedPlayerChanges) {
    Stage s;
    const Entity camera = s.camera<ObservePreviewCamera>();
    RemotePlayer remote;
    remote.character_id = "c-9";
    const Entity watched = s.world.spawn(remote, PlayerAppearanceRecipe{recipe()});
    // The target pair holds the character id and the name; the id is what matches the remote
    // player spawned above. It is set before the window exists, to show that a target alone builds
    // nothing.
    s.world.insert_resource(party_ui::PartyUiState{.observe_target = std::pair<std::string, std::string>{"c-9", "Nine"}});
    tick_observe_preview_model(s.world);
    EXPECT_TRUE(s.calls.empty());  // the window is closed
    s.world.spawn(yeln_dfm_client::form::lifecycle::DfmFormRoot{.form_name = "FORMWATCHPLAYER.DFM"});
    tick_observe_preview_model(s.world);
    tick_observe_preview_model(s.world);
    ASSERT_EQ(s.calls.size(), 1u);
    EXPECT_EQ(s.calls[0].position, OBSERVE_STAGE);
    const Entity model = s.with<ObservePreviewModel>().at(0);
    EXPECT_TRUE(s.tree_on(model, RenderLayers::layer(render_layers::SECOND_PREVIEW)));
    EXPECT_TRUE(s.active(camera));

    // The watched player stays the same and just the recipe changes. One tick must remove the old
    // model and build from the new body stem.
    s.world.insert(watched, PlayerAppearanceRecipe{recipe("M_BODY11002")});
    tick_observe_preview_model(s.world);
    EXPECT_FALSE(s.world.is_alive(model));
    ASSERT_EQ(s.calls.size(), 2u);
    EXPECT_EQ(s.calls[1].what, "M_BODY11002");
}
