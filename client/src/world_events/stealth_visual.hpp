#pragma once
// The assassin's stealth: while its buff holds, the character's body is drawn
// as a pale translucent silhouette. Each hidden character wears its own
// copies of its body materials, so the bodies that share them (other
// characters of the same look) stay as they are, and ending the stealth puts
// the shared materials back and drops the copies.

#include <vector>

#include "engine/assets/assets.hpp"
#include "engine/ecs/world.hpp"
#include "scene/gpu_animated_thing_material.hpp"

namespace yeln_client::net::server_event_apply {

// One distinct body material of a hidden character.
struct AssassinHiddenMaterialState {
    engine::Handle<gpu_animated_thing_material::GpuAnimatedThingMaterial> material;    // the shared one
    engine::Handle<gpu_animated_thing_material::GpuAnimatedThingMaterial> silhouette;  // this character's copy
    std::vector<engine::Entity> parts;  // the body parts that wore the shared one
    bool operator==(const AssassinHiddenMaterialState&) const = default;
};

// On a character's root entity while it is hidden.
struct AssassinHiddenVisual {
    std::vector<AssassinHiddenMaterialState> materials;
    bool operator==(const AssassinHiddenVisual&) const = default;
};

// The silhouette form of a body material.
gpu_animated_thing_material::GpuAnimatedThingMaterial hidden_silhouette_of(
    gpu_animated_thing_material::GpuAnimatedThingMaterial material);

// Hides (or shows again) the body under `root`. Hiding twice, or showing a
// body that was never hidden, changes nothing; parts despawned meanwhile are
// skipped.
void update_assassin_hidden_visual(engine::World& world, engine::Entity root, bool hidden);

}  // namespace yeln_client::net::server_event_apply
