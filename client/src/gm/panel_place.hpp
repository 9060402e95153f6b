#pragma once
// Where the game masters' panels stand: at the window's right edge, each at
// its own top, unless the radar in that corner reaches lower; then the
// panel starts just below the radar instead of covering it. A tall panel
// ends above the hotbar, the system buttons and the bar over them.

#include <algorithm>
#include <optional>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/ecs/query.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "engine/core/text.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"

namespace yeln_client::gm_panel_place {

inline constexpr float RADAR_GAP = 6.0f;
// What a panel keeps free under it, above the bars below or the window's foot.
inline constexpr float FOOT_GAP = 8.0f;

using FormBoxes = engine::Query<const yeln_dfm_client::form::lifecycle::DfmFormRoot&, const engine::ComputedNode&,
                                const engine::UiGlobalTransform&>;

// The room the HUD leaves a panel's column, in the interface's logical
// pixels: the bottom of the shown radar above it, the top of the shown
// hotbar, system buttons or the bar over them below it (the highest that
// reaches into the column), and the window's height; each unknown while
// nothing tells it.
struct PanelRoom {
    std::optional<float> radar_bottom, foot, window_height;
    bool operator==(const PanelRoom&) const = default;
};

// For a panel `width` wide standing `right` from the window's right edge.
inline PanelRoom panel_room(const FormBoxes& forms, const engine::Query<const engine::Window&>& windows, float right,
                            float width) {
    PanelRoom room;
    const auto window = windows.single();
    if (!window) return room;
    for (auto [root, computed, transform] : forms) {
        if (!computed.visible || computed.size.y <= 0.0f) continue;
        const float s = computed.inverse_scale_factor;
        const glm::vec2 min = (transform.translation - computed.size * 0.5f) * s;
        const glm::vec2 max = (transform.translation + computed.size * 0.5f) * s;
        const float window_width = static_cast<float>((*window)->physical_width()) * s;
        room.window_height = static_cast<float>((*window)->physical_height()) * s;
        const float column_right = window_width - right, column_left = column_right - width;
        if (max.x <= column_left || min.x >= column_right) continue;
        const std::string_view name = root.form_name;
        if (engine::text::ascii_iequals(name, "FORMRADAR.DFM"))
            room.radar_bottom = std::max(room.radar_bottom.value_or(max.y), max.y);
        else if (engine::text::ascii_iequals(name, "FORMSYSHOTKEY.DFM") ||
                 engine::text::ascii_iequals(name, "FORMNEWHOTKEY.DFM") ||
                 engine::text::ascii_iequals(name, "FORMMISCHOTKEY.DFM"))
            room.foot = std::min(room.foot.value_or(min.y), min.y);
    }
    return room;
}

// A panel's top: its own, or just below the radar where the radar reaches
// lower. For one that may grow to `share` of the window's height, a height
// limit too, that keeps its foot above the bars below it (or inside the
// window without them): a panel over them would hide them, and their words
// would show through its backing.
inline void place_panel(engine::Node& next, float own_top, const PanelRoom& room,
                        std::optional<float> share = std::nullopt) {
    const float top = room.radar_bottom ? std::max(own_top, *room.radar_bottom + RADAR_GAP) : own_top;
    next.top = engine::px(top);
    if (!share) return;
    if (!room.window_height) {
        next.max_height = engine::percent(*share * 100.0f);
        return;
    }
    const float foot = room.foot ? std::min(*room.foot, *room.window_height) : *room.window_height;
    next.max_height = engine::px(std::max(std::min(*share * *room.window_height, foot - top - FOOT_GAP), 0.0f));
}

}  // namespace yeln_client::gm_panel_place
