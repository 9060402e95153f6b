/*
 * Turns server messages and network errors into client log lines. The system first drains the
 * server messages: the kind picks a level, or none to drop the message, and the text is built from
 * the payload for those that will be written. Network errors follow, each at error level.
 */
#include "net/net_event_log.hpp"

#include <cstdint>

#include <fmt/format.h>

#include "core/log_target.hpp"
#include "engine/json/writer.hpp"
#include "yeln_protocol/snapshot.hpp"

namespace yeln_client {

namespace {
namespace server = yeln_protocol::server_to_client;
}  // namespace

std::optional<engine::log::Level> server_event_log_level(server::ServerKind kind) {
    using engine::log::Level;
    switch (kind) {
        case server::ServerKind::Snapshot: return Level::Info;
        case server::ServerKind::MobSnapshot:
        case server::ServerKind::MobSnapshotChunk: return Level::Debug;
        case server::ServerKind::MobTransform:
        case server::ServerKind::MobVitals:
        case server::ServerKind::PlayerTransform: return std::nullopt;
        // A kind without a case of its own lands here, so it is logged at trace level rather than
        // dropped.
        default: return Level::Trace;
    }
}

std::string server_event_log_text(const server::ServerToClient& message) {
    // An absent list counts as 0, so in this line it reads the same as an empty one.
    const auto count = [](const auto& list) { return list ? list->size() : std::size_t{0}; };
    // Both the payload type and the kind must match; a SnapshotEvent carried under another kind
    // falls through to the generic text at the end.
    if (const auto* s = std::get_if<yeln_protocol::snapshot::SnapshotEvent>(&message.payload);
        s && message.kind() == server::ServerKind::Snapshot) {
        return fmt::format("Client received Snapshot: players={}, mobs={}, npcs={}", s->players.size(), count(s->mobs),
                           count(s->npcs));
    }
    if (const auto* s = std::get_if<yeln_protocol::snapshot::MobSnapshotEvent>(&message.payload)) {
        return fmt::format("Client received MobSnapshot: scene={}, mobs={}", s->scene_id, s->mobs.size());
    }
    if (const auto* s = std::get_if<yeln_protocol::snapshot::MobSnapshotChunkEvent>(&message.payload)) {
        // The index is shown counting from one: index 0 of 4 reads 1/4. Widening before the
        // addition keeps a 32-bit maximum from wrapping to 0.
        return fmt::format("Client received MobSnapshotChunk: scene={}, chunk={}/{}, mobs={}", s->scene_id,
                           std::uint64_t{s->chunk_index} + 1, s->chunk_count, s->mobs.size());
    }
    return "Client received ServerWorldEvent: " + server::debug_text(message);
}

std::string network_error_log_line(std::string_view error) {
    std::string line = "Client received NetworkErrorEvent: ";
    engine::json::append_string(line, error);
    return line;
}

void handle_net_events_system(engine::MessageReader<yeln_net_client::ServerWorldEvent> server_events,
                              engine::MessageReader<yeln_net_client::NetworkErrorEvent> errors) {
    for (const auto& event : server_events.read()) {
        const auto level = server_event_log_level(event.message.kind());
        // The level is tested before the text is built, so a disabled level costs no formatting.
        if (level && engine::log::enabled(*level, LOG_TARGET))
            engine::log::emit(*level, LOG_TARGET, server_event_log_text(event.message));
    }
    for (const auto& error : errors.read()) engine::log::error(LOG_TARGET, "{}", network_error_log_line(error.message));
}

}  // namespace yeln_client
