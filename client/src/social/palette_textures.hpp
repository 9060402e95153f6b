#pragma once
// The chat module's texture cache: emote strips, feeling sheets and the
// skin images of the log, each read from the archives once per key. A key
// whose every path failed is not read again during the run.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/assets/assets.hpp"
#include "engine/render/image.hpp"
#include "engine/ui/image.hpp"
#include "yeln_archive/catalog.hpp"

namespace yeln_client::dfm_chat_palette_ui {

struct PaletteTexture {
    engine::Handle<engine::Image> image;
    glm::vec2 frame_size{0.0f};
    std::uint32_t frame_count = 1;
    std::optional<engine::ImageRect> first_frame_rect;
    // Cells per row of a grid sheet; 0 for a strip whose frames lie in one row.
    std::uint32_t grid_columns = 0;
};

struct DfmChatPaletteTextureCache {
    std::map<std::string, PaletteTexture> loaded;
    std::set<std::string> failed;
};

// Any image node carrying it steps through its texture's frames.
struct ChatPaletteAnimatedIcon {
    glm::vec2 frame_size{0.0f};
    std::uint32_t frame_count = 1;
    std::uint32_t grid_columns = 0;
};
ChatPaletteAnimatedIcon animated_icon(const PaletteTexture& texture);
engine::ImageNode first_frame_image(const PaletteTexture& texture);

using ImageStore = engine::Assets<engine::Image>;
using Archives = yeln_archive::catalog::LpqCatalog;

const PaletteTexture* load_emote_texture(std::uint32_t number, const Archives* archives, ImageStore& images,
                                         DfmChatPaletteTextureCache& cache);
const PaletteTexture* load_feeling_texture(std::uint32_t number, const Archives* archives, ImageStore& images,
                                           DfmChatPaletteTextureCache& cache);
// One frame covering the whole image.
const PaletteTexture* load_whole_texture(std::string_view key, std::string_view path, const Archives* archives,
                                         ImageStore& images, DfmChatPaletteTextureCache& cache);

inline constexpr std::string_view SCROLLBAR_SKIN_PATH = "INTERFACE\\GCGENERAL\\GCSBV.DDS";
inline constexpr std::string_view GM_BADGE_PATH = "INTERFACE\\GCGENERAL\\PEERAGE-2-100000.DDS";

// The first of `paths` that reads and decodes, as a repeating sRGB image.
std::optional<engine::Handle<engine::Image>> read_skin_image(const std::vector<std::string>& paths,
                                                             const Archives* archives, ImageStore& images);

}  // namespace yeln_client::dfm_chat_palette_ui
