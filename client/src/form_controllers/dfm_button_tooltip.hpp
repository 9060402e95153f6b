#pragma once
// The full caption of a hovered button whose caption does not fit it, in
// one small panel above the button, kept inside the window.

#include <cstddef>
#include <optional>

#include "engine/ecs/commands.hpp"
#include "engine/app/app.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "yeln_dfm_client/widget/caption.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_client::dfm_button_tooltip {

struct DfmButtonTooltipOverlay {
    std::optional<engine::Entity> root;
    std::optional<engine::Entity> text;
    std::optional<engine::Entity> last_button;
    bool operator==(const DfmButtonTooltipOverlay&) const = default;
};

struct DfmButtonTooltipRoot {};

inline constexpr float TOOLTIP_CHAR_WIDTH = 7.0f;
inline constexpr float TOOLTIP_FIT_SLACK = 2.0f;
inline constexpr float TOOLTIP_HEIGHT = 20.0f;
inline constexpr float TOOLTIP_GAP = 4.0f;
inline constexpr float TOOLTIP_MARGIN = 4.0f;

// Whether a caption of `chars` characters overflows a button this wide.
bool caption_overflows(std::size_t chars, float button_width);
float tooltip_width(std::size_t chars);

struct TooltipPlace {
    float left = 0.0f;
    float top = 0.0f;
    bool operator==(const TooltipPlace&) const = default;
};
// Centred above the button (logical pixels), kept within the window when
// its logical size is known.
TooltipPlace place_tooltip(float centre_x, float centre_y, float button_height, float width,
                           std::optional<std::pair<float, float>> window_size);

void tick_dfm_button_tooltips(
    engine::Commands commands, engine::ResMut<DfmButtonTooltipOverlay> overlay,
    engine::Query<const engine::Window&> windows,
    engine::Query<engine::Entity, const engine::Interaction&, const engine::ComputedNode&,
                  const engine::UiGlobalTransform&, engine::Opt<const engine::Children&>,
                  engine::With<yeln_dfm_client::widget::DfmButton>>
        buttons,
    engine::Query<const yeln_dfm_client::widget::DfmCaption&> captions,
    engine::Query<engine::Mut<engine::Node>, engine::With<DfmButtonTooltipRoot>> tooltip_roots);

// Adds the system (the start-up assembly calls it).
void add_systems(engine::App& app);

}  // namespace yeln_client::dfm_button_tooltip
