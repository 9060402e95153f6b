#pragma once
// The create screen's name field: letters only, at most 18, the first one
// upper-case; and the session flow's error line under it.

#include "engine/app/state.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/query.hpp"
#include "engine/ecs/system_param.hpp"
#include "hud/dfm_create_ui.hpp"
#include "core/pregame_screen_state.hpp"

namespace yeln_client::dfm_create_name {

inline constexpr std::uint32_t NAME_ERROR_COLOR = 0xFF4848FFu;

void tick_create_name_field(
    engine::Commands commands, engine::ResOpt<engine::State<client_state::ClientState>> state,
    engine::Res<yeln_dfm_client::form::lifecycle::DfmFormRegistry> registry,
    engine::Res<net::character_flow::CharacterCreateUiState> create,
    engine::Query<engine::Mut<yeln_dfm_client::widget::DfmEdit>, const yeln_dfm_client::widget::DfmControl&,
                  const yeln_dfm_client::widget::DfmControlOwner&>
        edits,
    dfm_create_ui::LabelQueries labels);

}  // namespace yeln_client::dfm_create_name
