#pragma once
// CPU animation of node trees: each animated node of a model is an entity of
// its own, and the model's clip moves their local transforms. Also the switch
// that lets proxy levels of detail skip the walk, the frame throttle of the
// proxy update and the two draw distances of particles and effects.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <engine/ecs/world.hpp>
#include <yeln_thing/thing_animation_sampler.hpp>

namespace yeln_client::thing_animation_system {

using yeln_thing::thing_animation_sampler::ThingAnimationBinding;

struct ThingAnimationInstance {
    std::vector<ThingAnimationBinding> bindings;
    float duration = 0.0f;  // seconds
    float time = 0.0f;
};
struct NonLoopingThingAnimation {};
struct ThingAnimationNode {
    std::size_t binding_index = 0;
};
// The level-of-detail state the CPU tick reads.
struct AnimatedThingLodController {
    bool proxy_active = false;
    float switch_distance_squared = 14400.0f;  // the proxy shows from here on
    bool operator==(const AnimatedThingLodController&) const = default;
};

// The clip time after one frame, or none when a finished non-looping clip is
// left alone. `just_added`: the instance appeared this frame (dt = 0).
std::optional<float> advance_cpu_clip(float time, float duration, float delta, bool looping, bool just_added);

// Writes every descendant node's local transform from its binding sampled at
// `time` (translation x negated, rotation mirrored across x). A binding index
// past the list is skipped with a warning.
void traverse_and_update(engine::World& world, engine::Entity entity, const ThingAnimationInstance& instance,
                         float time);

// One frame over every visible instance. `skip_proxy`: roots showing their
// proxy level of detail advance their time but skip the node walk.
void tick_thing_animations(engine::World& world, float delta, bool skip_proxy);
// The system: the frame delta from the engine's time and the switch below.
void tick_thing_animations_system(engine::World& world);

// YELN_PROXY_LOD_SKIP_ANIMATION, read once.
bool proxy_lod_animation_skip_enabled();

// Distances from a switch value: accepted when it parses to a finite value above 0.
float parse_draw_distance(const std::optional<std::string>& value, float fallback);
// YELN_PARTICLE_DRAW_DISTANCE (default 250), squared; read once.
float particle_draw_distance_sq();
// YELN_EFFECT_DRAW_DISTANCE, else YELN_ANIM_EFFECT_LOD_DISTANCE (default 100); read once.
float animated_effect_lod_distance();
// The effect distance from the two variables' values (the first wins when set).
float effect_distance_from(const std::optional<std::string>& first, const std::optional<std::string>& second);

// Runs its body on every fourth frame (the 4th, 8th, ...).
struct FrameThrottle {
    std::uint64_t frames = 0;
    bool tick() { return ++frames % 4 == 0; }
};

}  // namespace yeln_client::thing_animation_system
