#pragma once
// How screens put text on a form control: one caption node per control,
// created or replaced, found, or removed; the caption render draws it.

#include <cstdint>
#include <optional>

#include "engine/ecs/commands.hpp"
#include "yeln_dfm_client/controller/form_decoration.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_client::dfm_caption_util {

using ChildLists = yeln_dfm_client::controller::form_decoration::ChildLists;
using CaptionEntities = yeln_dfm_client::controller::form_decoration::CaptionEntities;

inline constexpr std::int32_t CAPTION_Z_INDEX = 20;

// The control itself when it has a caption, else its first caption child.
std::optional<engine::Entity> find_caption_entity(engine::Entity control, const ChildLists& children,
                                                  const CaptionEntities& captions);

// Leaves exactly one caption on the control, with these values (and no font
// number); returns its entity.
engine::Entity upsert_caption_on_control(engine::Commands& commands, const ChildLists& children,
                                         const CaptionEntities& captions, engine::Entity control,
                                         std::string text, std::uint8_t variant, std::uint8_t alignment,
                                         std::uint32_t color, std::optional<float> font_size, bool no_outline);

using CaptionValues = engine::Query<const yeln_dfm_client::widget::DfmCaption&>;

// The same, for screens that write every frame: a control whose one caption
// already holds these values is left untouched, so nothing is marked changed.
engine::Entity upsert_caption_if_changed(engine::Commands& commands, const ChildLists& children,
                                         const CaptionEntities& captions, const CaptionValues& values,
                                         engine::Entity control, yeln_dfm_client::widget::DfmCaption caption);

void clear_caption_on_control(engine::Commands& commands, const ChildLists& children, const CaptionEntities& captions,
                              engine::Entity control);

// A label's colour as a packed caption colour; the fallback without one.
std::uint32_t caption_color_from_label(const yeln_dfm_client::widget::DfmLabel* label, std::uint32_t fallback);

}  // namespace yeln_client::dfm_caption_util
