// A world that goes on while a client enters it: a character stored in a
// scene of the server's choice, monsters that keep sending where they are,
// and a transition the server orders on its own.

#include <chrono>
#include <string>
#include <vector>

#include "living_world.hpp"
#include "yeln_protocol/session.hpp"
#include "yeln_protocol/snapshot.hpp"
#include "world_message.hpp"
#include "yeln_test_game/server.hpp"

namespace yeln_test_game {

namespace {

// The digits of the file name: "MAP\10400.SCE" is scene 10400.
std::uint32_t scene_number(const std::string& path) {
    const auto slash = path.find_last_of("\\/");
    std::uint64_t n = 0;
    for (std::size_t i = slash == std::string::npos ? 0 : slash + 1; i < path.size(); ++i) {
        const char c = path[i];
        if (c < '0' || c > '9') break;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
        if (n > 0xffffffffu) return 0;
    }
    return static_cast<std::uint32_t>(n);
}

yeln_protocol::snapshot::MobSpawnedEvent flood_spawn(std::string id, std::string name, std::uint64_t m,
                                                     const std::string& scene_path, std::uint32_t scene_id) {
    yeln_protocol::snapshot::MobSpawnedEvent spawned;
    spawned.mob.id = std::move(id);
    spawned.mob.display_name = std::move(name);
    spawned.mob.mob_body_stem = PATROL_MONSTER_STEM;
    // A square of 100 by 100 places, a unit apart, over and over.
    spawned.mob.position = {static_cast<float>(m % 100), 0.0f, static_cast<float>((m / 100) % 100)};
    spawned.mob.scene_id = scene_id;
    spawned.mob.scene_path = scene_path;
    spawned.mob.state = "idle";
    spawned.mob.current_hp = spawned.mob.max_hp = 100;
    return spawned;
}

}  // namespace

std::string steady_flood_mob_id(std::uint64_t n) { return "stream-" + std::to_string(n); }

boost::asio::awaitable<void> play_steady_flood(LivingWorld world, std::string scene_path, std::uint32_t scene_id,
                                               std::function<bool(std::string)> send) {
    using namespace std::chrono_literals;
    constexpr auto TICK = 100ms;
    const std::uint64_t per_second = world.steady_flood_per_second;
    const std::uint64_t ticks = std::uint64_t{world.steady_flood_seconds} * 10;
    auto executor = co_await boost::asio::this_coro::executor;
    boost::asio::steady_timer timer(executor);
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t sent = 0;
    for (std::uint64_t tick = 1; tick <= ticks; ++tick) {
        timer.expires_at(start + TICK * tick);
        if (auto [ec] = co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable)); ec) co_return;
        // A tick late behind a busy loop sends its share all the same: the rate holds on average.
        for (const std::uint64_t due = per_second * tick / 10; sent < due; ++sent)
            if (!send(world_message("mobSpawned", flood_spawn(steady_flood_mob_id(sent), "Stream " + std::to_string(sent),
                                                                sent, scene_path, scene_id))))
                co_return;
    }
}

void store_in_living_world(const LivingWorld& world, yeln_protocol::character::CharacterDto& character) {
    if (!world.stored_scene) return;
    character.scene_path = *world.stored_scene;
    character.scene_id = scene_number(*world.stored_scene);
}

std::vector<std::string> living_world_frames(const LivingWorld& world, const std::string& scene_path,
                                             std::uint32_t scene_id) {
    std::vector<std::string> frames;
    if (world.wandering_mobs > 0) {
        frames.reserve(world.wandering_mobs + world.position_records + world.flood_mobs + 1);
        // The monsters appear where their walk starts, then walk.
        for (std::uint32_t m = 0; m < world.wandering_mobs; ++m) {
            yeln_protocol::snapshot::MobSpawnedEvent spawned;
            spawned.mob.id = "wanderer-" + std::to_string(m);
            spawned.mob.display_name = "Wanderer " + std::to_string(m);
            spawned.mob.mob_body_stem = "mob_00101000";
            spawned.mob.position = {0.0f, 0.0f, static_cast<float>(m)};
            spawned.mob.scene_id = scene_id;
            spawned.mob.scene_path = scene_path;
            spawned.mob.state = "idle";
            spawned.mob.current_hp = spawned.mob.max_hp = 100;
            frames.push_back(world_message("mobSpawned", spawned));
        }
        for (std::uint32_t i = 0; i < world.position_records; ++i) {
            yeln_protocol::snapshot::MobTransformEvent walk;
            walk.mob_id = "wanderer-" + std::to_string(i % world.wandering_mobs);
            // Each monster walks along x, one step per record of its own.
            walk.position = {static_cast<float>(i / world.wandering_mobs) * 0.01f, 0.0f,
                             static_cast<float>(i % world.wandering_mobs)};
            walk.scene_id = scene_id;
            walk.scene_path = scene_path;
            walk.state = "walk";
            frames.push_back(world_message("mobTransform", walk));
        }
    }
    for (std::uint32_t m = 0; m < world.flood_mobs; ++m)
        frames.push_back(world_message(
            "mobSpawned", flood_spawn("flood-" + std::to_string(m), "Flood " + std::to_string(m), m, scene_path, scene_id)));
    if (world.transition_scene) {
        yeln_protocol::session::SceneTransitionAcceptedEvent order;
        order.transition_id = "server-ordered";
        order.scene_path = *world.transition_scene;
        order.scene_id = scene_number(*world.transition_scene);
        // Beside the huts of the sample scenes, away from every spawn.
        order.position = {120.0f, 10.0f, 118.0f};
        order.yaw_degrees = 45.0f;
        frames.push_back(world_message("sceneTransitionAccepted", order));
    }
    return frames;
}

}  // namespace yeln_test_game
