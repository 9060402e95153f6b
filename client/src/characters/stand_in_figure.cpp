/*
 * Builds a substitute body out of one stretched sphere. spawn_stand_in_figure makes a root that
 * carries position, rotation, markers and anchors, and hangs the visible shape from
 * spawn_stand_in_shape under it as a child. The shape can also be spawned alone under an existing
 * parent.
 */
#include "characters/stand_in_figure.hpp"

#include <string>
#include <utility>

#include <engine/render/material.hpp>
#include <engine/transform/transform.hpp>

#include "characters/equipment.hpp"
#include "characters/npc_spawner/npc_spawner.hpp"
#include "core/combat_feedback_anchor.hpp"
#include "core/nameplate_anchor.hpp"

namespace yeln_client::stand_in_figure {

engine::Entity spawn_stand_in_shape(engine::Commands& commands, const StandInStores& stores, engine::Entity parent,
                                    float height, float width, std::optional<glm::vec4> colour) {
    // A unit sphere stretched into a standing figure whose feet touch the origin.
    engine::Transform figure = engine::Transform::from_translation({0.0f, height * 0.5f, 0.0f});
    // The sphere has radius 1, so the scales are half-extents. A height of 1.7 gives 0.85 upwards
    // around a centre at 0.85, so it spans 0 to 1.7, and 0.425 to each side; width stretches x
    // alone.
    figure.scale = glm::vec3(height * 0.25f * width, height * 0.5f, height * 0.25f);
    // Each call adds its own mesh and material to the stores, so one figure's colour never affects
    // another.
    const auto mesh = stores.meshes.add(engine::Mesh::sphere(1.0f, 16, 8));
    auto look = equipment::equipment_material(std::nullopt, stores.images);
    if (colour) look.uniform.base_color = *colour;
    const auto material = stores.materials.add(std::move(look));
    return commands
        .spawn(engine::Mesh3d{mesh}, engine::MeshMaterial3d<scene_mesh_material::SceneMeshMaterial>{material}, figure,
               engine::Visibility::Inherited, engine::InheritedVisibility{}, engine::Name{"StandInShape"},
               engine::ChildOf{parent})
        .id();
}

engine::Entity spawn_stand_in_figure(engine::Commands& commands, const StandInStores& stores, glm::vec3 position,
                                     glm::quat rotation, float height, std::string_view label,
                                     std::optional<glm::vec4> colour) {
    engine::Transform placed = engine::Transform::from_translation(position);
    placed.rotation = rotation;
    const engine::Entity root =
        commands
            .spawn(placed, engine::Visibility::Inherited, engine::InheritedVisibility{}, npc_spawner::NpcVisualRoot{},
                   StandInFigure{}, engine::Name{"StandIn_" + std::string(label)},
                   combat_feedback::CombatFeedbackAnchor{{0.0f, height, 0.0f}})
            .id();
    // Added after the spawn because the anchor refers to the root's own id. At height 1.7 the
    // nameplate sits at 1.87, above the combat text at 1.7.
    commands.entity(root).insert(dfm_nameplate_ui::CharacterNameplateAnchor{
        .anchor = root, .offset = {0.0f, height * 1.1f, 0.0f}, .enabled = true});
    spawn_stand_in_shape(commands, stores, root, height, 1.0f, colour);
    return root;
}

}  // namespace yeln_client::stand_in_figure
