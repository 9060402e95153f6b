/*
 * Spawns a vertical scrollbar as a small tree of UI nodes and drives every such bar from one
 * system. Each tick reads the cursor, the wheel and the left button once, then goes through the
 * bars: the layout gives the metrics, input moves the viewport's scroll offset, and the thumb is
 * placed from the offset that results. The thumb's position is thus only derived; the offset on
 * the viewport node is what counts. One drag state is shared by all bars and tells them apart by
 * viewport entity.
 */
#include "forms/dfm_scrollbar.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/core/num.hpp"
#include "engine/core/text.hpp"

namespace yeln_client::dfm_scrollbar {

namespace {

// Edges in the pixels of the skin sheet, not a corner with a size: {19, 0, 38, 18} is 19 wide and
// 18 high.
struct Rect4 {
    float x0, y0, x1, y1;
};
// Normal, hovered, pressed.
constexpr Rect4 UP_RECTS[] = {{0, 0, 19, 18}, {19, 0, 38, 18}, {0, 18, 19, 36}};
// Must keep the order of UP_RECTS, since line_button_rect indexes both arrays with the same state
// number.
constexpr Rect4 DOWN_RECTS[] = {{38, 0, 57, 18}, {57, 0, 76, 18}, {38, 18, 57, 36}};
constexpr Rect4 THUMB_RECT{80, 5, 90, 15};

engine::ImageRect image_rect(const Rect4& r) {
    return {{r.x0, r.y0}, {r.x1, r.y1}};
}

engine::ImageNode skin_image(const engine::Handle<engine::Image>& skin, const Rect4& r) {
    engine::ImageNode image(skin);
    image.rect = image_rect(r);
    return image;
}

// Sides not named here keep the node's defaults; callers that pin the bottom edge pass an
// automatic top or height and set `bottom` afterwards.
engine::Node absolute(engine::Val left, engine::Val top, engine::Val width, engine::Val height) {
    return engine::Node{
        .position_type = engine::PositionType::Absolute, .left = left, .top = top, .width = width, .height = height};
}

// The first descendant, depth first in child order, that `wanted` accepts.
std::optional<engine::Entity> find_descendant(engine::Entity root, const ChildLists& children,
                                              const std::function<bool(engine::Entity)>& wanted) {
    // The root itself is never tested. Children are pushed last to first so that the first is
    // popped first: for children A and B the stack holds B, A, and A's own children then go on top
    // of B.
    std::vector<engine::Entity> stack;
    const auto push_children = [&](engine::Entity e) {
        if (const auto kids = children.get(e)) {
            const auto list = (*kids)->entities();
            for (auto it = list.rbegin(); it != list.rend(); ++it) stack.push_back(*it);
        }
    };
    push_children(root);
    while (!stack.empty()) {
        const engine::Entity e = stack.back();
        stack.pop_back();
        if (wanted(e)) return e;
        push_children(e);
    }
    return std::nullopt;
}

// NaN becomes 0 because std::clamp would pass it through, and the upper bound is raised to at
// least 0 because std::clamp needs low <= high.
float clamp_scroll(float y, float max_scroll) {
    return std::clamp(std::isnan(y) ? 0.0f : y, 0.0f, std::max(max_scroll, 0.0f));
}

bool is_pressed(const engine::Interaction* interaction) {
    return interaction != nullptr && *interaction == engine::Interaction::Pressed;
}

}  // namespace

// Takes any two opposite corners: (10, 50) and (30, 20) give min (10, 20) and max (30, 50).
ScrollRect scrollbar_rect(glm::vec2 a, glm::vec2 b) {
    return {glm::min(a, b), glm::max(a, b)};
}

float estimate_label_block_height(std::string_view text, float font_size, float width) {
    // A character counts as half the font size wide, at least 1 pixel. Font size 12 and width 100
    // give floor(100 / 6) = 16 columns; 40 characters then need 3 lines of 15 pixels, so 45. At
    // least one column is kept, or the division in end_line would be by zero.
    const double per_line = std::floor(double{width} / std::max(0.5 * font_size, 1.0));
    const std::uint64_t columns = std::max<std::uint64_t>(engine::saturating_cast<std::uint64_t>(per_line), 1);
    std::uint64_t lines = 0, characters = 0;
    // Rounds up to whole wrapped lines; an empty line still takes one.
    const auto end_line = [&] { lines += std::max<std::uint64_t>((characters + columns - 1) / columns, 1); };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            end_line();
            characters = 0;
        } else if ((c & 0xC0) != 0x80) {
            ++characters;  // one per scalar value: continuation bytes are not counted
        }
    }
    // The last line has no newline to close it, so it is counted here. Empty text therefore gives
    // one line, and text ending in a newline gets an extra empty one.
    end_line();
    const double line_height = 1.25 * font_size;
    return static_cast<float>(std::max(static_cast<double>(std::max<std::uint64_t>(lines, 1)) * line_height, line_height));
}

// Example: bar 200, viewport 200 and content 800 physical, inverse scale 0.5. The scroll range is
// 300, the track 200 - 36 = 164, the visible share 100 / 400, the thumb 41 and the free length
// 123.
ScrollMetrics scroll_metrics(float bar_height, float viewport_height, float content_height, float sv) {
    ScrollMetrics m;
    m.max_scroll = std::max((content_height - viewport_height) * sv, 0.0f);
    m.track = std::max(bar_height - 2 * BUTTON_HEIGHT, 0.0f);
    const float visible = viewport_height * sv;
    // An empty viewport with empty content would divide zero by zero; it counts as fully visible
    // instead.
    const float share = visible + m.max_scroll > 0 ? std::min(visible / (visible + m.max_scroll), 1.0f) : 1.0f;
    m.thumb_length = std::max(share * m.track, MIN_THUMB_LENGTH);
    // The minimum length can exceed a short track: a bar of 46 leaves a track of 10, so the thumb
    // is shown 10 long with no free length. Callers must check free_length before dividing by it.
    m.shown_length = std::min(m.thumb_length, m.track);
    m.free_length = std::max(m.track - m.shown_length, 0.0f);
    return m;
}

engine::ImageRect line_button_rect(float direction, engine::Interaction interaction) {
    const auto& rects = direction < 0 ? UP_RECTS : DOWN_RECTS;
    const std::size_t state = interaction == engine::Interaction::Pressed   ? 2
                              : interaction == engine::Interaction::Hovered ? 1
                                                                            : 0;
    return image_rect(rects[state]);
}

engine::Entity spawn_vertical_scrollbar(engine::Commands& commands, engine::Entity viewport,
                                        const engine::Handle<engine::Image>& skin, float left, float top, float height) {
    // The buttons, shaft and thumb each carry an Interaction because the tick finds presses
    // through it. The thumb lies one z-index above the shaft it covers.
    const auto root = commands
                          .spawn(VerticalScrollBar{viewport}, VerticalScrollTrack{}, engine::Interaction::None,
                                 absolute(engine::px(left), engine::px(top), engine::px(BAR_WIDTH), engine::px(height)),
                                 engine::ZIndex{85})
                          .id();
    commands.spawn(VerticalScrollLineButton{-1.0f}, skin_image(skin, UP_RECTS[0]), engine::Interaction::None,
                   absolute(engine::px(0), engine::px(0), engine::px(19), engine::px(18)), engine::ZIndex{86},
                   engine::ChildOf{root});
    // Pinned by its bottom edge with an automatic top, so it stays at the lower end whatever the
    // bar's height.
    engine::Node down = absolute(engine::px(0), engine::auto_val(), engine::px(19), engine::px(18));
    down.bottom = engine::px(0);
    commands.spawn(VerticalScrollLineButton{1.0f}, skin_image(skin, DOWN_RECTS[0]), engine::Interaction::None, down,
                   engine::ZIndex{86}, engine::ChildOf{root});
    // Top and bottom are both fixed and the height is automatic, so the shaft fills what lies
    // between the buttons.
    engine::Node shaft = absolute(engine::px(3), engine::px(BUTTON_HEIGHT), engine::px(13), engine::auto_val());
    shaft.bottom = engine::px(BUTTON_HEIGHT);
    commands.spawn(VerticalScrollShaft{}, engine::Interaction::None, shaft,
                   engine::BackgroundColor{{0.18, 0.13, 0.07, 1.0}}, engine::ZIndex{86}, engine::ChildOf{root});
    // Height and top are only starting values; the tick replaces them once the bar and its
    // viewport have a layout.
    commands.spawn(VerticalScrollThumb{}, skin_image(skin, THUMB_RECT), engine::Interaction::None,
                   absolute(engine::px(3), engine::px(BUTTON_HEIGHT), engine::px(13), engine::px(MIN_THUMB_LENGTH)),
                   engine::ZIndex{87}, engine::ChildOf{root});
    return root;
}

void tick_vertical_scrollbars(engine::Res<engine::ButtonInput<engine::MouseButton>> mouse, PrimaryWindows windows,
                              engine::MessageReader<engine::MouseWheel> wheel,
                              engine::ResMut<VerticalScrollDragState> drag, Bars bars, Shafts shafts, Thumbs thumbs,
                              LineButtons buttons, ScrollNodes nodes, ScrollPositions scrolls, ChildLists children,
                              engine::UiNodeHits hits) {
    const auto window = windows.single();
    if (!window) return;
    const engine::Window& primary = **window;
    const auto cursor = primary.physical_cursor_position();
    // The cursor is dereferenced further down only behind `inside`, which also holds that it
    // exists.
    const bool inside = cursor && cursor->x >= 0 && cursor->y >= 0 && cursor->x < float(primary.physical_width()) &&
                        cursor->y < float(primary.physical_height());

    float wheel_delta = 0.0f;
    for (const auto& message : wheel.read())
        wheel_delta += message.unit == engine::MouseScrollUnit::Line ? message.y * LINE_STEP : message.y;
    // A positive wheel y moves towards the top, hence a smaller offset: one line of -1 becomes
    // +25.
    wheel_delta = -wheel_delta;
    // True for one frame only, so holding an arrow does not repeat. The pressed node must already
    // show Pressed in that same frame, or the click is missed.
    const bool pressed_now = mouse->just_pressed(engine::MouseButton::Left);
    // Done before the bars are visited, so a drag released this frame moves nothing more.
    if (mouse->just_released(engine::MouseButton::Left) && drag->active) drag.write().active.reset();

    for (auto [bar_entity, bar] : bars) {
        const auto shaft = find_descendant(bar_entity, children, [&](engine::Entity e) { return shafts.contains(e); });
        const auto thumb = find_descendant(bar_entity, children, [&](engine::Entity e) { return thumbs.contains(e); });
        const auto root = nodes.get(bar_entity);
        const auto view = nodes.get(bar.viewport);
        if (!root || !view) continue;
        const auto& [re, root_node, root_computed, root_transform, root_interaction] = *root;
        const auto& [ve, view_node, view_computed, view_transform, view_interaction] = *view;
        if (!root_computed || !root_transform || !view_computed || !view_transform) continue;

        const float s = root_computed->inverse_scale_factor;
        const float bar_height = root_computed->size.y * s;
        // Still in physical pixels, unlike bar_height; the shaft branch scales it.
        const float centre_y = root_transform->translation.y;
        const ScrollMetrics m = scroll_metrics(bar_height, view_computed->size.y, view_computed->content_size.y,
                                               view_computed->inverse_scale_factor);
        auto scrolled = scrolls.get(bar.viewport);
        // Reads the offset afresh on each call, so the thumb placed below already reflects this
        // tick's scrolling. A viewport without a scroll position reads as 0 and scroll_to leaves
        // it alone.
        const auto scroll_y = [&] { return scrolled ? std::get<0>(*scrolled).get().offset.y : 0.0f; };
        const auto scroll_to = [&](float y) {
            if (!scrolled) return;
            auto& [scroll, follow] = *scrolled;
            auto position = scroll.get();
            position.offset.y = clamp_scroll(y, m.max_scroll);
            scroll.set_if_neq(position);
            // Half a pixel of slack absorbs rounding: with a range of 300, an offset of 299.6
            // follows and 299 does not.
            if (follow) follow.set_if_neq(VerticalScrollFollow{position.offset.y >= m.max_scroll - 0.5f});
        };
        const bool scroll = scrolled.has_value();

        if (inside && wheel_delta != 0.0f && m.max_scroll > 0 && hits.under_pointer(bar.viewport))
            scroll_to(scroll_y() + wheel_delta);

        if (drag->active) {
            const auto& held = *drag->active;
            // Computed from where the drag began, not from the last frame, so rounding does not
            // build up. With a range of 300, a free length of 123 and scale 1, moving 41 pixels
            // adds 100. Outside the window the drag is kept but stands still.
            if (held.viewport == bar.viewport && inside && m.free_length > 0)
                scroll_to(m.max_scroll / m.free_length * s * (cursor->y - held.start_cursor_y) + held.start_scroll);
        } else if (pressed_now) {
            const auto button = find_descendant(bar_entity, children, [&](engine::Entity e) {
                const auto b = buttons.get(e);
                return b && std::get<2>(*b) == engine::Interaction::Pressed;
            });
            const auto pressed = [&](std::optional<engine::Entity> e) {
                if (!e) return false;
                const auto n = nodes.get(*e);
                return n && is_pressed(std::get<4>(*n));
            };
            if (button) {
                scroll_to(scroll_y() + std::get<1>(*buttons.get(*button)).direction * LINE_STEP);
            } else if (pressed(thumb) && inside) {
                if (scroll) drag.write().active = VerticalScrollDrag{bar.viewport, cursor->y, scroll_y()};
            } else if (pressed(shaft) && inside && m.free_length > 0 && scroll) {
                const float top_of_bar = centre_y * s - bar_height / 2;
                // Puts the thumb's middle under the cursor. For a bar of 200 at the window's top
                // and a thumb of 41, a click at 100 gives (100 - 18 - 20.5) / 123 = 0.5, half the
                // range.
                const float q = std::clamp(
                    (cursor->y * s - top_of_bar - BUTTON_HEIGHT - m.shown_length / 2) / m.free_length, 0.0f, 1.0f);
                scroll_to(q * m.max_scroll);
                // Starts a drag from the offset just set, so the thumb can be pulled on without a
                // second press.
                drag.write().active = VerticalScrollDrag{bar.viewport, cursor->y, scroll_y()};
            }
        }

        if (!thumb) continue;
        auto thumb_node = nodes.get(*thumb);
        if (!thumb_node) continue;
        auto& layout = std::get<1>(*thumb_node);
        // Edited as a copy and stored only if different, so an unmoved thumb is not marked as
        // changed.
        engine::Node placed = *layout;
        // A bar of 36 pixels or less is all buttons. The other branch sets Flex again, so the
        // thumb returns when the bar grows.
        if (m.track <= 0) {
            placed.display = engine::Display::None;
        } else {
            placed.display = engine::Display::Flex;
            // Content that fits gets a thumb as long as the track, which also keeps a zero range
            // out of the division below.
            if (m.max_scroll <= 0) {
                placed.height = engine::px(m.track);
                placed.top = engine::px(BUTTON_HEIGHT);
            } else {
                placed.height = engine::px(m.shown_length);
                // With a free length of 123 and an offset of 150 out of 300, the top is 18 + 61.5
                // = 79.5.
                placed.top = engine::px(BUTTON_HEIGHT + m.free_length * scroll_y() / m.max_scroll);
            }
        }
        layout.set_if_neq(placed);
    }

    // Goes over the arrow buttons directly, so their images follow hover and press even for a bar
    // skipped above.
    for (auto [entity, button, interaction, image] : buttons) {
        engine::ImageNode shown = *image;
        shown.rect = line_button_rect(button.direction, interaction);
        image.set_if_neq(std::move(shown));
    }
}

}  // namespace yeln_client::dfm_scrollbar
