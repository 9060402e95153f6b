#pragma once
// The rage state: the faceplate's rage values and focus flag.

#include "engine/ecs/system_param.hpp"
#include "yeln_dfm_client/controller/hud.hpp"
#include "yeln_protocol/social_state.hpp"

namespace yeln_client::net::server_event_apply {

struct RageContext {
    const engine::ResMut<yeln_dfm_client::controller::hud::DfmHeroHudState>& hero_hud;
};

void apply_rage(const yeln_protocol::social_state::RageStateEvent& rage, const RageContext& ctx);

}  // namespace yeln_client::net::server_event_apply
