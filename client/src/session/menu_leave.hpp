#pragma once
// The server's answer to the escape menu's leave request: a refusal tells
// the player how long the combat lasts; a consent starts the leave-world
// transition and the logout or character-list request. A lost connection
// forgets the request.

#include "engine/app/app.hpp"
#include "engine/ecs/commands.hpp"
#include "engine/ecs/system_param.hpp"
#include "core/dfm_system_message.hpp"
#include "hud/esc_menu.hpp"
#include "session/gameplay_leave.hpp"
#include "yeln_net_client/plugin.hpp"

namespace yeln_client::menu_leave {

void handle_leave_world_response(engine::Commands commands,
                                 engine::MessageReader<yeln_net_client::ServerWorldEvent> events,
                                 engine::MessageReader<yeln_net_client::WorldDisconnected> disconnected,
                                 engine::ResMut<esc_menu::PendingMenuLeave> pending,
                                 engine::ResMutOpt<dfm_system_message_ui::DfmSystemMessageState> messages,
                                 gameplay_leave::GameplayLeaveStart leave);

// Before the world flow reads the same close, so the leave already runs.
void plugin(engine::App& app);

}  // namespace yeln_client::menu_leave
