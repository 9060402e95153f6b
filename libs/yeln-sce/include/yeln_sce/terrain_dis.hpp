/*
 * Declares the reader for district vertex files and the step that lays their data over an already
 * parsed heightmap. DisCursor holds a byte view plus a read position, and parse_dis_vertices turns
 * one file's bytes into DisVertex records. apply_scene_dis_terrain_override takes the heightmap by
 * mutable reference and answers with a three-way status instead of throwing the outcome away or
 * returning a new map.
 */
#pragma once
// The cooked district terrain of the one scene that ships it: heights, atlas
// UVs and a placement exclusion mask written over the SCE heightmap.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <yeln_archive/catalog.hpp>
#include <yeln_archive/error.hpp>

#include "yeln_sce/heightmap.hpp"
#include "yeln_sce/scene_layout.hpp"

namespace yeln_sce::terrain_dis {

inline constexpr std::string_view DIS_SCENE_STEM = "30400";
inline constexpr std::size_t DIS_FILE_SPAN = 16;
inline constexpr std::size_t DIS_VERTEX_BLOCKS = 4;
inline constexpr std::size_t DIS_VERTICES_PER_BLOCK = 256;
// Four blocks of 256 vertices at 64 bytes come to 65,536 bytes of vertex records, while DisVertex
// keeps only eleven floats from each.
inline constexpr std::size_t DIS_VERTEX_SIZE = 64;

class DisCursor {
public:
    explicit DisCursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::expected<std::span<const std::uint8_t>, yeln_archive::ArchiveLookupError> take(std::size_t n);
    std::expected<void, yeln_archive::ArchiveLookupError> skip_counted_records(std::size_t record_size);
    std::size_t position() const { return position_; }

private:
    // A non-owning view: the file buffer must outlive the cursor.
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

struct DisVertex {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    std::array<float, 8> uv{};
};

// The 1024 vertex records of one district file.
std::expected<std::vector<DisVertex>, yeln_archive::ArchiveLookupError> parse_dis_vertices(
    std::span<const std::uint8_t> bytes);

// Carries no data, yet needs its own equality because comparing two variants requires it of each
// alternative.
struct NotApplicable {
    bool operator==(const NotApplicable&) const = default;
};
struct Applied {
    std::string scene;
    std::uint64_t district_files = 0;
    std::uint64_t cooked_vertices = 0;
    std::uint64_t height_nodes = 0;
    std::uint64_t exclusion_nodes = 0;
    std::uint64_t uv_corners = 0;
    bool operator==(const Applied&) const = default;
};
struct Unavailable {
    std::string message;
    bool operator==(const Unavailable&) const = default;
};
using TerrainDisOverrideStatus = std::variant<NotApplicable, Applied, Unavailable>;

// True for the scene whose districts replace its terrain.
bool is_dis_scene(std::string_view scene_path);

// Failure comes back as Unavailable with a message, so a caller has to inspect the variant to tell
// it from Applied.
TerrainDisOverrideStatus apply_scene_dis_terrain_override(const yeln_archive::catalog::LpqCatalog& catalog,
                                                          std::string_view scene_path,
                                                          const SceneWorldConfig& config,
                                                          heightmap::SceHeightmap& heightmap);

}  // namespace yeln_sce::terrain_dis
