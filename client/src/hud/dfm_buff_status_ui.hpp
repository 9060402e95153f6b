#pragma once
// The faceplates' status icon panels: the player's buffs and debuffs on its
// own faceplate, the selected target's statuses (debuffs first, at most
// eight) on the target's, each icon with its countdown. Expired statuses are
// dropped here; the panels are redrawn when the statuses, the target or the
// faceplates change, and once a second for the countdowns.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/app.hpp"
#include "engine/assets/assets.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/render/image.hpp"
#include "engine/time/time.hpp"
#include "core/buff_status.hpp"
#include "core/buff_status_icon.hpp"
#include "core/selected_target.hpp"
#include "scene/scene_state.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"
#include "yeln_dfm_client/skin/atlas_cache.hpp"
#include "yeln_dfm_client/widget/controls.hpp"

namespace yeln_client::dfm_buff_status_ui {

inline constexpr std::size_t TARGET_ICON_LIMIT = 8;
inline constexpr float SLOT_STEP = 30.0f;

struct DfmBuffStatusVisual {};

struct BuffStatusRenderKey {
    std::optional<std::string> target;
    engine::Entity hero_root;
    std::optional<engine::Entity> target_root;
    std::uint64_t revision = 0;
    std::uint64_t second = 0;
    bool operator==(const BuffStatusRenderKey&) const = default;
};

// "1m" from a minute on, else the seconds rounded up.
std::string timer_text(double remaining);
// The target's statuses as shown: debuffs first, then by expiry, at most eight.
std::vector<const DfmBuffStatusEntry*> target_slot_order(const std::vector<DfmBuffStatusEntry>& statuses);
// Five to a row, two rows.
glm::vec2 target_slot_position(std::size_t index);
// A player's character id, else a monster's id; NPCs carry no statuses.
std::optional<std::string> target_key(const net::combat_sync::SelectedTarget* selected);

// The first descendant of `root` whose control name matches (ASCII case
// ignored), depth first; the root itself is not tested.
std::optional<engine::Entity> find_named_control(engine::Entity root, std::string_view name,
                                                 const engine::Query<const engine::Children&>& children,
                                                 const engine::Query<const yeln_dfm_client::widget::DfmControl&>& controls);

struct StatusIcons {
    engine::ResOpt<scene_state::DurizIrirCatalog> catalog;
    engine::ResMut<yeln_dfm_client::skin::atlas_cache::DfmAtlasCache> atlas;
    engine::ResMut<engine::Assets<engine::Image>> images;
};

void tick_dfm_buff_status_ui(engine::Commands commands, engine::Res<engine::Time<>> time,
                             engine::ResMut<DfmBuffStatusState> state,
                             engine::Query<engine::Entity, const yeln_dfm_client::form::lifecycle::DfmFormRoot&> forms,
                             engine::Query<const engine::Children&> children,
                             engine::Query<const yeln_dfm_client::widget::DfmControl&> controls,
                             engine::ResOpt<net::combat_sync::SelectedTarget> selected,
                             engine::Query<engine::Entity, engine::With<DfmBuffStatusVisual>> visuals, StatusIcons icons,
                             engine::Local<std::optional<BuffStatusRenderKey>> key);

void plugin(engine::App& app);

}  // namespace yeln_client::dfm_buff_status_ui
