#pragma once
// A legacy-skinned vertical scrollbar for a scrolling text area: arrow
// buttons, a shaft and a thumb kept in step with the viewport's scroll
// offset; the wheel, the buttons, shaft clicks and thumb drags scroll it.

#include <cstdint>
#include <optional>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/messages.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/render/image.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/node_hits.hpp"
#include "engine/window/window.hpp"

namespace yeln_client::dfm_scrollbar {

inline constexpr float LINE_STEP = 25.0f;      // one wheel line, one button click
inline constexpr float BUTTON_HEIGHT = 18.0f;  // at each end of the bar
inline constexpr float BAR_WIDTH = 19.0f;
inline constexpr float MIN_THUMB_LENGTH = 17.0f;

struct VerticalScrollBar {
    engine::Entity viewport;
};
struct VerticalScrollTrack {};
struct VerticalScrollShaft {};
struct VerticalScrollThumb {};
struct VerticalScrollLineButton {
    float direction = 1.0f;  // -1 up, +1 down
};
// Put by screens on the scrolled node.
struct VerticalScrollViewport {};
// Put by screens whose viewport keeps to its end (a log): the bar clears
// `following` when the player scrolls away from the end and sets it again
// when the player scrolls back down to it.
struct VerticalScrollFollow {
    bool following = true;
    bool operator==(const VerticalScrollFollow&) const = default;
};

struct VerticalScrollDrag {
    engine::Entity viewport;
    float start_cursor_y = 0.0f;  // physical pixels
    float start_scroll = 0.0f;    // logical pixels
};
struct VerticalScrollDragState {
    std::optional<VerticalScrollDrag> active;
};

struct ScrollRect {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    bool operator==(const ScrollRect&) const = default;
};
ScrollRect scrollbar_rect(glm::vec2 a, glm::vec2 b);

// Spawns the bar for `viewport` with images from `skin` (the scrollbar
// sheet); the caller places the returned root in its screen.
engine::Entity spawn_vertical_scrollbar(engine::Commands& commands, engine::Entity viewport,
                                        const engine::Handle<engine::Image>& skin, float left, float top, float height);

// Height of a wrapped text block, counting half the font size per character.
float estimate_label_block_height(std::string_view text, float font_size, float width);

// The bar's geometry for a viewport (logical pixels).
struct ScrollMetrics {
    float max_scroll = 0;    // M
    float track = 0;         // T
    float thumb_length = 0;  // L
    float shown_length = 0;  // Ls
    float free_length = 0;   // F
};
// `bar_height` logical; the viewport's heights physical with its inverse scale.
ScrollMetrics scroll_metrics(float bar_height, float viewport_height, float content_height, float viewport_inverse_scale);

// The source rectangle of an arrow button for its direction and state.
engine::ImageRect line_button_rect(float direction, engine::Interaction interaction);

using Bars = engine::Query<engine::Entity, const VerticalScrollBar&, engine::With<VerticalScrollTrack>>;
using Shafts = engine::Query<engine::Entity, engine::With<VerticalScrollShaft>>;
using Thumbs = engine::Query<engine::Entity, engine::With<VerticalScrollThumb>>;
using LineButtons =
    engine::Query<engine::Entity, const VerticalScrollLineButton&, const engine::Interaction&, engine::Mut<engine::ImageNode>>;
using ScrollNodes = engine::Query<engine::Entity, engine::Mut<engine::Node>, engine::Opt<const engine::ComputedNode&>,
                                  engine::Opt<const engine::UiGlobalTransform&>, engine::Opt<const engine::Interaction&>>;
using ScrollPositions = engine::Query<engine::Mut<engine::ScrollPosition>, engine::Opt<engine::Mut<VerticalScrollFollow>>>;
using ChildLists = engine::Query<const engine::Children&>;
using PrimaryWindows = engine::Query<const engine::Window&, engine::With<engine::PrimaryWindow>>;

// A wheel turn scrolls the list under the pointer (never one of a closed or
// covered window); the arrows, the thumb and the shaft scroll their list.
void tick_vertical_scrollbars(engine::Res<engine::ButtonInput<engine::MouseButton>> mouse, PrimaryWindows windows,
                              engine::MessageReader<engine::MouseWheel> wheel,
                              engine::ResMut<VerticalScrollDragState> drag, Bars bars, Shafts shafts, Thumbs thumbs,
                              LineButtons buttons, ScrollNodes nodes, ScrollPositions scrolls, ChildLists children,
                              engine::UiNodeHits hits);

}  // namespace yeln_client::dfm_scrollbar
