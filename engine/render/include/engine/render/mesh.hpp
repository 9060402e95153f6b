#pragma once
// Meshes: attributes by numeric id, u32 indices, triangle lists or strips.

#include "engine/assets/assets.hpp"
#include "engine/gpu/types.hpp"

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Engine attributes (ids 0 to 6) sit at the vertex location of their id,
// which the engine's shaders read. Any other id is a program attribute and
// carries a name (an identifier): the renderer places it at a vertex location
// the mesh leaves free and defines the name to that location in the shaders,
//   #ifdef A_BLEND_WEIGHTS
//   layout(location = A_BLEND_WEIGHTS) in vec4 a_blend_weights;
// The instance data takes locations 8 to 12.
struct MeshVertexAttribute {
    std::uint32_t id = 0;
    gpu::VertexFormat format = gpu::VertexFormat::Float32x3;
    std::string_view name;  // program attributes; the mesh keeps a copy
    bool operator==(const MeshVertexAttribute&) const = default;
};

namespace mesh_attribute {
inline constexpr MeshVertexAttribute POSITION{0, gpu::VertexFormat::Float32x3};
inline constexpr MeshVertexAttribute NORMAL{1, gpu::VertexFormat::Float32x3};
inline constexpr MeshVertexAttribute UV_0{2, gpu::VertexFormat::Float32x2};
inline constexpr MeshVertexAttribute TANGENT{3, gpu::VertexFormat::Float32x4};
inline constexpr MeshVertexAttribute COLOR{4, gpu::VertexFormat::Float32x4};
inline constexpr MeshVertexAttribute JOINT_INDEX{5, gpu::VertexFormat::Uint32x4};
inline constexpr MeshVertexAttribute JOINT_WEIGHT{6, gpu::VertexFormat::Float32x4};
inline constexpr std::uint32_t LAST_ENGINE_ID = 6;
inline constexpr bool is_engine(std::uint32_t id) { return id <= LAST_ENGINE_ID; }
}  // namespace mesh_attribute

enum class MeshTopology : std::uint8_t { TriangleList, TriangleStrip };

struct Aabb {
    glm::vec3 center{0.0f};
    glm::vec3 half_extents{0.0f};
    static Aabb from_min_max(glm::vec3 min, glm::vec3 max) { return {(min + max) * 0.5f, (max - min) * 0.5f}; }
    glm::vec3 min() const { return center - half_extents; }
    glm::vec3 max() const { return center + half_extents; }
    bool operator==(const Aabb&) const = default;
};

class Mesh {
  public:
    struct Attribute {
        MeshVertexAttribute attribute;  // its name is empty: see `name`
        std::vector<std::byte> data;
        std::string name;
    };

    explicit Mesh(MeshTopology topology = MeshTopology::TriangleList) : topology_(topology) {}

    MeshTopology topology() const { return topology_; }

    // Raw bytes in the attribute's format; replaces an attribute of that id.
    void insert_attribute(MeshVertexAttribute attribute, std::span<const std::byte> data);
    template <class T>
    void insert_attribute(MeshVertexAttribute attribute, const std::vector<T>& values) {
        insert_attribute(attribute, std::as_bytes(std::span(values)));
    }
    void insert_positions(const std::vector<glm::vec3>& v) { insert_attribute(mesh_attribute::POSITION, v); }
    void insert_normals(const std::vector<glm::vec3>& v) { insert_attribute(mesh_attribute::NORMAL, v); }
    void insert_uvs(const std::vector<glm::vec2>& v) { insert_attribute(mesh_attribute::UV_0, v); }
    void insert_colors(const std::vector<glm::vec4>& v) { insert_attribute(mesh_attribute::COLOR, v); }
    void insert_tangents(const std::vector<glm::vec4>& v) { insert_attribute(mesh_attribute::TANGENT, v); }
    bool remove_attribute(std::uint32_t id);
    const Attribute* attribute(std::uint32_t id) const;
    const std::vector<Attribute>& attributes() const { return attributes_; }

    void set_indices(std::vector<std::uint32_t> indices) { indices_ = std::move(indices); }
    void remove_indices() { indices_.reset(); }
    const std::optional<std::vector<std::uint32_t>>& indices() const { return indices_; }

    std::size_t vertex_count() const;
    std::optional<Aabb> compute_aabb() const;
    // Empty when the mesh can be drawn, else why not: mismatched attribute
    // lengths, program attributes without a usable name, indices past the
    // vertices.
    std::string validate() const;
    // Triangles a draw produces.
    std::uint64_t triangle_count() const;

    // Axis-aligned box centred on the origin with outward normals and uvs.
    static Mesh cuboid(glm::vec3 half_extents);
    static Mesh cube(float size) { return cuboid(glm::vec3(size * 0.5f)); }
    // UV sphere; sectors and stacks are clamped to sensible bounds.
    static Mesh sphere(float radius, std::uint32_t sectors = 32, std::uint32_t stacks = 16);
    // A square in the XZ plane facing +Y.
    static Mesh plane(float size);
    // A rectangle in the XY plane facing +Z.
    static Mesh rectangle(float width, float height);

  private:
    MeshTopology topology_;
    std::vector<Attribute> attributes_;
    std::optional<std::vector<std::uint32_t>> indices_;
};

struct Mesh3d {
    Handle<Mesh> handle;
};

// A vec4 per drawn instance beside its world matrix (a tint, a fade), so
// entities that differ only in it still draw in one batch. Shaders read it as
// `mesh_instance_data()` (vertex stage, from `engine::mesh`) or, after the
// engine's mesh vertex shader, as `layout(location = 4) flat in vec4
// v_instance_data;`. Without the component it is (1, 1, 1, 1).
struct MeshInstanceData {
    glm::vec4 value{1.0f};
};

// Culling skips the entity's bounds check.
struct NoFrustumCulling {};
// The renderer leaves a hand-set Aabb alone.
struct NoAutoAabb {};

}  // namespace engine
