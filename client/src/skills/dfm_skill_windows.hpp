#pragma once
// The skill and class windows side by side: the class window opens centred
// with the skill window in the game window, and sits docked to the right of
// the skill window's tree panel every frame no window is being dragged.

#include <optional>
#include <span>

#include "engine/app/app.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/ui/node.hpp"
#include "engine/window/window.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_dfm_client/window/drag.hpp"

namespace yeln_client::dfm_skill_windows {

struct TreeMetrics {
    bool found = false;
    float left = 0.0f, width = 0.0f;
};

// The class window's left: right of the tree panel (40 and 219 wide when the
// panel is missing) plus how far its own children stick out to the left.
float docked_class_left(float skill_left, const TreeMetrics& tree, float left_overflow);

// How far the leftmost child (by pixel left) sticks out left of its form; 0 when none does.
float form_left_overflow(std::span<const engine::Val> child_lefts);

struct SnappedWindows {
    float skill_left = 0.0f, class_left = 0.0f, top = 0.0f;
    bool operator==(const SnappedWindows&) const = default;
};
// Both windows centred together in a logical window; none when either has no width.
std::optional<SnappedWindows> snap_skill_and_class(float window_width, float window_height, float skill_width,
                                                   float skill_height, float class_width, float class_height);

using Roots = engine::Query<engine::Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&>;
using Nodes = engine::Query<engine::Mut<engine::Node>>;
using ChildLists = engine::Query<const engine::Children&>;
using Controls = engine::Query<const yeln_dfm_client::widget::DfmControl&>;

void tick_snap_skill_class_windows(Roots roots, engine::Query<const engine::Window&> windows, Nodes nodes,
                                   engine::Local<bool> was_visible);

void tick_skill_window_docking(engine::ResOpt<yeln_dfm_client::window::DfmActiveDrag> drag,
                               engine::ResOpt<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry, Nodes nodes,
                               ChildLists children, Controls controls);

void add_systems(engine::App& app);

}  // namespace yeln_client::dfm_skill_windows
