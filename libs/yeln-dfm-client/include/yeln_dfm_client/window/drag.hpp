#pragma once
// Forms as windows: a press raises a toggled-open form and may start a drag;
// the hotbars drag by a handle or by the compact hotbar's frame grip and
// remember where they were left; every draggable form is kept inside the
// game window; Escape hides the window on top.

#include "engine/app/app.hpp"
#include <optional>
#include <string_view>

#include <glm/vec2.hpp>

#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/node_hits.hpp"
#include "engine/window/window.hpp"
#include "yeln_dfm_client/controller/hotkey.hpp"
#include "yeln_dfm_client/focus.hpp"
#include "yeln_dfm_client/form/layout_preferences.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_dfm_client/widget/skill_node.hpp"
#include "yeln_dfm_client/window.hpp"

namespace yeln_dfm_client::window {

// On nodes that drag their whole (hotbar) form.
struct DfmWindowDragHandle {};

struct DfmActiveDrag {
    std::optional<engine::Entity> form;
    std::optional<engine::Entity> companion;  // moved by the same deltas
    bool has_last_cursor = false;
    glm::vec2 last_cursor{0.0f};  // physical pixels, handle drags only
    bool clamp_to_window = false;
    bool handle_driven = false;
    bool operator==(const DfmActiveDrag&) const = default;
};

// The bottom strip no dragged form may cover, in logical pixels.
inline constexpr float BOTTOM_RESERVE = 11.0f;

// Whether to clamp, and the usable width and height in logical pixels.
struct DragBounds {
    bool clamp = false;
    float width = 0.0f;
    float height = 0.0f;
};
DragBounds usable_area(const engine::Window& window);

// A form's rectangle in logical pixels, once laid out.
struct FormRect {
    glm::vec2 top_left{0.0f};
    glm::vec2 size{0.0f};
};
std::optional<FormRect> form_rect(const engine::ComputedNode* computed, const engine::UiGlobalTransform* transform);

using ParentQuery = engine::Query<const engine::ChildOf&>;
using WindowRoots = engine::Query<engine::Entity, const form::lifecycle::DfmFormRoot&, const DfmWindowCapabilities&>;
using FormNodes = engine::Query<engine::Entity, engine::Mut<engine::Node>, engine::Opt<const engine::ComputedNode&>,
                                engine::Opt<const engine::UiGlobalTransform&>>;
using PrimaryWindow = engine::Query<const engine::Window&, engine::With<engine::PrimaryWindow>>;

// The entity or its nearest ancestor that is a form window; 32 entities at most.
std::optional<engine::Entity> walk_to_form(engine::Entity entity, const ParentQuery& parents,
                                           const WindowRoots& roots);

// Moves a form root by (dx, dy) logical pixels, clamped into the bounds when
// asked and the form's size is known. Returns whether the size was known.
bool apply_drag_delta(engine::Entity form, float dx, float dy, const DragBounds& bounds, FormNodes& nodes);

// Remembers where a start-up hotbar was dropped.
void save_active_hotbar_position(const DfmActiveDrag& drag, const engine::Window& window, const WindowRoots& roots,
                                 FormNodes& nodes, form::layout_preferences::DfmUiLayoutPreferences& prefs);

// Which forms move with the pointer at all.
bool is_hotbar_form(std::string_view form_name);
bool may_drag(const form::lifecycle::DfmFormRoot& root, const DfmWindowCapabilities& caps);

// Whether a cursor, in node-centred physical pixels, is on the compact
// hotbar's frame grip (top strip above its extra rows, or bottom edge).
bool on_compact_grip(glm::vec2 local, glm::vec2 size, float scale, std::uint32_t rows);

// Where a window may stand: its top-left kept within these corners.
struct BoundsBox {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
};
BoundsBox window_bounds(std::string_view form_name, glm::vec2 size, const DragBounds& area, std::uint32_t rows);

void tick_window_press(engine::MessageReader<engine::PointerPress> presses, engine::ResMut<DfmActiveDrag> drag,
                       engine::ResMut<form::lifecycle::DfmWindowZCounter> counter,
                       form::lifecycle::FormZIndices z_indices, engine::Res<form::lifecycle::DfmFormRegistry> registry,
                       WindowRoots roots, ParentQuery parents, engine::Query<const engine::Node&> nodes,
                       engine::Query<const widget::DfmControl&> controls,
                       engine::Query<engine::Entity, engine::With<DfmWindowDragHandle>> handles,
                       engine::Query<engine::Entity, engine::With<widget::DfmSkillNode>> skill_nodes,
                       engine::Query<engine::Entity, engine::With<widget::DfmTrackBar>> track_bars);

void tick_window_drag(engine::ResMut<DfmActiveDrag> drag, engine::MessageReader<engine::PointerDrag> drags,
                      FormNodes nodes, PrimaryWindow windows);

// A drag ends with its drag message, or at the release of a press that never moved.
void tick_window_release(engine::MessageReader<engine::PointerDragEnd> ends,
                         engine::Res<engine::ButtonInput<engine::MouseButton>> mouse, engine::ResMut<DfmActiveDrag> drag,
                         PrimaryWindow windows, WindowRoots roots, FormNodes nodes,
                         engine::ResMut<form::layout_preferences::DfmUiLayoutPreferences> prefs);

using HandleQuery = engine::Query<engine::Entity, const engine::Interaction&, engine::With<DfmWindowDragHandle>>;
// A left press on a start-up hotbar's handle or frame grip, where it shows
// under the pointer, drags the bar.
void tick_drag_handle_mouse_input(engine::Res<engine::ButtonInput<engine::MouseButton>> mouse, PrimaryWindow windows,
                                  HandleQuery handles, ParentQuery parents, WindowRoots roots,
                                  engine::ResMut<DfmActiveDrag> drag,
                                  engine::ResOpt<controller::hotkey::DfmHotkeyState> hotkeys,
                                  engine::ResMut<form::layout_preferences::DfmUiLayoutPreferences> prefs,
                                  FormNodes nodes, engine::UiNodeHits hits);

void tick_window_bounds(PrimaryWindow windows, engine::ResOpt<controller::hotkey::DfmHotkeyState> hotkeys,
                        WindowRoots roots, FormNodes nodes);

// Hides the topmost escapable toggled-open window and uses the Escape up,
// so one press closes one window and opens no menu besides.
void tick_escape_close(engine::ResMut<engine::ButtonInput<engine::KeyCode>> keys,
                       engine::Res<focus::DfmKeyboardCaptured> captured, engine::Res<focus::DfmFocusTarget> target,
                       focus::EditQuery edits,
                       engine::Query<engine::Entity, const form::lifecycle::DfmFormRoot&, const DfmWindowCapabilities&,
                                     engine::Opt<const engine::ZIndex&>, engine::Mut<engine::Node>>
                           roots,
                       engine::MessageWriter<form::lifecycle::DfmFormClosed> closed);

// Registers the drag state and this module's systems; DfmClientPlugin adds
// it.
void plugin(engine::App& app);

}  // namespace yeln_dfm_client::window
