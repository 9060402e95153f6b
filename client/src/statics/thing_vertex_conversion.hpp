#pragma once
// Legacy models are stored with the opposite handedness to the engine: every
// position and normal is mirrored across x and every triangle's winding is
// reversed, so front faces stay front faces. The static and the animated
// spawners build their segment meshes through these helpers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include <engine/render/mesh.hpp>
#include <yeln_thing/types.hpp>

namespace yeln_client::thing_vertex_conversion {

using yeln_thing::types::DecodedThingSubmesh;

// One segment's vertex data in engine space, owned by value. A segment keeps
// every vertex of its submesh; its indices keep the submesh's numbering.
struct ThingMeshData {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<std::uint32_t> indices;  // triangle list

    // Triangle list with position, normal and first uv attributes and 32-bit
    // indices; the copy leaves this data usable.
    engine::Mesh to_mesh() const&;
    // The same, moving the arrays into the mesh.
    engine::Mesh into_mesh() &&;
    // Moves the positions so their bounding box is centred on the origin and
    // returns the old centre; zero (and no change) without positions.
    glm::vec3 center();
};

// x negated by flipping only the sign bit: -0.0 and NaN keep their other bits.
float mirror_x(float x);

// Vertex conversions over the vertices first .. last-1, appended in order.
// Each refuses (appends nothing, returns false) when the submesh's list is too
// short for the range, rather than reading past its end.
bool append_mirrored_positions(const DecodedThingSubmesh& submesh, std::uint32_t first, std::uint32_t last,
                               std::vector<glm::vec3>& out);
bool append_mirrored_normals(const DecodedThingSubmesh& submesh, std::uint32_t first, std::uint32_t last,
                             std::vector<glm::vec3>& out);
bool append_uvs(const DecodedThingSubmesh& submesh, std::uint32_t first, std::uint32_t last,
                std::vector<glm::vec2>& out);
// (position y, u, v) of each vertex: the samples of the water-stream scroll.
bool append_water_stream_samples(const DecodedThingSubmesh& submesh, std::uint32_t first, std::uint32_t last,
                                 std::vector<glm::vec3>& out);

// Each whole chunk (i0, i1, i2, …) of `chunk` indices becomes (i0, i2, i1);
// a trailing partial chunk is dropped. Chunks shorter than 3 append nothing.
void append_reversed_triangles(std::span<const std::uint32_t> indices, std::vector<std::uint32_t>& out,
                               std::size_t chunk = 3);

// A slice (first index, index count) of a submesh's 16-bit index list.
using IndexRange = std::pair<std::uint32_t, std::uint32_t>;

// The mirrored segment made of the given index slices, in order. None when
// the submesh has no vertices, no range is given, a range is empty or reaches
// past the index list. A damaged submesh (lists shorter than its vertex count,
// an index past its vertices) gives none with a warning naming `owner`.
std::optional<ThingMeshData> build_mirrored_segment(const DecodedThingSubmesh& submesh,
                                                    std::span<const IndexRange> ranges,
                                                    std::string_view owner);

}  // namespace yeln_client::thing_vertex_conversion
