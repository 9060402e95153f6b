#pragma once
// What every SCE reader shares: the world frame of a scene, the block tags,
// bounds-checked reads at arbitrary offsets, and the companion-file names
// derived from a scene path.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace yeln_sce::scene_layout {

using Bytes = std::span<const std::uint8_t>;

inline constexpr std::uint32_t TAG_GLOBAL_LIGHT_NAME = 0x102;
inline constexpr std::uint32_t TAG_NODE_MAP_106 = 0x106;
inline constexpr std::uint32_t TAG_NODE_MAP_107 = 0x107;
inline constexpr std::uint32_t TAG_TERRAIN_CELLS = 0x109;
inline constexpr std::uint32_t TAG_OBJECT_PLACEMENTS = 0x112;
inline constexpr std::uint32_t TAG_SOUND_DEFINITIONS = 0x113;
inline constexpr std::uint32_t TAG_SOUND_REGIONS = 0x114;
inline constexpr std::uint32_t TAG_SKIPPED_VALUES = 0x115;
inline constexpr std::uint32_t TAG_LOCAL_LIGHTS = 0x116;
inline constexpr std::uint32_t TAG_NODE_MAP_206 = 0x206;
inline constexpr std::uint32_t TAG_NODE_MAP_207 = 0x207;
inline constexpr std::uint32_t TAG_NODE_MAP_208 = 0x208;
inline constexpr std::uint32_t TAG_HEIGHTMAP = 0x210;
inline constexpr std::uint32_t TAG_NODE_MAP_211 = 0x211;
inline constexpr std::uint32_t TAG_ENVIRONMENT = 0x301;
inline constexpr std::uint32_t TAG_WATER_NAME = 0x500;
inline constexpr std::uint32_t TAG_SC2_ENVIRONMENT = 0x101;

// The frame in which SCE coordinates become world coordinates.
struct SceneWorldConfig {
    float units_per_world_unit = 5.0f;
    float world_min = 0.0f;
    float world_max = 256.0f;
    float world_size = 256.0f;

    static constexpr SceneWorldConfig compact() { return {5.0f, 0.0f, 256.0f, 256.0f}; }
    static constexpr SceneWorldConfig wide() { return {5.0f, -128.0f, 384.0f, 512.0f}; }
    bool operator==(const SceneWorldConfig&) const = default;
};

// Little-endian reads at an absolute offset; nothing when they do not fit.
std::optional<std::uint32_t> read_u32_at(Bytes data, std::uint64_t offset);
std::optional<std::int32_t> read_i32_at(Bytes data, std::uint64_t offset);
std::optional<float> read_f32_at(Bytes data, std::uint64_t offset);
// True when [offset, offset + count) lies inside the data (no overflow).
bool fits(Bytes data, std::uint64_t offset, std::uint64_t count);

// Every offset (any alignment) whose u32 equals the tag, in file order.
std::vector<std::size_t> collect_tag_offsets(Bytes data, std::uint32_t tag);

// Each byte one character of the same code point, as UTF-8.
std::string latin1_to_utf8(Bytes raw);
// The bytes up to the first NUL, one character per byte.
std::string latin1_name(Bytes raw);

// Last path component ("\" or "/"), with trailing ".SCE" then ".sce" removed.
std::string scene_file_stem(std::string_view scene_path);
// A file name with trailing ".SCE" then ".sce" removed, as often as they end it.
std::string strip_scene_extension(std::string_view file_name);
// The text between "MAP\" and ".SCE" of the folded path, upper-cased.
std::optional<std::string> scene_number(std::string_view scene_path);
// The path as passed, its last four characters cut when they read ".SCE" in any case.
std::string scene_path_without_extension(std::string_view scene_path);

}  // namespace yeln_sce::scene_layout

namespace yeln_sce {
using scene_layout::SceneWorldConfig;
}
