/*
 * Reads local lights in two stages and joins them into world-space objects. The scene block gives
 * definitions and instances tied by definition id, and a definition name leads to a light file
 * that holds the colours and further values. SceneLightObject then carries both sides together,
 * with the raw position and direction kept beside the converted ones. The loader needs the world
 * config for that conversion.
 */
#pragma once
// Local lights: the definitions and instances of block 0x116 and the LIO
// files they name.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <yeln_archive/catalog.hpp>
#include <yeln_archive/error.hpp>

#include "yeln_sce/scene_layout.hpp"

namespace yeln_sce::scene_light {

inline constexpr std::uint32_t MAX_LIGHT_DEFINITIONS = 2048;
inline constexpr std::uint32_t MAX_LIGHT_INSTANCES = 16384;
inline constexpr std::size_t LIO_MIN_SIZE = 99;

struct SceLightDefinition {
    std::string name;
    std::uint32_t id = 0;
};

struct SceLightInstance {
    // May be absent here, whereas SceneLightObject holds a plain string.
    std::optional<std::string> name;
    std::uint32_t value_at_0 = 0;
    std::uint32_t definition_id = 0;
    std::uint32_t value_at_8 = 0;
    std::array<float, 3> sce_position{};
    std::array<float, 3> direction_raw{};
    // The same three numbers as bit patterns, which tell apart values that compare equal as
    // floats, such as 0 and negative zero.
    std::array<std::uint32_t, 3> direction_bits{};
};

struct SceLightBlock {
    std::vector<SceLightDefinition> definitions;
    std::vector<SceLightInstance> instances;
    std::size_t end_offset = 0;
    std::size_t block_offset = 0;
    // Stored apart from the vectors, so code that changes a list must keep its count in step.
    std::uint32_t definition_count = 0;
    std::uint32_t instance_count = 0;
};

// Colours in the order alpha, blue, green, red.
struct SceneLightAsset {
    // Index 0 is alpha and index 3 is red: {1, 0.2, 0.5, 0.8} means red 0.8, green 0.5, blue 0.2,
    // so the order must be reversed for RGBA use.
    std::array<float, 4> ambient{};
    std::array<float, 4> diffuse{};
    std::array<float, 4> specular{};
    float value_69 = 0.0f;
    float value_73 = 0.0f;
    float value_77 = 0.0f;
    float value_81 = 0.0f;
    float value_85 = 0.0f;
    float value_89 = 0.0f;
    float value_93 = 0.0f;
    std::uint32_t light_type = 0;
};

struct SceneLightObject {
    std::string path;
    SceneLightAsset light;
    std::string name;
    std::uint32_t value_at_0 = 0;
    std::uint32_t definition_id = 0;
    std::uint32_t value_at_8 = 0;
    std::array<float, 3> direction_raw{};
    std::array<std::uint32_t, 3> direction_bits{};
    std::array<float, 3> sce_position{};
    std::array<float, 3> direction{};
    std::array<float, 3> world_position{};
    bool is_point_light = false;
};

std::expected<SceneLightAsset, yeln_archive::ArchiveFormatError> decode_lio_light(std::span<const std::uint8_t> bytes);
// Tries one given offset and says in text why it failed; the search below returns an optional and
// so gives no reason.
std::expected<SceLightBlock, std::string> parse_sce_light_block_at(std::span<const std::uint8_t> sce,
                                                                   std::size_t offset);
std::optional<SceLightBlock> find_sce_light_block(std::span<const std::uint8_t> sce);
std::string resolve_scene_light_path(std::string_view definition_name);
// Unit world direction of a raw SCE direction; straight down when it has no length.
std::array<float, 3> world_light_direction(const std::array<float, 3>& raw);
std::expected<std::vector<SceneLightObject>, yeln_archive::ArchiveLookupError> load_scene_light_objects(
    const yeln_archive::catalog::LpqCatalog& catalog, std::span<const std::uint8_t> sce,
    const SceneWorldConfig& config);

}  // namespace yeln_sce::scene_light
