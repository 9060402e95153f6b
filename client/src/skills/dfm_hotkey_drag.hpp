#pragma once
// Filling the compact hotkey bar: a skill dragged from the skill window onto
// a slot, from one slot to another (a move, not a swap) or off the bar. A
// press and release within six pixels is a click that readies the skill.
// Every change of the bar goes to the server as the whole assignment list,
// cut after its last occupied slot.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/local_skill_combat_state.hpp"
#include "engine/app/app.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/entity.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/render/image.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "engine/ui/node_hits.hpp"
#include "engine/window/window.hpp"
#include "scene/scene_state.hpp"
#include "yeln_dfm_client/controller/hotkey.hpp"
#include "yeln_dfm_client/controller/skill.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/skill_data.hpp"
#include "yeln_dfm_client/skin/atlas_cache.hpp"
#include "yeln_dfm_client/widget/controls.hpp"
#include "yeln_dfm_client/widget/skill_node.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::dfm_hotkey_ui {

// Physical pixels the pointer must travel, button held, before a press drags.
inline constexpr float DRAG_THRESHOLD_PX = 6.0f;

struct DragSource {
    enum class Kind : std::uint8_t { SkillWindow, HotkeySlot };
    Kind kind = Kind::SkillWindow;
    std::uint32_t skill_id = 0;
    std::uint64_t pool_index = 0;  // a hotkey slot's
    bool operator==(const DragSource&) const = default;
};

struct PressedSource {
    DragSource source;
    float x = 0.0f, y = 0.0f;  // pointer when the button went down, physical pixels
    bool operator==(const PressedSource&) const = default;
};

struct DfmSkillHotkeyDragState {
    std::optional<engine::Entity> preview;
    std::optional<PressedSource> pressed;
    std::optional<DragSource> dragging;
    bool operator==(const DfmSkillHotkeyDragState&) const = default;
};

// Learned, defined, not passive and of the character's lineage.
bool can_assign_skill_to_hotkey(std::uint32_t skill_id, const yeln_dfm_client::controller::skill::DfmSkillState& state,
                                const yeln_dfm_client::skill_data::DfmSkillDataBundle& data);

// The pool cut after its last occupied entry; empty when none is.
std::vector<std::optional<std::uint32_t>> trimmed_hotkey_assignments(
    const std::vector<std::optional<std::uint32_t>>& pool);

// What the pointer and the left button did this frame, and what lies under the pointer.
struct DragFrame {
    // None when the pointer is outside the game window.
    std::optional<std::pair<float, float>> pointer;
    bool left_went_down = false;
    bool left_held = false;
    bool left_went_up = false;
    // The first hovered or pressed compact slot (its pool index and skill).
    std::optional<std::pair<std::uint64_t, std::optional<std::uint32_t>>> slot;
    // The first hovered or pressed skill-tree node.
    std::optional<std::uint32_t> tree_skill;
    // The compact slot whose laid-out rectangle holds the pointer (for drops).
    std::optional<std::uint64_t> drop_index;
    double now = 0.0;  // game time, for the cooldowns
};

struct DragStepResult {
    bool bar_changed = false;       // send the trimmed list
    bool remove_preview = false;    // despawn `preview`
    bool bar_click = false;         // `selected_skill` and `pending_skill` were set
};

// One frame of the press, click, drag and drop rules; the preview entity is
// the caller's to spawn and move while `dragging` holds a source.
DragStepResult step_skill_hotkey_drag(DfmSkillHotkeyDragState& drag, const DragFrame& frame,
                                      yeln_dfm_client::controller::hotkey::DfmHotkeyState& hotkeys,
                                      yeln_dfm_client::controller::skill::DfmSkillState& skills,
                                      const yeln_dfm_client::skill_data::DfmSkillDataBundle& data,
                                      const net::combat_sync::LocalSkillCombatState* cooldowns);

struct DfmSkillHotkeyDragPreview {};

struct DragResources {
    engine::ResOpt<yeln_dfm_client::skill_data::DfmSkillDataBundle> data;
    engine::ResMut<yeln_dfm_client::controller::skill::DfmSkillState> skills;
    engine::ResMut<yeln_dfm_client::controller::hotkey::DfmHotkeyState> hotkeys;
    engine::ResMut<DfmSkillHotkeyDragState> drag;
    engine::ResOpt<net::combat_sync::LocalSkillCombatState> cooldowns;
    engine::Res<engine::ButtonInput<engine::MouseButton>> mouse;
    engine::Res<engine::Time<>> time;
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog;
    engine::ResMut<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache> atlas;
    engine::ResMut<engine::Assets<engine::Image>> images;
};

struct DragQueries {
    engine::Query<const yeln_dfm_client::form::lifecycle::DfmFormRoot&> roots;
    engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                  const yeln_dfm_client::widget::DfmControlOwner&, const engine::Interaction&,
                  const engine::ComputedNode&>
        slots;
    // A drop lands on a slot only where it shows under the pointer.
    engine::UiNodeHits hits;
    engine::Query<const yeln_dfm_client::widget::DfmSkillNode&, const engine::Interaction&> tree_nodes;
    yeln_dfm_client::controller::hotkey::RowQuery rows;
    yeln_dfm_client::controller::hotkey::ParentQuery parents;
    engine::Query<engine::Mut<engine::Node>, engine::With<DfmSkillHotkeyDragPreview>> previews;
};

void tick_skill_to_hotkey_drag_drop(engine::Commands commands, DragResources r, DragQueries q,
                                    engine::MessageWriter<yeln_net_client::SendWorldMessage> send);

void add_drag_systems(engine::App& app);

}  // namespace yeln_client::dfm_hotkey_ui
