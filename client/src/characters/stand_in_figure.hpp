#pragma once
// The body of a monster, NPC or player whose model the game archives lack: a
// plain grey upright figure of roughly a person's size, with the anchors a
// real body carries (nameplate, combat text). What the server sent stays in
// the world, visible and targetable, whatever files are missing.

#include <optional>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <engine/assets/assets.hpp>
#include <engine/ecs/commands.hpp>
#include <engine/render/image.hpp>
#include <engine/render/mesh.hpp>

#include "scene/scene_mesh_material.hpp"

namespace yeln_client::stand_in_figure {

// On the root of every stand-in body.
struct StandInFigure {};

struct StandInStores {
    engine::Assets<engine::Mesh>& meshes;
    engine::Assets<scene_mesh_material::SceneMeshMaterial>& materials;
    engine::Assets<engine::Image>& images;
};

// A person's height in world units.
inline constexpr float FIGURE_HEIGHT = 1.7f;
// A mount's: as tall as a horse's back, twice a person's width.
inline constexpr float MOUNT_FIGURE_HEIGHT = 1.4f;
inline constexpr float MOUNT_FIGURE_WIDTH = 2.0f;

// A stand-in shape under `parent`: an upright figure `height` tall in the
// parent's units, its foot on the parent's origin. `width` scales it across
// (1: a person; more for a beast). Grey unless `colour` is given.
engine::Entity spawn_stand_in_shape(engine::Commands& commands, const StandInStores& stores, engine::Entity parent,
                                    float height, float width = 1.0f, std::optional<glm::vec4> colour = std::nullopt);

// The root of a stand-in body at `position`, turned by `rotation`. `height` is
// the figure's height in the root's own units: FIGURE_HEIGHT for a root drawn
// at scale 1, more for one its owner will scale down.
engine::Entity spawn_stand_in_figure(engine::Commands& commands, const StandInStores& stores, glm::vec3 position,
                                     glm::quat rotation, float height, std::string_view label,
                                     std::optional<glm::vec4> colour = std::nullopt);

}  // namespace yeln_client::stand_in_figure
