// Monsters seen through the real network path on the sample game directory:
// the loopback server's beast appears by the huts with a real body, walks
// its loop in small steps playing its walk clip, runs, plays its death clip,
// and the lethal hit removes it; the ore vein beside it is struck and breaks.

#include <gtest/gtest.h>

#include <chrono>

#include <cstdlib>
#include <string>

#include "../support/client_process.hpp"
#include "../support/world_session_client.hpp"
#include "hud/combat_feedback.hpp"
#include "world_events/remote_mobs.hpp"

using namespace yeln_client;
using net::server_event_apply::RemoteMob;
using runtime_thing_asset::AnimatedThingInstance;
using runtime_thing_asset::ClipRange;

namespace {

struct Client : test_support::WorldSessionClient {
    explicit Client(const std::filesystem::path& game_dir)
        : WorldSessionClient(yeln_test_game::ServerOptions{.monster_patrol = true},
                             {"hunter@example.test", "correct horse", "0a1b2c3d-0000-4000-8000-00000000000c", "Hunter"},
                             &game_dir) {}

    std::optional<engine::Entity> mob(const std::string& id) {
        for (auto [e, m] : engine::query<engine::Entity, const RemoteMob&>(world()))
            if (m.id == id) return e;
        return std::nullopt;
    }
    // The clip window the body plays, in seconds of its clip file.
    std::optional<ClipRange> clip(engine::Entity e) {
        const auto* instance = world().get<AnimatedThingInstance>(e);
        const auto* store = world().get_resource<runtime_thing_asset::RuntimeAssetStore>();
        const auto* asset = instance && store ? store->get(instance->asset.id()) : nullptr;
        if (!asset) return std::nullopt;
        return instance->played_range(*asset);
    }
};

// The sample beast's clip file: idle 0–2 s, walk 2–2.8 s, run 2.8–3.3 s, death 3.3–4.3 s.
constexpr ClipRange IDLE{0.0f, 2.0f}, WALK{2.0f, 2.8f}, RUN{2.8f, 3.3f}, DEATH{3.3f, 4.3f};

bool near(const std::optional<ClipRange>& r, ClipRange expected) {
    return r && std::abs(r->start - expected.start) < 1e-3f && std::abs(r->end - expected.end) < 1e-3f;
}

}  // namespace

TEST(RemoteMobsEndToEnd, TheSampleBeastWalksRunsDiesAndIsRemovedAndTheVeinBreaks) {
    test_support::SampleGameDir game;
    ASSERT_TRUE(game.written);
    Client c(game.path);
    c.log_in_and_play();
    if (HasFatalFailure()) return;

    // The two arrive in one burst, though not always in one frame.
    ASSERT_TRUE(c.frames_until([&] {
        return c.mob(yeln_test_game::PATROL_MONSTER_ID).has_value() && c.mob(yeln_test_game::PATROL_VEIN_ID).has_value();
    })) << "the beast and the vein never appeared";
    const engine::Entity beast = *c.mob(yeln_test_game::PATROL_MONSTER_ID);
    EXPECT_EQ(c.world().get<engine::Name>(beast)->name, "Mob_Bristleback");
    int segments = 0;
    for (const auto& link : engine::query<const engine::ChildOf&>(c.world())) segments += link.parent == beast;
    EXPECT_GE(segments, 4) << "body, head and two leg pairs of the sample body";
    EXPECT_TRUE(near(c.clip(beast), IDLE)) << "it stands idle first";
    const engine::Entity vein = *c.mob(yeln_test_game::PATROL_VEIN_ID);

    // It walks its loop in small steps, playing the walk clip, then runs.
    // The server moves it in real time, so a frame's step is measured against
    // the real time the frame took: a slow frame on a loaded machine is a
    // longer step, not a jump.
    glm::vec3 last = c.world().get<engine::Transform>(beast)->translation;
    auto last_time = std::chrono::steady_clock::now();
    float travelled = 0.0f, largest_jump = 0.0f;
    bool walked = false;
    ASSERT_TRUE(c.frames_until([&] {
        if (!c.world().is_alive(beast)) return true;
        const glm::vec3 at = c.world().get<engine::Transform>(beast)->translation;
        const auto now = std::chrono::steady_clock::now();
        const float seconds = std::chrono::duration<float>(now - last_time).count();
        travelled += glm::distance(at, last);
        // It walks at 2 units a second and runs at 4: a step past both a unit
        // and twice the running pace of the frame's time is a jump.
        const float step = glm::distance(at, last);
        if (step > std::max(1.0f, 8.0f * seconds)) largest_jump = std::max(largest_jump, step);
        last = at;
        last_time = now;
        walked = walked || near(c.clip(beast), WALK);
        return near(c.clip(beast), RUN);
    }));
    EXPECT_TRUE(walked) << "it never played its walk clip";
    ASSERT_TRUE(c.world().is_alive(beast)) << "it was gone before it ran";
    EXPECT_GT(travelled, 10.0f);
    EXPECT_EQ(largest_jump, 0.0f) << "a smooth walk has no jumps";

    // The vein breaks while the beast runs: it stays shown for a while, then hides.
    ASSERT_TRUE(c.frames_until([&] {
        return c.world().get<net::server_event_apply::MiningBreakPresentation>(vein) != nullptr;
    })) << "the vein never broke";
    ASSERT_TRUE(c.frames_until([&] {
        return *c.world().get<engine::Visibility>(vein) == engine::Visibility::Hidden ||
               !c.world().get<net::server_event_apply::MiningBreakPresentation>(vein);
    }));
    EXPECT_EQ(*c.world().get<engine::Visibility>(vein), engine::Visibility::Hidden) << "the broken vein is hidden";

    ASSERT_TRUE(c.frames_until([&] { return !c.world().is_alive(beast) || near(c.clip(beast), DEATH); }));
    EXPECT_TRUE(c.world().is_alive(beast) && near(c.clip(beast), DEATH)) << "it never played its death clip";
    ASSERT_TRUE(c.frames_until([&] { return !c.world().is_alive(beast); })) << "the lethal hit never removed it";
    EXPECT_FALSE(c.mob(yeln_test_game::PATROL_MONSTER_ID));
    EXPECT_FALSE(c.world().get_resource<net::server_event_apply::RemoteMobRegistry>()->entities.contains(
        yeln_test_game::PATROL_MONSTER_ID));
    const auto& numbers = c.world().get_resource<combat_feedback::PendingCombatFeedback>()->damage;
    ASSERT_FALSE(numbers.empty()) << "the killing blow shows its damage";
    EXPECT_EQ(numbers.back().amount, 60);

    // It comes back for the next round.
    ASSERT_TRUE(c.frames_until([&] { return c.mob(yeln_test_game::PATROL_MONSTER_ID).has_value(); }))
        << "the beast never came back";
}
