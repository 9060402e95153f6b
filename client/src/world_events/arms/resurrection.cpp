/*
 * Applies the self record of a resurrection to the local body and then to the character screens,
 * so both are brought up to date from one record.
 */
#include "world_events/arms/resurrection.hpp"

#include "engine/log/log.hpp"

namespace yeln_client::net::server_event_apply {

void apply_resurrected(const yeln_protocol::social_state::ResurrectedEvent& resurrected,
                       const ResurrectionContext& ctx) {
    engine::log::info(LOG_TARGET, "Authoritative resurrection completed. mode={}", resurrected.mode);
    update_local_body(ctx.body, resurrected.self_player);
    refresh_local_character(ctx.screens, resurrected.self_player);
}

}  // namespace yeln_client::net::server_event_apply
