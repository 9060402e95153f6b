/*
 * Moves the node entities of animated models on the CPU and reads the draw distance switches. A
 * frame collects the visible instances, steps their clip times unless a non-looping clip has
 * finished, then walks down the tree and samples the bindings at the new time into the nodes'
 * local transforms. The time is stored before the walk, so a root that shows its proxy can skip
 * the walk and still resume at the right pose. Switch values are parsed on first use and kept in
 * function statics.
 */
#include "world_objects/thing_animation_system.hpp"

#include <cmath>
#include <iostream>

#include <fmt/format.h>

#include <engine/core/text.hpp>
#include <engine/ecs/query.hpp>
#include <engine/time/time.hpp>
#include <engine/transform/transform.hpp>

#include "core/system_probe.hpp"
#include "world_objects/anim_switches.hpp"

namespace yeln_client::thing_animation_system {

namespace sampler = yeln_thing::thing_animation_sampler;

namespace {

bool positive_finite(float v) { return std::isfinite(v) && v > 0.0f; }

}  // namespace

// With a duration of 2, a time of 1.9 and a delta of 0.3, a looping clip goes on at about 0.2 and
// a non-looping one stops at 2. That end pose is still written once; the next frame finds time >=
// duration and returns none.
std::optional<float> advance_cpu_clip(float time, float duration, float delta, bool looping, bool just_added) {
    if (!looping && !just_added && positive_finite(duration) && time >= duration) return std::nullopt;
    // A negative or NaN delta counts as zero, so a clip cannot run backwards.
    const float dt = just_added ? 0.0f : std::max(std::isnan(delta) ? 0.0f : delta, 0.0f);
    if (!positive_finite(duration)) return 0.0f;
    const float t = (std::isnan(time) ? 0.0f : time) + dt;
    return looping ? std::fmod(t, duration) : std::min(t, duration);
}

void traverse_and_update(engine::World& world, engine::Entity entity, const ThingAnimationInstance& instance,
                         float time) {
    for (const engine::Entity child : world.children(entity)) {
        const auto* node = world.get<ThingAnimationNode>(child);
        if (node && world.has<engine::Transform>(child) && !world.has<ThingAnimationInstance>(child)) {
            // A bad index costs just this node its pose; the walk still goes on into its children.
            if (node->binding_index >= instance.bindings.size()) {
                std::cerr << "[EFFECT] animation node binding " << node->binding_index << " past the "
                          << instance.bindings.size() << " bindings of its model; node left as it is\n";
            } else {
                const ThingAnimationBinding& b = instance.bindings[node->binding_index];
                sampler::Vec3 t = sampler::sample_vector_track(b.position, time, b.rest_translation);
                // Negating x and mirroring the rotation belong together; one without the other
                // would tear the node away from the mirrored model.
                t[0] = -t[0];
                const sampler::Quat q =
                    sampler::mirror_quaternion_across_x(sampler::sample_quaternion_track(b.rotation, time));
                const sampler::Vec3 s = sampler::sample_vector_track(b.scale, time, {1.0f, 1.0f, 1.0f});
                auto tf = world.get_mut<engine::Transform>(child);
                auto& w = tf.write();
                w.translation = {t[0], t[1], t[2]};
                // Sampled quaternions are stored x, y, z, w, while this glm constructor takes w
                // first.
                w.rotation = glm::quat(q[3], q[0], q[1], q[2]);
                w.scale = {s[0], s[1], s[2]};
            }
        }
        traverse_and_update(world, child, instance, time);
    }
}

void tick_thing_animations(engine::World& world, float delta, bool skip_proxy) {
    // Roots are gathered first so that the writes below do not happen while the query is iterated.
    // Hidden roots are left out, so their clips stand still until they are visible again.
    std::vector<engine::Entity> roots;
    for (auto [e, vis, instance] :
         engine::query<engine::Entity, const engine::InheritedVisibility&, const ThingAnimationInstance&>(world))
        if (vis.visible) roots.push_back(e);
    for (const engine::Entity root : roots) {
        auto instance = world.get_mut<ThingAnimationInstance>(root);
        const bool looping = !world.has<NonLoopingThingAnimation>(root);
        const auto next = advance_cpu_clip(instance->time, instance->duration, delta, looping, instance.is_added());
        if (!next) continue;
        instance.write().time = *next;
        if (skip_proxy) {
            const auto* lod = world.get<AnimatedThingLodController>(root);
            if (lod && lod->proxy_active) continue;
        }
        traverse_and_update(world, root, *instance, *next);
    }
}

void tick_thing_animations_system(engine::World& world) {
    system_probe::profile("thing_animation", [&] {
        const auto* time = world.get_resource<engine::Time<>>();
        tick_thing_animations(world, time ? time->delta_secs() : 0.0f, proxy_lod_animation_skip_enabled());
    });
}

bool proxy_lod_animation_skip_enabled() {
    static const bool enabled = anim_switches::default_on(anim_switches::env_value("YELN_PROXY_LOD_SKIP_ANIMATION"),
                                                          anim_switches::OFF_ANY_CASE);
    return enabled;
}

float parse_draw_distance(const std::optional<std::string>& value, float fallback) {
    if (!value) return fallback;
    const std::string v(engine::text::trim(*value));
    if (v.empty()) return fallback;
    char* end = nullptr;
    const float d = std::strtof(v.c_str(), &end);
    // The whole trimmed text has to be a number: "300" and "3e2" both give 300, while "300m", "0",
    // "-5" and "inf" give the fallback.
    if (end != v.c_str() + v.size() || !positive_finite(d)) return fallback;
    return d;
}

float effect_distance_from(const std::optional<std::string>& first, const std::optional<std::string>& second) {
    // A first value that is set but invalid does not hand over to the second: "abc" and "80" give
    // 100, not 80.
    return parse_draw_distance(first ? first : second, 100.0f);
}

float particle_draw_distance_sq() {
    static const float sq = [] {
        const float d = parse_draw_distance(anim_switches::env_value("YELN_PARTICLE_DRAW_DISTANCE"), 250.0f);
        std::cerr << fmt::format("[DRAW-DISTANCE] particle={:.0f}\n", d);
        // Squared so that it can be compared with squared distances without a root: 250 becomes
        // 62500. The log line shows the plain distance.
        return d * d;
    }();
    return sq;
}

float animated_effect_lod_distance() {
    static const float d = [] {
        const float v = effect_distance_from(anim_switches::env_value("YELN_EFFECT_DRAW_DISTANCE"),
                                             anim_switches::env_value("YELN_ANIM_EFFECT_LOD_DISTANCE"));
        std::cerr << fmt::format("[DRAW-DISTANCE] effect={:.0f}\n", v);
        return v;
    }();
    return d;
}

}  // namespace yeln_client::thing_animation_system
