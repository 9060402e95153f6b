/*
 * Turns pointer and mouse-button state into skill clicks and drags on the compact hotkey bar. Each
 * frame the system gathers a DragFrame from the UI queries and passes it to
 * step_skill_hotkey_drag, which works on plain values and leaves the entities alone. The drag
 * state goes from pressed to dragging to empty, and also holds the preview entity, which the
 * system spawns, moves and despawns. The system steps copies of its resources, sends the bar to
 * the server if it changed, and writes the copies back last.
 */
#include "skills/dfm_hotkey_drag.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/app/schedule.hpp"
#include "engine/core/text.hpp"
#include "skills/skill_nodes.hpp"

namespace yeln_client::dfm_hotkey_ui {

namespace {

namespace skill = yeln_dfm_client::controller::skill;
using Kind = DragSource::Kind;

// Without combat state a skill counts as ready. The epsilon lets a rounding remainder of a
// cooldown pass as finished.
bool cooled_down(const net::combat_sync::LocalSkillCombatState* cooldowns, std::uint32_t skill_id, double now) {
    return !cooldowns ||
           cooldowns->cooldown_remaining_seconds(skill_id, now) <= std::numeric_limits<double>::epsilon();
}

// Empties a slot of the pool; an index past it holds nothing already.
void clear_slot(yeln_dfm_client::controller::hotkey::DfmHotkeyState& hotkeys, std::uint64_t index) {
    if (index < hotkeys.slots.size()) hotkeys.slots[index].reset();
}

}  // namespace

bool can_assign_skill_to_hotkey(std::uint32_t skill_id, const skill::DfmSkillState& state,
                                const yeln_dfm_client::skill_data::DfmSkillDataBundle& data) {
    const auto learned = state.learned_levels.find(skill_id);
    if (learned == state.learned_levels.end() || learned->second == 0) return false;
    const auto def = data.definitions.find(skill_id);
    if (def == data.definitions.end()) return false;
    if (def->second.skill_type && engine::text::ascii_iequals(*def->second.skill_type, "passive")) return false;
    // A negative class is read as class 0; cast directly, -1 would wrap to 4294967295. The skill's
    // class may stand anywhere in the lineage, not just at the character's own class.
    const auto lineage = yeln_dfm_client::skill_data::class_lineage(
        state.character_class < 0 ? 0 : static_cast<std::uint32_t>(state.character_class));
    return std::ranges::find(lineage, def->second.class_id) != lineage.end();
}

std::vector<std::optional<std::uint32_t>> trimmed_hotkey_assignments(
    const std::vector<std::optional<std::uint32_t>>& pool) {
    // The search runs from the back, and base() points one past the element found. For {5, none,
    // 7, none} it stops at 7 and gives {5, none, 7}: inner gaps stay, so indexes keep their
    // meaning. With no occupied slot, base() of rend() is begin() and the result is empty.
    const auto last = std::find_if(pool.rbegin(), pool.rend(), [](const auto& s) { return s.has_value(); });
    return {pool.begin(), last.base()};
}

// The order of the checks matters: a press is recorded first, so a press and release reported in
// one frame still count as a click. A drag begun here can end only in a later frame.
DragStepResult step_skill_hotkey_drag(DfmSkillHotkeyDragState& drag, const DragFrame& frame,
                                      yeln_dfm_client::controller::hotkey::DfmHotkeyState& hotkeys,
                                      skill::DfmSkillState& skills,
                                      const yeln_dfm_client::skill_data::DfmSkillDataBundle& data,
                                      const net::combat_sync::LocalSkillCombatState* cooldowns) {
    DragStepResult result;
    if (!frame.pointer) {
        // Leaving the window drops a press and hides the preview; a drag waits for the pointer.
        drag.pressed.reset();
        result.remove_preview = drag.preview.has_value();
        return result;
    }
    const auto [x, y] = *frame.pointer;
    // A filled slot wins over a tree node. Its skill is taken as it is, while a tree skill must be
    // assignable before the press counts.
    if (frame.left_went_down) {
        std::optional<DragSource> source;
        if (frame.slot && frame.slot->second) {
            source = DragSource{Kind::HotkeySlot, *frame.slot->second, frame.slot->first};
        } else if (frame.tree_skill && can_assign_skill_to_hotkey(*frame.tree_skill, skills, data)) {
            source = DragSource{Kind::SkillWindow, *frame.tree_skill, 0};
        }
        drag.pressed.reset();
        if (source) drag.pressed = PressedSource{*source, x, y};
    }
    if (frame.left_went_up && !drag.dragging) {
        const auto pressed = std::exchange(drag.pressed, std::nullopt);
        // Assignability is tested again for a tree skill because the skill state can change
        // between press and release; a skill on the bar needs only its cooldown to be over.
        if (pressed && cooled_down(cooldowns, pressed->source.skill_id, frame.now) &&
            (pressed->source.kind == Kind::HotkeySlot ||
             can_assign_skill_to_hotkey(pressed->source.skill_id, skills, data))) {
            skills.selected_skill = pressed->source.skill_id;
            skills.pending_skill = pressed->source.skill_id;
            result.bar_click = true;
        }
        result.remove_preview = drag.preview.has_value();
        return result;
    }
    if (drag.pressed) {
        if (!frame.left_held) {
            drag.pressed.reset();
            result.remove_preview = drag.preview.has_value();
            return result;
        }
        const double dx = double{x} - drag.pressed->x, dy = double{y} - drag.pressed->y;
        // Straight-line distance from the press point: 3 by 5 pixels is about 5.8 and stays a
        // press, 4 by 5 is about 6.4 and starts the drag.
        if (std::sqrt(dx * dx + dy * dy) < DRAG_THRESHOLD_PX) return result;
        drag.dragging = drag.pressed->source;
        drag.pressed.reset();
    }
    if (!drag.dragging || !frame.left_went_up) return result;

    result.remove_preview = drag.preview.has_value();
    // The source is taken out before the drop is judged, so every return below leaves no drag
    // running.
    const DragSource source = *std::exchange(drag.dragging, std::nullopt);
    const bool assignable = can_assign_skill_to_hotkey(source.skill_id, skills, data);
    if (source.kind == Kind::SkillWindow) {
        if (!assignable || !frame.drop_index) return result;
        result.bar_changed = hotkeys.assign_skill_to_pool_index(source.skill_id, *frame.drop_index);
        return result;
    }
    // An empty drop_index never equals an index, so a drop off the bar passes this test and is
    // handled next.
    if (frame.drop_index == source.pool_index) return result;
    if (!frame.drop_index) {
        // Taking a skill off the bar is always allowed, even one that can no longer be placed.
        clear_slot(hotkeys, source.pool_index);
        result.bar_changed = true;
        return result;
    }
    // A refused move returns before the source slot is cleared, so the skill stays where it was.
    // Once the slot is cleared the bar counts as changed, whatever the assignment returns.
    if (!assignable) return result;
    clear_slot(hotkeys, source.pool_index);
    hotkeys.assign_skill_to_pool_index(source.skill_id, *frame.drop_index);
    result.bar_changed = true;
    return result;
}

}  // namespace yeln_client::dfm_hotkey_ui

// ---- the system ----------------------------------------------------------

namespace yeln_client::dfm_hotkey_ui {

namespace {

constexpr std::uint32_t COMPACT_SLOT = 20;
constexpr float PREVIEW_SIZE = 32.0f;
constexpr std::int32_t PREVIEW_Z = 10000;

}  // namespace

void tick_skill_to_hotkey_drag_drop(engine::Commands commands, DragResources r, DragQueries q,
                                    engine::MessageWriter<yeln_net_client::SendWorldMessage> send) {
    if (!r.data) return;
    DragFrame frame;
    frame.now = r.time->elapsed_secs_f64();
    const auto pointer = q.hits.pointer();
    if (pointer) frame.pointer = std::pair{pointer->physical.x, pointer->physical.y};
    frame.left_went_down = r.mouse->just_pressed(engine::MouseButton::Left);
    frame.left_held = r.mouse->pressed(engine::MouseButton::Left);
    frame.left_went_up = r.mouse->just_released(engine::MouseButton::Left);
    const auto& hotkeys_now = *r.hotkeys;
    for (auto [entity, control, owner, interaction, computed] : q.slots) {
        if (control.component_id != COMPACT_SLOT || !control.tag || !computed.visible) continue;
        const auto root = q.roots.get(owner.form_root);
        if (!root || (*root)->form_name != "FORMNEWHOTKEY.DFM") continue;
        const std::uint32_t row = yeln_dfm_client::controller::hotkey::resolve_compact_row_index(entity, q.rows, q.parents);
        if (row >= hotkeys_now.compact_rows) continue;  // a row hidden by a smaller row count
        // Ten pool entries per row: tag 3 on row 2 is index 23. The sum is made in 64 bits so that
        // a large row can't wrap.
        const std::uint64_t index = std::uint64_t{*control.tag} + 10ull * row;
        if (!frame.slot && interaction != engine::Interaction::None)
            frame.slot = std::pair{index, hotkeys_now.skill_at(index)};
        if (!frame.drop_index && frame.pointer && q.hits.under_pointer(entity)) frame.drop_index = index;
    }
    for (auto [node, interaction] : q.tree_nodes) {
        if (interaction == engine::Interaction::None) continue;
        frame.tree_skill = node.skill_id;
        break;
    }

    // Stepping copies lets the write-back at the end compare old with new, so a frame without
    // change doesn't mark the resources as changed.
    auto drag = *r.drag;
    auto hotkeys = *r.hotkeys;
    auto skills = *r.skills;
    const auto result = step_skill_hotkey_drag(drag, frame, hotkeys, skills, *r.data, r.cooldowns ? &*r.cooldowns : nullptr);
    // A drag outlives its preview when the pointer leaves the window; clearing the handle lets the
    // block below spawn a new one once the pointer is back.
    if (result.remove_preview && drag.preview) {
        commands.entity(*drag.preview).try_despawn();
        drag.preview.reset();
    }
    if (drag.dragging && pointer) {
        const float x = pointer->logical.x - PREVIEW_SIZE / 2, y = pointer->logical.y - PREVIEW_SIZE / 2;
        if (drag.preview) {
            if (auto node = q.previews.get(*drag.preview)) {
                engine::Node moved = **node;
                moved.left = engine::px(x);
                moved.top = engine::px(y);
                node->set_if_neq(moved);
            }
        } else if (r.catalog && r.catalog->archives) {
            auto& atlas = r.atlas.bypass_change_detection();
            // If no icon is loaded, preview stays empty and the next frame of the drag tries
            // again. The preview ignores picking so that it doesn't cover the slots beneath it.
            if (const auto icon = atlas.load_skill_icon(drag.dragging->skill_id, true, *r.catalog->archives,
                                                        r.images.write(), 32))
                drag.preview = commands
                                   .spawn(DfmSkillHotkeyDragPreview{}, engine::ImageNode(*icon),
                                          skill_nodes::absolute_px(x, y, PREVIEW_SIZE, PREVIEW_SIZE),
                                          engine::ZIndex{PREVIEW_Z}, engine::Pickable::ignore())
                                   .id();
        }
    }
    if (result.bar_changed)
        send.write(yeln_net_client::SendWorldMessage{
            yeln_protocol::client_to_server::SetHotkeyAssignments{trimmed_hotkey_assignments(hotkeys.slots)}});
    r.drag.set_if_neq(std::move(drag));
    r.hotkeys.set_if_neq(std::move(hotkeys));
    r.skills.set_if_neq(std::move(skills));
}

void add_drag_systems(engine::App& app) {
    app.init_resource<DfmSkillHotkeyDragState>();
    app.add_systems(engine::Update, tick_skill_to_hotkey_drag_drop);
}

}  // namespace yeln_client::dfm_hotkey_ui
