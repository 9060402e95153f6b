/*
 * Turns outgoing world messages into either one pending position, which a newer position replaces,
 * or a queued command that takes the pending position along. Both paths draw their number from one
 * counter under the outbox lock, so numbers and outbox state change together.
 */
#include "yeln_net_client/channels.hpp"

namespace yeln_net_client {

namespace c2s = yeln_protocol::client_to_server;

bool is_position_message(const c2s::ClientToServer& message) {
    return std::holds_alternative<c2s::Position>(message.payload);
}

bool is_position_resetting(const c2s::ClientToServer& message) {
    return std::holds_alternative<c2s::SceneTransition>(message.payload) ||
           std::holds_alternative<c2s::SceneReady>(message.payload) ||
           std::holds_alternative<c2s::GameMasterTeleport>(message.payload);
}

void ChannelBridge::send_world_message(c2s::ClientToServer message) const {
    std::optional<NetCommand> command;
    {
        std::lock_guard lock(position_outbox->mutex);
        auto& outbox = position_outbox->state;
        const std::uint64_t sequence = sequence_counter->fetch_add(1) + 1;
        if (auto* position = std::get_if<c2s::Position>(&message.payload)) {
            outbox.pending_position = SequencedPosition{std::move(*position), sequence};
            return;
        }
        std::optional<SequencedPosition> preceding;
        // Position 7 followed by an ordinary message 8 leaves as one command holding both, in that
        // order. Before a scene change or teleport the old position is dropped instead.
        if (!is_position_resetting(message)) preceding = std::move(outbox.pending_position);
        // Moving out of an optional leaves it engaged, so this reset is what empties the slot.
        outbox.pending_position.reset();
        outbox.last_control_sequence = sequence;
        command = commands::SendWorld{SequencedWorldCommand{std::move(preceding), std::move(message), sequence}};
    }
    // Sent after the lock is released; a network thread that is gone drops it.
    (void)command_sender.send(std::move(*command));
}

}  // namespace yeln_net_client
