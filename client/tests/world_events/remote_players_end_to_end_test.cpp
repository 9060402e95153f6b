// Another player seen through the real network path: the loopback server's
// scripted visitor joins once the scene is shown, walks around the hut,
// mounts, sits down and leaves, and the client shows each step on one
// remote-player entity that moves in small steps. On the sample game
// directory the same visit builds real bodies: the visitor's horse while it
// rides and its sitting clips once it sits down.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "../support/client_process.hpp"
#include "../support/world_session_client.hpp"
#include "characters/npc_spawner/mounts.hpp"
#include "characters/player_animation.hpp"
#include "local_player_fixture.hpp"
#include "net/net_integration.hpp"
#include "scene/loading_screen.hpp"
#include "session/gameplay_enter.hpp"
#include "world_events/plugin.hpp"
#include "world_events/remote_interpolation.hpp"
#include "yeln_net_client/plugin.hpp"
#include "yeln_test_game/server.hpp"

using namespace yeln_client;
using client_state::ClientState;
using net::server_event_apply::RemotePlayer;

namespace {

constexpr const char* EMAIL = "pilot@example.test";
constexpr const char* PASSWORD = "correct horse";
constexpr const char* CHARACTER_ID = "0a1b2c3d-0000-4000-8000-00000000000a";

// What reached the client of the visitor's actions.
struct SeenActions {
    int count = 0;
};
void count_actions(engine::MessageReader<yeln_net_client::ServerWorldEvent> events, engine::ResMut<SeenActions> seen) {
    for (const auto& e : events.read())
        if (e.message.kind() == yeln_protocol::server_to_client::ServerKind::PlayerAction) seen.write().count += 1;
}

struct Client : test_support::WorldSessionClient {
    std::shared_ptr<local_player_fixture::SpawnLog> bodies;

    // Without a game directory, bodies are recording stand-ins.
    explicit Client(const std::filesystem::path* game_dir = nullptr,
                    std::shared_ptr<local_player_fixture::SpawnLog> log = std::make_shared<local_player_fixture::SpawnLog>())
        : WorldSessionClient(yeln_test_game::ServerOptions{.scripted_peer = true},
                             {EMAIL, PASSWORD, CHARACTER_ID, "Wanderer"}, game_dir,
                             [&](engine::App& app) {
                                 // Bodies need game data: stand-ins that record what was asked for.
                                 if (!game_dir) app.insert_resource(local_player_fixture::recording_spawners(log));
                                 app.init_resource<SeenActions>();
                                 app.add_systems(engine::Last, count_actions);
                             }),
          bodies(std::move(log)) {}
    const RemotePlayer* visitor(engine::Entity* entity = nullptr) {
        for (auto [e, player] : engine::query<engine::Entity, const RemotePlayer&>(world()))
            if (player.character_id == yeln_test_game::SCRIPTED_PEER_ID) {
                if (entity) *entity = e;
                return &player;
            }
        return nullptr;
    }
    // The clip the visitor's own body plays (the root on foot, its rider when mounted).
    std::string visitor_clip() {
        engine::Entity root;
        if (!visitor(&root)) return "";
        std::optional<engine::Entity> body;
        if (world().get<yeln_client::player_animation::PlayerAnimationSet>(root)) body = root;
        for (auto [e, parent] : engine::query<engine::Entity, const engine::ChildOf&>(world()))
            if (!body && parent.parent == root && world().get<yeln_client::player_animation::PlayerAnimationSet>(e))
                body = e;
        if (!body) return "";
        const auto* instance = world().get<runtime_thing_asset::AnimatedThingInstance>(*body);
        const auto* store = world().get_resource<runtime_thing_asset::RuntimeAssetStore>();
        const auto* asset = instance && store ? store->get(instance->asset.id()) : nullptr;
        return asset ? asset->name : "";
    }
};

void log_in_and_play(Client& c) { c.log_in_and_play(); }

}  // namespace

TEST(RemotePlayersEndToEnd, TheScriptedVisitorJoinsWalksMountsSitsAndLeaves) {
    Client c;
    log_in_and_play(c);
    if (HasFatalFailure()) return;

    ASSERT_TRUE(c.frames_until([&] { return c.visitor() != nullptr; })) << "the visitor never appeared";
    EXPECT_EQ(c.visitor()->name, "Visitor");

    // It walks: the body moves a long way in small steps, one entity throughout.
    engine::Entity walker;
    c.visitor(&walker);
    glm::vec3 last = c.world().get<engine::Transform>(walker)->translation;
    float travelled = 0.0f, largest_step = 0.0f;
    bool mounted = false;
    ASSERT_TRUE(c.frames_until(
        [&] {
            engine::Entity now_entity;
            const RemotePlayer* v = c.visitor(&now_entity);
            if (!v) return false;
            mounted = mounted || v->active_mount.has_value();
            const glm::vec3 at = c.world().get<engine::Transform>(now_entity)->translation;
            if (now_entity == walker) {
                const float step = glm::distance(at, last);
                travelled += step;
                largest_step = std::max(largest_step, step);
            }
            walker = now_entity;
            last = at;
            return mounted;
        }))
        << "the visitor never mounted";
    EXPECT_GT(travelled, 8.0f);
    EXPECT_LT(largest_step, 1.0f) << "a smooth walk has no jumps";

    ASSERT_TRUE(c.frames_until([&] { return c.world().get_resource<SeenActions>()->count > 0; }))
        << "the visitor never sat down";
    ASSERT_TRUE(c.frames_until([&] { return c.visitor() == nullptr; })) << "the visitor never left";
    EXPECT_EQ((engine::query<engine::Entity, engine::With<RemotePlayer>>(c.world()).count()), 0u);
    EXPECT_GE(c.bodies->plans.size(), 3u) << "joined, mounted and dismounted bodies";
}

// The sample directory has what the visit shows: the horse is built under the
// visitor while it rides (with its run clip and the rider on its seat), and
// the body sits down and stays seated.
TEST(RemotePlayersEndToEnd, OnTheSampleDirectoryTheVisitorRidesAHorseAndSits) {
    test_support::SampleGameDir game;
    ASSERT_TRUE(game.written);
    Client c(&game.path);
    log_in_and_play(c);
    if (HasFatalFailure()) return;

    using yeln_client::npc_spawner::MountAnimationSet;
    using yeln_client::npc_spawner::MountedPlayer;
    using yeln_client::npc_spawner::MountSeat;
    std::optional<MountedPlayer> ride;
    ASSERT_TRUE(c.frames_until([&] {
        engine::Entity root;
        const auto* seen = c.visitor(&root) && c.visitor()->active_mount ? c.world().get<MountedPlayer>(root) : nullptr;
        if (seen) ride = *seen;
        // By the time it sits down it has ridden and dismounted.
        return ride.has_value() || c.world().get_resource<SeenActions>()->count > 0;
    }));
    ASSERT_TRUE(ride) << "the visitor rode no mount that could be seen";
    ASSERT_TRUE(c.world().is_alive(ride->mount));
    const auto* mount_clips = c.world().get<MountAnimationSet>(ride->mount);
    ASSERT_NE(mount_clips, nullptr);
    EXPECT_TRUE(mount_clips->run.has_value()) << "the horse has a run clip";
    int segments = 0;
    for (const auto& link : engine::query<const engine::ChildOf&>(c.world())) segments += link.parent == ride->mount;
    EXPECT_GE(segments, 4) << "body, head and two leg pairs";
    // An untextured segment is tinted; the sample's coat texture leaves every piece white.
    for (const auto& [link, instance] : engine::query<const engine::ChildOf&, const engine::MeshInstanceData&>(c.world()))
        if (link.parent == ride->mount) {
            EXPECT_EQ(instance.value, glm::vec4(1.0f)) << "a horse piece drew without its texture";
        }
    EXPECT_NE(c.world().get<MountSeat>(ride->rider), nullptr) << "the rider sits on the horse's seat node";
    const auto* rider_set = c.world().get<yeln_client::player_animation::PlayerFramePrefix>(ride->rider);
    ASSERT_NE(rider_set, nullptr);
    EXPECT_TRUE(rider_set->prefix.starts_with("PM1")) << "a rider plays mounted clips: " << rider_set->prefix;

    std::string clip;
    ASSERT_TRUE(c.frames_until([&] {
        if (c.visitor()) clip = c.visitor_clip();
        return clip.ends_with("SIT_DOWN") || !c.visitor();
    }));
    ASSERT_TRUE(clip.ends_with("SIT_DOWN")) << "the visitor never sat down; last clip " << clip;
    EXPECT_TRUE(clip.starts_with("LOCAL_PLAYER_ACTION_PH1")) << "a standing body's own set: " << clip;
    ASSERT_TRUE(c.frames_until([&] {
        if (c.visitor()) clip = c.visitor_clip();
        return clip.ends_with("SIT_SIT") || !c.visitor();
    }));
    EXPECT_TRUE(clip.ends_with("SIT_SIT")) << "the visitor never stayed seated; last clip " << clip;
    ASSERT_TRUE(c.frames_until([&] { return c.visitor() == nullptr; })) << "the visitor never left";
}
