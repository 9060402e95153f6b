#pragma once
// The compact bar's slots: the icon of the skill on each slot, a dark
// overlay of eight pieces receding while the skill cools down, and the green
// frame on the slot bound to the right mouse button (a right click on a slot
// holding an "activerb" skill binds or unbinds it).

#include <cstdint>

#include "core/local_skill_combat_state.hpp"
#include "engine/app/app.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/input/input.hpp"
#include "engine/render/image.hpp"
#include "engine/time/time.hpp"
#include "engine/ui/interaction.hpp"
#include "engine/ui/node.hpp"
#include "core/stand_in_icon.hpp"
#include "scene/scene_state.hpp"
#include "skills/hotkey_slot.hpp"
#include "yeln_dfm_client/controller/hotkey.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/skill_data.hpp"
#include "yeln_dfm_client/skin/atlas_cache.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_client::dfm_hotkey_ui {

struct DfmHotkeySlotIcon {
    bool stand_in = false;  // the archives lack the skill's icon
};
struct DfmHotkeyCooldownOverlay {
    std::uint32_t skill_id = 0;
    std::uint8_t piece = 0;  // 0-7, clockwise from the top of the right half
};
struct DfmHotkeyActiveBorder {};
// A slot whose icon file was missing: tried again once `frames_left` runs
// out, each miss doubling the wait.
struct DfmHotkeySlotIconRetry {
    std::uint32_t frames_left = 0;
    std::uint32_t wait = 1;
};

inline constexpr std::uint32_t MAX_ICON_RETRY_FRAMES = 256;

bool is_right_button_hotkey_skill(std::uint32_t skill_id, const yeln_dfm_client::skill_data::DfmSkillDataBundle& data);

// How many of the eight pieces cover the icon with `remaining` seconds left
// of a skill whose CDTime is `cd_time` (0 or none counts as 1 second).
std::uint32_t shown_cooldown_pieces(double remaining, std::optional<std::uint32_t> cd_time);

struct SlotLooks {
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog;
    engine::ResMut<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache> atlas;
    engine::ResMut<engine::Assets<engine::Image>> images;
};

struct SlotQueries {
    engine::Query<engine::Entity, const yeln_dfm_client::widget::DfmControl&,
                  const yeln_dfm_client::widget::DfmControlOwner&,
                  engine::Opt<const dfm_hotkey_slot::DfmHotkeySlotDecorated&>,
                  engine::Opt<engine::Mut<DfmHotkeySlotIconRetry>>>
        slots;
    engine::Query<const yeln_dfm_client::form::lifecycle::DfmFormRoot&> roots;
    engine::Query<const engine::Children&> children;
    yeln_dfm_client::controller::hotkey::RowQuery rows;
    yeln_dfm_client::controller::hotkey::ParentQuery parents;
    engine::Query<engine::Entity, engine::Or<engine::With<DfmHotkeySlotIcon>, engine::With<DfmHotkeyCooldownOverlay>>>
        decorations;
};

void tick_hotkey_skill_icons(engine::Commands commands,
                             engine::ResMut<yeln_dfm_client::controller::hotkey::DfmHotkeyState> hotkeys,
                             SlotLooks looks, SlotQueries q, engine::Local<stand_in_icon::StandInIcon> stand_in);

void tick_hotkey_cooldown_overlays(
    engine::Res<engine::Time<>> time, engine::ResOpt<net::combat_sync::LocalSkillCombatState> cooldowns,
    engine::ResOpt<yeln_dfm_client::skill_data::DfmSkillDataBundle> data,
    engine::Query<const DfmHotkeyCooldownOverlay&, engine::Mut<engine::Node>> pieces);

void tick_active_hotkey_skill(
    engine::Commands commands, engine::Res<engine::ButtonInput<engine::MouseButton>> mouse,
    engine::ResOpt<yeln_dfm_client::skill_data::DfmSkillDataBundle> data,
    engine::ResMut<net::combat_sync::LocalSkillCombatState> combat,
    engine::Query<engine::Entity, const dfm_hotkey_slot::DfmHotkeySlotDecorated&, const engine::Interaction&> slots,
    engine::Query<const engine::Children&> children,
    engine::Query<engine::Entity, engine::With<DfmHotkeyActiveBorder>> borders);

void add_slot_systems(engine::App& app);

}  // namespace yeln_client::dfm_hotkey_ui
