/*
 * Gathers a scene's sky layers, fog, sun angles and fixed time from two sources and turns the
 * layers into decoded images. Each source has its own block search, and the merge takes both
 * results as optionals, so either may be absent. The merged block then goes to
 * load_scene_environment_assets, whose result keeps the block next to its layers. Token, kind and
 * offsets appear in both the records and the layer assets, so a layer can be traced back to its
 * place in the data.
 */
#pragma once
// Sky layers and scene-wide settings: the SC2 block 0x101, the SCE block 0x301,
// their merge, and the decoded layer textures.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <yeln_archive/catalog.hpp>
#include <yeln_archive/error.hpp>
#include <yeln_dds/dds.hpp>

namespace yeln_sce::scene_environment {

inline constexpr std::uint32_t KIND_FIRST = 0x400;
inline constexpr std::uint32_t KIND_SECOND = 0x401;
inline constexpr std::uint32_t KIND_THIRD = 0x402;
// All 32 bits set; it is the default of fixed_time, so a block that leaves the field alone has no
// fixed time.
inline constexpr std::uint32_t NO_FIXED_TIME = 0xFFFFFFFFu;

struct SceneEnvironmentRecord {
    std::string token;
    std::size_t end_offset = 0;
    std::size_t length = 0;
    std::size_t start_offset = 0;
    std::uint32_t kind = 0;
    // Offsets count too: two records with the same token and kind at different places are unequal.
    bool operator==(const SceneEnvironmentRecord&) const = default;
};

struct FogRange {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    bool operator==(const FogRange&) const = default;
};

struct SunAngles {
    float pitch = 0.0f;  // degrees
    float yaw = 0.0f;    // degrees
    // Compares floats exactly, so angles that differ by rounding are unequal and a NaN is unequal
    // even to itself.
    bool operator==(const SunAngles&) const = default;
};

struct SceneEnvironmentBlock {
    std::vector<std::string> tokens;
    std::vector<SceneEnvironmentRecord> records;
    std::vector<std::string> layer_tokens;
    // Zero is a possible colour value, so absence is kept as an empty optional and must be tested
    // before reading.
    std::optional<std::uint32_t> fog_color;
    std::optional<std::uint32_t> fog_color_raw;
    std::optional<std::uint32_t> fallback_fog_color;
    std::optional<std::uint32_t> fallback_fog_color_raw;
    std::optional<std::uint32_t> sce_0305_value;
    std::size_t end_offset = 0;
    std::size_t block_offset = 0;
    std::optional<FogRange> fog_range;
    std::optional<SunAngles> sun_angles;
    std::optional<FogRange> fallback_fog_range;
    // Absence is marked by a special value here, not by an empty optional as in the fields around
    // it; compare with NO_FIXED_TIME before using it as a time.
    std::uint32_t fixed_time = NO_FIXED_TIME;
    std::optional<std::uint8_t> sce_0303_value;
    bool has_water = false;
    // Has three states: absent, false and true. Testing the optional itself asks whether there is
    // a value, not whether the flag is set.
    std::optional<bool> sce_0302_flag;
};

enum class SceneEnvironmentLayerSlot : std::uint8_t { First = 0, Second = 1, Third = 2, Extra = 3 };
enum class SceneEnvironmentLayerCategory : std::uint8_t { Camera = 0, Clouds = 1, Backdrop = 2, Other = 3 };

struct SceneEnvironmentLayerAsset {
    std::optional<std::size_t> slot_index;
    yeln_dds::DecodedDdsImage image;
    std::string path;
    std::string token;
    std::size_t end_offset = 0;
    std::size_t length = 0;
    std::size_t start_offset = 0;
    std::uint32_t kind = 0;
    std::string normalized_token;
    SceneEnvironmentLayerSlot slot = SceneEnvironmentLayerSlot::Extra;
    SceneEnvironmentLayerCategory category = SceneEnvironmentLayerCategory::Other;
};

struct SceneEnvironmentAssets {
    SceneEnvironmentBlock block;
    std::vector<SceneEnvironmentLayerAsset> layers;

    // Hands out references instead of copies of the images, so the layers they refer to must
    // outlive the result and must not be moved by a change to their vector.
    std::vector<std::reference_wrapper<const SceneEnvironmentLayerAsset>> renderable_layers() const;
};

std::optional<std::string> read_ascii_token(std::span<const std::uint8_t> data, std::size_t start, std::size_t n);
std::optional<SceneEnvironmentBlock> find_sc2_environment_block(std::span<const std::uint8_t> sc2);
std::optional<SceneEnvironmentBlock> find_sce_environment_block(std::span<const std::uint8_t> sce);
SceneEnvironmentBlock build_environment_block(std::vector<SceneEnvironmentRecord> records, std::size_t block_offset,
                                              std::uint32_t fixed_time, std::size_t end_offset);
SceneEnvironmentBlock create_default_sc2_environment_block();
// Both blocks are taken by value, so a caller that is done with them can move them in and spare
// copies of the token and record vectors.
std::optional<SceneEnvironmentBlock> merge_scene_environment_blocks(std::optional<SceneEnvironmentBlock> sc2,
                                                                    std::optional<SceneEnvironmentBlock> sce);
std::optional<SceneEnvironmentBlock> load_merged_scene_environment_block(
    const yeln_archive::catalog::LpqCatalog& catalog, std::string_view scene_path, std::span<const std::uint8_t> sce);
// There are three outcomes: a lookup error, success with no assets, and success with assets. Check
// the expected first and then the optional inside it.
std::expected<std::optional<SceneEnvironmentAssets>, yeln_archive::ArchiveLookupError> load_scene_environment_assets(
    const yeln_archive::catalog::LpqCatalog& catalog, std::optional<SceneEnvironmentBlock> block);

// Stored 0x304 colour to ARGB with full alpha (the stored top byte is dropped).
std::uint32_t convert_fog_color(std::uint32_t stored);
// Stored 0x307 value to (pitch, yaw) in degrees.
SunAngles convert_sun_angles(std::uint32_t stored);
SceneEnvironmentLayerCategory classify_layer(std::string_view normalized_name);
// Archive path of a layer token ("clouds01" gives MAP\CLOUDS01.DDS).
std::string resolve_layer_texture_path(std::string_view token);

}  // namespace yeln_sce::scene_environment
