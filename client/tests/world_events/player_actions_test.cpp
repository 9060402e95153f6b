// Server-requested actions on a player's body: name normalisation and the
// clip table, sitting down into staying seated, standing up, dying held at
// the last frame, missing clips, and one clip set per body however often an
// action is replayed.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <yeln_fixture/act.hpp>

#include "../catalog_fixture.hpp"
#include "engine/app/app.hpp"
#include "world_events/player_actions.hpp"

namespace {

using namespace yeln_client::net::server_event_apply;
using yeln_client::player_animation::PlayerAnimationMode;
using yeln_client::player_animation::PlayerAnimationSet;
using yeln_client::player_animation::PlayerFramePrefix;
using yeln_client::runtime_thing_asset::AnimatedThingInstance;
using yeln_client::runtime_thing_asset::RuntimeAnimatedThingAsset;
using yeln_client::runtime_thing_asset::RuntimeAssetStore;

// Runs each sent name through both steps, normalising and then choosing. The choice also depends
// on whether the body is already held: the same "SIT" gives SIT_DOWN on a free body and SIT_STAND
// on a held one.
TEST(PlayerActionChoice, NormalisedNamesPickClipHoldAndFollowUp) {
    struct Case {
        const char* sent;
        bool body_held;
        PlayerActionChoice choice;
    };
    // Sitting down has two parts: the SIT_DOWN clip carries this follow-up, which leads on to the
    // seated clip. Its flag is the same one that the direct "sit_sit" request gets.
    const PendingPlayerActionFollowup seated{"SIT_SIT", true};
    // Names are trimmed and end up in capitals, but the suffix comes off before that and by exact
    // case: first one ".ACT", then one ".act". So "wave.act.ACT" loses both and gives WAVE, while
    // "Wave.ACT.act" loses only the last and gives WAVE.ACT. The first flag is set for SIT_SIT and
    // DIE, the second for DIE alone, whose last frame is frozen during playback.
    const Case cases[] = {
        {"  sit_down.act ", false, {"SIT_DOWN", false, false, seated}},
        {"Sit", false, {"SIT_DOWN", false, false, seated}},
        {"SIT", true, {"SIT_STAND", false, false, std::nullopt}},
        {"sit_down", true, {"SIT_STAND", false, false, std::nullopt}},
        {"sit_sit", false, {"SIT_SIT", true, false, std::nullopt}},
        {"death", false, {"DIE", true, true, std::nullopt}},
        {"DIE.ACT", true, {"DIE", true, true, std::nullopt}},
        {"Wave.ACT.act", false, {"WAVE.ACT", false, false, std::nullopt}},
        {"wave.act.ACT", false, {"WAVE", false, false, std::nullopt}},
        {"", false, {"", false, false, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        EXPECT_EQ(choose_player_action(normalize_player_action_name(c.sent), c.body_held), c.choice);
    }
}

TEST(PlayerActionChoice, HeldMeansFrozenOrAnEndlessAction) {
    PlayerAnimationSet set;
    EXPECT_FALSE(player_body_held(set, false));
    // A frozen body is held whatever its animation set says; here the set is still in its default
    // state.
    EXPECT_TRUE(player_body_held(set, true));
    set.mode = PlayerAnimationMode::Action;
    set.action_duration = 3599.0f;
    EXPECT_FALSE(player_body_held(set, false));
    // The limit is inclusive: 3600 seconds already counts as endless, 3599 does not. Held actions
    // have to be given at least this duration, or a seated player's next SIT would sit him down
    // again and not stand him up.
    set.action_duration = 3600.0f;
    EXPECT_TRUE(player_body_held(set, false));
}

// A clip with one moving node. The node bears the same name as the only node of the skeleton in
// ActionApp, so the clip and the body's skeleton fit together.
std::vector<std::uint8_t> clip_of(std::uint32_t end_tick) {
    yeln_fixture::ActFile act;
    act.nodes.push_back(yeln_fixture::act_node("Bip01").position_key(0, 0, 0, 0).position_key(end_tick, 1, 0, 0));
    return yeln_fixture::act_file(act);
}

// A remote player whose body (a child of its root) knows five clips.
struct ActionApp {
    engine::App app;
    std::shared_ptr<yeln_client_test::TestCatalog> catalog;
    engine::Entity root, body;

    ActionApp() {
        std::map<std::string, std::vector<std::uint8_t>> files;
        // The file name is the frame prefix followed directly by the clip name, such as
        // PH101WAVE.ACT. The prefix has to match the PlayerFramePrefix put on the body below, or
        // no request would find its clip.
        for (const char* clip : {"SIT_DOWN", "SIT_SIT", "SIT_STAND", "DIE", "WAVE"})
            files[std::string("MESH\\BEING\\PLAYER\\FRAME\\PH101") + clip + ".ACT"] = clip_of(4800);
        catalog = std::make_shared<yeln_client_test::TestCatalog>(yeln_client_test::catalog_of(files));
        yeln_client::scene_state::DurizIrirCatalog game;
        // The aliasing constructor: the pointer leads to the catalog inside the fixture object but
        // shares ownership of the whole object, so the catalog cannot outlive the data around it.
        game.archives = std::shared_ptr<const yeln_archive::catalog::LpqCatalog>(catalog, &catalog->catalog);
        app.insert_resource(std::move(game));
        app.insert_resource(engine::Time<>{});
        app.insert_resource(yeln_net_client::SelectedCharacterSession{});
        app.init_resource<RuntimeAssetStore>();
        app.init_resource<PendingPlayerActions>();
        // The chain fixes the order within a frame: new requests are applied first, then
        // follow-ups are looked at. No system here advances the body's clock or switches between
        // idle and run, so the tests do that by hand where they need it.
        app.add_systems(engine::Update, engine::chain(engine::system<apply_pending_player_actions>(),
                                                      engine::system<apply_player_action_followups>()));
        RuntimeAnimatedThingAsset skeleton;
        skeleton.name = "IDLE";
        skeleton.nodes.resize(1);
        skeleton.nodes[0].name = "Bip01";
        auto idle = store().add(std::move(skeleton));
        // The character id sits on the root and the animation components on its child, so a
        // request has to be led from the id to the root and on to the body.
        root = app.world().spawn(RemotePlayer{.character_id = "p"});
        body = app.world().spawn(AnimatedThingInstance{idle}, PlayerAnimationSet{.idle_clip = idle},
                                 PlayerFramePrefix{"PH101"}, engine::ChildOf{root});
    }
    RuntimeAssetStore& store() { return *app.world().get_resource_mut_untracked<RuntimeAssetStore>(); }
    // Requests are added to the queue and handled at the next frame, so several calls before
    // frame() are applied in one run, in the order they were made.
    void request(std::string action, std::string id = "p") {
        app.world().get_resource_mut_untracked<PendingPlayerActions>()->actions.push_back(
            {std::move(action), std::move(id), 0, ""});
    }
    void frame(double seconds = 0.016) {
        app.world().get_resource_mut_untracked<engine::Time<>>()->advance_by(
            std::chrono::duration_cast<engine::Duration>(std::chrono::duration<double>(seconds)));
        ASSERT_TRUE(app.update());
    }
    const PlayerAnimationSet& set() { return *app.world().get<PlayerAnimationSet>(body); }
    // Reads the clip's name through the handle the body is using now. This shows which clip was
    // really put on the body, which the mode alone would not.
    std::string playing() {
        const auto* asset = store().get(app.world().get<AnimatedThingInstance>(body)->asset.id());
        return asset ? asset->name : "";
    }
    template <class C>
    const C* on(engine::Entity e) {
        return app.world().get<C>(e);
    }
};

TEST(PlayerActionPlayback, SitsDownThenStaysSeatedThenStandsUp) {
    ActionApp t;
    t.request(" sit_down.act ");
    t.frame();
    EXPECT_EQ(t.playing(), "LOCAL_PLAYER_ACTION_PH101_SIT_DOWN");
    EXPECT_EQ(t.set().mode, PlayerAnimationMode::Action);
    ASSERT_NE(t.on<PendingPlayerActionFollowup>(t.body), nullptr);
    EXPECT_EQ(t.on<PendingPlayerActionFollowup>(t.body)->action_name, "SIT_SIT");
    // Only an action that holds its last frame gets the freeze. On SIT_DOWN it would stop the body
    // halfway and keep the follow-up from taking over.
    EXPECT_EQ(t.on<FreezePlayerActionAtEnd>(t.body), nullptr);

    // The first half ends; the body's own clock is the animation's business,
    // so the elapsed time is moved on here.
    t.app.world().get_mut<PlayerAnimationSet>(t.body).write().action_elapsed = t.set().action_duration;
    t.frame();
    EXPECT_EQ(t.playing(), "LOCAL_PLAYER_ACTION_PH101_SIT_SIT");
    // The seated clip is given an endless duration. That is what makes player_body_held true, and
    // so what turns the next SIT into standing up.
    EXPECT_GE(t.set().action_duration, 3600.0f);
    // The follow-up is used once. If it stayed, it could start the seated clip again.
    EXPECT_EQ(t.on<PendingPlayerActionFollowup>(t.body), nullptr);

    t.request("SIT");
    t.frame();
    EXPECT_EQ(t.playing(), "LOCAL_PLAYER_ACTION_PH101_SIT_STAND");
    EXPECT_EQ(t.on<PendingPlayerActionFollowup>(t.body), nullptr);
}

TEST(PlayerActionPlayback, RunningBeforeTheClipEndsNeverSits) {
    ActionApp t;
    t.request("SIT_DOWN");
    t.frame();
    // The player starts running while the SIT_DOWN clip still has time left.
    t.app.world().get_mut<PlayerAnimationSet>(t.body).write().mode = PlayerAnimationMode::Run;
    t.frame();
    // The follow-up is dropped as soon as the body has left the action, not kept until the clip's
    // time is up; otherwise a running player would suddenly sit.
    EXPECT_EQ(t.on<PendingPlayerActionFollowup>(t.body), nullptr);
    // The body still shows the old clip because the system that would switch it to the run clip is
    // not part of this app.
    EXPECT_EQ(t.playing(), "LOCAL_PLAYER_ACTION_PH101_SIT_DOWN");
}

TEST(PlayerActionPlayback, DeathHoldsTheLastFrameOnBodyAndRootUntilAnotherAction) {
    ActionApp t;
    t.request("death");
    t.frame();
    EXPECT_EQ(t.playing(), "LOCAL_PLAYER_ACTION_PH101_DIE");
    ASSERT_NE(t.on<FreezePlayerActionAtEnd>(t.body), nullptr);
    ASSERT_NE(t.on<FreezePlayerActionAtEnd>(t.root), nullptr);
    // The end time has a lower bound of 0.05 seconds, so that even a very short clip leaves a
    // usable point to stop at.
    EXPECT_GE(t.on<FreezePlayerActionAtEnd>(t.body)->end_time, 0.05f);
    // Root and body carry equal freezes, so code that looks at either one sees the same end time.
    EXPECT_EQ(*t.on<FreezePlayerActionAtEnd>(t.root), *t.on<FreezePlayerActionAtEnd>(t.body));

    t.request("wave");
    t.frame();
    EXPECT_EQ(t.playing(), "LOCAL_PLAYER_ACTION_PH101_WAVE");
    // The next action must clear the freeze on both entities. One left on the body would stop the
    // new clip at the old end time.
    EXPECT_EQ(t.on<FreezePlayerActionAtEnd>(t.body), nullptr);
    EXPECT_EQ(t.on<FreezePlayerActionAtEnd>(t.root), nullptr);
}

TEST(PlayerActionPlayback, MissingClipsAndUnknownCharactersChangeNothing) {
    ActionApp t;
    const std::string before = t.playing();
    t.request("NO_SUCH_CLIP");
    // A name is a catalog key, never a path: this one names no clip.
    t.request("..\\FRAME\\PH101WAVE");
    // The clip exists, so the unknown character id is the only reason for this request to do
    // nothing.
    t.request("WAVE", "somebody else");
    t.frame();
    EXPECT_EQ(t.playing(), before);
    EXPECT_EQ(t.set().mode, PlayerAnimationMode::Idle);
    // Requests that cannot be carried out are dropped and not kept for a later try, so they cannot
    // pile up.
    EXPECT_TRUE(t.app.world().get_resource<PendingPlayerActions>()->actions.empty());
}

TEST(PlayerActionPlayback, ReplayedActionsKeepMemoryFlat) {
    ActionApp t;
    t.request("WAVE");
    t.request("SIT_SIT");
    t.frame();
    // Both clips have been loaded by now. From here on a replay has to reuse them, and the store
    // must not grow by a single entry.
    const std::size_t clips_after_first = t.store().len();
    // All 10000 requests fall into one frame. The last one has n = 9999, which is odd, so WAVE is
    // the clip left playing.
    for (int n = 0; n < 10000; ++n) t.request(n % 2 ? "WAVE" : "SIT_SIT");
    t.frame();
    EXPECT_EQ(t.store().len(), clips_after_first);
    EXPECT_EQ(t.playing(), "LOCAL_PLAYER_ACTION_PH101_WAVE");
}

}  // namespace
