/*
 * Plain containers that the ATM and THING decoders fill, so a mesh does not depend on the bytes it
 * was read from. A submesh holds flat vertex arrays plus material segments that name ranges of its
 * index list, and a segment may carry animation tracks. The ATM path fills the skin records and
 * leaves the footer fields and emitters at their defaults; the THING path leaves the skin records
 * empty.
 */
#pragma once
// Owned records of a decoded thing model (ATM or THING file).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace yeln_thing::types {

// Keyed material tracks: `keys` in ticks, `values` key-major, `Components` a key.
template <int Components>
struct MaterialTrack {
    std::vector<float> keys;
    // Key k starts at values[k * Components]: in a 2D track key 3 is values[6] and values[7].
    std::vector<float> values;
};
using MaterialTrack1D = MaterialTrack<1>;
using MaterialTrack2D = MaterialTrack<2>;
using MaterialTrack4D = MaterialTrack<4>;

struct DecodedThingMaterialAnimation {
    std::optional<MaterialTrack2D> uv_offset;
    std::optional<MaterialTrack2D> uv_scale;
    std::optional<MaterialTrack1D> uv_rotation;
    std::optional<MaterialTrack4D> color;
    std::array<float, 6> record_scalars{};
    std::uint32_t parameter_value = 0;
};

struct DecodedThingSubmeshMaterialSegment {
    std::optional<std::string> texture_name;
    std::optional<DecodedThingMaterialAnimation> animation;
    std::optional<std::uint32_t> material_value;
    std::uint32_t index_start = 0;
    std::uint32_t index_count = 0;
};

struct DecodedThingParticleEmitterLayer {
    std::string texture_name;
    std::array<std::uint32_t, 13> parameters{};
    std::optional<MaterialTrack4D> color_track;
    std::array<std::uint32_t, 4> trailing_words{};
};

struct DecodedThingParticleEmitter {
    std::string name;
    std::uint32_t kind = 0;
    std::array<std::uint32_t, 22> parameters{};
    std::vector<DecodedThingParticleEmitterLayer> layers;
};

struct DecodedAtmSkinRecord {
    std::string bone_name;
    std::vector<std::uint32_t> vertex_indices;
    // Runs parallel to vertex_indices: weights[i] belongs to vertex_indices[i].
    std::vector<float> weights;
    std::array<float, 16> bone_matrix{};
};

struct DecodedThingSubmesh {
    std::string name;
    std::vector<float> positions;  // 3 a vertex
    std::vector<float> normals;    // 3 a vertex
    std::vector<float> uvs;        // 2 a vertex
    std::vector<std::uint16_t> indices;
    std::vector<std::string> texture_tokens;
    std::vector<DecodedThingSubmeshMaterialSegment> material_segments;
    std::vector<DecodedAtmSkinRecord> skin_records;
    // For the last submesh of a THING file this also counts the emitter block, which the material
    // reader is not given.
    std::uint64_t material_region_len = 0;
    std::uint32_t vertex_count = 0;
    std::uint32_t index_count = 0;
    std::uint32_t triangle_count = 0;
    // THING: the count read from the footer. ATM: the number of material segments.
    std::uint32_t material_count = 0;
    std::uint32_t footer_word = 0;
    std::array<float, 2> footer_scalars{};
};

struct DecodedThingMesh {
    std::vector<DecodedThingSubmesh> submeshes;
    std::vector<DecodedThingParticleEmitter> particle_emitters;
    std::uint32_t header_value_a = 0;
    std::uint32_t header_value_b = 0;
};

}  // namespace yeln_thing::types
