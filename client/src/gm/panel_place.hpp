#pragma once
// Where the game masters' panels stand: at the window's right edge, each at
// its own top, unless the radar in that corner reaches lower; then the
// panel starts just below the radar instead of covering it.

#include <algorithm>
#include <optional>

#include "engine/ecs/query.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "engine/core/text.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"

namespace yeln_client::gm_panel_place {

inline constexpr float RADAR_GAP = 6.0f;
// What a panel keeps free under it at the window's foot.
inline constexpr float FOOT_GAP = 8.0f;

using FormBoxes = engine::Query<const yeln_dfm_client::form::lifecycle::DfmFormRoot&, const engine::ComputedNode&,
                                const engine::UiGlobalTransform&>;

// The shown radar's bottom and the window's height, both in the interface's
// logical pixels; none while the radar is hidden.
struct RadarCorner {
    float radar_bottom = 0.0f;
    std::optional<float> window_height;
};

inline std::optional<RadarCorner> radar_corner(const FormBoxes& forms,
                                               const engine::Query<const engine::Window&>& windows) {
    for (auto [root, computed, transform] : forms) {
        if (!engine::text::ascii_iequals(root.form_name, "FORMRADAR.DFM") || !computed.visible) continue;
        if (computed.size.y <= 0.0f) continue;
        const float scale = computed.inverse_scale_factor;
        RadarCorner corner{(transform.translation.y + computed.size.y * 0.5f) * scale, std::nullopt};
        if (const auto window = windows.single()) corner.window_height = static_cast<float>((*window)->physical_height()) * scale;
        return corner;
    }
    return std::nullopt;
}

// A panel's top and, for one that may grow to `share` of the window's
// height, a height limit that keeps its foot inside the window.
inline void place_panel(engine::Node& next, float own_top, const std::optional<RadarCorner>& corner,
                        std::optional<float> share = std::nullopt) {
    const float top = corner ? std::max(own_top, corner->radar_bottom + RADAR_GAP) : own_top;
    next.top = engine::px(top);
    if (!share) return;
    next.max_height = corner && corner->window_height
                          ? engine::px(std::max(std::min(*share * *corner->window_height,
                                                         *corner->window_height - top - FOOT_GAP),
                                                0.0f))
                          : engine::percent(*share * 100.0f);
}

}  // namespace yeln_client::gm_panel_place
