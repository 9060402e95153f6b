/*
 * Turns decoded submesh arrays into engine mesh data with the x axis mirrored. The append
 * functions check that a flat float list reaches the end of the vertex range before they add
 * anything, so a false return leaves the output untouched. build_mirrored_segment copies all
 * vertices of a submesh through them, gathers the chosen index ranges and reverses their triangles
 * to suit the mirroring. The result can be recentred with center() and then becomes a mesh by copy
 * or by move.
 */
#include "statics/thing_vertex_conversion.hpp"

#include <algorithm>
#include <bit>
#include <limits>

#include <engine/log/log.hpp>

namespace yeln_client::thing_vertex_conversion {

namespace {

constexpr std::string_view LOG_TARGET = "yeln_client::thing_vertex_conversion";

// Whether `list` holds `per_vertex` floats for every vertex below `last`.
bool covers(const std::vector<float>& list, std::uint32_t last, std::uint64_t per_vertex) {
    // The product is taken in 64 bits: 0x60000000 vertices times 3 would wrap in 32 bits and pass
    // for a short list.
    return static_cast<std::uint64_t>(last) * per_vertex <= list.size();
}

bool append_triples(const std::vector<float>& list, std::uint32_t first, std::uint32_t last, bool mirror,
                    std::vector<glm::vec3>& out) {
    if (first > last) return false;
    // Tested even when first equals last, so an empty range beyond the list's end still fails.
    if (!covers(list, last, 3)) return false;
    out.reserve(out.size() + (last - first));
    for (std::uint64_t k = first; k < last; ++k) {
        const float x = list[3 * k];
        out.emplace_back(mirror ? mirror_x(x) : x, list[3 * k + 1], list[3 * k + 2]);
    }
    return true;
}

engine::Mesh make_mesh(std::vector<glm::vec3> positions, std::vector<glm::vec3> normals,
                       std::vector<glm::vec2> uvs, std::vector<std::uint32_t> indices) {
    engine::Mesh mesh(engine::MeshTopology::TriangleList);
    mesh.insert_positions(positions);
    mesh.insert_normals(normals);
    mesh.insert_uvs(uvs);
    mesh.set_indices(std::move(indices));
    return mesh;
}

}  // namespace

engine::Mesh ThingMeshData::to_mesh() const& {
    return make_mesh(positions, normals, uvs, indices);
}

// Moves the four vectors out and leaves them empty, where to_mesh copies them and keeps this data
// usable.
engine::Mesh ThingMeshData::into_mesh() && {
    return make_mesh(std::move(positions), std::move(normals), std::move(uvs), std::move(indices));
}

// Moves the points so that their bounding box is centred on the origin, and returns the old
// centre, which the caller needs to put the model back in place. With x from 2 to 6 it returns 4
// and leaves x from -2 to 2.
glm::vec3 ThingMeshData::center() {
    if (positions.empty()) return glm::vec3(0.0f);
    glm::vec3 lo(std::numeric_limits<float>::max());
    // Starts at the lowest float; min() is the smallest positive one and would stay as the maximum
    // of all-negative points.
    glm::vec3 hi(-std::numeric_limits<float>::max());
    for (const glm::vec3& p : positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    const glm::vec3 centre = (lo + hi) / 2.0f;
    for (glm::vec3& p : positions) p -= centre;
    return centre;
}

float mirror_x(float x) {
    // Flips only the sign bit, so a second call restores the exact value; 0 becomes -0.
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(x) ^ 0x80000000u);
}

bool append_mirrored_positions(const DecodedThingSubmesh& submesh, std::uint32_t first, std::uint32_t last,
                               std::vector<glm::vec3>& out) {
    return append_triples(submesh.positions, first, last, true, out);
}

bool append_mirrored_normals(const DecodedThingSubmesh& submesh, std::uint32_t first, std::uint32_t last,
                             std::vector<glm::vec3>& out) {
    return append_triples(submesh.normals, first, last, true, out);
}

bool append_uvs(const DecodedThingSubmesh& submesh, std::uint32_t first, std::uint32_t last,
                std::vector<glm::vec2>& out) {
    if (first > last || !covers(submesh.uvs, last, 2)) return false;
    out.reserve(out.size() + (last - first));
    for (std::uint64_t k = first; k < last; ++k) out.emplace_back(submesh.uvs[2 * k], submesh.uvs[2 * k + 1]);
    return true;
}

bool append_water_stream_samples(const DecodedThingSubmesh& submesh, std::uint32_t first, std::uint32_t last,
                                 std::vector<glm::vec3>& out) {
    if (first > last || !covers(submesh.positions, last, 3) || !covers(submesh.uvs, last, 2)) return false;
    out.reserve(out.size() + (last - first));
    // Each sample is height, u, v; height needs no mirroring because only x changes sign.
    for (std::uint64_t k = first; k < last; ++k)
        out.emplace_back(submesh.positions[3 * k + 1], submesh.uvs[2 * k], submesh.uvs[2 * k + 1]);
    return true;
}

void append_reversed_triangles(std::span<const std::uint32_t> indices, std::vector<std::uint32_t>& out,
                               std::size_t chunk) {
    if (chunk < 3) return;
    // A partial chunk at the end is dropped. With a chunk of 4, indices 0 to 7 give the triangles
    // 0 2 1 and 4 6 5; the fourth of each chunk is ignored.
    const std::size_t whole = indices.size() / chunk;
    out.reserve(out.size() + whole * 3);
    for (std::size_t t = 0; t < whole; ++t) {
        const auto c = indices.subspan(t * chunk, 3);
        // Negating x reverses the winding, and swapping two corners turns it back, so the same
        // side stays the front.
        out.insert(out.end(), {c[0], c[2], c[1]});
    }
}

std::optional<ThingMeshData> build_mirrored_segment(const DecodedThingSubmesh& submesh,
                                                    std::span<const IndexRange> ranges,
                                                    std::string_view owner) {
    const std::uint32_t n = submesh.vertex_count;
    if (n == 0 || ranges.empty()) return std::nullopt;
    std::uint64_t total = 0;
    for (const auto& [start, count] : ranges) {
        // One empty or overlong range rejects the whole segment, without a warning.
        if (count == 0 || std::uint64_t{start} + count > submesh.indices.size()) return std::nullopt;
        total += count;
    }

    ThingMeshData data;
    // All n vertices are kept, even those no range uses, so the submesh's indices stay valid
    // without renumbering.
    if (!append_mirrored_positions(submesh, 0, n, data.positions) ||
        !append_mirrored_normals(submesh, 0, n, data.normals) || !append_uvs(submesh, 0, n, data.uvs)) {
        // The logged sizes count floats: 4 vertices need 12 positions, 12 normals and 8 uvs.
        engine::log::warn(
            LOG_TARGET,
            "skipping segment of '{}' submesh '{}': {} vertices but {} positions, {} normals, {} uvs", owner,
            submesh.name, n, submesh.positions.size(), submesh.normals.size(), submesh.uvs.size());
        return std::nullopt;
    }

    std::vector<std::uint32_t> wide;
    wide.reserve(total);
    for (const auto& [start, count] : ranges) {
        for (std::uint64_t i = start; i < std::uint64_t{start} + count; ++i) {
            const std::uint16_t index = submesh.indices[i];
            if (index >= n) {
                engine::log::warn(LOG_TARGET,
                                  "skipping segment of '{}' submesh '{}': index {} past its {} vertices",
                                  owner, submesh.name, index, n);
                return std::nullopt;
            }
            wide.push_back(index);
        }
    }
    // The ranges are joined before being cut into triangles, so indices left over at the end of
    // one run on into the next.
    append_reversed_triangles(wide, data.indices);
    return data;
}

}  // namespace yeln_client::thing_vertex_conversion
