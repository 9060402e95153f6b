#pragma once
// Components the scene's animated-thing spawner puts on what it spawns. The
// systems that read the level-of-detail and billboard components belong to
// the levels of detail.

#include <string>

#include <glm/glm.hpp>

#include "world_objects/anim_validation.hpp"

namespace yeln_client::animated_thing_spawner {

// The model a GPU instance or legacy placement shows: the tag the animation
// checks and the material probe group by (static scenery keeps its own).
using MeshNameTag = anim_validation::MeshNameTag;

// The full-detail container below a legacy placement: node entities and segments hang under it.
struct AnimatedThingFullLod {};

// The child that holds a legacy placement's merged stand-in, shown beyond the switch distance.
struct AnimatedThingProxyLod {};

// An effect segment hidden beyond `distance`, with a dithered fade band.
struct AnimatedThingEffectLod {
    float distance = 100.0f;
    float fade_range = 32.0f;
    float hide_threshold = 0.5f;
    float show_threshold = 0.42f;  // 0.08 below hide_threshold, at least 0
    bool hidden = false;
    bool operator==(const AnimatedThingEffectLod&) const = default;
};

// A segment card that turns to face the camera about `facing_axis`.
struct AnimatedCardBillboard {
    glm::vec3 facing_axis{0.0f, 1.0f, 0.0f};
    bool lock_vertical = false;
    bool operator==(const AnimatedCardBillboard&) const = default;
};

}  // namespace yeln_client::animated_thing_spawner
