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
#include <vector>

namespace engine {

// The id is also the vertex shader's input location; the instance transform
// takes locations 8 to 11, so program attributes use ids up to 7.
struct MeshVertexAttribute {
    std::uint32_t id = 0;
    gpu::VertexFormat format = gpu::VertexFormat::Float32x3;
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
inline constexpr std::uint32_t MAX_ID = 7;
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
        MeshVertexAttribute attribute;
        std::vector<std::byte> data;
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
    // lengths, ids out of range, indices past the vertices.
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

// Culling skips the entity's bounds check.
struct NoFrustumCulling {};
// The renderer leaves a hand-set Aabb alone.
struct NoAutoAabb {};

}  // namespace engine
