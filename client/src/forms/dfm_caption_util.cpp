/*
 * Finds, writes and removes the caption that belongs to a control, looking at the control itself
 * and its direct children. Writing and removing go through form_decoration with queued commands,
 * while the queries passed in tell what exists already. Screens that write every frame go through
 * upsert_caption_if_changed, which reaches upsert_caption_on_control only when something differs.
 */
#include "forms/dfm_caption_util.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/num.hpp"
#include "engine/ui/node.hpp"

namespace yeln_client::dfm_caption_util {

namespace form_decoration = yeln_dfm_client::controller::form_decoration;

std::optional<engine::Entity> find_caption_entity(engine::Entity control, const ChildLists& children,
                                                  const CaptionEntities& captions) {
    if (captions.contains(control)) return control;
    if (const auto kids = children.get(control)) {
        for (const engine::Entity child : **kids)
            if (captions.contains(child)) return child;
    }
    return std::nullopt;
}

engine::Entity upsert_caption_on_control(engine::Commands& commands, const ChildLists& children,
                                         const CaptionEntities& captions, engine::Entity control,
                                         std::string text, std::uint8_t variant, std::uint8_t alignment,
                                         std::uint32_t color, std::optional<float> font_size, bool no_outline) {
    // The node is placed absolutely and covers the whole control, so it takes no room from the
    // control's other children. Its 100 percent sides let the caption render size it from the
    // control.
    return form_decoration::apply_caption(
        commands, control,
        yeln_dfm_client::widget::DfmCaption{.text = std::move(text),
                                            .font_size = font_size,
                                            .font = std::nullopt,
                                            .color = color,
                                            .no_outline = no_outline,
                                            .alignment = alignment,
                                            .variant = variant},
        children, captions,
        engine::Node{.position_type = engine::PositionType::Absolute,
                     .left = engine::px(0),
                     .top = engine::px(0),
                     .width = engine::percent(100),
                     .height = engine::percent(100)},
        CAPTION_Z_INDEX);
}

// The font field is not passed on, so callers should leave it unset: a set one would not equal a
// caption written here, and each call would write again.
engine::Entity upsert_caption_if_changed(engine::Commands& commands, const ChildLists& children,
                                         const CaptionEntities& captions, const CaptionValues& values,
                                         engine::Entity control, yeln_dfm_client::widget::DfmCaption caption) {
    // Counts them all instead of stopping at the first, since a control with a caption of its own
    // and one on a child counts 2 and has to be brought back to one.
    std::size_t count = captions.contains(control) ? 1 : 0;
    if (const auto kids = children.get(control)) {
        for (const engine::Entity child : **kids) count += captions.contains(child) ? 1 : 0;
    }
    if (count == 1) {
        // This cannot come back empty: a count of one means a caption in the same places that
        // find_caption_entity searches.
        const auto kept = find_caption_entity(control, children, captions);
        if (const auto value = values.get(*kept); value && **value == caption) return *kept;
    }
    return upsert_caption_on_control(commands, children, captions, control, std::move(caption.text), caption.variant,
                                     caption.alignment, caption.color, caption.font_size, caption.no_outline);
}

void clear_caption_on_control(engine::Commands& commands, const ChildLists& children, const CaptionEntities& captions,
                              engine::Entity control) {
    form_decoration::clear_caption(commands, control, children, captions);
}

std::uint32_t caption_color_from_label(const yeln_dfm_client::widget::DfmLabel* label, std::uint32_t fallback) {
    if (label == nullptr || !label->text_color) return fallback;
    // The label's colour is kept sRGB-encoded already.
    const auto& c = *label->text_color;
    const auto byte = [](double v) {
        // Channels outside 0 to 1 are cut to the byte range before the narrowing below: 1.2 gives
        // about 306 and ends as 255, and a negative value ends as 0.
        return std::clamp(engine::saturating_cast<std::int32_t>(v * 255.0), 0, 255);
    };
    return yeln_dfm_client::widget::pack_caption_color(
        static_cast<std::uint8_t>(byte(c.r)), static_cast<std::uint8_t>(byte(c.g)),
        static_cast<std::uint8_t>(byte(c.b)), static_cast<std::uint8_t>(byte(c.a)));
}

}  // namespace yeln_client::dfm_caption_util
