// The transform skill's substitute body on a hand-driven frame clock: a
// remote player's from its observed statuses, the local player's from its
// own buff list; it follows, swaps to a respawned body and ends on time, and
// it hides and shows bodies only when that changes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "world_events/plugin.hpp"
#include "world_events/transform_bodies.hpp"

using namespace yeln_client::net::server_event_apply;
namespace buffs = yeln_client::dfm_buff_status_ui;

namespace {

const std::string LOCAL_ID = "00000000-0000-0000-0000-000000000001";

// The transform systems with a clock the tests set themselves. Observed statuses and buff events
// wait in pending resources until the next frame, while the local player's transform is read from
// its buff list.
struct TransformApp {
    engine::App app;
    // Shared with the spawner's closure, which the app owns, so the test reads the same counter
    // that the spawner raises.
    std::shared_ptr<int> spawned = std::make_shared<int>(0);
    TransformApp() {
        app.insert_resource(engine::Time<>{});
        app.insert_resource(yeln_net_client::SelectedCharacterSession{yeln_types::CharacterId::parse(LOCAL_ID)});
        app.insert_resource(PendingObservedPlayerStatuses{});
        app.insert_resource(buffs::DfmBuffStatusState{});
        app.init_resource<engine::Assets<engine::Mesh>>();
        app.init_resource<engine::Assets<yeln_client::gpu_animated_thing_material::GpuAnimatedThingMaterial>>();
        app.init_resource<engine::Assets<yeln_client::runtime_thing_asset::RuntimeAnimatedThingAsset>>();
        app.init_resource<engine::Assets<engine::Image>>();
        app.init_resource<engine::Assets<yeln_client::scene_mesh_material::SceneMeshMaterial>>();
        // The animal body is a bare transform here.
        app.insert_resource(TransformBodySpawner{[count = spawned](engine::Commands& c, glm::vec3 at, float) {
            ++*count;
            return std::optional(c.spawn(engine::Transform::from_translation(at)).id());
        }});
        app.init_resource<PendingTransformBuffs>();
        // The chains fix the order only inside each pair: buffs before observed statuses, and the
        // local reconcile before the tick.
        app.add_systems(engine::Update, engine::chain(engine::system<apply_pending_transform_buffs>(),
                                                      engine::system<apply_pending_observed_player_statuses>()));
        app.add_systems(engine::Update, engine::chain(engine::system<reconcile_local_transform_visual>(),
                                                      engine::system<tick_transformed_player_visuals>()));
    }
    engine::World& world() { return app.world(); }
    // Takes a point on the clock, not a step: at(2.0) followed by at(2.1) lets 0.1 s pass. Each
    // call runs exactly one frame.
    void at(double seconds) {
        auto& time = *world().get_resource_mut<engine::Time<>>();
        time.advance_to(std::chrono::duration_cast<engine::Duration>(std::chrono::duration<double>(seconds)));
        ASSERT_TRUE(app.update());
    }
    engine::Entity remote(std::string id, glm::vec3 where) {
        RemotePlayer p;
        p.character_id = std::move(id);
        return world().spawn(std::move(p), engine::Transform::from_translation(where), engine::Visibility::Inherited);
    }
    // Replaces the whole list for that player, so an empty list says that no status is left. It is
    // applied in the next frame.
    void observe(const std::string& id, std::vector<yeln_protocol::world::ObservedCombatStatusDto> statuses) {
        world().get_resource_mut<PendingObservedPlayerStatuses>()->by_character[id] = std::move(statuses);
    }
    // Copies the components out, so the result shows one moment and has to be fetched again after
    // each frame.
    std::vector<std::pair<engine::Entity, TransformedPlayerVisual>> substitutes() {
        std::vector<std::pair<engine::Entity, TransformedPlayerVisual>> out;
        for (auto [e, v] : engine::query<engine::Entity, const TransformedPlayerVisual&>(world())) out.emplace_back(e, v);
        return out;
    }
    engine::Visibility visibility(engine::Entity e) { return *world().get<engine::Visibility>(e); }
    // The time is given with the buff and need not be the frame's: the expiry counts from `now`,
    // not from the moment the buff is applied.
    void buff(const std::string& id, float duration, double now) {
        world().get_resource_mut<PendingTransformBuffs>()->buffs.push_back({id, duration, now});
    }
};

yeln_protocol::world::ObservedCombatStatusDto transform_status(float remaining) {
    yeln_protocol::world::ObservedCombatStatusDto s;
    s.skill_id = TRANSFORM_SKILL_ID;
    s.remaining_duration_seconds = remaining;
    return s;
}

// The substitute is tied to the player's id and not to one entity. It can therefore outlive the
// body it hides and move over to the next one with the same id.
TEST(TransformBodies, AnObservedTransformLastsItsTimeAndFollowsThePlayer) {
    TransformApp t;
    const auto player = t.remote("other", {5.0f, 0.0f, 5.0f});
    t.at(1.0);
    // A blank status comes first, so the transform has to be found by its skill id and not by its
    // place in the list.
    t.observe("other", {yeln_protocol::world::ObservedCombatStatusDto{}, transform_status(30.0f)});
    t.at(2.0);
    t.at(2.1);
    ASSERT_EQ(t.substitutes().size(), 1u);
    auto [animal, visual] = t.substitutes()[0];
    EXPECT_EQ(visual.source_body, player);
    // The status gives a remaining time, not an end: seen in the frame at 2.0 with 30 s left, it
    // ends at 32.0.
    EXPECT_DOUBLE_EQ(visual.expires_at, 32.0);
    EXPECT_EQ(t.visibility(player), engine::Visibility::Hidden);

    t.world().get_mut<engine::Transform>(player).write().translation = {9.0f, 0.0f, 1.0f};
    t.at(10.0);
    EXPECT_EQ(t.world().get<engine::Transform>(animal)->translation, glm::vec3(9.0f, 0.0f, 1.0f));

    // The player is respawned: the animal moves over to the new body.
    t.world().despawn(player);
    // The new body carries the same id and is there before the next frame, so the tick finds a
    // successor at once. It starts out visible and must be hidden in its turn.
    const auto respawned = t.remote("other", {1.0f, 0.0f, 1.0f});
    t.at(11.0);
    EXPECT_EQ(t.substitutes()[0].second.source_body, respawned);
    EXPECT_EQ(t.visibility(respawned), engine::Visibility::Hidden);

    // Exactly the expiry time, so the end counts as reached when the clock equals it.
    t.at(32.0);
    EXPECT_TRUE(t.substitutes().empty());
    EXPECT_FALSE(t.world().is_alive(animal));
    EXPECT_EQ(t.visibility(respawned), engine::Visibility::Inherited);
    // One spawn for the whole test: the move to the new body kept the animal instead of building
    // another.
    EXPECT_EQ(*t.spawned, 1);
}

TEST(TransformBodies, AnExpiredOrMissingStatusEndsTheAnimalAndAGonePlayerTakesItAlong) {
    TransformApp t;
    const auto player = t.remote("other", {});
    t.at(1.0);
    // A remaining time below zero still builds a body, as the count of 1 shows, but it is gone
    // again by the end of the same frame and the player is visible.
    t.observe("other", {transform_status(-5.0f)});
    t.at(2.0);
    EXPECT_EQ(*t.spawned, 1);
    EXPECT_TRUE(t.substitutes().empty()) << "it ends now, the first time the tick sees it";
    EXPECT_EQ(t.visibility(player), engine::Visibility::Inherited);

    t.observe("other", {transform_status(60.0f)});
    t.at(3.0);
    // The server's list no longer holds the transform. That ends it at once, with nearly 60 s
    // still on its clock.
    t.observe("other", {});
    t.at(4.0);
    t.at(4.05);
    EXPECT_TRUE(t.substitutes().empty());
    EXPECT_EQ(t.visibility(player), engine::Visibility::Inherited);

    t.observe("other", {transform_status(60.0f)});
    t.at(5.0);
    // Here, unlike in the respawn test, no new body with this id appears, so the animal has nobody
    // to follow and is removed.
    t.world().despawn(player);
    t.at(6.0);
    t.at(6.05);
    EXPECT_TRUE(t.substitutes().empty()) << "the player left";
}

// The local animal exists as long as the buff list holds the transform, and its clock plays no
// part. The body's visibility may be written only when the animal comes or goes, or other systems
// that hide the body would be overruled each frame.
TEST(TransformBodies, TheLocalAnimalFollowsTheBuffListAndLeavesOtherHidersAlone) {
    TransformApp t;
    const auto me = t.world().spawn(yeln_client::PlayerCharacter{}, engine::Transform{}, engine::Visibility::Inherited);
    t.at(1.0);
    // Another system hides the body; with no transform nothing shows it again.
    t.world().insert(me, engine::Visibility::Hidden);
    t.at(1.1);
    t.at(1.2);
    EXPECT_EQ(t.visibility(me), engine::Visibility::Hidden);
    t.world().insert(me, engine::Visibility::Inherited);

    buffs::DfmBuffStatusEntry buff;
    buff.skill_id = TRANSFORM_SKILL_ID;
    buff.permanent = true;
    t.world().get_resource_mut<buffs::DfmBuffStatusState>()->own_buffs = {buff};
    t.at(2.0);
    t.at(2.1);
    ASSERT_EQ(t.substitutes().size(), 1u);
    EXPECT_EQ(t.substitutes()[0].second.source_body, me);
    // A permanent buff has no end time, so the visual gets infinity and the expiry check in the
    // tick can never be met.
    EXPECT_TRUE(std::isinf(t.substitutes()[0].second.expires_at));
    EXPECT_EQ(t.visibility(me), engine::Visibility::Hidden);
    t.at(100000.0);
    EXPECT_EQ(t.substitutes().size(), 1u) << "the local animal never expires by time";

    t.world().get_resource_mut<buffs::DfmBuffStatusState>()->own_buffs.clear();
    t.at(100001.0);
    EXPECT_TRUE(t.substitutes().empty());
    EXPECT_EQ(t.visibility(me), engine::Visibility::Inherited);
    // Still one spawn after all these frames: the reconcile sees the animal that is there and does
    // not build it again.
    EXPECT_EQ(*t.spawned, 1);
}

}  // namespace

namespace {

// A body that cannot be built is tried once per body, not every frame.
TEST(TransformBodies, AFailedLocalAnimalIsNotRetriedEveryFrame) {
    TransformApp t;
    auto attempts = std::make_shared<int>(0);
    // Replaces the spawner from the constructor. The empty result stands for a body that could not
    // be built.
    t.app.insert_resource(TransformBodySpawner{[attempts](engine::Commands&, glm::vec3, float) {
        ++*attempts;
        return std::optional<engine::Entity>{};
    }});
    const auto me = t.world().spawn(yeln_client::PlayerCharacter{}, engine::Transform{}, engine::Visibility::Inherited);
    buffs::DfmBuffStatusEntry buff;
    buff.skill_id = TRANSFORM_SKILL_ID;
    buff.permanent = true;
    t.world().get_resource_mut<buffs::DfmBuffStatusState>()->own_buffs = {buff};
    for (int i = 1; i <= 5; ++i) t.at(i);
    // The buff is still there in all five frames and no animal ever appears, so the failed attempt
    // has to be remembered for that body.
    EXPECT_EQ(*attempts, 1);
    EXPECT_EQ(t.visibility(me), engine::Visibility::Inherited) << "without an animal the body stays visible";
}

}  // namespace

// The path for buff events: a first buff builds the animal, a further one only moves its end, and
// one of zero duration removes it.
TEST(TransformBodies, ATransformBuffStartsRefreshesAndEndsTheAnimal) {
    TransformApp t;
    const auto player = t.remote("other", {5.0f, 0.0f, 5.0f});
    t.at(1.0);
    t.buff("other", 30.0f, 1.0);
    t.at(1.1);
    auto animals = t.substitutes();
    ASSERT_EQ(animals.size(), 1u);
    const engine::Entity animal = animals[0].first;
    // Applied in the frame at 1.1, yet the end is 31.0: the 30 s count from the buff's own time of
    // 1.0.
    EXPECT_EQ(animals[0].second, (TransformedPlayerVisual{"other", player, 31.0}));
    EXPECT_EQ(t.world().get<engine::Transform>(animal)->translation, glm::vec3(5.0f, 0.0f, 5.0f));
    EXPECT_EQ(t.visibility(player), engine::Visibility::Hidden);

    // The refresh shortens the transform: the new end is 5 + 10 = 15, which replaces the old 31
    // although it is earlier.
    t.buff("other", 10.0f, 5.0);
    t.at(5.0);
    animals = t.substitutes();
    ASSERT_EQ(animals.size(), 1u);
    EXPECT_EQ(animals[0].first, animal) << "the same animal, refreshed";
    EXPECT_EQ(animals[0].second.expires_at, 15.0);
    // Between the new end (15) and the old one (31), so the animal is gone only if the refresh
    // really took over.
    t.at(20.0);
    EXPECT_TRUE(t.substitutes().empty()) << "it ends at the new time";
    EXPECT_EQ(t.visibility(player), engine::Visibility::Inherited);

    t.buff("other", 30.0f, 21.0);
    t.at(21.0);
    ASSERT_EQ(t.substitutes().size(), 1u);
    // The running transform would last until 51; zero duration ends it in this frame without
    // waiting for that.
    t.buff("other", 0.0f, 22.0);
    t.at(22.0);
    EXPECT_TRUE(t.substitutes().empty()) << "a buff of no duration ends it";
    EXPECT_EQ(t.visibility(player), engine::Visibility::Inherited);

    t.buff("nobody", 30.0f, 23.0);
    t.at(23.0);
    EXPECT_TRUE(t.substitutes().empty()) << "a player who is not here gets nothing";
    // One animal for the first buff and one for the buff at 21: neither the refresh, the ending
    // buff nor the unknown player built another.
    EXPECT_EQ(*t.spawned, 2);
}
