/*
 * Switches a body between its normal materials and translucent flat copies, keeping what is needed
 * to switch back on the root entity. Hiding walks the root and its descendants, makes one
 * silhouette per distinct material and stores the pairs in a component on the root. Showing reads
 * that component, puts the materials back and removes the silhouettes from the assets. The
 * component's presence is the only record that a body is hidden.
 */
#include "world_events/stealth_visual.hpp"

#include <algorithm>

#include "engine/render/material.hpp"

namespace yeln_client::net::server_event_apply {

namespace {

using gpu_animated_thing_material::GpuAnimatedThingMaterial;
using Wears = engine::MeshMaterial3d<GpuAnimatedThingMaterial>;

void hide(engine::World& world, engine::Entity root, engine::Assets<GpuAnimatedThingMaterial>& materials) {
    AssassinHiddenVisual visual;
    std::vector<engine::Entity> body{root};
    const auto below = world.descendants(root);
    body.insert(body.end(), below.begin(), below.end());
    for (const engine::Entity part : body) {
        const auto* wears = world.get<Wears>(part);
        if (!wears) continue;
        auto known = std::ranges::find_if(visual.materials, [&](const auto& s) { return s.material == wears->handle; });
        // Parts sharing a material share its silhouette: three parts wearing A, A and B give two
        // entries, with two parts and one.
        if (known == visual.materials.end()) {
            const auto* shared = materials.get(wears->handle);
            if (!shared) continue;
            AssassinHiddenMaterialState state;
            state.material = wears->handle;
            state.silhouette = materials.add(hidden_silhouette_of(*shared));
            visual.materials.push_back(std::move(state));
            known = std::prev(visual.materials.end());
        }
        known->parts.push_back(part);
    }
    // With nothing to swap the root stays unmarked, so a later call tries again.
    if (visual.materials.empty()) return;
    for (const auto& state : visual.materials)
        for (const engine::Entity part : state.parts) world.insert(part, Wears{state.silhouette});
    world.insert(root, std::move(visual));
}

void show(engine::World& world, engine::Entity root, engine::Assets<GpuAnimatedThingMaterial>* materials) {
    const auto* visual = world.get<AssassinHiddenVisual>(root);
    if (!visual) return;
    // Copied first, because the removal below ends the life of the component the pointer refers
    // to.
    const AssassinHiddenVisual taken = *visual;
    world.remove<AssassinHiddenVisual>(root);
    for (const auto& state : taken.materials) {
        for (const engine::Entity part : state.parts) {
            if (!world.is_alive(part)) continue;
            // A part that took another material since keeps it.
            const auto* wears = world.get<Wears>(part);
            if (wears && wears->handle == state.silhouette) world.insert(part, Wears{state.material});
        }
        // Without the asset store the parts still get their materials back; only this removal is
        // skipped.
        if (materials) materials->remove(state.silhouette);
    }
}

}  // namespace

// Works on a by-value copy, so the shared material stays as it is for its other wearers.
GpuAnimatedThingMaterial hidden_silhouette_of(GpuAnimatedThingMaterial material) {
    // The shader's flat hidden mode: colour = base colour, alpha = texture alpha × 0.55.
    material.uniform.base_color = glm::vec4(1.0f, 1.0f, 1.0f, 0.55f);
    material.uniform.fog_params.w = 0.0f;  // no alpha cutoff
    material.uniform.lighting.unlit = 2.0f;
    material.alpha_mode = engine::AlphaMode::Blend;
    return material;
}

void update_assassin_hidden_visual(engine::World& world, engine::Entity root, bool hidden) {
    if (!world.is_alive(root)) return;
    auto* materials = world.get_resource_mut<engine::Assets<GpuAnimatedThingMaterial>>();
    if (!hidden) {
        show(world, root, materials);
        return;
    }
    // Hiding twice would record the silhouettes as the materials to return to.
    if (!materials || world.get<AssassinHiddenVisual>(root)) return;
    hide(world, root, *materials);
}

}  // namespace yeln_client::net::server_event_apply
