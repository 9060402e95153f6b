/*
 * Decodes a light file into sun colour, ambient colour and scalar curves over time and samples
 * them at one time into a single light. Finding the path is a separate step from loading, and both
 * take the catalog and the scene path. Decoding and its checks report plain text errors, while the
 * loader reports archive lookup errors. The samplers work on borrowed spans of keys and return
 * plain values.
 */
#pragma once
// The scene's global light: the LIG curves over the time of day, sampled once.

#include <array>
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

#include "yeln_sce/scene_environment.hpp"

namespace yeln_sce::scene_global_light {

// Twenty-four intervals of 120 make up the 2880 of a day, and the default time of 1440 lies on the
// twelfth boundary, halfway through.
inline constexpr float KEY_INTERVAL = 120.0f;
inline constexpr float DAY_LENGTH = 2880.0f;
inline constexpr float DEFAULT_TIME = 1440.0f;

struct LigColorKey {
    std::array<float, 4> components{};  // component 0 first
    float time = 0.0f;
};

// Time comes first here but last in LigColorKey, so initialisers written by position cannot be
// carried from one to the other.
struct LigScalarKey {
    float time = 0.0f;
    float value = 0.0f;
};

struct DecodedLigLight {
    std::vector<LigColorKey> sun_keys;
    std::vector<LigColorKey> ambient_keys;
    std::vector<LigScalarKey> scalar_keys;
    // Kept as an integer, so the exact bit pattern survives even where a float comparison would
    // hide it, as with negative zero or NaN.
    std::uint32_t first_scalar_time_bits = 0;
};

struct SceneGlobalLightAsset {
    std::string path;
    std::array<float, 4> ambient_color{};
    std::array<float, 4> sun_color{};
    std::array<float, 3> sun_direction{};
    float time = 0.0f;
    // Starts at 1 while the other numbers start at 0, so a default asset has black colours but a
    // full scalar.
    float sun_scalar = 1.0f;
};

std::expected<DecodedLigLight, std::string> decode_lig_light(std::span<const std::uint8_t> bytes);
std::expected<std::pair<std::vector<LigColorKey>, std::size_t>, std::string> read_color_keyframes(
    std::span<const std::uint8_t> bytes, std::size_t offset, std::uint32_t count, std::string_view table_name);
std::expected<void, std::string> read_section_separator(std::span<const std::uint8_t> bytes, std::size_t offset,
                                                        std::string_view name = "scalar");
// Success carries no value; the name lets one check serve several curves, as with the table name
// passed to read_color_keyframes.
std::expected<void, std::string> validate_expected_time_curve(std::span<const LigColorKey> keys,
                                                              std::string_view name);
std::expected<void, std::string> validate_expected_time_curve(std::span<const LigScalarKey> keys,
                                                              std::string_view name = "sun scalar");

std::array<float, 4> sample_color_keys(std::span<const LigColorKey> keys, float time);
float sample_scalar_keys(std::span<const LigScalarKey> keys, float time);
// The time reduced onto 0 … 2880 (2880 itself stays).
float wrap_time_of_day(float time);
// Unit vector from pitch and yaw in radians; points down for a positive pitch.
std::array<float, 3> sun_direction_from_angles(float pitch, float yaw);

// The archive path of the LIG file a scene uses, if any exists.
std::optional<std::string> resolve_scene_global_light_path(const yeln_archive::catalog::LpqCatalog& catalog,
                                                           std::string_view scene_path,
                                                           std::optional<std::span<const std::uint8_t>> sce);
bool has_resolved_scene_global_light_path(const yeln_archive::catalog::LpqCatalog& catalog, std::string_view path);

// An absent sce differs from an empty span, and environment is a borrowed pointer that the caller
// keeps alive during the call.
std::expected<std::optional<SceneGlobalLightAsset>, yeln_archive::ArchiveLookupError> load_scene_global_light_asset(
    const yeln_archive::catalog::LpqCatalog& catalog, std::string_view scene_path,
    std::optional<std::span<const std::uint8_t>> sce, float time,
    const scene_environment::SceneEnvironmentBlock* environment);

}  // namespace yeln_sce::scene_global_light
