/*
 * Shows the full caption of a hovered button in one shared panel when the caption is estimated,
 * from its character count, to be wider than the button. Each run looks for such a button, spawns
 * the panel on first need and afterwards reuses it with new text, size and place. The overlay
 * resource carries the panel's entities and the last button from one run to the next. The panel is
 * spawned hidden through commands, so a later run places and shows it. With no such button it is
 * hidden, not despawned.
 */
#include "form_controllers/dfm_button_tooltip.hpp"

#include <algorithm>

#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"

namespace yeln_client::dfm_button_tooltip {

namespace {

using yeln_dfm_client::widget::DfmCaption;

// Counts decoded characters, not bytes, so a two-byte letter widens the estimate once. A byte that
// does not decode counts as one character and is stepped over; without that step the loop could
// stay in one place for ever.
std::size_t char_count(std::string_view text) {
    std::size_t count = 0, pos = 0;
    while (pos < text.size()) {
        const std::size_t before = pos;
        if (!engine::text::decode_utf8(text, pos) || pos == before) pos = before + 1;
        ++count;
    }
    return count;
}

DfmCaption tooltip_caption(std::string text) {
    return DfmCaption{.text = std::move(text),
                      .font_size = 12.0f,
                      .font = std::nullopt,
                      .color = yeln_dfm_client::widget::pack_caption_color(0xff, 0xff, 0xff, 0xff),
                      .no_outline = false,
                      .alignment = 1,
                      .variant = 3};
}

}  // namespace

// Allows 7 pixels a character and 2 of slack: 10 characters make 70, which fits a button 68 wide
// (70 is not above 70) but overflows one of 67.
bool caption_overflows(std::size_t chars, float button_width) {
    return static_cast<double>(chars) * TOOLTIP_CHAR_WIDTH > double{button_width} + TOOLTIP_FIT_SLACK;
}

// The extra 12 equals the panel's left and right padding of 6 each. Five characters give 47,
// raised to 48; 38 give 278, and from 39 on the width stays at 280.
float tooltip_width(std::size_t chars) {
    const double w = static_cast<double>(chars) * TOOLTIP_CHAR_WIDTH + 12.0;
    return static_cast<float>(std::clamp(w, 48.0, 280.0));
}

TooltipPlace place_tooltip(float centre_x, float centre_y, float button_height, float width,
                           std::optional<std::pair<float, float>> window_size) {
    TooltipPlace place{centre_x - width / 2.0f, centre_y - button_height / 2.0f - TOOLTIP_HEIGHT - TOOLTIP_GAP};
    if (window_size) {
        // In a window smaller than the panel these limits would fall below the margin; holding
        // them at the margin keeps the panel's left and top edges in view.
        const float right = std::max(window_size->first - width - TOOLTIP_MARGIN, TOOLTIP_MARGIN);
        const float bottom = std::max(window_size->second - TOOLTIP_HEIGHT - TOOLTIP_MARGIN, TOOLTIP_MARGIN);
        place.left = std::min(std::max(place.left, TOOLTIP_MARGIN), right);
        // Near the window's top the panel is pushed down over the button: centre 20 and height 20
        // give -14, which becomes 4.
        place.top = std::min(std::max(place.top, TOOLTIP_MARGIN), bottom);
    }
    return place;
}

// The first button in query order that passes every test gets the panel and ends the run, so the
// code after the loop is reached only when none does.
void tick_dfm_button_tooltips(
    engine::Commands commands, engine::ResMut<DfmButtonTooltipOverlay> overlay,
    engine::Query<const engine::Window&> windows,
    engine::Query<engine::Entity, const engine::Interaction&, const engine::ComputedNode&,
                  const engine::UiGlobalTransform&, engine::Opt<const engine::Children&>,
                  engine::With<yeln_dfm_client::widget::DfmButton>>
        buttons,
    engine::Query<const DfmCaption&> captions,
    engine::Query<engine::Mut<engine::Node>, engine::With<DfmButtonTooltipRoot>> tooltip_roots) {
    for (auto [button, interaction, computed, transform, children] : buttons) {
        if (interaction != engine::Interaction::Hovered || children == nullptr) continue;
        const DfmCaption* caption = nullptr;
        for (engine::Entity child : *children)
            if ((caption = captions.get(child).value_or(nullptr))) break;
        if (!caption) continue;
        // Turns computed sizes and positions into logical pixels, the unit place_tooltip works in.
        const float k = computed.inverse_scale_factor;
        const std::size_t chars = char_count(caption->text);
        if (!caption_overflows(chars, computed.size.x * k)) continue;

        if (!overlay->root) {
            const engine::Entity root =
                commands
                    .spawn(DfmButtonTooltipRoot{},
                           engine::Node{.display = engine::Display::None,
                                        .position_type = engine::PositionType::Absolute,
                                        .height = engine::px(TOOLTIP_HEIGHT),
                                        .padding = engine::UiRect::px(6, 6, 0, 0),
                                        .border = engine::UiRect::zero()},
                           engine::BackgroundColor{{0.08, 0.28, 0.68, 0.96}},
                           engine::BorderColor{{0.45, 0.72, 1.0, 0.95}}, engine::ZIndex{10000},
                           // Above every form window, whatever index they climb to.
                           engine::GlobalZIndex{yeln_dfm_client::form::lifecycle::OVERLAY_GLOBAL_Z})
                    .id();
            const engine::Entity text =
                commands
                    .spawn(tooltip_caption(caption->text),
                           engine::Node{.width = engine::percent(100), .height = engine::percent(100)},
                           engine::ChildOf{root})
                    .id();
            auto& value = overlay.write();
            value.root = root;
            value.text = text;
        } else if (overlay->last_button != button && overlay->text) {
            // The text is replaced only when the button changes. last_button is cleared while no
            // button qualifies, so coming back to the same button reads its caption afresh.
            commands.entity(*overlay->text).try_insert(tooltip_caption(caption->text));
        }
        overlay.set_if_neq(DfmButtonTooltipOverlay{overlay->root, overlay->text, button});

        auto root_node = tooltip_roots.get(*overlay->root);
        if (!root_node) return;  // spawned this frame, or gone: placed next frame
        const float width = tooltip_width(chars);
        std::optional<std::pair<float, float>> window_size;
        if (const auto window = windows.single()) window_size = std::pair{(*window)->width(), (*window)->height()};
        const glm::vec2 centre = transform.translation * k;
        const auto place = place_tooltip(centre.x, centre.y, computed.size.y * k, width, window_size);
        // Edits go into a copy that is written back only if it differs, so a steady hover does not
        // mark the node changed every frame.
        engine::Node next = **root_node;
        next.width = engine::px(width);
        next.left = engine::px(place.left);
        next.top = engine::px(place.top);
        next.display = engine::Display::Flex;
        root_node->set_if_neq(next);
        return;
    }
    if (overlay->root) {
        if (auto root_node = tooltip_roots.get(*overlay->root); root_node && (*root_node)->display != engine::Display::None)
            root_node->write().display = engine::Display::None;
    }
    if (overlay->last_button) overlay.write().last_button.reset();
}

void add_systems(engine::App& app) {
    app.init_resource<DfmButtonTooltipOverlay>();
    app.add_systems(engine::Update, tick_dfm_button_tooltips);
}

}  // namespace yeln_client::dfm_button_tooltip
