#pragma once
// A repeatable camera flight for frame-rate measurements: a closed loop of six
// viewpoints over the loaded scene, eased from one to the next, repeated until
// the client exits. Switched on by YELN_BENCH_ROUTE.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "diagnostics/fly_camera.hpp"
#include "engine/app/app.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/time/time.hpp"
#include "engine/transform/transform.hpp"

namespace yeln_client::scene_loader {
struct SceneTerrain;
}

namespace yeln_client::benchmark_route {

inline constexpr std::size_t KEYFRAME_COUNT = 6;

struct RouteKeyframe {
    std::string_view name;
    glm::vec3 position{0.0f};  // the eye
    glm::vec3 target{0.0f};    // the point looked at
    bool operator==(const RouteKeyframe&) const = default;
};
using Keyframes = std::array<RouteKeyframe, KEYFRAME_COUNT>;

// The square terrain: its horizontal bounds (the same on x and z), the
// vertical offset added to heights, and the lowest and highest heights
// without that offset.
struct RouteTerrain {
    float world_min = 0.0f;
    float world_max = 0.0f;
    float world_size = 0.0f;
    float height_offset = 0.0f;
    float min_height = 0.0f;
    float max_height = 0.0f;
};

struct BenchmarkRoute {
    std::string scene;
    Keyframes keyframes{};
    float elapsed_seconds = 0.0f;  // 0 <= value < duration_seconds
    float duration_seconds = 48.0f;
    std::int32_t last_report_slot = -1;  // the four-second slot of the last progress line
};

inline constexpr float DEFAULT_DURATION_SECONDS = 48.0f;
inline constexpr float MIN_DURATION_SECONDS = 8.0f;

bool switch_from(const std::optional<std::string>& value);
// A finite value of at least 8 s, else 48 s.
float route_duration_from(const std::optional<std::string>& value);
float route_duration();

// The six viewpoints; none for a terrain without heights (its range is
// infinite, and would put the camera at infinity).
std::optional<Keyframes> route_keyframes(const RouteTerrain& terrain);

float smoothstep(float w);

struct RoutePose {
    glm::vec3 eye{0.0f};
    glm::vec3 look{0.0f};
    std::size_t segment = 0;  // the keyframe the camera leaves
    float ease = 0.0f;
};
// Where the camera is at `elapsed` seconds into a loop of `duration` seconds.
RoutePose route_pose(const Keyframes& keyframes, float elapsed, float duration);

std::string enabled_line(float duration);
std::string build_line(std::string_view scene, const RouteTerrain& terrain);
std::string progress_line(float elapsed, const RouteKeyframe& from, const RoutePose& pose);

RouteTerrain route_terrain(const scene_loader::SceneTerrain& terrain);

void drive_benchmark_route(
    engine::Res<engine::Time<>> time, engine::ResOpt<scene_loader::SceneTerrain> terrain,
    engine::ResMutOpt<BenchmarkRoute> route, engine::Commands commands,
    engine::Query<engine::Mut<engine::Transform>, engine::Mut<fly_camera::FlyCamera>, engine::With<MainCamera>> cameras,
    engine::Local<std::optional<std::string>> skipped_scene);

void plugin(engine::App& app);

}  // namespace yeln_client::benchmark_route
