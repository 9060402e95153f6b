// Cast visuals and the effect runtime: flight times, impact claims, the cast
// script through a recording spawner, the cap and cull, attachment nodes,
// the orb's growth and the impact flash.

#include <gtest/gtest.h>

#include <chrono>

#include <yeln_fixture/node_tree.hpp>
#include <yeln_fixture/thing.hpp>

#include "../catalog_fixture.hpp"
#include "engine/app/app.hpp"
#include "hud/combat_projectiles.hpp"
#include "world_objects/thing_animation_system.hpp"

namespace {

using namespace yeln_client::combat_feedback;
namespace ats = yeln_client::animated_thing_spawner;
namespace rta = yeln_client::runtime_thing_asset;

// Copies the characters of the view alone, so a string literal passed in adds no terminating zero
// to the file contents.
std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(CombatFlight, SpeedsAndFacing) {
    // The points are 24 units apart, so each expected time can be read off directly: 24 / 20 gives
    // 1.2 s at speed 100, and 24 / 24 gives 1 s both for speed 0 and for a missing speed.
    const glm::vec3 a{0, 0, 0}, b{0, 0, 24};
    EXPECT_FLOAT_EQ(projectile_travel_seconds(a, b, 100u), 1.2f) << "speed 100 is 20 units a second";
    EXPECT_FLOAT_EQ(projectile_travel_seconds(a, b, 0u), 1.0f) << "speed 0 falls back to 24";
    EXPECT_FLOAT_EQ(projectile_travel_seconds(a, b, std::nullopt), 1.0f);
    EXPECT_FLOAT_EQ(projectile_travel_seconds(a, a, 100u), 0.0f);
    EXPECT_FLOAT_EQ(facing_yaw(a, a), 0.0f);
    // Yaw 0 faces down the negative z axis, so a target on positive z needs half a turn. One on
    // positive x comes out as 1.5 pi rather than -0.5 pi; these numeric comparisons would fail on
    // the equivalent negative angle.
    EXPECT_NEAR(facing_yaw(a, b), std::numbers::pi_v<float>, 1e-6f);
    EXPECT_NEAR(facing_yaw(a, {1, 0, 0}), 1.5f * std::numbers::pi_v<float>, 1e-6f);
}

TEST(LocalProjectileImpacts, ClaimsComeInCastOrderAndPassedOnesPrune) {
    PendingLocalProjectileImpacts impacts;
    // The arguments are target, time of the cast and flight, so these two arrive at 10.5 and 10.8.
    impacts.record("mob:1", 10.0, 0.5);
    impacts.record("mob:1", 10.0, 0.8);
    impacts.record("mob:1", 10.0, 0.0);  // no flight, nothing to wait for
    // A claim returns the wait until the earliest arrival and uses it up: 10.5 - 10.2 = 0.3, then
    // 10.8 - 10.2 = 0.6. With nothing left to claim the wait is zero, and the target's key has
    // gone from the map along with its last arrival.
    EXPECT_NEAR(impacts.claim_delay_seconds("mob:1", 10.2), 0.3, 1e-9);
    EXPECT_NEAR(impacts.claim_delay_seconds("mob:1", 10.2), 0.6, 1e-9);
    EXPECT_EQ(impacts.claim_delay_seconds("mob:1", 10.2), 0.0);
    EXPECT_TRUE(impacts.arrives_at.empty());

    impacts.record("mob:2", 10.0, 0.5);
    impacts.record("mob:2", 10.0, 0.8);
    // Peeking drops arrivals already in the past but leaves the next one in place: 10.5 goes, 10.8
    // - 10.6 = 0.2 is returned, and one entry must remain for a later claim.
    EXPECT_NEAR(impacts.peek_delay_seconds("mob:2", 10.6), 0.2, 1e-6) << "10.5 has passed";
    EXPECT_EQ(impacts.arrives_at.at("mob:2").size(), 1u);
    // At 11.0 the remaining 10.8 has passed too. Pruning has to erase the emptied list with its
    // key, or the map would keep an entry for each target ever hit.
    impacts.prune_target("mob:2", 11.0);
    EXPECT_TRUE(impacts.arrives_at.empty());
}

TEST(CombatEffectRuntimeRules, OrbGrowthFlashCapAndNodes) {
    // 0.25 s into a 0.5 s flight the orb is half way, at x = 5, and because it grows its scale has
    // already risen from 1 to 1.175.
    const CombatSkillProjectile orb{{0, 0, 0}, {10, 0, 0}, 0.25f, 0.5f, glm::vec3(1.0f), true};
    const auto half = projectile_step(orb);
    EXPECT_NEAR(half.scale.x, 1.175f, 1e-6f);
    EXPECT_EQ(half.translation, glm::vec3(5, 0, 0));
    EXPECT_FALSE(half.arrived);
    EXPECT_TRUE(projectile_step({{}, {1, 0, 0}, 0.0f, 0.0f, glm::vec3(0.2f), false}).arrived) << "no flight: there at once";

    // One sample of the flash's timeline. A negative elapsed time means the flash is still waiting
    // for its orb to land.
    struct Flash {
        float elapsed;
        bool visible, done;
        float scale;
    };
    // The visible samples lie on a straight line from scale 0.2 at 0.144 s to 1.45 at 0.32 s. Half
    // way, at 0.232 s, that gives 0.2 + 1.25 / 2 = 0.825, and at 0.15 s it gives 0.2 + 1.25 *
    // 0.006 / 0.176 = 0.24261. The 0.14 s sample sits just before the start and is still hidden.
    // At 0.32 s the flash is visible and done at once.
    const std::vector<Flash> flashes{{-0.3f, false, false, 0.2f}, {0.14f, false, false, 0.2f},
                                     {0.15f, true, false, 0.24261f}, {0.232f, true, false, 0.825f},
                                     {0.32f, true, true, 1.45f}};
    for (const auto& f : flashes) {
        const auto got = impact_flash(f.elapsed);
        EXPECT_EQ(got.visible, f.visible) << f.elapsed;
        EXPECT_EQ(got.done, f.done) << f.elapsed;
        EXPECT_NEAR(got.scale, f.scale, 1e-4f) << f.elapsed;
    }

    std::vector<std::pair<float, engine::Entity>> many;
    // Distances run downwards from 120 to 1 as the index goes up, so the farthest effects come
    // first in the list and have the lowest indices.
    for (std::uint32_t i = 0; i < 120; ++i) many.emplace_back(static_cast<float>(120 - i), engine::Entity{i, 0});
    const auto gone = effects_over_cap(many);
    // 120 effects less the cap of 96 leaves 24 to remove: indices 0 to 23, at distances 120 to 97.
    // A list of exactly 96 is still within the cap.
    ASSERT_EQ(gone.size(), 24u);
    for (const auto e : gone) EXPECT_LT(e.index, 24u) << "the 24 farthest go";
    EXPECT_TRUE(effects_over_cap(std::vector<std::pair<float, engine::Entity>>(96)).empty());

    // Builds pose nodes that have a name and defaults elsewhere, as these lookups are told apart
    // by name and index alone.
    const auto nodes = [](std::vector<std::string> names) {
        std::vector<rta::RuntimePoseNode> out;
        for (auto& n : names) out.push_back({.name = n});
        return out;
    };
    // The arguments after the nodes are the number of pose matrices, an optional bone name, a flag
    // and a slot. The order of preference is the named bone, then the slot's own node, then the
    // head nub, then the head. Names match whatever their case: "BIP01" finds "Bip01".
    const auto head_nub = nodes({"Bip01", "bip01_headnub", "Bip01_Head"});
    EXPECT_EQ(find_attachment_node(head_nub, 3, std::nullopt, true, 2), 1u) << "k_magic02 missing: the head nub";
    EXPECT_EQ(find_attachment_node(nodes({"Bip01", "Bip01_Head"}), 2, std::nullopt, true, 2), 1u);
    EXPECT_EQ(find_attachment_node(nodes({"Bip01"}), 1, std::nullopt, true, 2), std::nullopt);
    // The head nub is node 1, but a pose with one matrix has index 0 alone. Returning 1 here would
    // make a caller read past the end of the matrices, so the answer must be empty.
    EXPECT_EQ(find_attachment_node(head_nub, 1, std::nullopt, true, 2), std::nullopt) << "beyond the pose's matrices";
    EXPECT_EQ(find_attachment_node(head_nub, 3, "BIP01", true, 2), 0u) << "a bone name comes first";
    EXPECT_EQ(find_attachment_node(head_nub, 3, "none", true, 2), 1u) << "then the slot";
    // Without a bone name, a false flag leaves nothing to look up, even though slot 2 would reach
    // the head nub. Slot 9 with the flag set finds nothing either: the head is not a fallback for
    // it.
    EXPECT_EQ(find_attachment_node(head_nub, 3, std::nullopt, false, 2), std::nullopt);
    EXPECT_EQ(find_attachment_node(head_nub, 3, std::nullopt, true, 9), std::nullopt);
}

// The cast half and the runtime in one app: a table with a fireball, its
// impact and a launch flash; a spawner that records what it is asked.
struct CastApp {
    // The systems and the spawner below capture this object's address, and the world points into
    // its files, so a CastApp must stay where it was built and not be copied or moved.
    engine::App app;
    // Rows 1 to 3 have an object file and row 4 has none, which makes it the effect that cannot be
    // shown. The 5 in row 2 is the bone slot that the impact is later attached with. One byte is
    // enough for each object, since the recording spawner does not read them; the monster body
    // needs real node and mesh files because it is built without that spawner.
    yeln_client_test::TestCatalog files = yeln_client_test::catalog_of(
        {{"CONFIG\\MODELEFFTBL.TXT",
          bytes("1 \"Fireball\" sound(\"fire.wav\")\n2 \"Blast\" 5\n3 \"Flash\"\n4 \"Gone\"\n")},
         {"EFFECT\\EFM\\FIREBALL.OBJ", bytes("m")},
         {"EFFECT\\EFM\\BLAST.OBJ", bytes("m")},
         {"EFFECT\\EFM\\FLASH.OBJ", bytes("m")},
         {"AUDIO\\SFX\\FIRE.WAV", bytes("w")},
         // The demon of skill 2312, a bare monster body.
         {"MESH\\BEING\\MOB\\MOB_07005003.ATF",
          yeln_fixture::atf_node_tree_file({yeln_fixture::tree_node("Bip01")})},
         {"MESH\\BEING\\MOB\\MOB_07005003.ATM",
          yeln_fixture::atm_file(yeln_fixture::AtmSection{
              .name = "m_body", .geometry = yeln_fixture::box_geometry({-1, 0, -1}, {1, 2, 1})},
                                 {})}});
    // Asset path and position of each spawn request, in the order the requests were made.
    std::vector<std::pair<std::string, glm::vec3>> asked;
    std::vector<yeln_client::scene_audio::PlaySfxEvent> heard;
    // Kept outside the system so that the same cache is handed to the cast script in each frame.
    ModelEffectTableCache cache;

    // With world set to false the archives and the terrain are left out, which is how a test
    // reaches the path without game data.
    explicit CastApp(bool world = true) {
        auto& w = app.world();
        w.init_resource<engine::Time<>>();
        w.init_resource<PendingCombatFeedback>();
        w.init_resource<engine::Assets<engine::Mesh>>();
        w.init_resource<engine::Assets<engine::StandardMaterial>>();
        w.init_resource<engine::Assets<engine::Image>>();
        w.init_resource<engine::Assets<yeln_client::gpu_animated_thing_material::GpuAnimatedThingMaterial>>();
        w.init_resource<engine::Assets<rta::RuntimeAnimatedThingAsset>>();
        app.add_message<yeln_client::scene_audio::PlaySfxEvent>();
        if (world) {
            // The pointer does not own the catalog, which is a member of this fixture. The empty
            // deleter stops the world from freeing it when the resource goes.
            w.insert_resource(yeln_client::scene_state::DurizIrirCatalog{
                .archives = std::shared_ptr<const yeln_archive::catalog::LpqCatalog>(&files.catalog, [](auto*) {})});
            w.insert_resource(yeln_client::scene_loader::SceneTerrain{});
        }
        // Stands in for the real model spawner. It still returns a live entity with a transform,
        // because the cast script hangs its projectile, lifetime and attachment components on
        // whatever comes back.
        w.insert_resource(CombatEffectSpawner{[this](engine::Commands& c, ats::SingleThingStores,
                                                     const yeln_archive::catalog::LpqCatalog&,
                                                     const ats::SingleThingRequest& r) -> std::optional<engine::Entity> {
            asked.emplace_back(std::string(r.asset_path), r.position);
            return c.spawn(engine::Transform::from_translation(r.position), engine::GlobalTransform{}).id();
        }});
        // The chain fixes the order: casts are played first and projectiles move afterwards,
        // within the same update.
        app.add_systems(engine::Update,
                        engine::chain(
                            [this](engine::Commands commands, engine::Res<engine::Time<>> time,
                                   engine::ResMut<PendingCombatFeedback> pending, CombatCastSources sources,
                                   engine::MessageWriter<yeln_client::scene_audio::PlaySfxEvent> sounds) {
                                play_due_casts(commands, time->delta_secs(), pending.write(), cache, sources, sounds);
                            },
                            tick_combat_projectiles));
        // Reading in the Last schedule comes after Update, so a sound written by a cast is already
        // in the list when that frame() returns.
        app.add_systems(engine::Last, [this](engine::MessageReader<yeln_client::scene_audio::PlaySfxEvent> r) {
            for (const auto& e : r.read()) heard.push_back(e);
        });
    }
    void cast(CombatSkillCastFeedbackSpawn c) {
        app.world().get_resource_mut<PendingCombatFeedback>()->skill_casts.push_back(std::move(c));
    }
    // Time moves by exactly the given step, and frame(0) runs the systems without ageing anything.
    // A failed assertion in here leaves this helper but not the calling test.
    void frame(int ms) {
        app.world().get_resource_mut<engine::Time<>>()->advance_by(std::chrono::milliseconds(ms));
        ASSERT_TRUE(app.update());
    }
    // Walks the component's storage and checks each slot, since a slot may no longer hold the
    // component. The result is a copy in storage order and does not follow later spawns or
    // removals.
    template <class T>
    std::vector<engine::Entity> with() {
        std::vector<engine::Entity> out;
        auto& s = app.world().storage<T>();
        for (std::size_t i = 0; i < s.slot_count(); ++i)
            if (s.contains(s.entity_at(i))) out.push_back(s.entity_at(i));
        return out;
    }
};

TEST(CombatCasts, AFireballFliesAndItsImpactLandsOnArrival) {
    CastApp t;
    // The mob stands exactly at the cast's target position, so the impact can be checked both by
    // place and by the entity it is attached to.
    const engine::Entity mob = t.app.world().spawn(engine::Transform::from_xyz(0, 0.25f, 22.5f), engine::GlobalTransform{});
    t.cast({.skill_id = 10101,
            .fire_effects = {3},
            .fly_effects = {1},
            .hit_effects = {2},
            .fly_speed = 100u,
            .caster_position = {0, 0, 0},
            .target_position = {0, 0.25f, 22.5f},
            .target = mob});
    // No time passes, yet the launch flash and the projectile are both requested. The impact is
    // only queued.
    t.frame(0);
    ASSERT_EQ(t.asked.size(), 2u);
    // The launch point is the caster's position raised by 1.25.
    EXPECT_EQ(t.asked[0], (std::pair<std::string, glm::vec3>{"EFFECT\\EFM\\FLASH.OBJ", {0, 1.25f, 0}}));
    EXPECT_EQ(t.asked[1].first, "EFFECT\\EFM\\FIREBALL.OBJ");
    auto& w = t.app.world();
    const auto flying = t.with<CombatSkillProjectile>();
    ASSERT_EQ(flying.size(), 1u);
    const auto* p = w.get<CombatSkillProjectile>(flying[0]);
    // The target end is raised by 1 unit, from 0.25 to 1.25. That puts both ends at the same
    // height, so the path is the plain 22.5 units along z.
    EXPECT_EQ(p->to, glm::vec3(0, 1.25f, 22.5f));
    EXPECT_NEAR(p->flight, 1.125f, 1e-5f) << "22.5 units at 20 a second";
    EXPECT_EQ(p->base_scale, glm::vec3(0.2f));
    EXPECT_FALSE(w.get<TransientCombatEffect>(flying[0])) << "a projectile lives until it lands";
    // The flash is the one effect with a lifetime at this point, so index 0 is safe to take. It
    // has to play once instead of looping.
    EXPECT_TRUE(w.get<yeln_client::thing_animation_system::NonLoopingThingAnimation>(t.with<TransientCombatEffect>()[0]));
    ASSERT_EQ(w.get_resource<PendingCombatFeedback>()->delayed_impacts.size(), 1u);
    // Row 1 is the one row with a sound, so the flash must stay silent.
    ASSERT_EQ(t.heard.size(), 1u);
    EXPECT_EQ(t.heard[0].path, "AUDIO\\SFX\\FIRE.WAV");

    // Five steps make 1.0 s, short of the 1.125 s flight, and 20 units a second puts the fireball
    // at z = 20. The sixth step reaches 1.2 s and passes the landing.
    for (int i = 0; i < 5; ++i) t.frame(200);
    EXPECT_EQ(t.asked.size(), 2u) << "the impact waits for the landing";
    EXPECT_NEAR(w.get<engine::Transform>(flying[0])->translation.z, 20.0f, 1e-3f);
    t.frame(200);
    ASSERT_EQ(t.asked.size(), 3u);
    // The impact appears at the unraised target position, not at the raised end of the flight
    // path.
    EXPECT_EQ(t.asked[2], (std::pair<std::string, glm::vec3>{"EFFECT\\EFM\\BLAST.OBJ", {0, 0.25f, 22.5f}}));
    const auto* on_mob = w.get<AttachedCombatEffect>(t.with<AttachedCombatEffect>().at(0));
    EXPECT_EQ(on_mob->target, mob);
    // The slot comes from the number after the name in row 2 of the table.
    EXPECT_EQ(on_mob->bone_slot, 5);
    EXPECT_FALSE(w.is_alive(flying[0])) << "landed without trails: gone";
}

TEST(CombatCasts, GenericOrbWhenNothingOfTheTableShows) {
    // World says whether the archives exist, delayed is the expected number of queued impacts, and
    // from is where the orb must start.
    struct Case {
        bool world;
        CombatSkillCastFeedbackSpawn cast;
        std::size_t delayed;
        glm::vec3 from;
    };
    const glm::vec3 target{0, 0, 12};
    // Three ways to end up with nothing to show: no archives, although effect 1 is a valid row; a
    // row without its file (4) and a row that does not exist (99); and a flight effect without its
    // file. In the last case the hit effect does exist, so it is queued to follow the orb, and the
    // orb starts from the raised launch point instead of the caster's own position.
    const std::vector<Case> cases{
        {false, {.fly_effects = {1}, .caster_position = {}, .target_position = target}, 0, {0, 0, 0}},
        {true, {.cast_effects = {4, 99}, .caster_position = {}, .target_position = target}, 0, {0, 0, 0}},
        {true, {.fly_effects = {4}, .hit_effects = {2}, .caster_position = {}, .target_position = target}, 1, {0, 1.25f, 0}},
    };
    for (const auto& c : cases) {
        // A fresh app for each case, so the counts of orbs and flashes below cannot include
        // entities from the case before.
        CastApp t(c.world);
        t.cast(c.cast);
        t.frame(0);
        auto& w = t.app.world();
        const auto orbs = t.with<CombatSkillProjectile>();
        ASSERT_EQ(orbs.size(), 1u);
        const auto* orb = w.get<CombatSkillProjectile>(orbs[0]);
        EXPECT_EQ(orb->from, c.from);
        EXPECT_TRUE(orb->grow);
        EXPECT_TRUE(w.get<engine::Mesh3d>(orbs[0]));
        EXPECT_EQ(w.get_resource<PendingCombatFeedback>()->delayed_impacts.size(), c.delayed);
        const auto flashes = t.with<CombatSkillImpact>();
        ASSERT_EQ(flashes.size(), 1u);
        // The flash is spawned together with the orb and starts at a negative elapsed time, which
        // keeps it hidden for the length of the flight.
        EXPECT_EQ(*w.get<engine::Visibility>(flashes[0]), engine::Visibility::Hidden);
        EXPECT_LT(w.get<CombatSkillImpact>(flashes[0])->elapsed, 0.0f) << "the flash waits for the orb";
    }
}

TEST(CombatCasts, TheDemonStrikeRaisesTheMonsterBodyBesideItsImpactForSevenSeconds) {
    CastApp t;
    t.cast({.skill_id = DEMON_SKILL, .hit_effects = {2}, .caster_position = {0, 0, 0}, .target_position = {0, 0, 6}});
    t.frame(0);
    auto& w = t.app.world();
    // Being animated is not enough to identify the demon, so the lifetime component is checked as
    // well.
    std::vector<engine::Entity> demons;
    for (const engine::Entity e : t.with<rta::AnimatedThingInstance>())
        if (w.get<TransientCombatEffect>(e)) demons.push_back(e);
    ASSERT_EQ(demons.size(), 1u) << "the demon comes from the monster bodies of the archives";
    const engine::Entity demon = demons[0];
    // Age 0 and lifetime 7: the frame that spawned it had no length, so it has not aged yet.
    EXPECT_EQ(*w.get<TransientCombatEffect>(demon), (TransientCombatEffect{0.0f, 7.0f}));
    // The rotation is compared through the absolute dot product, because a quaternion and its
    // negative describe the same turn.
    const auto& at = *w.get<engine::Transform>(demon);
    EXPECT_EQ(at.translation, glm::vec3(0, 0, 6));
    EXPECT_NEAR(at.scale.x, 0.1265f, 1e-6f);
    // Facing the caster: the yaw from the target back to it, turned half round.
    EXPECT_NEAR(std::abs(glm::dot(at.rotation, glm::angleAxis(facing_yaw({0, 0, 6}, {0, 0, 0}), glm::vec3(0, 1, 0)))),
                1.0f, 1e-5f);
    // The demon itself does not pass through the spawner, so the blast is the one recorded
    // request. With no flight effect in the cast, it comes in the first frame.
    ASSERT_EQ(t.asked.size(), 1u) << "the regular impact plays as well";
    EXPECT_EQ(t.asked[0].first, "EFFECT\\EFM\\BLAST.OBJ");
    // Seven steps of 1 s bring the age to exactly 7.0, so reaching the lifetime already ends the
    // effect.
    for (int i = 0; i < 7; ++i) t.frame(1000);
    EXPECT_FALSE(w.is_alive(demon)) << "gone after 7 s";
}

TEST(CombatCasts, SamePointImpactsSpawnAtOnce) {
    CastApp t;
    // The launch is raised by 1.25 and the target by 1, so 1 + 1.25 and 1.25 + 1 both give 2.25.
    // The flight has no length, and queueing the impact would make it wait for a landing that
    // takes no time.
    t.cast({.fly_effects = {1}, .hit_effects = {2}, .caster_position = {0, 1, 0}, .target_position = {0, 1.25f, 0}});
    t.frame(0);
    EXPECT_TRUE(t.app.world().get_resource<PendingCombatFeedback>()->delayed_impacts.empty());
    ASSERT_EQ(t.asked.size(), 2u);
    EXPECT_EQ(t.asked[1].first, "EFFECT\\EFM\\BLAST.OBJ");
}

TEST(CombatEffectRuntime, AgeingCullAndFollowing) {
    CastApp t;
    auto& w = t.app.world();
    const auto cam = engine::Transform::from_xyz(0, 0, 0);
    w.spawn(yeln_client::MainCamera{}, cam, engine::GlobalTransform::from(cam));
    std::vector<engine::Entity> near;
    // Spaced 0.4 units apart from the camera outwards, the last one stands at 47.6. That is nearer
    // than the 61 units culled below, so these can go by the cap alone, and index order is also
    // distance order.
    for (int i = 0; i < 120; ++i)
        near.push_back(w.spawn(TransientCombatEffect{0.0f, 10.0f},
                               engine::GlobalTransform::from(engine::Transform::from_xyz(0, 0, static_cast<float>(i) * 0.4f))));
    const engine::Entity target = w.spawn(engine::Transform::from_xyz(5, 0, 0), engine::GlobalTransform{});
    // The follower has no lifetime component, so age and the cap do not end it; it depends on its
    // target.
    const engine::Entity follower =
        w.spawn(engine::Transform{}, AttachedCombatEffect{.target = target, .offset = {0, 2, 0}, .follow_rotation = true});
    t.frame(100);
    // The target is at (5, 0, 0) and unrotated, so the offset of 2 upwards is added as it is.
    EXPECT_EQ(w.get<engine::Transform>(follower)->translation, glm::vec3(5, 2, 0));
    t.frame(100);
    for (int i = 0; i < 96; ++i) EXPECT_TRUE(w.is_alive(near[i])) << i;
    for (int i = 96; i < 120; ++i) EXPECT_FALSE(w.is_alive(near[i])) << "beyond the cap of 96: " << i;

    // Clearing the survivors takes the cap out of play, so that distance alone can remove the next
    // effect.
    for (int i = 0; i < 96; ++i) w.despawn(near[i]);
    const engine::Entity far = w.spawn(TransientCombatEffect{0.0f, 10.0f},
                                       engine::GlobalTransform::from(engine::Transform::from_xyz(61, 0, 0)));
    // Its life of 0.05 s is shorter than one 100 ms step. It would be gone before it was ever
    // drawn if the first frame already counted towards its age.
    const engine::Entity brief = w.spawn(TransientCombatEffect{0.0f, 0.05f});
    t.frame(100);
    EXPECT_TRUE(w.is_alive(far) && w.is_alive(brief)) << "not aged in the frame it appears";
    t.frame(100);
    EXPECT_FALSE(w.is_alive(far)) << "61 units from the camera, though only one is alive";
    EXPECT_FALSE(w.is_alive(brief));

    // An attached effect must notice that its target no longer exists and remove itself, or it
    // would stay behind at the last position.
    w.despawn(target);
    t.frame(100);
    EXPECT_FALSE(w.is_alive(follower)) << "its character is gone";
}

}  // namespace
