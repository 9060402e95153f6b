/*
 * Writes a fixed visit as a list of timed world messages and replays it into a session.
 * scripted_peer_visit builds the list with two running values, the time t and the loop angle a;
 * on_loop turns the angle into a pose, and peer_record and transform_at wrap that pose as
 * messages. play_repeating then waits for each frame's time and hands the frame to send, round
 * after round, until send answers false or the timer is cancelled. The frames must stand in rising
 * time order, since they are awaited one after the other.
 */
#include "scripted_peer.hpp"

#include <cmath>
#include <numbers>

#include "world_message.hpp"
#include "yeln_protocol/presence.hpp"
#include "yeln_protocol/world.hpp"
#include "yeln_test_game/server.hpp"

namespace yeln_test_game {

namespace {

namespace presence = yeln_protocol::presence;
using namespace std::chrono_literals;

constexpr const char* SCENE = "MAP\\10300.SCE";
constexpr std::uint32_t SCENE_ID = 10300;
// The hut right of the local spawn, and the loop around it.
constexpr float HUT_X = 133.0f, HUT_Z = 126.75f, LOOP_RADIUS = 7.0f, GROUND_Y = 2.5f;
constexpr auto STEP = 100ms;  // the server's transform rate
constexpr auto PAUSE_BETWEEN_VISITS = 5s;

struct Pose {
    yeln_types::WorldPosition position;
    float yaw_degrees = 0.0f;
};

// On the loop at angle a (0: the side facing the local spawn), heading along it.
Pose on_loop(float a) {
    // The added pi turns the loop so that a = 0 lies on the low-z side: x = 133 and z = 126.75 - 7
    // = 119.75.
    const float x = HUT_X + LOOP_RADIUS * std::sin(a + std::numbers::pi_v<float>);
    const float z = HUT_Z + LOOP_RADIUS * std::cos(a + std::numbers::pi_v<float>);
    // Moving towards increasing a: the tangent, as a facing the server reports.
    const float dx = -std::cos(a), dz = std::sin(a);
    // atan2 gives -180 to 180 degrees, so the yaw runs from -360 to 0 and is not wrapped. At a = 0
    // the direction is (-1, 0), atan2 gives -90 and the yaw is -270.
    const float yaw = std::atan2(dx, dz) * 57.29578f - 180.0f;
    return {{x, GROUND_Y, z}, yaw};
}

yeln_protocol::world::WorldPlayerDto peer_record(const Pose& pose) {
    yeln_protocol::world::WorldPlayerDto p;
    p.character = make_character(SCRIPTED_PEER_ID, SCRIPTED_PEER_NAME, 1);
    p.character.level = 7;
    p.character.stats.current_hp = p.character.stats.max_hp = 120;
    p.position = pose.position;
    p.scene_id = SCENE_ID;
    p.scene_path = SCENE;
    p.yaw_degrees = pose.yaw_degrees;
    return p;
}

presence::PlayerTransformEvent transform_at(const Pose& pose) {
    return {SCRIPTED_PEER_ID, pose.position, SCENE_ID, SCENE, pose.yaw_degrees};
}

}  // namespace

std::vector<PeerFrame> scripted_peer_visit() {
    std::vector<PeerFrame> visit;
    std::chrono::milliseconds t = 500ms;
    float a = 0.0f;
    visit.push_back({t, world_message("playerJoined", presence::PlayerJoinedEvent{peer_record(on_loop(a))})});
    // Around the hut on foot at 3 units/s, then mounted at 5 units/s.
    const auto walk = [&](int steps, float speed) {
        for (int i = 0; i < steps; ++i) {
            t += STEP;
            // An angle is arc length over radius: at 3 units/s one step covers 0.3 units, or about
            // 0.043 radians. The 0.1 is STEP in seconds and must change with it.
            a += speed * 0.1f / LOOP_RADIUS;
            visit.push_back({t, world_message("playerTransform", transform_at(on_loop(a)))});
        }
    };
    walk(60, 3.0f);
    t += STEP;
    visit.push_back({t, world_message("observedMountRideState",
                                presence::ObservedMountRideStateEvent{
                                    SCRIPTED_PEER_ID, yeln_protocol::world::ObservedMountDto{"MOUNT_HORSE01", ""}})});
    // The ride goes on from the angle where the walk ended. Both together cover 18 + 20 = 38 of
    // the loop's 44 units, so the peer stops short of a full round.
    walk(40, 5.0f);
    t += 500ms;
    visit.push_back({t, world_message("observedMountRideState", presence::ObservedMountRideStateEvent{SCRIPTED_PEER_ID, {}})});
    t += 300ms;
    visit.push_back({t, world_message("playerAction", presence::PlayerActionEvent{"SIT_DOWN", SCRIPTED_PEER_ID, SCENE_ID, SCENE})});
    t += 3000ms;
    // The last frame falls at 14.4 s: 0.5 + 6.0 + 0.1 + 4.0 + 0.5 + 0.3 + 3.0.
    visit.push_back({t, world_message("playerLeft", presence::PlayerLeftEvent{SCRIPTED_PEER_ID})});
    return visit;
}

boost::asio::awaitable<void> play_repeating(std::vector<PeerFrame> frames, std::chrono::milliseconds pause,
                                            std::function<bool(std::string)> send) {
    auto executor = co_await boost::asio::this_coro::executor;
    boost::asio::steady_timer timer(executor);
    // The script comes round again, so a player who was still busy elsewhere sees it too.
    for (;;) {
        const auto start = std::chrono::steady_clock::now();
        for (const auto& frame : frames) {
            // Deadlines count from the start of the round, so a late wake-up does not push the
            // later frames back.
            timer.expires_at(start + frame.at);
            auto [ec] = co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
            if (ec || !send(frame.frame)) co_return;
        }
        timer.expires_at(std::chrono::steady_clock::now() + pause);
        auto [ec] = co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
        if (ec) co_return;
    }
}

boost::asio::awaitable<void> play_scripted_peer(std::function<bool(std::string)> send) {
    // This is no coroutine itself; the frames and send move into play_repeating's own coroutine
    // state, which outlives this call.
    return play_repeating(scripted_peer_visit(), PAUSE_BETWEEN_VISITS, std::move(send));
}

}  // namespace yeln_test_game
