/*
 * Hides scenery that is too far from the main camera, and animated scenery that also lies outside
 * a wide view cone. Environment text is turned once per process into a budget of squared distances
 * and a cosine, so a distance test needs no square root and a cone test no angle. The system
 * counts its runs and on every fourth one tests the placements against that budget. The variable
 * lookup is passed in as a function, so the parsing does not depend on the process environment.
 */
#include "scene/scene_visibility.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include <engine/core/env.hpp>
#include <engine/core/text.hpp>
#include <fmt/format.h>

#include "core/system_probe.hpp"
#include "core/env_switch.hpp"

namespace yeln_client::scene_visibility {

namespace {

std::optional<float> parse_float(std::string_view text) {
    float value = 0.0f;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be consumed, so "12abc" fails, and so does an empty text. A leading
    // blank or plus sign fails too.
    if (ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

std::optional<float> positive_finite(std::string_view text) {
    const auto value = parse_float(text);
    // from_chars reads "inf" and "nan" as numbers, so they have to be turned away here along with
    // zero and negatives.
    if (!value || !std::isfinite(*value) || !(*value > 0.0f)) return std::nullopt;
    return value;
}

std::string rounded_or_disabled(std::optional<float> distance) {
    return distance ? fmt::format("{:.0f}", *distance) : std::string("disabled");
}

}  // namespace

EnvLookup process_env() {
    return [](std::string_view name) -> std::optional<std::string> {
        auto value = engine::env::var(name);
        if (!value) return std::nullopt;
        // The callers rely on the trimming: " 0 " has to equal "0", and the number parser accepts
        // no surrounding blanks.
        return std::string(engine::text::trim(*value));
    };
}

float draw_distance(const EnvLookup& env, std::string_view name, float default_value) {
    const auto value = env(name);
    if (!value) return default_value;
    return positive_finite(*value).value_or(default_value);
}

std::optional<float> draw_distance_or_disable(const EnvLookup& env, std::string_view name, float default_value) {
    const auto value = env(name);
    if (!value) return default_value;
    if (*value == "0" || *value == "-1") return std::nullopt;
    return positive_finite(*value);
}

bool env_flag(const EnvLookup& env, std::string_view name, bool default_value) {
    const auto value = env(name);
    return env_switch::flag_value(value ? std::optional<std::string_view>(*value) : std::nullopt,
                                            default_value);
}

std::string draw_distance_line(std::optional<float> static_distance, std::optional<float> animated_distance) {
    return "[DRAW-DISTANCE] static=" + rounded_or_disabled(static_distance) +
           " animated=" + rounded_or_disabled(animated_distance) + "\n";
}

VisibilityBudget make_visibility_budget(const EnvLookup& env) {
    const auto static_distance = draw_distance_or_disable(env, "YELN_STATIC_DRAW_DISTANCE", 1000.0f);
    const auto animated_distance = draw_distance_or_disable(env, "YELN_ANIMATED_DRAW_DISTANCE", 400.0f);
    VisibilityBudget b;
    b.static_enabled = static_distance.has_value();
    // The 0 of a disabled limit is not compared with anything, because the enabled flag is tested
    // first.
    b.static_distance_sq = static_distance ? *static_distance * *static_distance : 0.0f;
    b.animated_enabled = animated_distance.has_value();
    b.animated_distance_sq = animated_distance ? *animated_distance * *animated_distance : 0.0f;
    b.view_cull = env_flag(env, "YELN_ANIMATED_VIEW_CULL", true);
    // Measured from the forward direction to one side. The default 110 degrees gives a cosine of
    // about -0.342, so the cone reaches 20 degrees past straight sideways.
    const float half_angle = std::clamp(draw_distance(env, "YELN_ANIMATED_VIEW_CULL_HALF_ANGLE", 110.0f), 1.0f, 179.0f);
    b.view_cone_cos = std::cos(half_angle * 0.017453292f);
    const float near = draw_distance(env, "YELN_ANIMATED_VIEW_CULL_NEAR_DISTANCE", 80.0f);
    b.near_distance_sq = near * near;
    return b;
}

VisibilityBudget visibility_budget() {
    static const VisibilityBudget budget = [] {
        const EnvLookup env = process_env();
        // These names and defaults repeat the ones in make_visibility_budget; change both
        // together, or the printed line no longer tells the limits in force.
        std::fputs(draw_distance_line(draw_distance_or_disable(env, "YELN_STATIC_DRAW_DISTANCE", 1000.0f),
                                      draw_distance_or_disable(env, "YELN_ANIMATED_DRAW_DISTANCE", 400.0f))
                       .c_str(),
                   stderr);
        return make_visibility_budget(env);
    }();
    return budget;
}

// Counting from 0, runs 1 to 3 give false and run 4 gives true, so the first pass comes on the
// fourth run.
bool fourth_run(std::uint64_t& counter) { return ++counter % 4 == 0; }

bool static_hidden(const VisibilityBudget& budget, glm::vec3 position, glm::vec3 camera) {
    const glm::vec3 v = position - camera;
    return budget.static_enabled && glm::dot(v, v) > budget.static_distance_sq;
}

bool animated_hidden(const VisibilityBudget& budget, glm::vec3 position, glm::vec3 camera, glm::vec3 forward) {
    const glm::vec3 v = position - camera;
    const float d2 = glm::dot(v, v);
    if (budget.animated_enabled && d2 > budget.animated_distance_sq) return true;
    // Inside the near distance the direction does not matter, so close scenery stays even behind
    // the camera. Written as a negation, the test also keeps a placement whose distance is NaN.
    if (!budget.view_cull || !(d2 > budget.near_distance_sq)) return false;
    const float inv = 1.0f / std::sqrt(d2);
    const glm::vec3 dir = std::isfinite(inv) && inv > 0.0f ? v * inv : glm::vec3(0.0f);
    // With the defaults, a placement 100 units straight behind gives -1, below -0.342, and is
    // hidden; one straight to the side gives 0 and stays. The comparison holds only for a forward
    // vector of unit length.
    return glm::dot(dir, forward) < budget.view_cone_cos;
}

void distance_cull_scene_meshes(
    engine::Query<const engine::GlobalTransform&, engine::With<MainCamera>> cameras,
    engine::Query<const engine::GlobalTransform&, engine::Mut<engine::Visibility>, engine::With<StaticThingPlacement>>
        statics,
    engine::Query<const engine::GlobalTransform&, engine::Mut<engine::Visibility>, engine::With<AnimatedThingPlacement>,
                  engine::Without<AlwaysVisibleAnimatedThing>>
        animated,
    engine::Local<CullFrameCounter> counter) {
    if (!fourth_run(counter->runs)) return;
    system_probe::profile("scene_distance_cull", [&] {
        const auto camera = cameras.single();
        // With no single main camera there is nothing to measure from, and the placements keep the
        // visibility they had.
        if (!camera) return;
        const engine::GlobalTransform& camera_transform = **camera;
        const glm::vec3 eye = camera_transform.translation();
        const glm::vec3 forward = camera_transform.forward();
        const VisibilityBudget budget = visibility_budget();
        for (auto [transform, visibility] : statics)
            visibility.set_if_neq(static_hidden(budget, transform.translation(), eye) ? engine::Visibility::Hidden
                                                                                       : engine::Visibility::Inherited);
        for (auto [transform, visibility] : animated)
            visibility.set_if_neq(animated_hidden(budget, transform.translation(), eye, forward)
                                      ? engine::Visibility::Hidden
                                      : engine::Visibility::Inherited);
    });
}

void plugin(engine::App& app) { app.add_systems(engine::Update, distance_cull_scene_meshes); }

}  // namespace yeln_client::scene_visibility
