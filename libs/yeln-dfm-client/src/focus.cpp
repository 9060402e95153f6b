#include "yeln_dfm_client/focus.hpp"

#include "engine/app/schedule.hpp"
#include "engine/ui/ui.hpp"

#include <algorithm>

namespace yeln_dfm_client::focus {

bool text_input_has_focus(const DfmFocusTarget& target, const EditQuery& edits) {
    return target.entity && edits.contains(*target.entity);
}

std::optional<engine::Entity> next_tab_focus(const DfmTabCycle& cycle, std::optional<engine::Entity> focus,
                                             bool shift) {
    const auto& boxes = cycle.boxes;
    if (boxes.empty()) return std::nullopt;
    const auto at = focus ? std::ranges::find(boxes, *focus) : boxes.end();
    if (at == boxes.end()) return shift ? boxes.back() : boxes.front();
    const auto index = static_cast<std::size_t>(at - boxes.begin());
    const std::size_t n = boxes.size();
    return boxes[shift ? (index + n - 1) % n : (index + 1) % n];
}

void tick_focus_on_click(
    engine::Res<engine::ButtonInput<engine::MouseButton>> mouse, engine::ResMut<DfmFocusTarget> target,
    engine::Query<engine::Entity, const engine::Interaction&, engine::With<DfmFocusable>,
                  engine::Changed<engine::Interaction>>
        focusable) {
    if (!mouse->just_pressed(engine::MouseButton::Left)) return;
    std::optional<engine::Entity> next;
    for (auto [entity, interaction] : focusable) {
        if (interaction == engine::Interaction::Pressed) {
            next = entity;
            break;
        }
    }
    // Written on every left press, so screens that watch the focus see each
    // click, even one that keeps it where it was.
    target.write().entity = next;
}

void add_systems(engine::App& app) {
    // Right after picking, before anything reads keys: the keys and text of
    // the frame that clicks a box belong to that box, however fast they came.
    app.add_systems(engine::PreUpdate,
                    engine::system(tick_focus_on_click).after(engine::optional_target(engine::set<engine::UiSystems::Focus>())));
}

}  // namespace yeln_dfm_client::focus
