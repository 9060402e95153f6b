#pragma once

// Game-master edits of single scene meshes: the override records the server
// sends, the overrides the client keeps per (scene, mesh id), and how one
// override places a mesh relative to where the scene put it.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/json/record.hpp"

namespace yeln_protocol::scene_mesh_override {

struct SceneMeshOverrideDto {
    std::uint32_t scene_id = 0;
    std::string mesh_id;  // "kind:n:m:NAME", compared byte for byte
    std::string mesh_name;
    std::string mesh_kind;  // "static", "animated" or anything else
    float offset_x = 0.0f;
    float offset_y = 0.0f;
    float offset_z = 0.0f;
    float rotation_x_degrees = 0.0f;
    float rotation_y_degrees = 0.0f;
    float rotation_z_degrees = 0.0f;
    bool is_deleted = false;
    friend bool operator==(const SceneMeshOverrideDto&, const SceneMeshOverrideDto&) = default;
};

struct SceneMeshOverridesEvent {
    std::uint32_t scene_id = 0;
    std::vector<SceneMeshOverrideDto> overrides;
    friend bool operator==(const SceneMeshOverridesEvent&, const SceneMeshOverridesEvent&) = default;
};

struct SceneMeshOverrideChangedEvent {
    SceneMeshOverrideDto override_data;
    friend bool operator==(const SceneMeshOverrideChangedEvent&, const SceneMeshOverrideChangedEvent&) = default;
};

struct SceneMeshOverrideDeletedEvent {
    std::uint32_t scene_id = 0;
    std::string mesh_id;
    friend bool operator==(const SceneMeshOverrideDeletedEvent&, const SceneMeshOverrideDeletedEvent&) = default;
};

const engine::json::RecordDesc& json_record_desc(const SceneMeshOverrideDto*);
const engine::json::RecordDesc& json_record_desc(const SceneMeshOverridesEvent*);
const engine::json::RecordDesc& json_record_desc(const SceneMeshOverrideChangedEvent*);
const engine::json::RecordDesc& json_record_desc(const SceneMeshOverrideDeletedEvent*);

// What the client keeps of one override.
struct MeshOverride {
    glm::vec3 offset{0.0f};
    glm::vec3 rotation_degrees{0.0f};
    bool is_deleted = false;
    friend bool operator==(const MeshOverride&, const MeshOverride&) = default;
};

MeshOverride kept_part(const SceneMeshOverrideDto& dto);

struct MeshTransform {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
};

struct MeshPlacement {
    bool hidden = false;  // false: visibility follows the parent again
    MeshTransform transform;
};

// The offsets move the mesh along the world axes; the angles turn it about
// its own X, then the turned Y, then the twice-turned Z axis, after its
// authored rotation. A removed mesh keeps its authored transform, hidden.
MeshPlacement apply_override(const MeshTransform& authored, const MeshOverride& override_value);

// The overrides received so far, keyed by scene number and mesh id; they
// outlive the scene so that meshes spawned later still pick them up.
class OverrideStore {
public:
    // The complete set of one scene: that scene's overrides are dropped, then
    // each element is kept under its own scene and mesh id.
    void apply(const SceneMeshOverridesEvent& event);
    void apply(const SceneMeshOverrideChangedEvent& event);
    // Hides the mesh: zero offsets and angles with the removal flag.
    void apply(const SceneMeshOverrideDeletedEvent& event);

    const MeshOverride* find(std::uint32_t scene_id, std::string_view mesh_id) const;
    std::size_t size() const { return overrides_.size(); }

private:
    using Key = std::pair<std::uint32_t, std::string>;
    struct Less {
        using is_transparent = void;
        bool operator()(const Key& a, const Key& b) const { return a < b; }
        bool operator()(const Key& a, const std::pair<std::uint32_t, std::string_view>& b) const {
            return a.first != b.first ? a.first < b.first : std::string_view(a.second) < b.second;
        }
        bool operator()(const std::pair<std::uint32_t, std::string_view>& a, const Key& b) const {
            return a.first != b.first ? a.first < b.first : a.second < std::string_view(b.second);
        }
    };
    std::map<Key, MeshOverride, Less> overrides_;
};

}  // namespace yeln_protocol::scene_mesh_override
