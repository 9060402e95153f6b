#pragma once
// The in-game HUD forms (hotbars, faceplate, chat, radar, bars, target,
// status) are spawned at start-up; they show only in the world, the compact
// hotbar only while the classic bars are not in use.

#include <optional>
#include <string_view>

#include "core/client_state.hpp"
#include "engine/app/app.hpp"
#include "engine/app/state.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "engine/ui/node.hpp"
#include "yeln_dfm_client/controller/hotkey.hpp"
#include "yeln_dfm_client/form/lifecycle.hpp"

namespace yeln_client::dfm_hotkey_ui {

// Whether a HUD form shows; none for a form this rule leaves alone. The name
// is a form key in any letter case.
std::optional<bool> hud_form_shown(std::string_view form_name, bool in_game, bool classic_bars);

void tick_hotkey_display_mode(
    engine::ResOpt<engine::State<client_state::ClientState>> state,
    engine::ResOpt<yeln_dfm_client::controller::hotkey::DfmHotkeyState> hotkeys,
    engine::Query<const yeln_dfm_client::form::lifecycle::DfmFormRoot&, engine::Mut<engine::Node>> roots);

// After the form loader's UI-visibility pass, whose first run shows every
// spawned form: the HUD stays hidden from the first frame.
void add_systems(engine::App& app);

}  // namespace yeln_client::dfm_hotkey_ui
