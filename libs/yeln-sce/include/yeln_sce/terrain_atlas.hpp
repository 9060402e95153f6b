#pragma once
// The terrain atlas of a scene: its path, its usable 512 × 256 slots, and the
// atlas assembled from the scene's own texture names when the file is missing.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <yeln_archive/catalog.hpp>
#include <yeln_archive/error.hpp>
#include <yeln_dds/dds.hpp>

namespace yeln_sce::terrain_atlas {

inline constexpr std::uint32_t SLOT_WIDTH = 512;
inline constexpr std::uint32_t SLOT_HEIGHT = 256;

struct AtlasSlot {
    std::uint32_t column = 0;
    std::uint32_t row = 0;
    bool operator==(const AtlasSlot&) const = default;
};

struct TerrainAtlasLayout {
    std::vector<AtlasSlot> slots;
    std::size_t slot_count = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct TerrainAtlasFallback {
    yeln_dds::DecodedDdsImage image;
    TerrainAtlasLayout layout;
    std::string name;
};

std::expected<std::string, yeln_archive::ArchiveLookupError> resolve_terrain_atlas_path(std::string_view scene_path);
std::expected<TerrainAtlasLayout, yeln_archive::ArchiveLookupError> detect_terrain_atlas_layout(
    const yeln_dds::DecodedDdsImage& atlas);

// Runs of [A-Za-z0-9_] of at least four bytes, in file order.
std::vector<std::string> scan_scene_texture_tokens(std::span<const std::uint8_t> sce);
// The archive paths the fallback atlas stacks, one per slot.
std::vector<std::string> resolve_scene_texture_paths(const yeln_archive::catalog::LpqCatalog& catalog,
                                                     std::span<const std::uint8_t> sce);
std::expected<std::optional<TerrainAtlasFallback>, std::string> build_terrain_atlas_fallback_from_scene_textures(
    const yeln_archive::catalog::LpqCatalog& catalog, std::string_view scene_path, std::span<const std::uint8_t> sce);

struct FallbackAtlasSize {
    std::uint32_t height = 0;
    std::uint64_t rgba_bytes = 0;
};
// Height and pixel bytes of a fallback atlas of that many slots, in 64 bits;
// nothing when the height would not fit its u32 field.
std::optional<FallbackAtlasSize> fallback_atlas_size(std::uint64_t slots);

// Nearest-neighbour resample of one RGBA image into a 512 × 256 slot.
void resample_into_slot(const yeln_dds::DecodedDdsImage& source, std::span<std::uint8_t> slot_rgba);

}  // namespace yeln_sce::terrain_atlas
