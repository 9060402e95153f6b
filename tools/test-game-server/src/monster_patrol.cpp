#include "monster_patrol.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "travel_and_chat.hpp"
#include "world_message.hpp"
#include "yeln_protocol/combat.hpp"
#include "yeln_protocol/mob.hpp"
#include "yeln_protocol/snapshot.hpp"

namespace yeln_test_game {

namespace {

namespace snapshot = yeln_protocol::snapshot;
using namespace std::chrono_literals;

constexpr const char* SCENE = "MAP\\10300.SCE";
constexpr std::uint32_t SCENE_ID = 10300;
// Left of the local spawn, in front of the huts; the vein right of it.
constexpr float LOOP_X = 121.0f, LOOP_Z = 117.0f, LOOP_RADIUS = 3.5f, GROUND_Y = 2.5f;
constexpr float VEIN_X = 137.0f, VEIN_Z = 116.0f;
// On the sample's bridge (its middle is at 140, 110), west of the middle.
constexpr float BRIDGE_VEIN_X = 136.0f, BRIDGE_VEIN_Z = 110.0f;
constexpr const char* BRIDGE_VEIN_ID = "bridge-vein";
constexpr auto STEP = 100ms;
constexpr auto PAUSE_BETWEEN_ROUNDS = 3s;
constexpr std::int32_t MONSTER_HP = 60;

yeln_protocol::mob::WorldMobDto record(const char* id, const char* stem, const char* name, float x, float z) {
    yeln_protocol::mob::WorldMobDto m;
    m.id = id;
    m.display_name = name;
    m.mob_body_stem = stem;
    m.level = 4;
    m.current_hp = m.max_hp = MONSTER_HP;
    m.position = {x, GROUND_Y, z};
    m.scene_id = SCENE_ID;
    m.scene_path = SCENE;
    m.state = "idle";
    return m;
}

snapshot::MobTransformEvent transform(const char* id, float x, float z, float yaw, const char* state,
                                      std::uint32_t serial) {
    snapshot::MobTransformEvent e;
    e.mob_id = id;
    e.position = {x, GROUND_Y, z};
    e.scene_id = SCENE_ID;
    e.scene_path = SCENE;
    e.yaw_degrees = yaw;
    e.state = state;
    e.action_serial = serial;
    return e;
}

}  // namespace

yeln_protocol::mob::WorldMobDto unknown_monster(const yeln_protocol::world::WorldPlayerDto& near) {
    yeln_protocol::mob::WorldMobDto m;
    m.id = UNKNOWN_MONSTER_ID;
    m.display_name = UNKNOWN_MONSTER_NAME;
    m.mob_body_stem = "mob_99000001";
    m.level = 7;
    m.current_hp = m.max_hp = MONSTER_HP;
    m.position = {near.position.x + 3.0f, near.position.y, near.position.z - 3.0f};
    m.scene_id = near.scene_id;
    m.scene_path = near.scene_path;
    m.state = "idle";
    return m;
}

std::vector<PeerFrame> monster_patrol_round() {
    std::vector<PeerFrame> round;
    // After the snapshots that answer the client's scene-ready reports, which empty the monster list.
    std::chrono::milliseconds t = 1500ms;
    const auto at = [&](std::string frame) { round.push_back({t, std::move(frame)}); };
    at(world_message("mobSpawned", snapshot::MobSpawnedEvent{record(PATROL_MONSTER_ID, PATROL_MONSTER_STEM, "Bristleback",
                                                                    LOOP_X, LOOP_Z - LOOP_RADIUS)}));
    at(world_message("mobSpawned", snapshot::MobSpawnedEvent{record(PATROL_VEIN_ID, PATROL_VEIN_STEM, "Ore Vein",
                                                                    VEIN_X, VEIN_Z)}));
    // Once round the loop walking at 2 units/s, then half of it again running at 4.
    float a = 0.0f;
    std::uint32_t serial = 1;
    const auto go = [&](int steps, float speed, const char* state) {
        for (int i = 0; i < steps; ++i) {
            t += STEP;
            a += speed * 0.1f / LOOP_RADIUS;
            const float x = LOOP_X + LOOP_RADIUS * std::sin(a), z = LOOP_Z - LOOP_RADIUS * std::cos(a);
            // Heading along the loop, as a facing the server reports (turned half a circle).
            const float yaw = std::atan2(std::cos(a), std::sin(a)) * 57.29578f - 180.0f;
            at(world_message("mobTransform", transform(PATROL_MONSTER_ID, x, z, yaw, state, serial)));
        }
        ++serial;
    };
    go(110, 2.0f, "walk");
    // The vein is struck twice while the beast runs, then breaks.
    const auto strike = [&](const char* state) {
        at(world_message("mobTransform", transform(PATROL_VEIN_ID, VEIN_X, VEIN_Z, 0.0f, state, serial++)));
    };
    strike("mining_hit");
    go(14, 4.0f, "run");
    strike("mining_hit_alt");
    go(14, 4.0f, "run");
    strike("mining_break");
    // It falls where it stands; the lethal hit then takes it away.
    const float x = LOOP_X + LOOP_RADIUS * std::sin(a), z = LOOP_Z - LOOP_RADIUS * std::cos(a);
    t += STEP;
    at(world_message("mobTransform", transform(PATROL_MONSTER_ID, x, z, 0.0f, "death", serial++)));
    t += 1500ms;
    yeln_protocol::combat::MobHitEvent hit;
    hit.mob_id = PATROL_MONSTER_ID;
    hit.damage = MONSTER_HP;
    hit.current_hp = 0;
    hit.max_hp = MONSTER_HP;
    hit.position = {x, GROUND_Y, z};
    at(world_message("mobHit", hit));
    t += 200ms;
    at(world_message("mobDespawned", snapshot::MobDespawnedEvent{PATROL_MONSTER_ID, SCENE_ID, SCENE}));
    // The vein grows back before the next round.
    t += 2000ms;
    strike("idle");
    return round;
}

boost::asio::awaitable<void> play_bridge_miner(std::function<bool(std::string)> send, BridgeMinerPace pace) {
    // The vein is sent again before each strike: the snapshots that answer
    // the client's scene-ready reports empty the monster list.
    const auto vein = world_message(
        "mobSpawned", snapshot::MobSpawnedEvent{record(BRIDGE_VEIN_ID, PATROL_VEIN_STEM, "Ore Vein", BRIDGE_VEIN_X,
                                                       BRIDGE_VEIN_Z)});
    const auto every = std::max(pace.every, std::chrono::milliseconds{20});
    const auto lead = std::min(std::chrono::milliseconds{100}, every / 2);
    auto executor = co_await boost::asio::this_coro::executor;
    boost::asio::steady_timer timer(executor);
    const auto start = std::chrono::steady_clock::now();
    for (std::uint32_t strike = 0; pace.strikes == 0 || strike < pace.strikes; ++strike) {
        const auto at = start + every * strike;
        timer.expires_at(at);
        if (auto [ec] = co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable)); ec) co_return;
        if (!send(vein)) co_return;
        timer.expires_at(at + lead);
        if (auto [ec] = co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable)); ec) co_return;
        const char* state = strike % 2 == 0 ? "mining_hit" : "mining_hit_alt";
        const auto serial = strike + 1;
        if (!send(world_message("mobTransform",
                                transform(BRIDGE_VEIN_ID, BRIDGE_VEIN_X, BRIDGE_VEIN_Z, 0.0f, state, serial))))
            co_return;
    }
    send(chat_frame(BRIDGE_MINER_NAME, BRIDGE_MINER_RESTS));
}

boost::asio::awaitable<void> play_monster_patrol(std::function<bool(std::string)> send) {
    return play_repeating(monster_patrol_round(), PAUSE_BETWEEN_ROUNDS, std::move(send));
}

}  // namespace yeln_test_game
