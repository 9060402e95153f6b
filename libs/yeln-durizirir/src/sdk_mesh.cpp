/*
 * Converts decoded SDK tree parts into the merged layout used at runtime, and offers ways to
 * decode a tree from the catalogue, a file or memory. The runtime_* functions each take one part
 * of the tree and share one rule for v, derived from images_flipped. Branches, fronds and mesh
 * leaves run through the merged template and differ in how normals are treated; card leaves have
 * their own path because their streams mean something else. Failures in loading travel back as
 * text in the expected value.
 */
#include "yeln_durizirir/sdk_mesh.hpp"

#include <cmath>
#include <fstream>
#include <iterator>
#include <system_error>

#include "yeln_durizirir/asset_paths.hpp"

namespace yeln_durizirir::sdk_mesh {

namespace {

// Stream value `at`, or `fallback` past the end (decoded trees never are).
float at_or(const std::vector<float>& v, std::size_t at, float fallback = 0.0f) {
    return at < v.size() ? v[at] : fallback;
}

glm::vec3 vec3_at(const std::vector<float>& v, std::size_t i) {
    return {at_or(v, 3 * i), at_or(v, 3 * i + 1), at_or(v, 3 * i + 2)};
}

// With flip_v a stored 0.25 becomes 0.75.
glm::vec2 uv_at(const std::vector<float>& v, std::size_t i, bool flip_v) {
    const float u = at_or(v, 2 * i);
    const float t = at_or(v, 2 * i + 1);
    return {u, flip_v ? 1.0f - t : t};
}

// A missing normal arrives as zeros and would divide by zero; it becomes straight up. A NaN length
// fails the comparison and takes the same way.
glm::vec3 unit_or_up(glm::vec3 n) {
    const float len = std::sqrt(glm::dot(n, n));
    return len > 1e-6f ? n / len : glm::vec3(0.0f, 1.0f, 0.0f);
}

// Positions, uvs, colours (anchor, wind) and wind weights; normals by `normal`.
template <class Normal>
MergedMeshPart merged(const ffi::SdkMeshPart& part, bool flip_v, Normal normal) {
    const std::size_t n = part.positions.size() / 3;
    // Anchors are used for the whole part or not at all: a stream too short for n vertices is
    // ignored and each vertex anchors at its own position.
    const bool own_anchors = part.anchors.size() >= 3 * n;
    MergedMeshPart out;
    out.positions.reserve(n);
    out.normals.reserve(n);
    out.uvs.reserve(n);
    out.colors.reserve(n);
    out.wind_weights.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const glm::vec3 p = vec3_at(part.positions, i);
        const glm::vec3 anchor = own_anchors ? vec3_at(part.anchors, i) : p;
        const float wind = at_or(part.wind_weights, i);
        out.positions.push_back(p);
        out.normals.push_back(normal(vec3_at(part.normals, i)));
        out.uvs.push_back(uv_at(part.uvs, i, flip_v));
        out.colors.emplace_back(anchor, wind);
        out.wind_weights.push_back(wind);
    }
    out.indices = part.indices;
    return out;
}

}  // namespace

MergedMeshPart to_runtime_merged(const ffi::SdkMeshPart& part, bool flip_v) {
    return merged(part, flip_v, unit_or_up);
}

MergedMeshPart to_runtime_mesh_leaf_merged(const ffi::SdkMeshPart& part, bool flip_v) {
    const std::size_t n = part.positions.size() / 3;
    // Without a full tangent stream the part is treated as a plain mesh: normals are normalised
    // and baked_mesh_leaf is not set here.
    if (part.leaf_tangents.size() < 3 * n) return to_runtime_merged(part, flip_v);
    // Normals pass through unchanged, whatever their length.
    MergedMeshPart out = merged(part, flip_v, [](glm::vec3 v) { return v; });
    out.tangents.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.tangents.emplace_back(vec3_at(part.leaf_tangents, i), 0.0f);
    out.baked_mesh_leaf = true;
    return out;
}

MergedMeshPart to_runtime_card_merged(const ffi::SdkCardLeafPart& part, bool flip_v) {
    const std::size_t n = part.card_centers.size() / 3;
    MergedMeshPart out;
    out.positions.reserve(n);
    out.normals.reserve(n);
    out.uvs.reserve(n);
    out.colors.reserve(n);
    out.tangents.reserve(n);
    out.wind_weights.reserve(n);
    const auto& rot = part.card_rotation;
    const auto& pivot = part.card_pivot;
    for (std::size_t i = 0; i < n; ++i) {
        out.positions.push_back(vec3_at(part.card_centers, i));
        // The normal slot carries card_data, which add_card fills with width, height and corner
        // number, so it must not be normalised.
        out.normals.push_back(vec3_at(part.card_data, i));
        out.uvs.push_back(uv_at(part.card_uvs, i, flip_v));
        out.colors.emplace_back(at_or(rot, 4 * i), at_or(rot, 4 * i + 1), at_or(rot, 4 * i + 2), 0.0f);
        out.tangents.emplace_back(at_or(pivot, 4 * i), at_or(pivot, 4 * i + 1), 0.0f, 0.0f);
        // The first rotation component doubles as the wind weight; add_card puts wind there and
        // the two angles after it.
        out.wind_weights.push_back(at_or(rot, 4 * i));
    }
    out.indices = part.card_indices;
    out.card_leaf = true;
    return out;
}

MergedMeshPart runtime_branches(const ffi::SdkTreeMesh& tree) {
    // When the image rows are flipped, v stays; otherwise v becomes 1 - v.
    return to_runtime_merged(tree.branches, !tree.images_flipped);
}

MergedMeshPart runtime_fronds(const ffi::SdkTreeMesh& tree) {
    return to_runtime_merged(tree.fronds, !tree.images_flipped);
}

MergedMeshPart runtime_leaves(const ffi::SdkTreeMesh& tree) {
    return to_runtime_mesh_leaf_merged(tree.leaves, !tree.images_flipped);
}

MergedMeshPart runtime_card_leaves(const ffi::SdkTreeMesh& tree) {
    return to_runtime_card_merged(tree.card_leaves, !tree.images_flipped);
}

std::expected<ffi::SdkTreeMesh, std::string> load_tree_mesh_from_catalog(
    const yeln_archive::catalog::LpqCatalog& catalog, std::string_view tree_name) {
    const std::string path = asset_paths::resolve_spt_path(tree_name);
    auto bytes = catalog.read_file_by_path(path);
    if (!bytes) return std::unexpected("archive read " + path + ": " + bytes.error().message());
    return ffi::decode_spt(*bytes, tree_name);
}

std::expected<ffi::SdkTreeMesh, std::string> decode_tree_mesh_from_spt_file(const std::filesystem::path& path,
                                                                            std::string_view tree_name) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return std::unexpected(ec.message());
    // Refuses 2147483648 bytes and more before reading, since spt_decode takes the length as a
    // signed 32-bit number.
    if (size >= (std::uintmax_t{1} << 31))
        return std::unexpected(std::string(tree_name) + ": SPT payload is too large for the SDK");
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(std::make_error_code(std::errc::io_error).message());
    std::vector<std::uint8_t> bytes;
    // The stream iterators cannot tell their distance in advance, so reserving here avoids
    // repeated growth while bytes are appended.
    bytes.reserve(static_cast<std::size_t>(size));
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return ffi::decode_spt(bytes, tree_name);
}

std::expected<ffi::SdkTreeMesh, std::string> decode_tree_mesh_from_spt_bytes(
    std::span<const std::uint8_t> bytes, std::string_view tree_name) {
    return ffi::decode_spt(bytes, tree_name);
}

}  // namespace yeln_durizirir::sdk_mesh
