#pragma once
// Distance and view-cone culling of the scene's placements, done on every
// fourth frame by switching their visibility between hidden and inherited.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <engine/app/app.hpp>
#include <engine/ecs/query.hpp>
#include <engine/transform/transform.hpp>
#include <glm/vec3.hpp>

#include "scene/scene_markers.hpp"
#include "scene/scene_roots.hpp"

namespace yeln_client::scene_visibility {

struct VisibilityBudget {
    bool static_enabled = true;
    float static_distance_sq = 1000.0f * 1000.0f;
    bool animated_enabled = true;
    float animated_distance_sq = 400.0f * 400.0f;
    float view_cone_cos = 0.0f;
    float near_distance_sq = 80.0f * 80.0f;
    bool view_cull = true;
};

// Looks a variable up (trimmed value, absent when unset or not text).
using EnvLookup = std::function<std::optional<std::string>(std::string_view)>;
EnvLookup process_env();

// A positive finite number, else the default.
float draw_distance(const EnvLookup& env, std::string_view name, float default_value);
// Unset: the default; "0", "-1", unparsable or non-positive: culling off.
std::optional<float> draw_distance_or_disable(const EnvLookup& env, std::string_view name, float default_value);
bool env_flag(const EnvLookup& env, std::string_view name, bool default_value);

VisibilityBudget make_visibility_budget(const EnvLookup& env);
std::string draw_distance_line(std::optional<float> static_distance, std::optional<float> animated_distance);
// Read from the environment once per process; prints the draw-distance line once.
VisibilityBudget visibility_budget();

// Whether the system works this run: the counter's new value is a multiple of 4.
bool fourth_run(std::uint64_t& counter);

bool static_hidden(const VisibilityBudget& budget, glm::vec3 position, glm::vec3 camera);
bool animated_hidden(const VisibilityBudget& budget, glm::vec3 position, glm::vec3 camera, glm::vec3 forward);

struct CullFrameCounter {
    std::uint64_t runs = 0;
};

void distance_cull_scene_meshes(
    engine::Query<const engine::GlobalTransform&, engine::With<MainCamera>> cameras,
    engine::Query<const engine::GlobalTransform&, engine::Mut<engine::Visibility>, engine::With<StaticThingPlacement>>
        statics,
    engine::Query<const engine::GlobalTransform&, engine::Mut<engine::Visibility>, engine::With<AnimatedThingPlacement>,
                  engine::Without<AlwaysVisibleAnimatedThing>>
        animated,
    engine::Local<CullFrameCounter> counter);

void plugin(engine::App& app);

}  // namespace yeln_client::scene_visibility
