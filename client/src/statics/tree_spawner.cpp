#include "statics/tree_spawner.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "statics/static_mesh_data.hpp"

namespace yeln_client::tree_spawner {

namespace {

template <class T>
T at_or(const std::vector<T>& v, std::size_t i, T fallback) {
    return i < v.size() ? v[i] : fallback;
}

// n / |n|, or zero when 1 / |n| is not a finite positive number.
glm::vec3 unit_or_zero(glm::vec3 n) {
    const float inv = 1.0f / std::sqrt(glm::dot(n, n));
    return std::isfinite(inv) && inv > 0.0f ? n * inv : glm::vec3(0.0f);
}

}  // namespace

engine::Mesh DurizIrirMeshData::to_mesh(bool with_tangents, bool with_colors) const {
    engine::Mesh mesh(engine::MeshTopology::TriangleList);
    mesh.insert_positions(positions);
    mesh.insert_normals(normals);
    mesh.insert_uvs(uvs);
    if (with_colors && !colors.empty()) mesh.insert_colors(colors);
    if (with_tangents && !tangents.empty()) mesh.insert_tangents(tangents);
    mesh.set_indices(indices);
    return mesh;
}

std::optional<DurizIrirMeshData> mesh_part_to_data(const yeln_durizirir::sdk_mesh::MergedMeshPart& part) {
    if (part.indices.empty() || part.positions.empty()) return std::nullopt;
    return DurizIrirMeshData{static_cast<const TreeVertexStreams&>(part), part.baked_mesh_leaf};
}

bool DurizIrirMeshBatch::push_transformed(const DurizIrirMeshData& data, const engine::Transform& transform,
                                          TreePartKind kind) {
    const std::size_t count = data.positions.size();
    const auto base = static_mesh_data::batch_index_base(positions.size(), count);
    if (!base) return false;
    if (std::any_of(data.indices.begin(), data.indices.end(), [&](std::uint32_t i) { return i >= count; }))
        return false;

    const glm::mat3 m = glm::mat3_cast(transform.rotation) * glm::mat3(glm::vec3(transform.scale.x, 0, 0),
                                                                       glm::vec3(0, transform.scale.y, 0),
                                                                       glm::vec3(0, 0, transform.scale.z));
    const glm::vec3 t = transform.translation;
    // Inverse transpose from the cofactors; a singular matrix gives zero normals.
    const float det = glm::determinant(m);
    const bool invertible = det != 0.0f && std::isfinite(det);
    const glm::mat3 normal_matrix =
        invertible ? glm::mat3(glm::cross(m[1], m[2]) / det, glm::cross(m[2], m[0]) / det,
                               glm::cross(m[0], m[1]) / det)
                   : glm::mat3(0.0f);
    const float sx = std::fabs(transform.scale.x);

    positions.reserve(positions.size() + count);
    normals.reserve(normals.size() + count);
    uvs.reserve(uvs.size() + count);
    colors.reserve(colors.size() + count);
    tangents.reserve(tangents.size() + count);
    for (std::size_t i = 0; i < count; ++i) {
        const glm::vec3 p = data.positions[i];
        const glm::vec3 n = at_or(data.normals, i, glm::vec3(0, 1, 0));
        const glm::vec4 a = at_or(data.colors, i, glm::vec4(0.0f));
        const glm::vec4 b = at_or(data.tangents, i, glm::vec4(0.0f));
        const glm::vec2 uv = at_or(data.uvs, i, glm::vec2(0.0f));
        if (kind == TreePartKind::CardLeaf) {
            // The card centre moves; width and height grow with the scale.
            positions.push_back(m * p + t);
            normals.emplace_back(n.x * sx, n.y * sx, n.z);
            colors.push_back(a);
            tangents.push_back(b);
        } else if (kind == TreePartKind::MeshLeaf && data.baked_mesh_leaf) {
            // The leaf orientation and centre the shader would apply, baked in.
            const glm::vec3 third = i < data.tangents.size() ? glm::vec3(b) : glm::vec3(0, 0, 1);
            const glm::vec3 leaf(glm::dot(p, n), -glm::dot(p, glm::cross(n, third)), glm::dot(p, third));
            positions.push_back(m * (leaf + glm::vec3(a)) + t);
            normals.emplace_back(1, 0, 0);
            colors.emplace_back(0, 0, 0, a.w);
            tangents.emplace_back(0, 0, 1, 0);
        } else {
            positions.push_back(m * p + t);
            normals.push_back(invertible ? unit_or_zero(normal_matrix * n) : glm::vec3(0.0f));
            colors.emplace_back(m * glm::vec3(a) + t, a.w);
            tangents.push_back(b);
        }
        uvs.push_back(uv);
    }
    indices.reserve(indices.size() + data.indices.size());
    for (const std::uint32_t i : data.indices) indices.push_back(i + *base);
    return true;
}

engine::Mesh DurizIrirMeshBatch::into_mesh(bool with_tangents) && {
    engine::Mesh mesh(engine::MeshTopology::TriangleList);
    mesh.insert_positions(positions);
    mesh.insert_normals(normals);
    mesh.insert_uvs(uvs);
    mesh.insert_colors(colors);
    if (with_tangents) mesh.insert_tangents(tangents);
    mesh.set_indices(std::move(indices));
    return mesh;
}

}  // namespace yeln_client::tree_spawner
