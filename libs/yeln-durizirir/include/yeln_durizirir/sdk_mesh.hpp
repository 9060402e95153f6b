#pragma once
// Decoded tree parts as per-vertex records for the tree material, and the
// ways to get a decoded tree without the asset cache (tools and tests; the
// client reads trees through the cache only).

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <yeln_archive/catalog.hpp>

#include "yeln_durizirir/ffi.hpp"

namespace yeln_durizirir::sdk_mesh {

// The vertex streams of tree geometry in the tree material's layout.
struct TreeVertexStreams {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec4> colors;
    std::vector<glm::vec4> tangents;
    std::vector<std::uint32_t> indices;  // triangle list
};

struct MergedMeshPart : TreeVertexStreams {
    std::vector<float> wind_weights;
    bool card_leaf = false;
    bool baked_mesh_leaf = false;
};

MergedMeshPart to_runtime_merged(const ffi::SdkMeshPart& part, bool flip_v);
MergedMeshPart to_runtime_mesh_leaf_merged(const ffi::SdkMeshPart& part, bool flip_v);
MergedMeshPart to_runtime_card_merged(const ffi::SdkCardLeafPart& part, bool flip_v);

// Each with flip_v = !images_flipped.
MergedMeshPart runtime_branches(const ffi::SdkTreeMesh& tree);
MergedMeshPart runtime_fronds(const ffi::SdkTreeMesh& tree);
MergedMeshPart runtime_leaves(const ffi::SdkTreeMesh& tree);
MergedMeshPart runtime_card_leaves(const ffi::SdkTreeMesh& tree);

std::expected<ffi::SdkTreeMesh, std::string> load_tree_mesh_from_catalog(
    const yeln_archive::catalog::LpqCatalog& catalog, std::string_view tree_name);
std::expected<ffi::SdkTreeMesh, std::string> decode_tree_mesh_from_spt_file(const std::filesystem::path& path,
                                                                            std::string_view tree_name);
std::expected<ffi::SdkTreeMesh, std::string> decode_tree_mesh_from_spt_bytes(
    std::span<const std::uint8_t> bytes, std::string_view tree_name);

}  // namespace yeln_durizirir::sdk_mesh
