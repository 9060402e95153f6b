/*
 * Matches incoming world events against the escape menu's pending leave request and acts on the
 * verdict of answer_leave_event: it shows a message, starts the gameplay leave, or does both.
 */
#include "session/menu_leave.hpp"

#include "engine/log/log.hpp"
#include "session/world_flow.hpp"

namespace yeln_client::menu_leave {

void handle_leave_world_response(engine::Commands commands,
                                 engine::MessageReader<yeln_net_client::ServerWorldEvent> events,
                                 engine::MessageReader<yeln_net_client::WorldDisconnected> disconnected,
                                 engine::ResMut<esc_menu::PendingMenuLeave> pending,
                                 engine::ResMutOpt<dfm_system_message_ui::DfmSystemMessageState> messages,
                                 gameplay_leave::GameplayLeaveStart leave) {
    for (const auto& event : events.read()) {
        const auto answer = esc_menu::answer_leave_event(event.message, *pending);
        if (!answer.handled) continue;
        // The request is cleared on the first handled answer, so later events of the same batch
        // are judged against an empty request.
        pending.set_if_neq(esc_menu::PendingMenuLeave{});
        if (answer.message) {
            engine::log::info(esc_menu::LOG_TARGET, "Leave refused: {}", *answer.message);
            if (messages) messages.write().push(*answer.message);
        }
        // A message and a start are independent results; an answer without a start ends here.
        if (!answer.start) continue;
        // A leave already running keeps its own destination.
        leave.entry.write().cancel();
        // Each kind other than Logout leads to character select.
        gameplay_leave::start_gameplay_leave(commands, leave,
                                             *answer.start == esc_menu::MenuLeaveKind::Logout
                                                 ? gameplay_leave::GameplayLeaveDestination::Login
                                                 : gameplay_leave::GameplayLeaveDestination::CharacterSelect);
    }
    // Checked after the loop, so an answer that arrives in the same frame as the disconnect still
    // meets the pending request.
    if (!disconnected.read().is_empty()) pending.set_if_neq(esc_menu::PendingMenuLeave{});
}

void plugin(engine::App& app) {
    app.add_systems(engine::Update,
                    engine::system(handle_leave_world_response).before(net::world_flow::world_connection_state_listener));
}

}  // namespace yeln_client::menu_leave
