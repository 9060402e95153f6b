#pragma once
// The resurrection: the local body and the screens follow the record; the
// skills, the hotkeys and the level are left as they are.

#include "world_events/arms/local_character.hpp"
#include "yeln_protocol/social_state.hpp"

namespace yeln_client::net::server_event_apply {

struct ResurrectionContext {
    LocalBodyContext body;
    LocalCharacterScreens screens;
};

void apply_resurrected(const yeln_protocol::social_state::ResurrectedEvent& resurrected,
                       const ResurrectionContext& ctx);

}  // namespace yeln_client::net::server_event_apply
