/*
 * Flies the main camera round a closed loop of viewpoints fitted to the loaded terrain, so that
 * frame rates can be compared between runs. The plugin adds its system only when the environment
 * switch is on. For each new scene the system derives the viewpoints from the terrain's bounds and
 * heights and stores them in a BenchmarkRoute resource; on later frames it advances the clock,
 * interpolates a pose and writes it to the camera. Start, route and progress lines go out through
 * probe_io.
 */
#include "diagnostics/benchmark_route.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <yeln_sce/terrain_space.hpp>

#include "core/env_switch.hpp"
#include "diagnostics/probe_io.hpp"
#include "engine/core/env.hpp"
#include "engine/core/num.hpp"
#include "engine/core/text.hpp"
#include "engine/log/log.hpp"
#include "scene/scene_loader.hpp"

namespace yeln_client::benchmark_route {

namespace {
constexpr std::string_view LOG = "yeln_client::benchmark_route";
}  // namespace

bool switch_from(const std::optional<std::string>& value) {
    return env_switch::switch_in(value, true, {"1", "on", "ON", "yes", "YES", "true", "TRUE"});
}

// A value below the minimum falls back to the default and is not raised to the minimum: "60" gives
// 60 seconds, while "5" gives 48, as does text that is no number.
float route_duration_from(const std::optional<std::string>& value) {
    if (!value) return DEFAULT_DURATION_SECONDS;
    const auto parsed = engine::text::parse_f32(engine::text::trim(*value));
    if (!parsed || !std::isfinite(*parsed) || !(*parsed >= MIN_DURATION_SECONDS)) return DEFAULT_DURATION_SECONDS;
    return *parsed;
}

float route_duration() { return route_duration_from(engine::env::var("YELN_BENCH_ROUTE_SECONDS")); }

// Example: bounds -100 to 100, heights 0 to 30 and offset 5 give low = 17, high = 35, c = 0 and
// near_a = -64. The first eye is then (0, 103, -64), looking at (0, 17, 0). Distances scale with
// the terrain's size, but the clearances above it are fixed.
std::optional<Keyframes> route_keyframes(const RouteTerrain& t) {
    if (!std::isfinite(t.min_height) || !std::isfinite(t.max_height)) return std::nullopt;
    const float a = t.world_min, b = t.world_max, s = t.world_size;
    const float low = t.min_height + t.height_offset + 12.0f;
    const float high = t.max_height + t.height_offset;
    const float c = a + 0.5f * s;
    const float near_a = a + 0.18f * s, near_b = b - 0.18f * s;
    return Keyframes{{
        {"overview_south", {c, high + 68.0f, near_a}, {c, low, c}},
        {"west_cross", {near_a, low + 42.0f, c}, {near_b, low, c}},
        {"north_low", {c, low + 20.0f, b - 0.22f * s}, {c, low, c}},
        {"east_cross", {near_b, low + 42.0f, c}, {near_a, low, c}},
        {"diagonal_ne", {near_b, low + 52.0f, near_b}, {a + 0.3f * s, low, a + 0.3f * s}},
        {"diagonal_sw", {near_a, low + 52.0f, near_a}, {b - 0.3f * s, low, b - 0.3f * s}},
    }};
}

// Maps 0 to 0 and 1 to 1 with zero slope at both ends, so the camera eases to rest at each
// viewpoint instead of changing direction abruptly. A quarter of the way gives 0.15625.
float smoothstep(float w) { return (3.0f - 2.0f * w) * w * w; }

// Expects a positive duration, which is split evenly between the segments. Example: 10 seconds
// into 48 gives a = 1.25, so the camera is a quarter of the time from "west_cross" to "north_low",
// and e = 0.15625 of the way in distance.
RoutePose route_pose(const Keyframes& keyframes, float elapsed, float duration) {
    const float n = static_cast<float>(KEYFRAME_COUNT);
    const float t = elapsed / duration;
    const float a = n * (t - std::trunc(t));
    const float w = std::clamp(a - std::trunc(a), 0.0f, 1.0f);
    const float e = smoothstep(w);
    // `a` lies in [0, 6); the modulo keeps a rounding up to 6 on the loop.
    const auto i = static_cast<std::size_t>(std::clamp(std::floor(a), 0.0f, n - 1.0f)) % KEYFRAME_COUNT;
    // The last viewpoint leads back to the first, which closes the loop without a jump.
    const std::size_t j = i + 1 == KEYFRAME_COUNT ? 0 : i + 1;
    RoutePose pose;
    pose.eye = (1.0f - e) * keyframes[i].position + e * keyframes[j].position;
    pose.look = (1.0f - e) * keyframes[i].target + e * keyframes[j].target;
    pose.segment = i;
    pose.ease = e;
    return pose;
}

std::string enabled_line(float duration) { return fmt::format("[BENCH-ROUTE] enabled duration={:.1f}s", duration); }

std::string build_line(std::string_view scene, const RouteTerrain& t) {
    return fmt::format("[BENCH-ROUTE] scene={} keyframes={} world=[{:.1f},{:.1f}] height=[{:.1f},{:.1f}]", scene,
                       KEYFRAME_COUNT, t.world_min, t.world_max, t.min_height, t.max_height);
}

std::string progress_line(float elapsed, const RouteKeyframe& from, const RoutePose& pose) {
    return fmt::format("[BENCH-ROUTE] t={:.1f}s phase={} pos=({:.1f},{:.1f},{:.1f}) target=({:.1f},{:.1f},{:.1f})",
                       elapsed, from.name, pose.eye.x, pose.eye.y, pose.eye.z, pose.look.x, pose.look.y,
                       pose.look.z);
}

RouteTerrain route_terrain(const scene_loader::SceneTerrain& terrain) {
    const auto [lowest, highest] = yeln_sce::terrain_space::get_world_height_range(terrain.terrain.heightmap);
    // The heights go in without the offset; route_keyframes adds it.
    return RouteTerrain{.world_min = terrain.extent[1],
                        .world_max = terrain.extent[2],
                        .world_size = terrain.extent[3],
                        .height_offset = terrain.terrain.height_offset,
                        .min_height = lowest,
                        .max_height = highest};
}

void drive_benchmark_route(
    engine::Res<engine::Time<>> time, engine::ResOpt<scene_loader::SceneTerrain> terrain,
    engine::ResMutOpt<BenchmarkRoute> route, engine::Commands commands,
    engine::Query<engine::Mut<engine::Transform>, engine::Mut<fly_camera::FlyCamera>, engine::With<MainCamera>> cameras,
    engine::Local<std::optional<std::string>> skipped_scene) {
    if (!terrain) return;
    if (!route || route->scene != terrain->scene_path) {
        // Remembers the scene that had no usable heights, so the warning appears once and not on
        // every frame.
        if (*skipped_scene == terrain->scene_path) return;
        const auto bounds = route_terrain(*terrain);
        const auto keyframes = route_keyframes(bounds);
        if (!keyframes) {
            engine::log::warn(LOG, "[BENCH-ROUTE] no route over {}: its terrain has no heights", terrain->scene_path);
            *skipped_scene = terrain->scene_path;
            return;
        }
        skipped_scene->reset();
        probe_io::write_line(build_line(terrain->scene_path, bounds));
        // Commands take effect later, so this frame ends here and the flight begins once the
        // resource is present. Slot -1 matches no real slot and forces a progress line on the
        // first flying frame.
        commands.insert_resource(BenchmarkRoute{.scene = terrain->scene_path,
                                                .keyframes = *keyframes,
                                                .elapsed_seconds = 0.0f,
                                                .duration_seconds = route_duration(),
                                                .last_report_slot = -1});
        return;
    }
    auto camera = cameras.single();
    if (!camera) return;
    auto& [transform, fly] = *camera;

    auto& r = route.write();
    // The remainder keeps the clock inside the loop without losing the overshoot: 47.99 + 0.02
    // seconds becomes 0.01 in a loop of 48.
    r.elapsed_seconds = std::fmod(r.elapsed_seconds + time->delta_secs(), r.duration_seconds);
    const RoutePose pose = route_pose(r.keyframes, r.elapsed_seconds, r.duration_seconds);
    const auto next = fly_camera::looking_along(pose.eye, pose.look - pose.eye);
    transform.set_if_neq(next);
    fly_camera::FlyCamera angles = *fly;
    // The fly camera rebuilds its rotation from yaw and pitch while its gate is open. Without
    // matching angles it would turn the view away from the route later in the same frame.
    fly_camera::match_angles(angles, next);
    fly.set_if_neq(angles);

    // One slot lasts four seconds: 11.9 seconds is slot 2 and 12.0 is slot 3. Testing for a
    // different slot, not a larger one, also reports the wrap from the last slot back to 0.
    const auto slot = engine::saturating_cast<std::int32_t>(std::floor(r.elapsed_seconds * 0.25f));
    if (slot != r.last_report_slot) {
        r.last_report_slot = slot;
        probe_io::write_line(progress_line(r.elapsed_seconds, r.keyframes[pose.segment], pose));
    }
}

void plugin(engine::App& app) {
    // The switch is read once at start-up; when it is off no system is added, so the route costs
    // nothing per frame.
    if (!switch_from(engine::env::var("YELN_BENCH_ROUTE"))) return;
    probe_io::write_line(enabled_line(route_duration()));
    app.add_systems(engine::PreUpdate, drive_benchmark_route);
}

}  // namespace yeln_client::benchmark_route
