#pragma once
// Keyboard focus: the one control that takes typed keys, moved by left
// clicks, and the flag with which a screen keeps every key from the edit
// boxes and the game keys alike.

#include "engine/app/app.hpp"
#include <optional>
#include <vector>

#include "engine/ecs/entity.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/interaction.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_dfm_client::focus {

// On every node that can take focus (every edit box).
struct DfmFocusable {};

// None: keys go to the game.
struct DfmFocusTarget {
    std::optional<engine::Entity> entity;
    bool operator==(const DfmFocusTarget&) const = default;
};

// While set, no edit box takes keys and no game key acts.
struct DfmKeyboardCaptured {
    bool captured = false;
    bool operator==(const DfmKeyboardCaptured&) const = default;
};

// The boxes Tab walks through, in order, set by the screen that owns them
// (the login form's two boxes); empty: Tab moves no focus.
struct DfmTabCycle {
    std::vector<engine::Entity> boxes;
    bool operator==(const DfmTabCycle&) const = default;
};

// Where Tab moves the focus: to the box after the focused one (before it with
// Shift), around the end; from outside the cycle to its first box (its last
// with Shift). None when the cycle is empty.
std::optional<engine::Entity> next_tab_focus(const DfmTabCycle& cycle, std::optional<engine::Entity> focus,
                                             bool shift);

using EditQuery = engine::Query<engine::Entity, engine::With<widget::DfmEdit>>;

// Whether typed keys belong to an edit box rather than the game. A target
// that has been despawned counts as no focus.
bool text_input_has_focus(const DfmFocusTarget& target, const EditQuery& edits);

// In frames with a left press: the first focusable node pressed this frame
// takes the focus; a press anywhere else takes it away.
void tick_focus_on_click(
    engine::Res<engine::ButtonInput<engine::MouseButton>> mouse, engine::ResMut<DfmFocusTarget> target,
    engine::Query<engine::Entity, const engine::Interaction&, engine::With<DfmFocusable>,
                  engine::Changed<engine::Interaction>>
        focusable);

// Adds this module's systems to the frame (the form plugin calls it).
void add_systems(engine::App& app);

}  // namespace yeln_dfm_client::focus
