/*
 * Decodes a LIG light file into sun, ambient and scalar keyframe curves and samples them at one
 * time of day to produce a scene's global light. Loading resolves a path from the scene data or
 * scene name, decodes the file, chooses and wraps the time, samples the three curves and derives a
 * sun direction. Decoding walks the sections in file order, with each table's end giving the
 * position of the next separator. Sampling relies on keys in ascending time order, which decoding
 * enforces by tying key times to a fixed interval.
 */
#include "yeln_sce/scene_global_light.hpp"

#include <algorithm>
#include <cmath>

#include <engine/core/text.hpp>
#include <fmt/format.h>

#include "yeln_sce/scene_layout.hpp"

namespace yeln_sce::scene_global_light {

using scene_layout::fits;
using scene_layout::read_f32_at;
using scene_layout::read_u32_at;

namespace {

constexpr std::uint8_t SEPARATOR = 0x40;
constexpr std::uint32_t MAX_KEYS = 256;

float expected_time(std::size_t index) { return KEY_INTERVAL * static_cast<float>(index); }

// Keeps a stored time within 0.01 of its expected slot and replaces anything else, including NaN
// and infinity, with the expected time. Keys built this way therefore meet the tolerance in
// validate_curve.
float key_time(float stored, std::size_t index) {
    const float expected = expected_time(index);
    return std::isfinite(stored) && std::fabs(stored - expected) <= 0.01f ? stored : expected;
}

std::string exceeds(std::string_view name) { return fmt::format("LIG {} exceeds the source range.", name); }

// The scalar and four-component overloads share a name so that the sample template can serve both
// curve types.
float lerp_value(float a, float b, float f) { return a + (b - a) * f; }
std::array<float, 4> lerp_value(const std::array<float, 4>& a, const std::array<float, 4>& b, float f) {
    std::array<float, 4> out{};
    for (std::size_t i = 0; i < 4; ++i) out[i] = a[i] + (b[i] - a[i]) * f;
    return out;
}

// Finds the first key at or after t and blends from the key before it. Times outside the curve
// clamp to the first or last value, with no blend across midnight. With keys 2 at time 0 and 4 at
// time 10, t = 2.5 gives f = 0.25 and a result of 2.5.
template <class Key, class Value>
Value sample(std::span<const Key> keys, float t, Value fallback, Value (*value_of)(const Key&)) {
    if (keys.empty()) return fallback;
    if (keys.front().time >= t) return value_of(keys.front());
    for (std::size_t k = 1; k < keys.size(); ++k) {
        // A NaN time fails this comparison for every key, so the loop runs out and the last value
        // is returned.
        if (!(keys[k].time >= t)) continue;
        const float t0 = keys[k - 1].time;
        const float t1 = keys[k].time;
        // Nearly coincident keys would make the division below blow up, so the later key is used
        // directly.
        if (std::fabs(t1 - t0) <= 0.0001f) return value_of(keys[k]);
        const float f = std::clamp((t - t0) / (t1 - t0), 0.0f, 1.0f);
        return lerp_value(value_of(keys[k - 1]), value_of(keys[k]), f);
    }
    return value_of(keys.back());
}

}  // namespace


// Returns the keys along with the offset just past the table, where the caller expects the
// separator.
std::expected<std::pair<std::vector<LigColorKey>, std::size_t>, std::string> read_color_keyframes(
    std::span<const std::uint8_t> bytes, std::size_t offset, std::uint32_t count, std::string_view table_name) {
    // Rejecting zero also catches a truncated count, which decode_lig_light passes in as 0.
    if (count < 1 || count > MAX_KEYS)
        return std::unexpected(fmt::format("Unsupported LIG {} color keyframe count {}.", table_name, count));
    if (!fits(bytes, offset, 8ull * count)) return std::unexpected(exceeds(fmt::format("{} color table", table_name)));
    // The table name is more than an error label: passing "sun" switches on the byte substitution
    // below.
    const bool sun = table_name == "sun";
    std::vector<LigColorKey> keys;
    keys.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t k = offset + 8 * i;
        LigColorKey key;
        std::uint8_t c0 = bytes[k + 7];
        // The sun table stores a line feed as "|".
        if (sun && c0 == 0x7C) c0 = 0x0A;
        // The four color bytes are read in reverse, last byte first, and scaled to 0..1, so 255
        // gives 1.0 and 51 gives 0.2.
        key.components = {c0 / 255.0f, bytes[k + 6] / 255.0f, bytes[k + 5] / 255.0f, bytes[k + 4] / 255.0f};
        key.time = key_time(*read_f32_at(bytes, k), i);
        keys.push_back(key);
    }
    return std::pair{std::move(keys), offset + 8 * static_cast<std::size_t>(count)};
}

// Checks the byte without moving past it; callers add the 1 themselves when computing the next
// offset.
std::expected<void, std::string> read_section_separator(std::span<const std::uint8_t> bytes, std::size_t offset,
                                                        std::string_view name) {
    if (!fits(bytes, offset, 1)) return std::unexpected(exceeds(name));
    if (bytes[offset] != SEPARATOR)
        return std::unexpected(fmt::format("Unexpected LIG {} separator 0x{:X}.", name, bytes[offset]));
    return {};
}

namespace {
template <class Key>
std::expected<void, std::string> validate_curve(std::span<const Key> keys, std::string_view name) {
    // Key i must be finite and lie within 0.01 of i times KEY_INTERVAL. The first offender is
    // reported, and an empty curve passes.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const float expected = expected_time(i);
        const float t = keys[i].time;
        if (!std::isfinite(t) || std::fabs(t - expected) > 0.01f)
            return std::unexpected(fmt::format("Unsupported LIG {} timeline at key {}: expected {}, received {}.", name,
                                               i, engine::text::format_shortest(expected),
                                               engine::text::format_shortest(t)));
    }
    return {};
}
}  // namespace

std::expected<void, std::string> validate_expected_time_curve(std::span<const LigColorKey> keys,
                                                              std::string_view name) {
    return validate_curve(keys, name);
}
std::expected<void, std::string> validate_expected_time_curve(std::span<const LigScalarKey> keys,
                                                              std::string_view name) {
    return validate_curve(keys, name);
}

std::expected<DecodedLigLight, std::string> decode_lig_light(std::span<const std::uint8_t> bytes) {
    // Guarantees that the magic and the first count can be read unchecked below. It is only a
    // lower bound: with one key per table the sections add up to 45 bytes.
    if (bytes.size() <= 28)
        return std::unexpected(fmt::format("LIG scene light file is too small: received {} bytes.", bytes.size()));
    if (std::string_view(reinterpret_cast<const char*>(bytes.data()), 6) != "Lights")
        return std::unexpected(std::string("Unsupported LIG scene light magic."));
    DecodedLigLight out;

    auto sun = read_color_keyframes(bytes, 10, *read_u32_at(bytes, 6), "sun");
    if (!sun) return std::unexpected(std::move(sun.error()));
    out.sun_keys = std::move(sun->first);
    // s is the sun separator's offset. With 3 sun keys the table spans 10 to 34, so the separator
    // is at 34, the ambient count at 35 and the ambient table at 39.
    const std::size_t s = sun->second;
    if (auto sep = read_section_separator(bytes, s, "sun color"); !sep) return std::unexpected(std::move(sep.error()));

    auto ambient = read_color_keyframes(bytes, s + 5, read_u32_at(bytes, s + 1).value_or(0), "ambient");
    if (!ambient) return std::unexpected(std::move(ambient.error()));
    out.ambient_keys = std::move(ambient->first);
    const std::size_t a = ambient->second;
    if (auto sep = read_section_separator(bytes, a, "ambient color"); !sep)
        return std::unexpected(std::move(sep.error()));

    const std::uint32_t scalar_count = read_u32_at(bytes, a + 1).value_or(0);
    if (scalar_count < 1 || scalar_count > MAX_KEYS)
        return std::unexpected(fmt::format("Unsupported LIG scalar keyframe count {}.", scalar_count));
    if (!fits(bytes, a + 5, 8ull * scalar_count)) return std::unexpected(exceeds("scalar table"));
    out.scalar_keys.reserve(scalar_count);
    // The first key's time is forced to 0 in the loop, so its original bits are kept here for
    // callers that want them.
    out.first_scalar_time_bits = *read_u32_at(bytes, a + 5);
    for (std::size_t i = 0; i < scalar_count; ++i) {
        const std::size_t k = a + 5 + 8 * i;
        // Key 0 ignores its stored time altogether; later keys go through the same tolerance rule
        // as the color tables.
        const float time = i == 0 ? 0.0f : key_time(*read_f32_at(bytes, k), i);
        out.scalar_keys.push_back({time, *read_f32_at(bytes, k + 4)});
    }
    const std::size_t e = a + 5 + 8 * static_cast<std::size_t>(scalar_count);
    if (auto sep = read_section_separator(bytes, e); !sep) return std::unexpected(std::move(sep.error()));
    // The closing separator must be the file's last byte, so extra data fails the decode instead
    // of being ignored.
    if (bytes.size() > e + 1)
        return std::unexpected(
            fmt::format("Unexpected trailing bytes after LIG scalar section ({}).", bytes.size() - e - 1));

    if (auto v = validate_expected_time_curve(std::span<const LigColorKey>(out.sun_keys), "sun color"); !v)
        return std::unexpected(std::move(v.error()));
    if (auto v = validate_expected_time_curve(std::span<const LigColorKey>(out.ambient_keys), "ambient color"); !v)
        return std::unexpected(std::move(v.error()));
    if (auto v = validate_expected_time_curve(std::span<const LigScalarKey>(out.scalar_keys), "sun scalar"); !v)
        return std::unexpected(std::move(v.error()));
    return out;
}

std::array<float, 4> sample_color_keys(std::span<const LigColorKey> keys, float time) {
    // The template arguments are spelled out because a lambda converts to the function pointer
    // parameter only when its type is already known. An empty curve gives all ones.
    return sample<LigColorKey, std::array<float, 4>>(keys, time, {1.0f, 1.0f, 1.0f, 1.0f},
                                                     [](const LigColorKey& k) { return k.components; });
}

float sample_scalar_keys(std::span<const LigScalarKey> keys, float time) {
    return sample<LigScalarKey, float>(keys, time, 1.0f, [](const LigScalarKey& k) { return k.value; });
}

float wrap_time_of_day(float t) {
    // Stepping by whole days would never end for huge or infinite values;
    // those are brought near the range first. Infinity has no time of day and
    // becomes NaN, which the samplers answer with the last key.
    if (!std::isfinite(t)) return std::isnan(t) ? t : std::nanf("");
    // fmod keeps the sign of its input, so a negative remainder is still lifted by the loop below.
    // A quarter day before zero ends up at three quarters of a day. A value of exactly DAY_LENGTH
    // is left as it is and not turned into 0.
    if (std::fabs(t) > DAY_LENGTH * 64.0f) t = std::fmod(t, DAY_LENGTH);
    while (t < 0.0f) t += DAY_LENGTH;
    while (t > DAY_LENGTH) t -= DAY_LENGTH;
    return t;
}

// Takes radians and returns a unit vector. Zero pitch and yaw point along +z, and a positive pitch
// below a half turn tilts the vector towards -y.
std::array<float, 3> sun_direction_from_angles(float pitch, float yaw) {
    const float x = -std::sin(yaw) * std::cos(pitch);
    const float y = -std::sin(pitch);
    const float z = std::cos(yaw) * std::cos(pitch);
    // The lower limit keeps the divisions below from dividing by zero.
    const float len = std::max(std::sqrt(x * x + y * y + z * z), 1.1920929e-7f);
    return {x / len, y / len, z / len};
}

bool has_resolved_scene_global_light_path(const yeln_archive::catalog::LpqCatalog& catalog, std::string_view path) {
    return catalog.has_file_by_path(path);
}

namespace {
// The first 0x102 text naming a ".LIG" file, as "LIGHTS\{last component}".
std::optional<std::string> named_light_path(std::span<const std::uint8_t> sce) {
    // Unlike the environment finders, this returns the first usable match; unsuitable candidates
    // are skipped and the scan goes on.
    for (std::size_t p = 0; p + 8 <= sce.size(); ++p) {
        if (*read_u32_at(sce, p) != scene_layout::TAG_GLOBAL_LIGHT_NAME) continue;
        const std::uint32_t n = *read_u32_at(sce, p + 4);
        if (n < 1 || n > 64 || !fits(sce, p + 8, n)) continue;
        const auto raw = sce.subspan(p + 8, n);
        if (std::any_of(raw.begin(), raw.end(), [](std::uint8_t b) { return b >= 0x80; })) continue;
        // A view into the scene bytes, so nothing is copied until the upper-casing. NULs are
        // stripped at both ends before the blanks, since padding would otherwise hide the
        // extension.
        std::string_view text(reinterpret_cast<const char*>(raw.data()), raw.size());
        while (!text.empty() && text.front() == '\0') text.remove_prefix(1);
        while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
        std::string name = engine::text::ascii_upper(engine::text::trim_ascii(text));
        if (name.empty() || !name.ends_with(".LIG")) continue;
        std::replace(name.begin(), name.end(), '/', '\\');
        // The stored directory is dropped: "data/noon.lig" resolves to "LIGHTS\NOON.LIG".
        const auto cut = name.rfind('\\');
        return fmt::format("LIGHTS\\{}", cut == std::string::npos ? name : name.substr(cut + 1));
    }
    return std::nullopt;
}
}  // namespace

// Tries the name stored in the scene, then the scene's own file stem, then a fixed default, and
// returns the first that exists in the catalog. Without scene bytes the search starts at the stem.
std::optional<std::string> resolve_scene_global_light_path(const yeln_archive::catalog::LpqCatalog& catalog,
                                                           std::string_view scene_path,
                                                           std::optional<std::span<const std::uint8_t>> sce) {
    if (sce) {
        // Only the first named file counts; when it is missing the stem decides.
        if (auto named = named_light_path(*sce); named && has_resolved_scene_global_light_path(catalog, *named))
            return named;
    }
    std::string stem_path =
        fmt::format("LIGHTS\\{}.LIG", engine::text::ascii_upper(scene_layout::scene_file_stem(scene_path)));
    if (has_resolved_scene_global_light_path(catalog, stem_path)) return stem_path;
    if (has_resolved_scene_global_light_path(catalog, "LIGHTS\\100.LIG")) return std::string("LIGHTS\\100.LIG");
    return std::nullopt;
}

// A failed read is returned as an error, but a missing path or a file that does not decode gives
// an empty result, so callers see a malformed light as no light.
std::expected<std::optional<SceneGlobalLightAsset>, yeln_archive::ArchiveLookupError> load_scene_global_light_asset(
    const yeln_archive::catalog::LpqCatalog& catalog, std::string_view scene_path,
    std::optional<std::span<const std::uint8_t>> sce, float time,
    const scene_environment::SceneEnvironmentBlock* environment) {
    auto path = resolve_scene_global_light_path(catalog, scene_path, sce);
    if (!path) return std::optional<SceneGlobalLightAsset>{};
    auto bytes = catalog.read_file_by_path(*path);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    auto lig = decode_lig_light(*bytes);
    if (!lig) return std::optional<SceneGlobalLightAsset>{};

    float t = time;
    // The signed cast makes values with the top bit set negative, so 0xFFFFFFFF reads as -1 and
    // the caller's time stays in force. From 0 upwards the scene's fixed time replaces it.
    if (environment && static_cast<std::int32_t>(environment->fixed_time) >= 0)
        t = static_cast<float>(environment->fixed_time);
    // Wrapped once so that the three curves and the reported time agree.
    const float wrapped = wrap_time_of_day(t);

    SceneGlobalLightAsset asset;
    asset.path = std::move(*path);
    asset.ambient_color = sample_color_keys(lig->ambient_keys, wrapped);
    asset.sun_color = sample_color_keys(lig->sun_keys, wrapped);
    asset.sun_scalar = sample_scalar_keys(lig->scalar_keys, wrapped);
    asset.time = wrapped;
    // Defaults in radians, about 40 and 45 degrees, used when the environment is absent or has no
    // sun angles.
    float pitch = 0.6981317f;
    float yaw = 0.7853982f;
    if (environment && environment->sun_angles) {
        // The block holds degrees, so 45 becomes about 0.785 radians before the trigonometry.
        pitch = environment->sun_angles->pitch * 0.017453292f;
        yaw = environment->sun_angles->yaw * 0.017453292f;
    }
    asset.sun_direction = sun_direction_from_angles(pitch, yaw);
    return std::optional<SceneGlobalLightAsset>(std::move(asset));
}

}  // namespace yeln_sce::scene_global_light
