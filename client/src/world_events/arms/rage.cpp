/*
 * Copies a rage record into the hero HUD state and hands it over through set_if_neq, so an
 * unchanged record writes nothing.
 */
#include "world_events/arms/rage.hpp"

#include <algorithm>
#include <utility>

namespace yeln_client::net::server_event_apply {

void apply_rage(const yeln_protocol::social_state::RageStateEvent& rage, const RageContext& ctx) {
    auto hud = *ctx.hero_hud;
    // A current of -5 is shown as 0.
    hud.rage = static_cast<double>(std::max(rage.current, 0));
    hud.max_rage = static_cast<double>(std::max(rage.maximum, 0));
    hud.focus = rage.focus_active;
    ctx.hero_hud.set_if_neq(std::move(hud));
}

}  // namespace yeln_client::net::server_event_apply
