#pragma once
// Identity and pick bounds of placed scene meshes, given by the scene
// spawners and read by the game-master mesh editor. Every client derives the
// same identifier from the scene file, so the server's game-master overrides
// (keyed by scene number and identifier) find their mesh on every load.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <glm/glm.hpp>

#include <engine/transform/transform.hpp>

namespace yeln_client::gm_mesh_editor {

// Marks a placed mesh entity as editable.
struct SceneMeshEditable {
    std::string mesh_id;    // from scene_mesh_id
    std::string mesh_name;  // the placement's model name, case kept
    std::string mesh_kind;  // "static" or "animated"
    std::uint32_t scene_id = 0;
    bool operator==(const SceneMeshEditable&) const = default;
};

// The local transform the entity was spawned with; overrides apply on top of it.
struct SceneMeshBaseTransform {
    engine::Transform transform;
    bool operator==(const SceneMeshBaseTransform&) const = default;
};

// A box in the entity's local space for picking; each half extent at least 0.75.
struct SceneMeshPickBounds {
    glm::vec3 center{0.0f};
    glm::vec3 half_extents{0.75f};
    bool operator==(const SceneMeshPickBounds&) const = default;
};

inline constexpr float PICK_PADDING = 0.75f;

// kind:index:model:NAME with a-z of the name upper-cased, e.g. static:12:305:M_HAL039.
std::string scene_mesh_id(std::string_view kind, std::uint64_t placement_index, std::uint32_t model_number,
                          std::string_view name);

// The scene number of the text that identifies a scene: unsigned decimal with
// an optional "+"; 0 when it does not parse.
std::uint32_t scene_mesh_scene_number(std::string_view scene_id);

// Box of every point moved by `offset`, padded by 0.75; none without points.
std::optional<SceneMeshPickBounds> scene_mesh_pick_bounds_from_points(std::span<const glm::vec3> points,
                                                                      glm::vec3 offset);

// World-space (minimum, maximum) corners of the box under the entity's transform.
std::pair<glm::vec3, glm::vec3> world_aabb_for_bounds(const engine::GlobalTransform& global,
                                                      const SceneMeshPickBounds& bounds);
// The box centre in world space, or the entity's position without bounds.
glm::vec3 mesh_selection_center(const engine::GlobalTransform& global, const SceneMeshPickBounds* bounds);

}  // namespace yeln_client::gm_mesh_editor
