// The local body follows the player record: one named body on the first
// record, moves in place while its look is unchanged, rebuilds on a visual
// change at most once per 0.25 s for one taxi seat, and keeps the old body
// when a new one cannot be built.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <engine/log/log.hpp>
#include <engine/render/camera.hpp>

#include "local_player_fixture.hpp"
#include "world_events/local_player.hpp"

namespace {

using namespace local_player_fixture;
using yeln_client::PlayerCharacter;
using yeln_client::character_appearance::PlayerAppearanceRecipe;
using yeln_client::character_preview::CharacterPreview;
using yeln_client::npc_spawner::NpcVisualRoot;
using yeln_client::taxi::TaxiPassenger;
using yeln_protocol::items::CosmeticEquipmentDto;
using yeln_protocol::items::EquippedItemDto;
using yeln_protocol::world::WorldPlayerDto;

// What the test system applies in the next frame.
struct Inbox {
    // The records are emptied once applied, while the cosmetics, items and costume flag stay until
    // a test changes them, so a repeated record meets the same equipment.
    std::vector<WorldPlayerDto> records;
    CosmeticsBySlot cosmetics;
    ItemsBySlot items;
    bool costume = false;
    // Seconds, set by the test, so the throttle is exercised without waiting on a real clock.
    double now = 0.0;
};

// Hands the queued records, in order, to the function under test. Records of one frame share the
// same equipment, costume flag and time, and the taxi state resource carries over from frame to
// frame.
void apply_records(engine::Commands commands, LocalPlayerQueries queries, BodyAssets assets,
                   engine::Res<yeln_client::scene_state::DurizIrirCatalog> catalog,
                   engine::ResMut<Inbox> inbox, engine::ResMut<LocalTaxiVisualState> taxi) {
    if (inbox->records.empty()) return;
    for (const WorldPlayerDto& record : inbox->records)
        update_or_spawn_local_player_from_dto(commands, queries, assets, *catalog->archives, record,
                                              inbox->cosmetics, inbox->items, inbox->costume, taxi,
                                              inbox->now);
    inbox.write().records.clear();
}

// The baseline look: a second record made here differs from the first only in what a test changes.
// The creation indices not set here are expected to resolve as zeros.
WorldPlayerDto hero_record() {
    WorldPlayerDto p;
    p.character.id = "5f0c2a9e-0000-4000-8000-000000000001";
    p.character.name = "Hero";
    p.character.class_index = 1;
    p.character.gender_index = 1;
    p.position = {1.0f, 2.0f, 3.0f};
    p.scene_id = 7;
    // Backslash and upper case are deliberate: the stored state must read "MAP/7.SCE", and
    // "map/7.sce" must count as the same scene.
    p.scene_path = "MAP\\7.SCE";
    p.yaw_degrees = 90.0f;
    return p;
}

EquippedItemDto item(std::string slot, std::string instance) {
    EquippedItemDto i;
    i.slot_key = std::move(slot);
    i.instance_id = std::move(instance);
    // Reads the member because the parameter was moved from two lines above; item("armor", "a1")
    // gets the stem "STEM_a1".
    i.equipment_stem = "STEM_" + i.instance_id;
    return i;
}

CosmeticEquipmentDto cosmetic(std::string slot, std::string instance) {
    CosmeticEquipmentDto c;
    c.slot_key = std::move(slot);
    c.instance_id = std::move(instance);
    c.equipment_stem = "COS_" + c.instance_id;
    return c;
}

// Uses the fixture's recording spawners. Each Stage owns its app, spawn log and taxi state, so
// throttle times and build counts don't leak between stages.
struct Stage : BodyApp {
    Stage() {
        app.init_resource<Inbox>();
        app.init_resource<LocalTaxiVisualState>();
        app.add_systems(engine::Update, apply_records);
    }
    Inbox& inbox() { return *world().get_resource_mut<Inbox>(); }
    // Applies the records in one frame at `now`.
    void apply(std::vector<WorldPlayerDto> records, double now) {
        // Inputs are set before the update because that one frame both reads and clears them. The
        // system runs once for each call.
        inbox().records = std::move(records);
        inbox().now = now;
        app.update();
    }
    std::vector<engine::Entity> roots() { return entities_with<PlayerCharacter>(); }
    engine::Entity only_root() {
        const auto found = roots();
        // An EXPECT, since gtest's fatal ASSERT needs a void function. With no root the default
        // entity is returned; with several, the first one, after the failure is reported.
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? engine::Entity{} : found.front();
    }
    // The entity must carry a Transform, as the pointer is not checked. Tests call this again
    // after an update rather than hold on to the reference.
    const engine::Transform& transform_of(engine::Entity e) { return *world().get<engine::Transform>(e); }
};

TEST(LocalPlayer, TheFirstRecordBuildsOneNamedBodyFacingTheYawPlusHalfATurn) {
    Stage s;
    // A pre-game preview still standing (with a part) goes with the rebuild.
    const engine::Entity preview = s.world().spawn(CharacterPreview{});
    const engine::Entity preview_part = s.world().spawn(engine::ChildOf{preview});
    s.apply({hero_record()}, 0.0);

    ASSERT_EQ(s.builds(), 1u);
    const engine::Entity root = s.only_root();
    auto& w = s.world();
    EXPECT_EQ(w.get<engine::Name>(root)->name, "LocalPlayer_Hero");
    const engine::Transform& t = s.transform_of(root);
    EXPECT_EQ(t.translation, glm::vec3(1, 2, 3));
    // The negative x mirrors the body on foot; a mounted body gets the same size without the
    // mirroring.
    EXPECT_EQ(t.scale, glm::vec3(-0.23f, 0.23f, 0.23f));
    // 90° + 180° about Y turns the forward axis (0, 0, 1) to (-1, 0, 0).
    const glm::vec3 forward = t.rotation * glm::vec3(0, 0, 1);
    // The rotation goes through floating-point trigonometry, so it needs a tolerance, while the
    // position is compared exactly.
    EXPECT_NEAR(forward.x, -1.0f, 1e-5f);
    EXPECT_NEAR(forward.z, 0.0f, 1e-5f);
    EXPECT_EQ(*w.get<engine::RenderLayers>(root), engine::RenderLayers::layer(0));
    const auto* state = w.get<LocalPlayerVisualState>(root);
    // Fatal, because the lines below dereference the pointer.
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->scene_path, "MAP/7.SCE");
    EXPECT_EQ(state->scene_id, 7u);
    ASSERT_NE(w.get<PlayerAppearanceRecipe>(root), nullptr);
    EXPECT_EQ(w.get<PlayerAppearanceRecipe>(root)->recipe,
              yeln_client::character_appearance::resolve_create_appearance({1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(w.get<CharacterPreview>(root), nullptr);
    EXPECT_EQ(w.get<NpcVisualRoot>(root), nullptr);
    EXPECT_EQ(w.get<TaxiPassenger>(root), nullptr);
    EXPECT_FALSE(w.is_alive(preview));
    // The child has no preview marker of its own, so its removal shows that the whole hierarchy is
    // despawned.
    EXPECT_FALSE(w.is_alive(preview_part));
    // Nothing worn: the recipe-only body.
    EXPECT_TRUE(std::holds_alternative<RecipeOnlyBody>(s.last_plan()));
}

TEST(LocalPlayer, NegativeCreationIndicesAreReadAsZeroAndAMountedBodyIsNotMirrored) {
    Stage s;
    WorldPlayerDto record = hero_record();
    // Each index gets a different negative value, and the result must equal the recipe of an empty
    // request, so a negative can't wrap or pass through.
    record.character.class_index = -4;
    record.character.gender_index = -1;
    record.character.hair_index = -9;
    record.character.region_index = -2;
    record.active_mount = yeln_protocol::items::CharacterMountDto{};
    record.active_mount->instance_id = "mount-1";
    record.active_mount->body_stem = "MOUNT_BODY401";
    s.apply({record}, 0.0);
    const engine::Entity root = s.only_root();
    EXPECT_EQ(s.world().get<PlayerAppearanceRecipe>(root)->recipe,
              yeln_client::character_appearance::resolve_create_appearance({}));
    EXPECT_EQ(s.transform_of(root).scale, glm::vec3(0.23f, 0.23f, 0.23f));
    // A mount alone is enough to leave the recipe-only path, even with nothing worn. The pointer
    // looks into the log's last plan, so it must be used before another build is logged.
    const auto* request = std::get_if<yeln_client::npc_spawner::PlayerBodyRequest>(&s.last_plan());
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->mount_body_stem, "MOUNT_BODY401");
}

TEST(LocalPlayer, AVisualChangeRebuildsTheBodyAndAnythingElseMovesItInPlace) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas can't capture; each edits the second record,
        // the inbox, or both.
        void (*change)(WorldPlayerDto&, Inbox&);
        bool rebuild;
    };
    // Each change is made against a body wearing armor a1, helmet h1 and head cosmetic hat1. Taxi
    // host and taxi seat are changed separately: either alone alters the look, though being a
    // passenger takes both.
    const std::vector<Case> cases{
        {"same record, new place",
         [](WorldPlayerDto& r, Inbox&) {
             r.position = {9, 8, 7};
         },
         false},
        {"scene path spelled otherwise", [](WorldPlayerDto& r, Inbox&) { r.scene_path = "map/7.sce"; },
         false},
        {"other helmet", [](WorldPlayerDto&, Inbox& in) { in.items["helmet"] = item("helmet", "h2"); },
         false},
        {"other boots, cape or shield",
         [](WorldPlayerDto&, Inbox& in) {
             // Three slots share one case, so a failure here says that one of them forces a
             // rebuild but not which.
             in.items["boots"] = item("boots", "b2");
             in.items["cape"] = item("cape", "c2");
             in.items["shield"] = item("shield", "s2");
         },
         false},
        {"other armor", [](WorldPlayerDto&, Inbox& in) { in.items["armor"] = item("armor", "a2"); }, true},
        {"other weapon", [](WorldPlayerDto&, Inbox& in) { in.items["weapon"] = item("weapon", "w2"); }, true},
        {"other gloves", [](WorldPlayerDto&, Inbox& in) { in.items["gloves"] = item("gloves", "g2"); }, true},
        {"cosmetic added", [](WorldPlayerDto&, Inbox& in) { in.cosmetics["back"] = cosmetic("back", "k1"); },
         true},
        {"cosmetic removed", [](WorldPlayerDto&, Inbox& in) { in.cosmetics.erase("head"); }, true},
        {"cosmetic hair rule changed",
         [](WorldPlayerDto&, Inbox& in) { in.cosmetics["head"].hide_hair = true; }, true},
        {"mounted",
         [](WorldPlayerDto& r, Inbox&) {
             r.active_mount = yeln_protocol::items::CharacterMountDto{};
             // The mount has no body stem here; gaining a mount is by itself a visual change.
             r.active_mount->instance_id = "m1";
         },
         true},
        {"taxi host", [](WorldPlayerDto& r, Inbox&) { r.taxi_host_character_id = "host"; }, true},
        {"taxi seat", [](WorldPlayerDto& r, Inbox&) { r.taxi_seat_index = 1; }, true},
        {"scene id", [](WorldPlayerDto& r, Inbox&) { r.scene_id = 8; }, true},
        {"scene path", [](WorldPlayerDto& r, Inbox&) { r.scene_path = "MAP\\8.SCE"; }, true},
        {"costume option", [](WorldPlayerDto&, Inbox& in) { in.costume = true; }, true},
    };
    for (const Case& c : cases) {
        Stage s;
        // Worn before the first build, so that the cases that remove or edit the head cosmetic
        // have one to act on.
        s.inbox().items = {{"armor", item("armor", "a1")}, {"helmet", item("helmet", "h1")}};
        s.inbox().cosmetics = {{"head", cosmetic("head", "hat1")}};
        s.apply({hero_record()}, 0.0);
        const engine::Entity first = s.only_root();

        WorldPlayerDto next = hero_record();
        c.change(next, s.inbox());
        // One second after the first build, well past the 0.25 s throttle, so a missing rebuild
        // can't be put down to it.
        s.apply({next}, 1.0);
        const engine::Entity now = s.only_root();
        // The first record accounts for one build, so a rebuild makes two.
        EXPECT_EQ(s.builds(), c.rebuild ? 2u : 1u) << c.name;
        // An update in place must keep the same entity; a rebuild must give a new one and despawn
        // the old.
        EXPECT_EQ(now != first, c.rebuild) << c.name;
        EXPECT_EQ(s.world().is_alive(first), !c.rebuild) << c.name;
        // The new position must arrive either way, whether by a move or by a fresh build.
        EXPECT_EQ(s.transform_of(now).translation,
                  glm::vec3(next.position.x, next.position.y, next.position.z))
            << c.name;
    }
}

TEST(LocalPlayer, CosmeticsCompareByTheirSlotKeyNotByTheOrderTheyWereFiledIn) {
    // The two maps hold the same pieces with their outer keys swapped, so comparing by map order
    // would call them different.
    CosmeticsBySlot a{{"x", cosmetic("head", "1")}, {"y", cosmetic("back", "2")}};
    CosmeticsBySlot b{{"x", cosmetic("back", "2")}, {"y", cosmetic("head", "1")}};
    const auto sa = local_player_visual_state(hero_record(), a, {}, false);
    EXPECT_EQ(sa, local_player_visual_state(hero_record(), b, {}, false));
    ASSERT_EQ(sa.cosmetics.size(), 2u);
    // Sorted by slot key, "back" comes before "head", although map a files it second, under "y".
    EXPECT_EQ(sa.cosmetics[0].slot_key, "back");
}

TEST(LocalPlayer, ATaxiPassengersTransformIsLeftToItsSeat) {
    Stage s;
    WorldPlayerDto record = hero_record();
    record.taxi_host_character_id = "host";
    record.taxi_seat_index = 2;
    s.apply({record}, 0.0);
    const engine::Entity root = s.only_root();
    const auto* passenger = s.world().get<TaxiPassenger>(root);
    ASSERT_NE(passenger, nullptr);
    EXPECT_EQ(passenger->host_character_id, "host");
    EXPECT_EQ(passenger->seat_index, 2);
    const auto* request = std::get_if<yeln_client::npc_spawner::PlayerBodyRequest>(&s.last_plan());
    // Riding a taxi also needs the full request, with neither equipment nor a mount.
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->frame_prefix_override, "PM201TAXI_");  // the second gender's skeleton

    // Taken after the first build, so the Transform that build inserted doesn't count as a change
    // below.
    const engine::Tick before = s.world().change_tick();
    // Position is not part of the look, so this record is handled in place and the throttle plays
    // no part.
    record.position = {50, 0, 50};
    s.apply({record}, 1.0);
    EXPECT_EQ(s.only_root(), root);
    // Still the place given by the first record, since the build sets the transform once and later
    // records leave it alone.
    EXPECT_EQ(s.transform_of(root).translation, glm::vec3(1, 2, 3));
    using ChangedTransforms = engine::Query<engine::Entity, engine::Changed<engine::Transform>>;
    const engine::QueryTicks since{before, s.world().change_tick()};
    // Change detection also catches a write of an equal value, which comparing the translation
    // would miss.
    EXPECT_FALSE(ChangedTransforms(ChangedTransforms::init_state(s.world()), since).contains(root));

    // A host without a seat is no taxi ride.
    Stage lone;
    // The host is still set, so this shows that a host alone adds no TaxiPassenger.
    record.taxi_seat_index.reset();
    lone.apply({record}, 0.0);
    EXPECT_EQ(lone.world().get<TaxiPassenger>(lone.only_root()), nullptr);
}

TEST(LocalPlayer, RebuildsForOneTaxiSeatAreThrottledToOneInAQuarterSecond) {
    struct Case {
        const char* name;
        double gap;
        // When false, the second record gains a taxi host, which makes it a different seat with no
        // recent build to wait for.
        bool same_seat;
        std::size_t builds;
    };
    const std::vector<Case> cases{
        {"0.1 s apart", 0.1, true, 1},
        {"0.3 s apart", 0.3, true, 2},
        {"no time between", 0.0, true, 1},
        {"0.1 s apart, another seat", 0.1, false, 2},
    };
    for (const Case& c : cases) {
        Stage s;
        s.apply({hero_record()}, 10.0);
        WorldPlayerDto changed = hero_record();
        // A scene change asks for a rebuild in each case, leaving the gap and the seat to decide
        // whether it happens.
        changed.scene_id = 8;
        if (!c.same_seat) changed.taxi_host_character_id = "host";
        // A gap of 0.1 or 0.0 falls inside the 0.25 s window and keeps the count at one; 0.3 falls
        // outside and gives two.
        s.apply({changed}, 10.0 + c.gap);
        EXPECT_EQ(s.builds(), c.builds) << c.name;
    }
    // An update in place forgets the last build, so the next change builds at once.
    Stage moved;
    moved.apply({hero_record()}, 10.0);
    // Same look, so this updates in place and clears the remembered build. Otherwise the change at
    // 10.1, just 0.1 s after the build at 10.0, would be held back.
    moved.apply({hero_record()}, 10.05);
    EXPECT_FALSE(moved.world().get_resource<LocalTaxiVisualState>()->record);
    WorldPlayerDto changed = hero_record();
    changed.scene_id = 8;
    moved.apply({changed}, 10.1);
    EXPECT_EQ(moved.builds(), 2u);
    ASSERT_TRUE(moved.world().get_resource<LocalTaxiVisualState>()->record);
    EXPECT_DOUBLE_EQ(moved.world().get_resource<LocalTaxiVisualState>()->record->recorded_at, 10.1);

    // A snapshot and position records in one frame build one body.
    Stage burst;
    // All three are handled in one run of the system at the same time, and the log must still show
    // a single build.
    burst.apply({hero_record(), hero_record(), hero_record()}, 0.0);
    EXPECT_EQ(burst.builds(), 1u);
    EXPECT_EQ(burst.roots().size(), 1u);
}

TEST(LocalPlayer, ExtraRootsOrARootWithoutItsStateAreReplacedByOneBody) {
    Stage s;
    // Marked as the player but without a LocalPlayerVisualState, so there is no look to compare
    // with and it can't be updated in place.
    const engine::Entity plain = s.world().spawn(PlayerCharacter{}, engine::Transform{});
    const engine::Entity part = s.world().spawn(engine::ChildOf{plain});
    s.apply({hero_record()}, 0.0);
    EXPECT_FALSE(s.world().is_alive(plain));
    EXPECT_FALSE(s.world().is_alive(part));
    const engine::Entity built = s.only_root();

    // A second root beside an up-to-date one: both go.
    const engine::Entity stray = s.world().spawn(PlayerCharacter{}, engine::Transform{});
    // The record matches the built body exactly and 1.0 s is past the throttle, so the surplus
    // root is the sole reason to rebuild.
    s.apply({hero_record()}, 1.0);
    EXPECT_EQ(s.builds(), 2u);
    EXPECT_FALSE(s.world().is_alive(built));
    EXPECT_FALSE(s.world().is_alive(stray));
    EXPECT_EQ(s.roots().size(), 1u);
}

TEST(LocalPlayer, ABodyThatCannotBeBuiltLeavesTheOldOneAndIsRetriedAfterTheThrottle) {
    Stage s;
    s.inbox().items = {{"armor", item("armor", "a1")}};
    s.apply({hero_record()}, 0.0);
    const engine::Entity old = s.only_root();
    // A copy, so the later comparison is with the state as it was and not with the component
    // itself.
    const LocalPlayerVisualState old_state = *s.world().get<LocalPlayerVisualState>(old);

    // The recorder logs the plan before it fails, so builds() counts tries from here on, not
    // bodies.
    s.log->fail = true;
    s.inbox().items["armor"] = item("armor", "a2");
    s.apply({hero_record()}, 1.0);
    EXPECT_EQ(s.builds(), 2u);
    EXPECT_EQ(s.only_root(), old);
    // The state must go on naming armor a1. If a failed build stored a2, the next record would
    // look up to date and the old body would never be replaced.
    EXPECT_EQ(*s.world().get<LocalPlayerVisualState>(old), old_state);
    EXPECT_EQ(s.world().get<engine::Name>(old)->name, "LocalPlayer_Hero");

    s.apply({hero_record()}, 1.1);  // within the throttle: not tried again
    EXPECT_EQ(s.builds(), 2u);

    s.log->fail = false;
    // 0.5 s after the failed try at 1.0, past the first 0.25 s delay, so the same record is tried
    // again.
    s.apply({hero_record()}, 1.5);
    EXPECT_EQ(s.builds(), 3u);
    const engine::Entity rebuilt = s.only_root();
    EXPECT_NE(rebuilt, old);
    EXPECT_FALSE(s.world().is_alive(old));
    EXPECT_EQ(s.world().get<LocalPlayerVisualState>(rebuilt)->armor_instance_id, "a2");
}

// A body whose files stay missing: one warning for the run of failures, tries
// backing off to one in 8 s, and the body built once its files are there.
TEST(LocalPlayer, ABodyThatKeepsFailingIsWarnedOnceAndTriedLessAndLessOften) {
    Stage s;
    // Opened before the first frame, so the warning from the first failure is counted.
    engine::log::Capture capture;
    s.log->fail = true;
    // Frames come 0.1 s apart, up to 30 s, so a retry waits for the first frame after its delay:
    // due at 0.25, it runs at 0.3. The delays double from 0.25 s and stop growing at 8 s.
    for (int tenth = 0; tenth <= 300; ++tenth) s.apply({hero_record()}, tenth * 0.1);
    // Tries at 0, 0.25, 0.75, 1.75, 3.75, 7.75, 15.75, 23.75: each after its delay.
    EXPECT_GE(s.builds(), 7u);
    // The range leaves a try either way for frame rounding around the expected eight.
    EXPECT_LE(s.builds(), 9u);
    EXPECT_EQ(capture.count_containing("Failed to spawn local player"), 1u);
    EXPECT_TRUE(s.roots().empty());

    s.log->fail = false;
    // Ten more seconds outlast the longest delay of 8 s, so one try must fall inside the loop,
    // which stops at the first body.
    for (int tenth = 301; tenth <= 400 && s.roots().empty(); ++tenth) s.apply({hero_record()}, tenth * 0.1);
    EXPECT_EQ(s.roots().size(), 1u);
    // A later failure is a new run, and is said again.
    s.log->fail = true;
    // New armor makes the standing body out of date; without a visual change nothing would be
    // built and nothing could fail.
    s.inbox().items = {{"armor", item("armor", "a9")}};
    s.apply({hero_record()}, 60.0);
    // The capture covers the whole test, so two means one warning for each run of failures.
    EXPECT_EQ(capture.count_containing("Failed to spawn local player"), 2u);
}

}  // namespace
