/*
 * Reads environment blocks (layer tokens, fog, sun angles) from SC2 and SCE bytes, merges them and
 * loads the layer textures. Both finders scan byte by byte, hand tagged offsets to a strict parser
 * and keep the last candidate that passes; the parsers share build_environment_block to derive
 * token lists and the water flag. Merging lets SCE data override SC2 data by record kind and by
 * field. Asset loading then resolves the merged tokens to image paths, and renderable_layers picks
 * what to draw from the result.
 */
#include "yeln_sce/scene_environment.hpp"

#include <algorithm>
#include <map>

#include <engine/core/text.hpp>
#include <fmt/format.h>

#include "yeln_sce/scene_layout.hpp"

namespace yeln_sce::scene_environment {

using scene_layout::fits;
using scene_layout::read_u32_at;

namespace {

// Water tokens set a flag on the block instead of naming a texture, so the layer list and the
// asset loader both leave them out.
bool is_water(std::string_view token) { return engine::text::ascii_iequals(token, "water"); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_record_kind(std::uint32_t v) { return v >= 0x400 && v <= 0x5FF; }

std::optional<std::size_t> find_nul(std::span<const std::uint8_t> body, std::size_t from) {
    for (std::size_t i = from; i < body.size(); ++i)
        if (body[i] == 0) return i;
    return std::nullopt;
}

// One SC2 candidate at P; nothing when any check fails.
std::optional<SceneEnvironmentBlock> parse_sc2_candidate(std::span<const std::uint8_t> data, std::size_t p) {
    // The unchecked read relies on the caller's loop, which guarantees 8 bytes at p.
    const std::uint32_t size = *read_u32_at(data, p + 4);
    if (size < 1 || size > 128 || !fits(data, p + 8, size)) return std::nullopt;
    const std::size_t body_start = p + 8;
    const auto body = data.subspan(body_start, size);

    std::vector<SceneEnvironmentRecord> records;
    std::size_t from = 0;
    // Three NUL-terminated slots are expected. An empty slot adds no record but still uses up its
    // position, so the body "a", NUL, NUL, "b", NUL yields a first and a third kind, not a first
    // and a second.
    for (std::uint32_t k = 0; k < 3; ++k) {
        const auto nul = find_nul(body, from);
        if (!nul) return std::nullopt;
        // Tokens 1 and 2 must leave room for the token after them.
        if (k < 2 && *nul == body.size() - 1) return std::nullopt;
        const std::size_t len = *nul - from;
        if (len > 0) {
            auto token = read_ascii_token(data, body_start + from, len);
            if (!token) return std::nullopt;
            // The length excludes the terminator, while the end offset points just past it.
            records.push_back({std::move(*token), body_start + *nul + 1, len, body_start + from, KIND_FIRST + k});
        }
        from = *nul + 1;
    }
    // Past the third terminator only zero padding is accepted, which helps reject places where the
    // tag value occurs by chance.
    if (!std::all_of(body.begin() + static_cast<std::ptrdiff_t>(from), body.end(), [](std::uint8_t b) { return b == 0; }))
        return std::nullopt;
    return build_environment_block(std::move(records), p, size, body_start + size);
}

// Reads tagged records until an unknown tag, a truncated record or the end of the data. Stopping
// early is not an error: values already stored stay, and a repeated tag overwrites the earlier
// value.
void apply_sub_records(std::span<const std::uint8_t> data, std::size_t q, SceneEnvironmentBlock& block) {
    while (auto tag = read_u32_at(data, q)) {
        // Sizes include the 4-byte tag, so a one-byte payload makes 5 and three 32-bit values make
        // 16.
        std::size_t total = 0;
        switch (*tag) {
            case 0x302: case 0x303: total = 5; break;
            case 0x304: total = 16; break;
            case 0x305: case 0x307: total = 8; break;
            default: return;
        }
        if (!fits(data, q, total)) return;
        switch (*tag) {
            // A stored 1 clears the flag and every other byte value sets it.
            case 0x302: block.sce_0302_flag = data[q + 4] != 1; break;
            case 0x303: block.sce_0303_value = data[q + 4]; break;
            case 0x304: {
                const FogRange range{*read_u32_at(data, q + 4), *read_u32_at(data, q + 8)};
                const std::uint32_t raw = *read_u32_at(data, q + 12);
                // One fog record fills both the active and the fallback fields, so the two start
                // out equal.
                block.fog_range = block.fallback_fog_range = range;
                block.fog_color_raw = block.fallback_fog_color_raw = raw;
                block.fog_color = block.fallback_fog_color = convert_fog_color(raw);
                break;
            }
            case 0x305: block.sce_0305_value = *read_u32_at(data, q + 4); break;
            case 0x307: block.sun_angles = convert_sun_angles(*read_u32_at(data, q + 4)); break;
            default: return;
        }
        q += total;
    }
}

// Layout from p: tag, fixed time, then records of kind, length and text until a value outside the
// record kind range appears. The caller guarantees the first 8 bytes.
std::optional<SceneEnvironmentBlock> parse_sce_candidate(std::span<const std::uint8_t> data, std::size_t p) {
    const std::uint32_t fixed_time = *read_u32_at(data, p + 4);
    std::vector<SceneEnvironmentRecord> records;
    std::size_t q = p + 8;
    while (fits(data, q, 8) && is_record_kind(*read_u32_at(data, q))) {
        const std::uint32_t kind = *read_u32_at(data, q);
        const std::uint32_t n = *read_u32_at(data, q + 4);
        // One bad length or unreadable token rejects the whole candidate rather than just that
        // record.
        if (n < 1 || n > 64 || !fits(data, q + 8, n)) return std::nullopt;
        auto token = read_ascii_token(data, q + 8, n);
        if (!token) return std::nullopt;
        records.push_back({std::move(*token), q + 8 + n, n, q + 8, kind});
        q += 8 + n;
    }
    // A value of at least 0x302 must follow the records, so a block that ends exactly at the end
    // of the data is refused. The value need not be a known tag: 0x306 passes here and
    // apply_sub_records then stops at once.
    const auto next = read_u32_at(data, q);
    if (!next || *next < 0x302) return std::nullopt;
    SceneEnvironmentBlock block = build_environment_block(std::move(records), p, fixed_time, q);
    apply_sub_records(data, q, block);
    return block;
}

// Presence decides, not the value: a target holding 0 or false is kept.
template <class T>
void take_if_absent(std::optional<T>& target, const std::optional<T>& fallback) {
    if (!target) target = fallback;
}

}  // namespace

// Swaps the lowest and third bytes and forces the top byte to 0xFF, so 0x00112233 becomes
// 0xFF332211. The incoming top byte is discarded.
std::uint32_t convert_fog_color(std::uint32_t c) {
    const std::uint32_t b0 = c & 0xFF;
    const std::uint32_t b1 = (c >> 8) & 0xFF;
    const std::uint32_t b2 = (c >> 16) & 0xFF;
    return 0xFF000000u | b0 << 16 | b1 << 8 | b2;
}

// The high half comes first and the low half second, as whole non-negative numbers: 0x002D005A
// gives 45 and 90. Conversion to radians is left to the global light loader.
SunAngles convert_sun_angles(std::uint32_t v) {
    return {static_cast<float>(v >> 16), static_cast<float>(v & 0xFFFF)};
}

// Reads up to the first NUL or n bytes, and bytes after that NUL are not examined. Control or
// non-ASCII bytes and blank text give no token, which makes both parsers drop their candidate.
std::optional<std::string> read_ascii_token(std::span<const std::uint8_t> data, std::size_t start, std::size_t n) {
    if (!fits(data, start, n)) return std::nullopt;
    std::string text;
    for (std::size_t i = start; i < start + n && data[i] != 0; ++i) {
        if (data[i] < 0x20 || data[i] > 0x7E) return std::nullopt;
        text.push_back(static_cast<char>(data[i]));
    }
    const std::string_view trimmed = engine::text::trim_ascii(text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

SceneEnvironmentBlock build_environment_block(std::vector<SceneEnvironmentRecord> records, std::size_t block_offset,
                                              std::uint32_t fixed_time, std::size_t end_offset) {
    SceneEnvironmentBlock block;
    for (const auto& r : records) {
        block.tokens.push_back(r.token);
        if (is_water(r.token))
            block.has_water = true;
        else
            block.layer_tokens.push_back(r.token);
    }
    // Moved only after the loop, which still reads the tokens from it.
    block.records = std::move(records);
    block.block_offset = block_offset;
    block.fixed_time = fixed_time;
    block.end_offset = end_offset;
    return block;
}

std::optional<SceneEnvironmentBlock> find_sc2_environment_block(std::span<const std::uint8_t> sc2) {
    std::optional<SceneEnvironmentBlock> kept;
    // Writing the bound as p + 8 avoids unsigned underflow on inputs shorter than 8 bytes, and it
    // makes the tag and the value after it readable. Stepping by one means no alignment is
    // assumed.
    for (std::size_t p = 0; p + 8 <= sc2.size(); ++p) {
        if (*read_u32_at(sc2, p) != scene_layout::TAG_SC2_ENVIRONMENT) continue;
        if (auto block = parse_sc2_candidate(sc2, p)) kept = std::move(block);
    }
    return kept;
}

std::optional<SceneEnvironmentBlock> find_sce_environment_block(std::span<const std::uint8_t> sce) {
    std::optional<SceneEnvironmentBlock> kept;
    for (std::size_t p = 0; p + 8 <= sce.size(); ++p) {
        if (*read_u32_at(sce, p) != scene_layout::TAG_ENVIRONMENT) continue;
        if (auto block = parse_sce_candidate(sce, p)) kept = std::move(block);
    }
    return kept;
}

SceneEnvironmentBlock create_default_sc2_environment_block() {
    std::vector<SceneEnvironmentRecord> records{{"clouds01", 0, 8, 0, KIND_FIRST}, {"clouds02", 0, 8, 0, KIND_SECOND}};
    return build_environment_block(std::move(records), 0, 0, 0);
}

std::optional<SceneEnvironmentBlock> merge_scene_environment_blocks(std::optional<SceneEnvironmentBlock> sc2,
                                                                    std::optional<SceneEnvironmentBlock> sce) {
    if (!sc2 && !sce) return std::nullopt;
    std::map<std::uint32_t, SceneEnvironmentRecord> slots;
    std::map<std::uint32_t, SceneEnvironmentRecord> extras;
    // SC2 must come before SCE, since insert_or_assign lets the later block replace a record of
    // the same kind.
    for (const auto* block : {sc2 ? &*sc2 : nullptr, sce ? &*sce : nullptr}) {
        if (!block) continue;
        for (const auto& r : block->records) {
            // One record survives per kind. The maps sort by kind, so the merged list runs through
            // the three slots in order and then the extras in ascending order.
            auto& target = (r.kind >= KIND_FIRST && r.kind <= KIND_THIRD) ? slots : extras;
            target.insert_or_assign(r.kind, r);
        }
    }
    std::vector<SceneEnvironmentRecord> records;
    for (auto& [kind, r] : slots) records.push_back(std::move(r));
    for (auto& [kind, r] : extras) records.push_back(std::move(r));
    // Rebuilding from the surviving records keeps the derived data in step: an SC2 water token
    // replaced by an SCE record of the same kind no longer sets has_water.
    SceneEnvironmentBlock merged = build_environment_block(std::move(records), 0, NO_FIXED_TIME, 0);

    // The SCE block refines the SC2 block field by field.
    const SceneEnvironmentBlock* first = sce ? &*sce : &*sc2;
    const SceneEnvironmentBlock* second = sce && sc2 ? &*sc2 : nullptr;
    // Takes a member pointer so that one rule serves fields of different types. A new optional
    // field on the block is lost in the merge unless it gets its own pick call.
    const auto pick = [&](auto member) {
        auto value = first->*member;
        if (second) take_if_absent(value, second->*member);
        merged.*member = value;
    };
    pick(&SceneEnvironmentBlock::fog_color);
    pick(&SceneEnvironmentBlock::fog_color_raw);
    pick(&SceneEnvironmentBlock::fallback_fog_color);
    pick(&SceneEnvironmentBlock::fallback_fog_color_raw);
    pick(&SceneEnvironmentBlock::sce_0305_value);
    pick(&SceneEnvironmentBlock::fog_range);
    pick(&SceneEnvironmentBlock::sun_angles);
    pick(&SceneEnvironmentBlock::fallback_fog_range);
    pick(&SceneEnvironmentBlock::sce_0303_value);
    pick(&SceneEnvironmentBlock::sce_0302_flag);
    // This field is not optional, so it cannot go through pick. Without an SCE block the merged
    // value stays NO_FIXED_TIME.
    if (sce) merged.fixed_time = sce->fixed_time;
    return merged;
}

// A missing SC2 file brings in the default layers, but one that exists and cannot be read or
// parsed contributes nothing, leaving the SCE block on its own.
std::optional<SceneEnvironmentBlock> load_merged_scene_environment_block(
    const yeln_archive::catalog::LpqCatalog& catalog, std::string_view scene_path, std::span<const std::uint8_t> sce) {
    const std::string sc2_path = scene_layout::scene_path_without_extension(scene_path) + ".SC2";
    std::optional<SceneEnvironmentBlock> sc2;
    if (!catalog.has_file_by_path(sc2_path)) {
        sc2 = create_default_sc2_environment_block();
    } else if (auto bytes = catalog.read_file_by_path(sc2_path)) {
        sc2 = find_sc2_environment_block(*bytes);
    }
    return merge_scene_environment_blocks(std::move(sc2), find_sce_environment_block(sce));
}

// Expects a trimmed, upper-case token, as the comparisons are case-sensitive. Order matters:
// "BKCLOUDS" contains "CLOUDS" and so never reaches the backdrop tests. "CAM01" is a camera layer,
// while "CAM1" falls through to Other.
SceneEnvironmentLayerCategory classify_layer(std::string_view n) {
    const auto digits = [&](std::size_t from) {
        return std::all_of(n.begin() + static_cast<std::ptrdiff_t>(from), n.end(), is_digit);
    };
    if (n.size() == 5 && n.starts_with("CAM") && digits(3)) return SceneEnvironmentLayerCategory::Camera;
    if (n.find("CLOUDS") != std::string_view::npos) return SceneEnvironmentLayerCategory::Clouds;
    if (n == "BKK" || (n.size() == 4 && n.starts_with("BK") && digits(2)) ||
        (n.size() == 4 && n.starts_with("BKA") && digits(3)) || (n.size() >= 6 && n.starts_with("GALAXY")) ||
        n.find("MILKYWAY") != std::string_view::npos)
        return SceneEnvironmentLayerCategory::Backdrop;
    return SceneEnvironmentLayerCategory::Other;
}

// A token without a dot gets the default extension, so "clouds01" becomes "MAP\CLOUDS01.DDS". One
// with a dot keeps its own name: "sky/a.tga" becomes "MAP\SKY\A.TGA".
std::string resolve_layer_texture_path(std::string_view token) {
    std::string name = engine::text::ascii_upper(engine::text::trim_ascii(token));
    if (name.find('.') == std::string::npos) return fmt::format("MAP\\{}.DDS", name);
    std::replace(name.begin(), name.end(), '/', '\\');
    return fmt::format("MAP\\{}", name);
}

// An absent texture just skips its layer, but one that exists and fails to read or decode fails
// the whole load. An empty optional means there is nothing to show.
std::expected<std::optional<SceneEnvironmentAssets>, yeln_archive::ArchiveLookupError> load_scene_environment_assets(
    const yeln_archive::catalog::LpqCatalog& catalog, std::optional<SceneEnvironmentBlock> block) {
    if (!block) return std::optional<SceneEnvironmentAssets>{};
    SceneEnvironmentAssets assets;
    for (const auto& r : block->records) {
        if (is_water(r.token)) continue;
        std::string path = resolve_layer_texture_path(r.token);
        if (!catalog.has_file_by_path(path)) continue;
        auto bytes = catalog.read_file_by_path(path);
        if (!bytes) return std::unexpected(std::move(bytes.error()));
        auto image = yeln_dds::decode_dds_to_rgba(*bytes);
        if (!image) return std::unexpected(yeln_archive::ArchiveLookupError(std::move(image.error())));
        SceneEnvironmentLayerAsset layer;
        // Records of other kinds keep an empty slot_index, which renderable_layers uses to pass
        // over them at first.
        if (r.kind >= KIND_FIRST && r.kind <= KIND_THIRD) {
            layer.slot_index = r.kind - KIND_FIRST;
            layer.slot = static_cast<SceneEnvironmentLayerSlot>(r.kind - KIND_FIRST);
        }
        layer.normalized_token = engine::text::ascii_upper(engine::text::trim_ascii(r.token));
        layer.category = classify_layer(layer.normalized_token);
        layer.image = std::move(*image);
        layer.path = std::move(path);
        layer.token = r.token;
        layer.end_offset = r.end_offset;
        layer.length = r.length;
        layer.start_offset = r.start_offset;
        layer.kind = r.kind;
        assets.layers.push_back(std::move(layer));
    }
    // Water or fog alone is enough to return assets; a block carrying nothing but sun angles is
    // not.
    if (assets.layers.empty() && !block->has_water && !block->fog_color && !block->fallback_fog_color)
        return std::optional<SceneEnvironmentAssets>{};
    // Must stay last, because the loop and the test above read from the block.
    assets.block = std::move(*block);
    return std::optional<SceneEnvironmentAssets>(std::move(assets));
}

// Prefers layers in one of the three slots, leaving out camera layers. If there are none, it falls
// back to the first backdrop, which then has no slot. The references point into this object's
// layers and become invalid if that vector is destroyed or reallocated.
std::vector<std::reference_wrapper<const SceneEnvironmentLayerAsset>> SceneEnvironmentAssets::renderable_layers()
    const {
    std::vector<std::reference_wrapper<const SceneEnvironmentLayerAsset>> out;
    for (const auto& layer : layers)
        if (layer.slot_index && layer.category != SceneEnvironmentLayerCategory::Camera) out.emplace_back(layer);
    if (!out.empty()) return out;
    for (const auto& layer : layers) {
        if (layer.category == SceneEnvironmentLayerCategory::Backdrop) {
            out.emplace_back(layer);
            break;
        }
    }
    return out;
}

}  // namespace yeln_sce::scene_environment
