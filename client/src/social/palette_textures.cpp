/*
 * Finds chat textures in the archives, works out their frames and keeps the result for later
 * calls. The three loaders differ in the key, the paths and the function that measures the decoded
 * image; all go through cached_load, which asks the cache first and read_skin_image after that. A
 * null result means there is no such texture to show, so callers must test for it.
 */
#include "social/palette_textures.hpp"

#include <algorithm>
#include <span>

#include "social/chat_text_rules.hpp"
#include "statics/dds_images.hpp"

namespace yeln_client::dfm_chat_palette_ui {

namespace {

// A known key, good or bad, returns before any archive read. Results live in a std::map, whose
// elements stay put when others are added, so the returned pointer holds until its own entry is
// removed.
template <class Make>
const PaletteTexture* cached_load(const std::string& key, const std::vector<std::string>& paths,
                                  const Archives* archives, ImageStore& images, DfmChatPaletteTextureCache& cache,
                                  Make make) {
    if (const auto it = cache.loaded.find(key); it != cache.loaded.end()) return &it->second;
    if (cache.failed.contains(key)) return nullptr;
    const auto image = read_skin_image(paths, archives, images);
    const engine::Image* pixels = image ? images.get(image->id()) : nullptr;
    if (!pixels) {
        cache.failed.insert(key);
        return nullptr;
    }
    return &cache.loaded.emplace(key, make(*image, *pixels)).first->second;
}

}  // namespace

ChatPaletteAnimatedIcon animated_icon(const PaletteTexture& t) {
    return {t.frame_size, t.frame_count, t.grid_columns};
}

// The rect limits the node to one frame; without it the whole strip or sheet would show.
engine::ImageNode first_frame_image(const PaletteTexture& t) {
    engine::ImageNode image(t.image);
    image.rect = t.first_frame_rect;
    return image;
}

std::optional<engine::Handle<engine::Image>> read_skin_image(const std::vector<std::string>& paths,
                                                             const Archives* archives, ImageStore& images) {
    if (!archives) return std::nullopt;
    for (const auto& path : paths) {
        const auto bytes = archives->read_file_by_path(path);
        if (!bytes) continue;
        if (auto image = dds_images::dds_to_engine_image_addressed_with_format(
                std::span<const std::uint8_t>(bytes->data(), bytes->size()), images, 0, 0,
                engine::gpu::TextureFormat::Rgba8UnormSrgb, dds_images::DdsSource{archives, path}))
            return image;
    }
    return std::nullopt;
}

const PaletteTexture* load_emote_texture(std::uint32_t number, const Archives* archives, ImageStore& images,
                                         DfmChatPaletteTextureCache& cache) {
    return cached_load("emote:" + std::to_string(number), emote_texture_paths(number), archives, images, cache,
                       [](const engine::Handle<engine::Image>& handle, const engine::Image& image) {
                           // A strip lower than EMOTE_FRAME_MAX_HEIGHT keeps its own height, so
                           // the frame does not reach below the image.
                           const float h = static_cast<float>(std::min(image.height, EMOTE_FRAME_MAX_HEIGHT));
                           // Bytes of the full-size picture at 4 a pixel: 128 by 32 gives 16384.
                           // The width is widened first so that the product is worked out in
                           // size_t.
                           const std::size_t level0 = std::size_t{image.width} * image.height * 4;
                           // Data after that picture is kept out of the frame search. The smaller
                           // length is taken because first() must not ask for more than the span
                           // holds.
                           const auto data = std::span<const std::uint8_t>(image.data).first(
                               std::min(level0, image.data.size()));
                           PaletteTexture t;
                           t.image = handle;
                           t.frame_size = {EMOTE_FRAME_WIDTH, h};
                           t.frame_count = detect_emote_frame_count(data, image.width, image.height);
                           t.first_frame_rect = engine::ImageRect{{0, 0}, {EMOTE_FRAME_WIDTH, h}};
                           return t;
                       });
}

const PaletteTexture* load_feeling_texture(std::uint32_t number, const Archives* archives, ImageStore& images,
                                           DfmChatPaletteTextureCache& cache) {
    // The prefix keeps feeling 5 apart from emote 5 in the shared cache. The number is captured
    // because the frame layout depends on it as well as on the image size.
    return cached_load("feeling:" + std::to_string(number), feeling_texture_paths(number), archives, images, cache,
                       [number](const engine::Handle<engine::Image>& handle, const engine::Image& image) {
                           const FeelingSheetFrames frames = feeling_sheet_frames(number, image.width, image.height);
                           PaletteTexture t;
                           t.image = handle;
                           t.frame_size = {frames.width, frames.height};
                           t.frame_count = frames.count;
                           t.first_frame_rect = engine::ImageRect{{0, 0}, {frames.width, frames.height}};
                           t.grid_columns = FEELING_GRID;
                           return t;
                       });
}

const PaletteTexture* load_whole_texture(std::string_view key, std::string_view path, const Archives* archives,
                                         ImageStore& images, DfmChatPaletteTextureCache& cache) {
    // The key alone decides what is found: once it is known, a different path under the same key
    // is not read.
    return cached_load(std::string(key), {std::string(path)}, archives, images, cache,
                       [](const engine::Handle<engine::Image>& handle, const engine::Image& image) {
                           const glm::vec2 size{static_cast<float>(image.width), static_cast<float>(image.height)};
                           return PaletteTexture{handle, size, 1, engine::ImageRect{{0, 0}, size}, 0};
                       });
}

}  // namespace yeln_client::dfm_chat_palette_ui
