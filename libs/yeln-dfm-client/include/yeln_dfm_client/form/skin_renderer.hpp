#pragma once
// The look a form file gives a control or a form root through one of three
// skin commands, as image nodes below the control's node:
//   BkImage     "tex", x, y, w, h                one frame per button state;
//   BkImageHorz "tex", x, y, left, h, mid, right  caps and a stretched middle;
//   BkImage9    "tex", x, y, cw, ch, l, r, t, b    a frame composed once at the
//                                                  control's size.
// A node takes the first of BkImage9, BkImageHorz and BkImage that paints.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/ecs/commands.hpp"
#include "yeln_dfm/skin_config.hpp"
#include "yeln_dfm/types.hpp"
#include "yeln_dfm_client/form/renderer.hpp"
#include "yeln_dfm_client/skin/fixed_image.hpp"
#include "yeln_dfm_client/skin/nine_slice_compositor.hpp"

namespace yeln_dfm_client::form::skin_renderer {

using renderer::DfmSpawnContext;
using skin::fixed_image::DfmSkinState;

// Paints at most one skin on `control`, in the state Disabled or Normal.
void spawn_skin_for_node(engine::Commands& commands, engine::Entity control, const yeln_dfm::DfmObjectNode& node,
                         const DfmSpawnContext& context, bool disabled);

namespace nine_slice {
bool spawn(engine::Commands& commands, engine::Entity control, const yeln_dfm::DfmObjectNode& node,
           const DfmSpawnContext& context, float width, float height, DfmSkinState state);
}
namespace horizontal_slice {
bool spawn(engine::Commands& commands, engine::Entity control, const yeln_dfm::DfmObjectNode& node,
           const DfmSpawnContext& context, float width, float height, DfmSkinState state);
}
namespace fixed_image {
bool spawn(engine::Commands& commands, engine::Entity control, const yeln_dfm::DfmObjectNode& node,
           const DfmSpawnContext& context, DfmSkinState state);
}

// The texture a form names, with the archive path it was found under; a
// miss prints one "[DFM-SKIN]" line.
std::optional<std::pair<engine::Handle<engine::Image>, std::string>> load_skin_texture(
    std::string_view texture_reference, const DfmSpawnContext& context);

// The numbers among the values, in order, as f32; other values are skipped.
std::vector<float> collect_numeric_args(std::span<const yeln_dfm::DfmValue> values);

// The first nine rectangles with negative numbers as 0; none with fewer.
std::optional<skin::nine_slice_compositor::NineSourceRects> to_custom_source_rects(
    std::span<const yeln_dfm::DfmSkinRect> rects);

}  // namespace yeln_dfm_client::form::skin_renderer
