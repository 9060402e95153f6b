#pragma once
// The loosely structured bytes behind a submesh's indices: texture tokens, the
// material record behind each token and the split of the index range.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "yeln_thing/types.hpp"

namespace yeln_thing::decoder {

struct TextureTokenRecord {
    std::string token;
    std::uint64_t offset = 0;  // where the token's first character stands
};

struct MaterialRecordMetadata {
    std::optional<types::DecodedThingMaterialAnimation> animation;
    std::optional<std::uint32_t> material_value;
};

// Length-prefixed tokens with a texture prefix, in order of offset, first of each text.
std::vector<TextureTokenRecord> extract_texture_token_records(std::span<const std::uint8_t> region);
std::vector<std::string> extract_texture_tokens(std::span<const std::uint8_t> region);
// Drops numbered placeholders (m_01, m_2body) unless nothing else is left.
std::vector<std::string> sanitize_texture_tokens(std::vector<std::string> tokens);
// One entry per sanitized token.
std::vector<MaterialRecordMetadata> extract_material_record_metadata(std::span<const std::uint8_t> region,
                                                                     const std::vector<std::string>& tokens,
                                                                     const std::vector<TextureTokenRecord>& records);
// Never empty.
std::vector<types::DecodedThingSubmeshMaterialSegment> extract_material_segments(
    std::span<const std::uint8_t> region, std::uint32_t index_count, const std::vector<std::string>& tokens,
    const std::vector<MaterialRecordMetadata>& metadata, const std::vector<TextureTokenRecord>& records);
types::DecodedThingSubmeshMaterialSegment make_segment(std::uint32_t index_start, std::uint32_t index_count,
                                                       const std::optional<std::string>& token,
                                                       const MaterialRecordMetadata* metadata);

// The whole chain for one submesh: tokens, then segments.
struct MaterialRegionResult {
    std::vector<std::string> texture_tokens;
    std::vector<types::DecodedThingSubmeshMaterialSegment> material_segments;
};
MaterialRegionResult read_material_region(std::span<const std::uint8_t> region, std::uint32_t index_count);

// Keys of a legacy track: first at zero (±0.001), finite, within [−0.001, 120000],
// never falling by more than 0.001.
bool material_keys_valid(std::span<const float> keys);

}  // namespace yeln_thing::decoder
