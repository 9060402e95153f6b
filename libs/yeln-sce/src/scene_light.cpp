/*
 * Decodes light files and the light block embedded in a scene, then joins them into world-space
 * light objects. load_scene_light_objects drives the work: it finds the block by trying tag
 * matches, loads the light files that the definitions name, and emits an object for an instance
 * whose file was found. The parsers return an error for malformed input, but the block search
 * drops such candidates, so a scene without a usable block gives an empty list.
 */
#include "yeln_sce/scene_light.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <engine/core/text.hpp>
#include <fmt/format.h>

namespace yeln_sce::scene_light {

using scene_layout::fits;
using scene_layout::read_f32_at;
using scene_layout::read_u32_at;

namespace {

// The four floats are stored in the opposite order to the result, so the one at offset + 12 comes
// first. The reads are dereferenced unchecked: the caller must have made sure that 16 bytes exist
// at offset.
std::array<float, 4> reversed_color(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return {*read_f32_at(bytes, offset + 12), *read_f32_at(bytes, offset + 8), *read_f32_at(bytes, offset + 4),
            *read_f32_at(bytes, offset)};
}

}  // namespace

std::expected<SceneLightAsset, yeln_archive::ArchiveFormatError> decode_lio_light(std::span<const std::uint8_t> bytes) {
    // This is the one size check for all the dereferenced reads below. The last field starts at 93
    // and is four bytes long, so LIO_MIN_SIZE must stay at 97 or more.
    if (bytes.size() < LIO_MIN_SIZE)
        return std::unexpected(yeln_archive::ArchiveFormatError(fmt::format(
            "LIO light file is too small: expected at least {}, received {}.", LIO_MIN_SIZE, bytes.size())));
    // The magic starts at byte 2; the two bytes before it are not examined.
    if (std::string_view(reinterpret_cast<const char*>(bytes.data()) + 2, 6) != "LINGHT")
        return std::unexpected(yeln_archive::ArchiveFormatError("Unsupported LIO light magic."));
    SceneLightAsset light;
    light.light_type = *read_u32_at(bytes, 17);
    light.diffuse = reversed_color(bytes, 21);
    light.specular = reversed_color(bytes, 37);
    light.ambient = reversed_color(bytes, 53);
    light.value_69 = *read_f32_at(bytes, 69);
    light.value_73 = *read_f32_at(bytes, 73);
    light.value_77 = *read_f32_at(bytes, 77);
    light.value_81 = *read_f32_at(bytes, 81);
    light.value_85 = *read_f32_at(bytes, 85);
    light.value_89 = *read_f32_at(bytes, 89);
    light.value_93 = *read_f32_at(bytes, 93);
    return light;
}

std::expected<SceLightBlock, std::string> parse_sce_light_block_at(std::span<const std::uint8_t> data, std::size_t p) {
    // Near the end of the data read_u32_at returns an empty optional, which compares unequal to
    // the tag, so this test also rejects an offset with fewer than four bytes left.
    if (read_u32_at(data, p) != scene_layout::TAG_LOCAL_LIGHTS)
        return std::unexpected(std::string("Expected 0x116 SCE light block."));
    if (!fits(data, p, 8)) return std::unexpected(std::string("SCE light definition count is truncated."));
    SceLightBlock block;
    block.block_offset = p;
    block.definition_count = *read_u32_at(data, p + 4);
    if (block.definition_count > MAX_LIGHT_DEFINITIONS)
        return std::unexpected(fmt::format("SCE light definition count is implausible: {}.", block.definition_count));
    block.definitions.reserve(block.definition_count);
    // q walks variable-length records of id, name length and name bytes. A 10-byte name moves it
    // on by 18, and after the last definition it rests on the instance count.
    std::uint64_t q = p + 8;
    for (std::uint32_t i = 0; i < block.definition_count; ++i) {
        if (!fits(data, q, 4)) return std::unexpected(fmt::format("SCE light definition {} is truncated.", i));
        if (!fits(data, q, 8))
            return std::unexpected(fmt::format("SCE light definition {} name length is truncated.", i));
        const std::uint32_t n = *read_u32_at(data, q + 4);
        if (n < 1 || n > 128) return std::unexpected(fmt::format("SCE light definition {} has invalid name length.", i));
        if (!fits(data, q + 8, n)) return std::unexpected(std::string("SCE light string exceeds file bounds."));
        block.definitions.push_back(
            {scene_layout::latin1_name(data.subspan(static_cast<std::size_t>(q + 8), n)), *read_u32_at(data, q)});
        q += 8 + static_cast<std::uint64_t>(n);
    }
    const auto count = read_u32_at(data, q);
    if (!count) return std::unexpected(std::string("SCE light instance count is truncated."));
    block.instance_count = *count;
    if (block.instance_count > MAX_LIGHT_INSTANCES)
        return std::unexpected(fmt::format("SCE light instance count is implausible: {}.", block.instance_count));
    // One check covers the whole instance table, which is why the reads in the loop below are
    // dereferenced without tests. The 36ull factor keeps the product in 64 bits.
    if (!fits(data, q + 4, 36ull * block.instance_count))
        return std::unexpected(std::string("SCE light instance records exceed file bounds."));

    std::unordered_map<std::uint32_t, const std::string*> names;
    // The map points into block.definitions, so that vector must not change while the map is in
    // use. When an id occurs twice, the later definition wins.
    for (const auto& def : block.definitions) names.insert_or_assign(def.id, &def.name);
    block.instances.reserve(block.instance_count);
    for (std::uint32_t i = 0; i < block.instance_count; ++i) {
        const std::uint64_t r = q + 4 + 36ull * i;
        SceLightInstance inst;
        inst.value_at_0 = *read_u32_at(data, r);
        inst.definition_id = *read_u32_at(data, r + 4);
        inst.value_at_8 = *read_u32_at(data, r + 8);
        for (std::size_t c = 0; c < 3; ++c) {
            inst.sce_position[c] = *read_f32_at(data, r + 12 + 4 * c);
            inst.direction_raw[c] = *read_f32_at(data, r + 24 + 4 * c);
            // The same three words are also kept as integers, which preserves their exact bit
            // patterns, even for NaN values.
            inst.direction_bits[c] = *read_u32_at(data, r + 24 + 4 * c);
        }
        // An instance with an unknown id is kept without a name; load_scene_light_objects skips it
        // later.
        if (auto it = names.find(inst.definition_id); it != names.end()) inst.name = *it->second;
        block.instances.push_back(std::move(inst));
    }
    block.end_offset = static_cast<std::size_t>(q + 4 + 36ull * block.instance_count);
    return block;
}

std::optional<SceLightBlock> find_sce_light_block(std::span<const std::uint8_t> sce) {
    std::optional<SceLightBlock> found;
    for (std::size_t p : scene_layout::collect_tag_offsets(sce, scene_layout::TAG_LOCAL_LIGHTS)) {
        // A chance tag match normally fails to parse and is ignored. If several offsets parse, the
        // last one wins.
        if (auto block = parse_sce_light_block_at(sce, p)) found = std::move(*block);
    }
    return found;
}

std::string resolve_scene_light_path(std::string_view definition_name) {
    std::string name = engine::text::ascii_upper(definition_name);
    std::replace(name.begin(), name.end(), '/', '\\');
    return fmt::format("LIGHTS\\{}", name);
}

std::array<float, 3> world_light_direction(const std::array<float, 3>& raw) {
    const float len = std::sqrt(raw[0] * raw[0] + raw[1] * raw[1] + raw[2] * raw[2]);
    // NaN components have no direction either.
    if (!(len > 0.0001f)) return {0.0f, -1.0f, 0.0f};
    // X is negated to agree with the mirrored x axis of world_position. Raw (0, 3, 4) has length 5
    // and gives (-0, 0.6, 0.8); the loop below then turns the -0 into plain 0.
    std::array<float, 3> d{-raw[0] / len, raw[1] / len, raw[2] / len};
    for (float& c : d)
        if (std::fabs(c) <= 0.000001f) c = 0.0f;
    return d;
}

std::expected<std::vector<SceneLightObject>, yeln_archive::ArchiveLookupError> load_scene_light_objects(
    const yeln_archive::catalog::LpqCatalog& catalog, std::span<const std::uint8_t> sce,
    const SceneWorldConfig& config) {
    std::vector<SceneLightObject> out;
    const auto block = find_sce_light_block(sce);
    if (!block || block->definition_count == 0 || block->instance_count == 0) return out;

    std::unordered_map<std::string, SceneLightAsset> assets;
    for (const auto& def : block->definitions) {
        std::string path = resolve_scene_light_path(def.name);
        // A path already decoded is not read again, and a file absent from the catalog is no
        // error: its instances are dropped in the second loop.
        if (assets.contains(path) || !catalog.has_file_by_path(path)) continue;
        auto bytes = catalog.read_file_by_path(path);
        if (!bytes) return std::unexpected(std::move(bytes.error()));
        auto light = decode_lio_light(*bytes);
        // A file that exists but does not decode fails the whole load, not just its own lights.
        if (!light) return std::unexpected(yeln_archive::ArchiveLookupError(light.error().message()));
        assets.emplace(std::move(path), *light);
    }

    // Subtracting x from the sum of the bounds reflects it within the world range. With bounds 0
    // and 100 and 10 units per world unit, a scene x of 200 becomes 100 - 20 = 80.
    const float mirror = config.world_min + config.world_max;
    const float u = config.units_per_world_unit;
    for (const auto& inst : block->instances) {
        if (!inst.name) continue;
        std::string path = resolve_scene_light_path(*inst.name);
        const auto it = assets.find(path);
        if (it == assets.end()) continue;
        SceneLightObject obj;
        // The path can be moved here because the lookup is done and the iterator refers to the
        // map's own entry.
        obj.path = std::move(path);
        obj.light = it->second;
        obj.name = *inst.name;
        obj.value_at_0 = inst.value_at_0;
        obj.definition_id = inst.definition_id;
        obj.value_at_8 = inst.value_at_8;
        obj.direction_raw = inst.direction_raw;
        obj.direction_bits = inst.direction_bits;
        obj.sce_position = inst.sce_position;
        obj.world_position = {mirror - inst.sce_position[0] / u, inst.sce_position[1] / u, inst.sce_position[2] / u};
        obj.direction = world_light_direction(inst.direction_raw);
        obj.is_point_light = obj.light.light_type == 1;
        out.push_back(std::move(obj));
    }
    return out;
}

}  // namespace yeln_sce::scene_light
