#pragma once
// The two composite pictures of the in-game HUD, painted on the CPU from the
// legacy DDS layers: the faceplate (portrait, HP and MP bars, cover frame,
// fury sweep) and the experience bar.

#include "engine/render/image.hpp"
#include "yeln_archive/catalog.hpp"
#include "yeln_dds/dds.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace yeln_dfm_client::controller::hud_compositor {

using Catalog = yeln_archive::catalog::LpqCatalog;
using yeln_dds::DecodedDdsImage;

// Decoded layers by upper-cased game path; grows, never shrinks.
class DecodedTextureCache {
  public:
    // The first candidate that is cached or decodes; failures are not remembered.
    const DecodedDdsImage* get_or_decode(const Catalog& catalog, std::span<const std::string> candidates);
    std::size_t size() const { return entries_.size(); }

  private:
    std::unordered_map<std::string, DecodedDdsImage> entries_;
};

// "INTERFACE\GCGENERAL\" + name, "INTERFACE\" + name, the name alone.
std::vector<std::string> hud_texture_candidates(std::string_view name);
// Where a portrait may lie, in the order tried; blank gives none.
std::vector<std::string> portrait_candidates(std::string_view portrait_path);

std::optional<DecodedDdsImage> exp_bar_texture(const Catalog& catalog, DecodedTextureCache& cache,
                                               std::string_view variant);
std::optional<engine::Image> build_exp_bar_image(const Catalog& catalog, DecodedTextureCache& cache,
                                                 std::uint32_t width, std::uint32_t height, float fraction);
void paint_scaled_exp_strip(std::span<std::uint8_t> canvas, std::uint32_t canvas_width, std::uint32_t strip_x,
                            std::uint32_t strip_width, std::uint32_t canvas_height, const DecodedDdsImage& texture,
                            std::uint32_t cell_width_limit, std::uint32_t cell_height_limit);
std::optional<engine::Image> build_hp_mp_image(const Catalog& catalog, DecodedTextureCache& cache,
                                               std::uint32_t width, std::uint32_t height, float hp, float mp,
                                               std::optional<float> fury,
                                               std::optional<std::string_view> portrait_path,
                                               const DecodedDdsImage* fallback_portrait);

// Building blocks, exposed for the HUD screens and tests.
// First filled row of a bar that fills from the bottom: rows from it down are filled.
std::uint32_t first_filled_row(float value, std::uint32_t height);
// Gradient colour of row y of a bar of `height` rows; hp picks the red stops.
std::array<std::uint8_t, 3> bar_row_colour(bool hp, std::uint32_t y, std::uint32_t height);
// Angle of (x, y) around the centre as a share of a full turn, 0 straight down,
// growing counter-clockwise on screen.
float sweep_fraction(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);

}  // namespace yeln_dfm_client::controller::hud_compositor
