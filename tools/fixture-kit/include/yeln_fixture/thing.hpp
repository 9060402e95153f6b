#pragma once
// ATM and THING model files, their material regions, skin records and
// particle tails.
//
//   AtmSection s{"m_body", box_geometry({0, 0, 0}, {1, 1, 1})};
//   s.region = material_region({36}, {material_record("m_wood")});
//   auto bytes = atm_file(s, {});

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "yeln_fixture/node_tree.hpp"

namespace yeln_fixture {

struct MeshGeometry {
    std::vector<std::array<float, 8>> vertices;  // position, normal, uv
    std::vector<std::uint16_t> indices;
};

// Axis-aligned box: 8 vertices, 12 triangles.
MeshGeometry box_geometry(std::array<float, 3> min, std::array<float, 3> max);
// Axis-aligned box with a normal per face (24 vertices), each face's uv the
// whole texture; both windings, so it shows whichever way faces are culled.
MeshGeometry lit_box_geometry(std::array<float, 3> min, std::array<float, 3> max);
// The pieces in one geometry (indices shifted); stops short of 65536 vertices.
MeshGeometry merged_geometry(const std::vector<MeshGeometry>& pieces);
// A strip of `triangle_count` triangles over (triangle_count + 2) vertices.
MeshGeometry strip_geometry(std::uint32_t triangle_count);

// A material track entry: type 1-4 with keys and values, type 5 with `value`.
struct MaterialTrackSpec {
    std::uint32_t type = 1;
    std::vector<float> keys;
    std::vector<float> values;
    std::uint32_t value = 0;
    std::optional<std::uint32_t> count_word;  // written in place of keys.size()

    MaterialTrackSpec() = default;
    MaterialTrackSpec(std::uint32_t type_, std::vector<float> keys_ = {}, std::vector<float> values_ = {},
                      std::uint32_t value_ = 0, std::optional<std::uint32_t> count_word_ = std::nullopt)
        : type(type_), keys(std::move(keys_)), values(std::move(values_)), value(value_), count_word(count_word_) {}
};

struct MaterialRecordSpec {
    std::string token;
    std::optional<std::uint32_t> length_word;  // default: token length + 1
    std::array<float, 4> scalars{};
    std::uint32_t material_value = 0;
    std::array<float, 2> tail_scalars{};
    std::vector<MaterialTrackSpec> tracks;
};

inline MaterialRecordSpec material_record(std::string token, std::vector<MaterialTrackSpec> tracks = {}) {
    MaterialRecordSpec r;
    r.token = std::move(token);
    r.tracks = std::move(tracks);
    return r;
}

// Length word, token, then a full 69-byte record, its tracks and a 0 type word.
std::vector<std::uint8_t> material_record_bytes(const MaterialRecordSpec& record);
// `leading_words` (split candidates and the like), then the records.
std::vector<std::uint8_t> material_region(const std::vector<std::uint32_t>& leading_words,
                                          const std::vector<MaterialRecordSpec>& records);

struct SkinRecordSpec {
    std::string bone_name;
    std::vector<std::uint32_t> vertex_indices;
    std::vector<float> weights;  // default: 1.0 each
    std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct AtmSection {
    std::string name;
    MeshGeometry geometry;
    std::optional<std::uint32_t> skin_count_word;  // none: records without a count
    std::vector<SkinRecordSpec> skins;
    std::vector<std::uint8_t> region;  // material region behind the skin data
    std::optional<std::uint32_t> vertex_count_word;
    std::optional<std::uint32_t> index_count_word;
};

std::vector<std::uint8_t> skin_records_bytes(const std::optional<std::uint32_t>& count_word,
                                             const std::vector<SkinRecordSpec>& records);
// "ATM", version byte, big-endian name length at 8, name at 15, then the
// primary section and every secondary section in order.
std::vector<std::uint8_t> atm_file(const AtmSection& primary, const std::vector<AtmSection>& secondary,
                                   std::uint8_t version = 3);
// A secondary section alone (little-endian name length first).
std::vector<std::uint8_t> atm_secondary_section(const AtmSection& section);

// Footer prefix of a THING submesh; version 5 and above carry word and scalars.
struct ThingFooterSpec {
    std::uint32_t material_count = 1;
    std::uint32_t first_entries = 0;   // 96-byte entries
    std::uint32_t second_entries = 0;  // 20-byte entries
    std::uint32_t footer_word = 0;
    std::array<float, 2> scalars{};
};
std::vector<std::uint8_t> thing_footer_prefix(std::uint32_t version, const ThingFooterSpec& footer);

struct ThingSubmesh {
    std::string name;
    MeshGeometry geometry;
    std::vector<std::uint8_t> region;  // footer prefix and material bytes behind the indices
    std::optional<std::uint32_t> index_count_word;
};

// Header with both values, the node tree, then the submeshes and `tail`.
std::vector<std::uint8_t> thing_file(std::uint32_t version, const std::vector<TreeNode>& roots,
                                     const std::vector<ThingSubmesh>& submeshes, const std::vector<std::uint8_t>& tail = {},
                                     std::uint32_t header_a = 0, std::uint32_t header_b = 0);
std::vector<std::uint8_t> thing_submesh_bytes(const ThingSubmesh& submesh);

struct ParticleTrackSpec {
    std::uint32_t type = 4;
    std::vector<float> keys;
    std::vector<float> values;
    std::optional<std::uint32_t> count_word;  // written in place of keys.size()

    ParticleTrackSpec() = default;
    ParticleTrackSpec(std::uint32_t type_, std::vector<float> keys_ = {}, std::vector<float> values_ = {},
                      std::optional<std::uint32_t> count_word_ = std::nullopt)
        : type(type_), keys(std::move(keys_)), values(std::move(values_)), count_word(count_word_) {}
};
struct ParticleLayerSpec {
    std::string texture_name = "fx_spark";
    std::array<std::uint32_t, 13> parameters{};
    std::array<std::uint32_t, 4> trailing_words{};
    std::vector<ParticleTrackSpec> tracks;
};
struct ParticleEmitterSpec {
    std::uint32_t kind = 1;
    std::array<std::uint32_t, 22> parameters{};
    std::string name = "m_fx";
    std::vector<ParticleLayerSpec> layers{ParticleLayerSpec{}};
};
// Emitter count, emitters, then the closing "@".
std::vector<std::uint8_t> particle_tail(const std::vector<ParticleEmitterSpec>& emitters);

}  // namespace yeln_fixture
