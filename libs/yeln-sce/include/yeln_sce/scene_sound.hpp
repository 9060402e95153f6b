#pragma once
// Scene audio: the background music of a scene and its ambient sound regions
// (blocks 0x113 and 0x114), with their clips as raw file bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <yeln_archive/bytes.hpp>
#include <yeln_archive/catalog.hpp>
#include <yeln_archive/error.hpp>

#include "yeln_sce/scene_layout.hpp"

namespace yeln_sce::scene_sound {

inline constexpr std::uint32_t MAX_SOUND_DEFINITIONS = 4096;
inline constexpr std::uint32_t MAX_SOUND_REGIONS = 16384;
inline constexpr std::uint32_t MAX_SOUND_NAME_LENGTH = 256;

struct SceSoundDefinition {
    std::optional<std::string> hash_key;
    std::optional<std::string> name;
    std::uint32_t id = 0;
};

struct SceSoundDefinitionsBlock {
    std::vector<SceSoundDefinition> definitions;
    std::size_t end_offset = 0;
    std::size_t block_offset = 0;
    std::uint32_t count = 0;
    bool named = true;
};

struct SceAmbientSoundRegion {
    std::optional<std::string> name;
    std::uint32_t value_at_0 = 0;
    std::uint32_t definition_id = 0;
    std::uint32_t value_at_8 = 0;
    std::uint32_t value_at_12 = 0;
    std::uint32_t value_at_16 = 0;
    std::uint32_t value_at_20 = 0;
    std::array<float, 5> params{};
    std::array<std::uint32_t, 5> params_bits{};
};

struct SceSoundRegionsBlock {
    std::vector<SceAmbientSoundRegion> regions;
    std::size_t end_offset = 0;
    std::size_t block_offset = 0;
    std::uint32_t count = 0;
};

struct SceneAudioClip {
    yeln_archive::Bytes bytes;
    std::string path;
};

// A region with its clip and world position; the region's own fields are inherited.
struct SceneAmbientAudioRegion : SceAmbientSoundRegion {
    std::optional<SceneAudioClip> clip;
    float world_x = 0.0f;
    float world_z = 0.0f;
    float world_y = 0.0f;
};

struct SceneAudioAssets {
    std::vector<SceneAmbientAudioRegion> ambient_regions;
    std::optional<SceneAudioClip> background_music;
};

std::string resolve_scene_bgm_path(std::string_view scene_path);
std::string resolve_ambient_condition_path(std::string_view definition_name);
std::expected<std::optional<SceneAudioClip>, yeln_archive::ArchiveLookupError> read_audio_clip(
    const yeln_archive::catalog::LpqCatalog& catalog, std::string_view path);
std::string format_hash64(std::uint32_t a, std::uint32_t b);

std::expected<SceSoundDefinitionsBlock, std::string> parse_sce_sound_definitions_block_at(
    std::span<const std::uint8_t> sce, std::size_t offset);
std::expected<SceSoundRegionsBlock, std::string> parse_sce_sound_regions_block_at(
    std::span<const std::uint8_t> sce, std::size_t offset, std::span<const SceSoundDefinition> definitions);
std::optional<SceSoundDefinitionsBlock> find_sce_sound_definitions_block(std::span<const std::uint8_t> sce);
std::optional<SceSoundRegionsBlock> find_sce_sound_regions_block(std::span<const std::uint8_t> sce,
                                                                 std::span<const SceSoundDefinition> definitions);

// The regions found by stepping through the blocks that follow the placements;
// nothing when the walk meets no valid 0x114 block.
std::optional<SceSoundRegionsBlock> walk_sound_blocks_after_placements(std::span<const std::uint8_t> sce);
// The walk, or the two block searches when it finds nothing.
std::vector<SceAmbientSoundRegion> find_scene_sound_regions(std::span<const std::uint8_t> sce);

std::expected<SceneAudioAssets, yeln_archive::ArchiveLookupError> load_scene_audio_assets(
    const yeln_archive::catalog::LpqCatalog& catalog, std::string_view scene_path, std::span<const std::uint8_t> sce,
    const SceneWorldConfig& config);

}  // namespace yeln_sce::scene_sound
