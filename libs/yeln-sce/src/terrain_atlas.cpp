/*
 * Works out where a scene's terrain atlas lies, finds the used slots in a decoded atlas, and can
 * build a substitute atlas from textures named in the scene. The substitute path scans the scene
 * bytes for name-like tokens, keeps those that match catalog files, and decodes them into a single
 * column of slots. Pixel data is tightly packed RGBA with four bytes per pixel throughout, and
 * slot order follows the order of the names in the scene. Finding no textures is a normal empty
 * result, whereas a texture that cannot be read or decoded is an error.
 */
#include "yeln_sce/terrain_atlas.hpp"

#include <algorithm>
#include <limits>
#include <new>

#include <engine/core/num.hpp>
#include <engine/core/text.hpp>
#include <fmt/format.h>

#include "yeln_sce/scene_layout.hpp"

namespace yeln_sce::terrain_atlas {

using yeln_archive::ArchiveLookupError;

namespace {
// Widening the first factor makes the whole product 64-bit.
constexpr std::uint64_t SLOT_BYTES = std::uint64_t{SLOT_WIDTH} * SLOT_HEIGHT * 4;

bool is_token_byte(std::uint8_t b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '_';
}

// Alpha of pixel (x, y), 0 for pixels the buffer does not hold.
std::uint8_t alpha_at(const yeln_dds::DecodedDdsImage& image, std::uint64_t x, std::uint64_t y) {
    // Rows are packed without padding and alpha is the fourth byte: with width 10, pixel (2, 1)
    // has its alpha at (10 + 2) * 4 + 3 = 51.
    const std::uint64_t index = (y * image.width + x) * 4 + 3;
    return index < image.rgba.size() ? image.rgba[static_cast<std::size_t>(index)] : 0;
}

bool slot_has_content(const yeln_dds::DecodedDdsImage& image, std::uint32_t column, std::uint32_t row) {
    const std::uint64_t x0 = std::uint64_t{column} * SLOT_WIDTH;
    const std::uint64_t y0 = std::uint64_t{row} * SLOT_HEIGHT;
    // One pixel with non-zero alpha is enough to count the slot as used; colour in fully
    // transparent pixels is ignored.
    for (std::uint64_t y = y0; y < y0 + SLOT_HEIGHT; ++y)
        for (std::uint64_t x = x0; x < x0 + SLOT_WIDTH; ++x)
            if (alpha_at(image, x, y) != 0) return true;
    return false;
}
std::string too_many_textures(std::size_t count) {
    return fmt::format("Scene names {} terrain textures, more than one atlas can hold.", count);
}
}  // namespace

std::optional<FallbackAtlasSize> fallback_atlas_size(std::uint64_t slots) {
    const auto height = engine::checked_mul_u64(slots, SLOT_HEIGHT);
    const auto bytes = engine::checked_mul_u64(slots, SLOT_BYTES);
    // The height must fit the 32-bit image field, while the byte count just has to fit 64 bits
    // here; the builder checks it against size_t.
    if (!height || *height > std::numeric_limits<std::uint32_t>::max() || !bytes) return std::nullopt;
    return FallbackAtlasSize{static_cast<std::uint32_t>(*height), *bytes};
}

std::expected<std::string, ArchiveLookupError> resolve_terrain_atlas_path(std::string_view scene_path) {
    // For example, map/10901.sce gives MAPDATA\10901_TE.DDS. A path outside MAP or without the
    // .SCE ending is an error.
    auto number = scene_layout::scene_number(scene_path);
    if (!number) return std::unexpected(ArchiveLookupError(fmt::format("Cannot derive atlas path from {}.", scene_path)));
    return fmt::format("MAPDATA\\{}_TE.DDS", *number);
}

std::expected<TerrainAtlasLayout, ArchiveLookupError> detect_terrain_atlas_layout(
    const yeln_dds::DecodedDdsImage& atlas) {
    // A 0x0 atlas passes this test, but it produces no slots and is refused further down.
    if (atlas.width % SLOT_WIDTH != 0 || atlas.height % SLOT_HEIGHT != 0)
        return std::unexpected(
            ArchiveLookupError(fmt::format("Atlas size {}x{} not aligned to slot size.", atlas.width, atlas.height)));
    TerrainAtlasLayout layout;
    layout.width = atlas.width;
    layout.height = atlas.height;
    // Slots are listed row by row and empty ones are left out, so an index into the list is not a
    // grid position.
    for (std::uint32_t r = 0; r < atlas.height / SLOT_HEIGHT; ++r)
        for (std::uint32_t c = 0; c < atlas.width / SLOT_WIDTH; ++c)
            if (slot_has_content(atlas, c, r)) layout.slots.push_back({c, r});
    if (layout.slots.empty()) return std::unexpected(ArchiveLookupError("Atlas has no non-empty slots."));
    layout.slot_count = layout.slots.size();
    return layout;
}

std::vector<std::string> scan_scene_texture_tokens(std::span<const std::uint8_t> sce) {
    std::vector<std::string> tokens;
    std::size_t start = 0;
    // Runs one step past the last byte so that a token ending at the end of the data is also
    // emitted.
    for (std::size_t i = 0; i <= sce.size(); ++i) {
        if (i < sce.size() && is_token_byte(sce[i])) continue;
        // Shorter runs are dropped: AB.GRASS yields just GRASS. Repeated tokens are kept, in scene
        // order.
        if (i - start >= 4) tokens.emplace_back(reinterpret_cast<const char*>(sce.data() + start), i - start);
        start = i + 1;
    }
    return tokens;
}

std::vector<std::string> resolve_scene_texture_paths(const yeln_archive::catalog::LpqCatalog& catalog,
                                                     std::span<const std::uint8_t> sce) {
    std::vector<std::string> paths;
    const auto first_present = [&](std::string_view name) -> std::optional<std::string> {
        // The order matters: a texture present in both folders is taken from MAPDATA.
        for (std::string_view dir : {"MAPDATA", "MAP"}) {
            std::string path = fmt::format("{}\\{}.DDS", dir, name);
            if (catalog.has_file_by_path(path)) return path;
        }
        return std::nullopt;
    };
    for (const std::string& raw : scan_scene_texture_tokens(sce)) {
        const std::string token = engine::text::ascii_upper(raw);
        if (token.starts_with("C_") || token == "WATER") continue;
        auto path = first_present(token);
        // BLACK00 falls back to the ALPHA texture when it has no file of its own.
        if (!path && token == "BLACK00") path = first_present("ALPHA");
        // Tokens without a file vanish here, which filters out ordinary text caught by the scan.
        // Repeats stay, so a texture named twice takes two slots.
        if (path) paths.push_back(std::move(*path));
    }
    return paths;
}

void resample_into_slot(const yeln_dds::DecodedDdsImage& source, std::span<std::uint8_t> slot_rgba) {
    const std::uint64_t w = source.width;
    const std::uint64_t h = source.height;
    // Dividing the buffer size avoids the overflow that w * h * 4 could cause, and testing w first
    // prevents a division by zero.
    const bool complete = w > 0 && h > 0 && source.rgba.size() / 4 / w >= h;
    for (std::uint64_t y = 0; y < SLOT_HEIGHT; ++y) {
        // Picks one source row without blending. If h is twice SLOT_HEIGHT, target row 3 reads
        // source row 6; if h is half of it, each source row is used twice.
        const std::uint64_t sy = complete ? std::min(h - 1, y * h / SLOT_HEIGHT) : 0;
        for (std::uint64_t x = 0; x < SLOT_WIDTH; ++x) {
            const std::size_t dst = static_cast<std::size_t>((y * SLOT_WIDTH + x) * 4);
            // Stops at the end of a target that is smaller than a slot, leaving the pixels already
            // written.
            if (dst + 4 > slot_rgba.size()) return;
            if (!complete) {
                // A record without its pixels leaves the slot transparent.
                std::fill_n(slot_rgba.begin() + static_cast<std::ptrdiff_t>(dst), 4, std::uint8_t{0});
                continue;
            }
            const std::uint64_t sx = std::min(w - 1, x * w / SLOT_WIDTH);
            const auto src = static_cast<std::size_t>((sy * w + sx) * 4);
            std::copy_n(source.rgba.begin() + static_cast<std::ptrdiff_t>(src), 4,
                        slot_rgba.begin() + static_cast<std::ptrdiff_t>(dst));
        }
    }
}

std::expected<std::optional<TerrainAtlasFallback>, std::string> build_terrain_atlas_fallback_from_scene_textures(
    const yeln_archive::catalog::LpqCatalog& catalog, std::string_view scene_path, std::span<const std::uint8_t> sce) {
    const std::vector<std::string> paths = resolve_scene_texture_paths(catalog, sce);
    if (paths.empty()) return std::optional<TerrainAtlasFallback>{};

    const auto size = fallback_atlas_size(paths.size());
    // The size_t test matters where size_t is narrower than 64 bits, since the resize below would
    // otherwise cut the value short.
    if (!size || size->rgba_bytes > std::numeric_limits<std::size_t>::max())
        return std::unexpected(too_many_textures(paths.size()));

    TerrainAtlasFallback out;
    out.image.width = SLOT_WIDTH;
    out.image.height = size->height;
    out.image.mip_count = 1;
    out.image.format = yeln_dds::DdsSourceFormat::Uncompressed;
    try {
        out.image.rgba.resize(static_cast<std::size_t>(size->rgba_bytes));
    } catch (const std::bad_alloc&) {
        return std::unexpected(too_many_textures(paths.size()));
    }
    for (std::size_t k = 0; k < paths.size(); ++k) {
        auto bytes = catalog.read_file_by_path(paths[k]);
        if (!bytes) return std::unexpected(bytes.error().message());
        auto image = yeln_dds::decode_dds_to_rgba(*bytes);
        if (!image) return std::unexpected(std::move(image.error()));
        // The atlas is exactly one slot wide, so a slot's rows lie next to each other and slot k
        // is one run starting at k * SLOT_BYTES. With a second column this slicing would no longer
        // hold.
        auto slot = std::span<std::uint8_t>(out.image.rgba).subspan(static_cast<std::size_t>(k * SLOT_BYTES),
                                                                    static_cast<std::size_t>(SLOT_BYTES));
        // A texture of slot size is copied as it is. Other sizes, and images with too few pixel
        // bytes, go through resampling, which clears the slot if pixels are missing.
        if (image->width == SLOT_WIDTH && image->height == SLOT_HEIGHT && image->rgba.size() >= SLOT_BYTES)
            std::copy_n(image->rgba.begin(), slot.size(), slot.begin());
        else
            resample_into_slot(*image, slot);
        // Row k must match the byte position used above; slots are recorded even when their pixels
        // are transparent, unlike in detect_terrain_atlas_layout.
        out.layout.slots.push_back({0, static_cast<std::uint32_t>(k)});
    }
    // Runs once over the finished image, after the last slot has been written.
    yeln_dds::sanitize_terrain_atlas_pixels(out.image.rgba);
    out.layout.slot_count = paths.size();
    out.layout.width = SLOT_WIDTH;
    out.layout.height = out.image.height;

    // Only "\" separates components in this label.
    std::string_view name = scene_path;
    if (const auto cut = name.rfind('\\'); cut != std::string_view::npos) name.remove_prefix(cut + 1);
    // For MAP\10901.SCE the label is MAPDATA\10901__SCENE_TEXTURES__.DDS.
    out.name = fmt::format("MAPDATA\\{}__SCENE_TEXTURES__.DDS", scene_layout::strip_scene_extension(name));
    return std::optional<TerrainAtlasFallback>(std::move(out));
}

}  // namespace yeln_sce::terrain_atlas
