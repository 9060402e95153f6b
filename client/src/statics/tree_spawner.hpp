#pragma once
// Geometry of one part of a tree asset as drawn for one placement, and the
// batch that bakes many placed copies of it into one mesh.

#include <cstdint>
#include <optional>
#include <vector>

#include <engine/render/mesh.hpp>
#include <engine/transform/transform.hpp>
#include <glm/glm.hpp>
#include <yeln_durizirir/sdk_mesh.hpp>

namespace yeln_client::tree_spawner {

using yeln_durizirir::sdk_mesh::TreeVertexStreams;

struct DurizIrirMeshData : TreeVertexStreams {
    bool baked_mesh_leaf = false;

    // The colour and tangent attributes only when asked for and present.
    engine::Mesh to_mesh(bool with_tangents, bool with_colors) const;
};

// None for a part without positions or without indices.
std::optional<DurizIrirMeshData> mesh_part_to_data(const yeln_durizirir::sdk_mesh::MergedMeshPart& part);

enum class TreePartKind : std::uint8_t { BranchOrFrond = 0, MeshLeaf = 1, CardLeaf = 2 };

// Invariant: after every push the five vertex streams have one length.
struct DurizIrirMeshBatch : TreeVertexStreams {
    // Appends one copy moved by `transform` (scale, rotation, translation).
    // Returns false and leaves the batch unchanged when an index of `data`
    // lies past its vertices or the batch's vertex numbers would pass 32 bits.
    bool push_transformed(const DurizIrirMeshData& data, const engine::Transform& transform,
                          TreePartKind kind);
    bool push_branch_or_frond(const DurizIrirMeshData& d, const engine::Transform& t) {
        return push_transformed(d, t, TreePartKind::BranchOrFrond);
    }
    bool push_mesh_leaf(const DurizIrirMeshData& d, const engine::Transform& t) {
        return push_transformed(d, t, TreePartKind::MeshLeaf);
    }
    bool push_card_leaf(const DurizIrirMeshData& d, const engine::Transform& t) {
        return push_transformed(d, t, TreePartKind::CardLeaf);
    }

    // Position, normal, uv and colour always; tangent only when asked.
    engine::Mesh into_mesh(bool with_tangents) &&;
};

}  // namespace yeln_client::tree_spawner
