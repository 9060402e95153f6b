/*
 * Finds a scene's music and its ambient sound regions and loads the audio they refer to.
 * load_scene_audio_assets takes the music path from the scene path, then gets the regions from
 * find_scene_sound_regions. That function first walks the blocks that follow the object placements
 * and, if the walk yields no region block, searches the whole scene for tags. Definitions have to
 * be parsed before regions, because a region holds just an id and takes its name from the
 * definition list passed in. Absent audio files leave empty clips, while failed reads end the load
 * with an error.
 */
#include "yeln_sce/scene_sound.hpp"

#include <algorithm>
#include <unordered_map>

#include <engine/core/text.hpp>
#include <fmt/format.h>

#include "yeln_sce/object_placement.hpp"

namespace yeln_sce::scene_sound {

using scene_layout::fits;
using scene_layout::read_f32_at;
using scene_layout::read_u32_at;

namespace {

// Tries to read the definitions as id, name length and name bytes. An empty result is not a final
// failure: the caller then tries the fixed-size hashed layout. On success the caller must still
// fill in block_offset, count and named.
std::optional<SceSoundDefinitionsBlock> read_named(std::span<const std::uint8_t> data, std::size_t p,
                                                   std::uint32_t count) {
    SceSoundDefinitionsBlock block;
    block.definitions.reserve(count);
    std::uint64_t q = p + 8;
    bool any_name = false;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!fits(data, q, 8)) return std::nullopt;
        const std::uint32_t n = *read_u32_at(data, q + 4);
        // In a hashed block this word is half of a hash, so it is often too large for a length and
        // ends the attempt here.
        if (n > MAX_SOUND_NAME_LENGTH || !fits(data, q + 8, n)) return std::nullopt;
        SceSoundDefinition def;
        def.id = *read_u32_at(data, q);
        // A zero length leaves the name unset instead of storing an empty string, so a region with
        // this id gets no clip.
        if (n > 0) {
            def.name = scene_layout::latin1_name(data.subspan(static_cast<std::size_t>(q + 8), n));
            any_name = true;
        }
        block.definitions.push_back(std::move(def));
        q += 8 + static_cast<std::uint64_t>(n);
    }
    // If every length was zero, the data fits the hashed layout equally well, since both then use
    // eight bytes per entry. Without one real name the block is left to the hashed reader.
    if (!any_name) return std::nullopt;
    block.end_offset = static_cast<std::size_t>(q);
    return block;
}

// Stepping rule for a 0x116 block met by the walk; the next offset or nothing.
std::optional<std::uint64_t> skip_light_block(std::span<const std::uint8_t> data, std::uint64_t g) {
    const auto n = read_u32_at(data, g + 4);
    if (!n || *n > 4096) return std::nullopt;
    g += 8 + 8ull * *n;
    // g may equal data.size() here; the next read then fails and the function returns nothing.
    if (g > data.size()) return std::nullopt;
    for (std::uint32_t i = 0; i < *n; ++i) {
        if (!fits(data, g, 8)) return std::nullopt;
        // g is at most data.size() and the length is widened to 64 bits, so the sum cannot wrap
        // before it is checked.
        g += 8 + static_cast<std::uint64_t>(*read_u32_at(data, g + 4));
        if (g > data.size()) return std::nullopt;
    }
    const auto m = read_u32_at(data, g);
    if (!m) return std::nullopt;
    g += 4 + 24ull * *m;
    if (g > data.size()) return std::nullopt;
    return g;
}

}  // namespace

// Reduces the path to an upper-case stem, then looks for a shared track before using the stem
// itself. For example, map/10903.sce gives stem 10903 and plays 10901.MP3, while map/10916.sce is
// in no group and gives AUDIO\BGM\10916.MP3.
std::string resolve_scene_bgm_path(std::string_view scene_path) {
    std::string path(scene_path);
    std::replace(path.begin(), path.end(), '/', '\\');
    const auto cut = path.rfind('\\');
    const std::string stem = engine::text::ascii_upper(
        scene_layout::strip_scene_extension(cut == std::string::npos ? std::string_view(path)
                                                                     : std::string_view(path).substr(cut + 1)));
    struct Shared {
        std::initializer_list<std::string_view> stems;
        std::string_view track;
    };
    static const Shared shared[] = {
        {{"100"}, "AUDIO\\BGM\\LOGIN.MP3"},
        {{"10902", "10903", "10904"}, "AUDIO\\BGM\\10901.MP3"},
        {{"10906", "10907", "10908", "10909", "10910"}, "AUDIO\\BGM\\10905.MP3"},
        {{"10912", "10913", "10914", "10915"}, "AUDIO\\BGM\\10911.MP3"},
    };
    // Stems are compared whole, so 1090 does not match the 10902 group.
    for (const auto& entry : shared)
        if (std::find(entry.stems.begin(), entry.stems.end(), stem) != entry.stems.end()) return std::string(entry.track);
    return fmt::format("AUDIO\\BGM\\{}.MP3", stem);
}

std::string resolve_ambient_condition_path(std::string_view definition_name) {
    // No extension is added here, so the definition name has to carry its own.
    return fmt::format("AUDIO\\CONDITION\\{}", engine::text::ascii_upper(definition_name));
}

std::expected<std::optional<SceneAudioClip>, yeln_archive::ArchiveLookupError> read_audio_clip(
    const yeln_archive::catalog::LpqCatalog& catalog, std::string_view path) {
    // Callers can tell three outcomes apart: an empty optional for an absent file, an error for a
    // file that is listed but cannot be read, and a clip otherwise.
    if (!catalog.has_file_by_path(path)) return std::optional<SceneAudioClip>{};
    auto bytes = catalog.read_file_by_path(path);
    if (!bytes) return std::unexpected(std::move(bytes.error()));
    return std::optional<SceneAudioClip>(SceneAudioClip{std::move(*bytes), std::string(path)});
}

// The second word is the high half: a = 1 and b = 2 give 0000000200000001.
std::string format_hash64(std::uint32_t a, std::uint32_t b) { return fmt::format("{:08X}{:08X}", b, a); }

std::expected<SceSoundDefinitionsBlock, std::string> parse_sce_sound_definitions_block_at(
    std::span<const std::uint8_t> data, std::size_t p) {
    if (read_u32_at(data, p) != scene_layout::TAG_SOUND_DEFINITIONS)
        return std::unexpected(std::string("Expected 0x113 SCE sound definition block."));
    if (!fits(data, p, 8)) return std::unexpected(std::string("SCE sound definition count is truncated."));
    const std::uint32_t count = *read_u32_at(data, p + 4);
    if (count > MAX_SOUND_DEFINITIONS)
        return std::unexpected(fmt::format("SCE sound definition count is implausible: {}.", count));
    // An empty block must be settled before read_named, which rejects a block without names. It
    // ends right after its eight-byte header and counts as named.
    if (count == 0) return SceSoundDefinitionsBlock{{}, p + 8, p, 0, true};
    // Nothing in the header tells the two layouts apart, so the stricter named form is tried first
    // and the hashed form is the fallback.
    if (auto named = read_named(data, p, count)) {
        named->block_offset = p;
        named->count = count;
        named->named = true;
        return std::move(*named);
    }
    if (!fits(data, p + 8, 8ull * count))
        return std::unexpected(std::string("SCE hashed sound definitions exceed file bounds."));
    SceSoundDefinitionsBlock block;
    block.definitions.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t q = p + 8 + 8 * static_cast<std::size_t>(i);
        const std::uint32_t a = *read_u32_at(data, q);
        const std::uint32_t b = *read_u32_at(data, q + 4);
        // The low word doubles as the id that regions refer to. The name stays unset, so regions
        // matching a hashed entry have no name and load no clip.
        block.definitions.push_back({format_hash64(a, b), std::nullopt, a});
    }
    block.end_offset = p + 8 + 8 * static_cast<std::size_t>(count);
    block.block_offset = p;
    block.count = count;
    block.named = false;
    return block;
}

std::expected<SceSoundRegionsBlock, std::string> parse_sce_sound_regions_block_at(
    std::span<const std::uint8_t> data, std::size_t p, std::span<const SceSoundDefinition> definitions) {
    if (read_u32_at(data, p) != scene_layout::TAG_SOUND_REGIONS)
        return std::unexpected(std::string("Expected 0x114 SCE sound region block."));
    if (!fits(data, p, 8)) return std::unexpected(std::string("SCE sound region count is truncated."));
    const std::uint32_t count = *read_u32_at(data, p + 4);
    if (count > MAX_SOUND_REGIONS)
        return std::unexpected(fmt::format("SCE sound region count is implausible: {}.", count));
    // This check covers the full table, so the record reads below need no tests of their own. A
    // record is 44 bytes: six integers followed by five floats.
    if (!fits(data, p + 8, 44ull * count))
        return std::unexpected(std::string("SCE sound region records exceed file bounds."));

    std::unordered_map<std::uint32_t, const std::optional<std::string>*> names;
    // The map holds pointers into the caller's definitions and is used just within this call. For
    // a repeated id the later definition wins.
    for (const auto& def : definitions) names.insert_or_assign(def.id, &def.name);
    SceSoundRegionsBlock block;
    block.regions.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t q = p + 8 + 44 * static_cast<std::size_t>(i);
        SceAmbientSoundRegion r;
        r.value_at_0 = *read_u32_at(data, q);
        r.definition_id = *read_u32_at(data, q + 4);
        r.value_at_8 = *read_u32_at(data, q + 8);
        r.value_at_12 = *read_u32_at(data, q + 12);
        r.value_at_16 = *read_u32_at(data, q + 16);
        r.value_at_20 = *read_u32_at(data, q + 20);
        for (std::size_t k = 0; k < 5; ++k) {
            r.params[k] = *read_f32_at(data, q + 24 + 4 * k);
            // Keeps the exact bits beside the float value, so a NaN pattern is not lost.
            r.params_bits[k] = *read_u32_at(data, q + 24 + 4 * k);
        }
        // Copies the optional itself, so a definition without a name leaves the region unnamed,
        // just like an unknown id.
        if (auto it = names.find(r.definition_id); it != names.end()) r.name = *it->second;
        block.regions.push_back(std::move(r));
    }
    // Two regions put the end at p + 8 + 88 = p + 96, where the walk looks for its next tag.
    block.end_offset = p + 8 + 44 * static_cast<std::size_t>(count);
    block.block_offset = p;
    block.count = count;
    return block;
}

std::optional<SceSoundDefinitionsBlock> find_sce_sound_definitions_block(std::span<const std::uint8_t> sce) {
    std::optional<SceSoundDefinitionsBlock> found;
    // Offsets that do not parse are passed over, and the last one that does parse replaces earlier
    // results.
    for (std::size_t p : scene_layout::collect_tag_offsets(sce, scene_layout::TAG_SOUND_DEFINITIONS))
        if (auto block = parse_sce_sound_definitions_block_at(sce, p)) found = std::move(*block);
    return found;
}

std::optional<SceSoundRegionsBlock> find_sce_sound_regions_block(std::span<const std::uint8_t> sce,
                                                                 std::span<const SceSoundDefinition> definitions) {
    std::optional<SceSoundRegionsBlock> found;
    for (std::size_t p : scene_layout::collect_tag_offsets(sce, scene_layout::TAG_SOUND_REGIONS))
        if (auto block = parse_sce_sound_regions_block_at(sce, p, definitions)) found = std::move(*block);
    return found;
}

std::optional<SceSoundRegionsBlock> walk_sound_blocks_after_placements(std::span<const std::uint8_t> sce) {
    // The walk needs a known block boundary to start from. Without a placement block it returns
    // nothing, which sends find_scene_sound_regions to the tag search.
    const auto placements = object_placement::find_sce_object_placement_block(sce);
    if (!placements) return std::nullopt;
    std::vector<SceSoundDefinition> definitions;
    std::optional<SceSoundRegionsBlock> regions;
    std::uint64_t g = placements->end_offset;
    // A block needs at least a tag and a count, so fewer than eight remaining bytes end the walk.
    // This also permits the unchecked reads of both words inside the loop.
    while (fits(sce, g, 8)) {
        const auto at = static_cast<std::size_t>(g);
        const std::uint32_t tag = *read_u32_at(sce, at);
        if (tag == scene_layout::TAG_SOUND_DEFINITIONS) {
            auto block = parse_sce_sound_definitions_block_at(sce, at);
            // Breaking out, not returning empty, keeps any region block already parsed.
            if (!block) break;
            // A later definition block replaces the list, so regions take their names from the
            // nearest definitions before them.
            definitions = std::move(block->definitions);
            g = block->end_offset;
        } else if (tag == scene_layout::TAG_SOUND_REGIONS) {
            auto block = parse_sce_sound_regions_block_at(sce, at, definitions);
            if (!block) break;
            g = block->end_offset;
            regions = std::move(*block);
        } else if (tag == scene_layout::TAG_SKIPPED_VALUES) {
            // Skips the header and its four-byte values: a count of 3 advances 20 bytes. The
            // 64-bit product cannot wrap, so the test below catches an oversized count.
            g += 8 + 4ull * *read_u32_at(sce, at + 4);
            if (g > sce.size()) break;
        } else if (tag == scene_layout::TAG_LOCAL_LIGHTS) {
            const auto next = skip_light_block(sce, g);
            if (!next) break;
            g = *next;
        } else {
            // An unknown tag has no known length, so the walk cannot step over it.
            break;
        }
    }
    return regions;
}

std::vector<SceAmbientSoundRegion> find_scene_sound_regions(std::span<const std::uint8_t> sce) {
    // A region block found by the walk is final, even when it holds no regions; the search runs
    // just when there was no such block.
    if (auto walked = walk_sound_blocks_after_placements(sce)) return std::move(walked->regions);
    const auto definitions = find_sce_sound_definitions_block(sce);
    // The span views the local definitions, which outlive the call below. With no definitions,
    // regions are still returned but have no names.
    const std::span<const SceSoundDefinition> defs =
        definitions ? std::span<const SceSoundDefinition>(definitions->definitions) : std::span<const SceSoundDefinition>();
    auto regions = find_sce_sound_regions_block(sce, defs);
    if (!regions) return {};
    return std::move(regions->regions);
}

std::expected<SceneAudioAssets, yeln_archive::ArchiveLookupError> load_scene_audio_assets(
    const yeln_archive::catalog::LpqCatalog& catalog, std::string_view scene_path, std::span<const std::uint8_t> sce,
    const SceneWorldConfig& config) {
    SceneAudioAssets assets;
    auto music = read_audio_clip(catalog, resolve_scene_bgm_path(scene_path));
    if (!music) return std::unexpected(std::move(music.error()));
    assets.background_music = std::move(*music);

    // Caches clips by path for this load. Empty results are stored too, so an absent file is
    // looked up once however many regions name it.
    std::unordered_map<std::string, std::optional<SceneAudioClip>> clips;
    const float mirror = config.world_min + config.world_max;
    for (auto& region : find_scene_sound_regions(sce)) {
        SceneAmbientAudioRegion out{};
        if (region.name) {
            std::string path = resolve_ambient_condition_path(*region.name);
            auto it = clips.find(path);
            if (it == clips.end()) {
                auto clip = read_audio_clip(catalog, path);
                if (!clip) return std::unexpected(std::move(clip.error()));
                it = clips.emplace(std::move(path), std::move(*clip)).first;
            }
            // Copied, not moved, because later regions may need the same cache entry.
            out.clip = it->second;
        }
        // X is shifted by world_min and then mirrored, whereas z is just shifted. With bounds -50
        // and 50, value_at_8 = 20 gives x = 0 - (20 - 50) = 30, and value_at_16 = 10 gives z =
        // -40. Height alone is divided by the units per world unit.
        out.world_x = mirror - (static_cast<float>(region.value_at_8) + config.world_min);
        out.world_z = static_cast<float>(region.value_at_16) + config.world_min;
        out.world_y = static_cast<float>(region.value_at_12) / config.units_per_world_unit;
        // Assigns the base part alone, leaving clip and world coordinates as set above. It comes
        // last because it moves from region.
        static_cast<SceAmbientSoundRegion&>(out) = std::move(region);
        assets.ambient_regions.push_back(std::move(out));
    }
    return assets;
}

}  // namespace yeln_sce::scene_sound
