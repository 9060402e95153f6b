// g++ 12 misreads the runtime's coroutine frame allocator as a mismatched
// new/delete pair; the frames are allocated and freed by the same class.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "task/world_session.hpp"

#include <boost/asio.hpp>

#include "engine/log/log.hpp"
#include "yeln_net_client/websocket/ws_url.hpp"

namespace yeln_net_client::task {

namespace asio = boost::asio;
namespace c2s = yeln_protocol::client_to_server;
namespace s2c = yeln_protocol::server_to_client;

namespace {
constexpr std::string_view LOG_TARGET = "yeln_net_client::websocket";
// Errors come back as a tuple value instead of an exception, so a cancelled timer wait resumes its
// coroutine normally.
constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);
}  // namespace

// A caller must recheck its own state after this returns, since the return does not say whether a
// notification or the deadline ended the wait. Setting the expiry cancels any wait already running
// on the timer, so a Wake serves one waiter at a time.
asio::awaitable<void> Wake::wait_until(std::chrono::steady_clock::time_point deadline) {
    if (pending_) {
        pending_ = false;
        co_return;
    }
    timer_.expires_at(deadline);
    auto [ec] = co_await timer_.async_wait(tuple_awaitable);
    (void)ec;
    // notify() sets the flag before cancelling the timer; left set, it would make the next wait
    // return at once for a notification already handled.
    pending_ = false;
}

// Picks the highest sequence above `last_sent` from the carried position and the slot. With
// last_sent 4, preceding 5 and control 8, a slot at 7 wins and is marked seen. A slot at 9 is
// newer than the control, so 5 is returned and 9 stays unseen for the writer to send afterwards.
std::optional<SequencedPosition> position_before_control(const PositionSlot& slot, std::uint64_t& seen_version,
                                                         std::uint64_t control_sequence,
                                                         const std::optional<SequencedPosition>& preceding,
                                                         std::uint64_t last_sent) {
    std::optional<SequencedPosition> slot_candidate;
    const bool slot_closed = slot.writers == 0;
    if (!slot_closed && slot.version != seen_version) {
        // An empty slot is marked seen too, as it holds nothing to send later.
        if (!slot.value || slot.value->sequence < control_sequence) seen_version = slot.version;
        if (slot.value && slot.value->sequence < control_sequence) slot_candidate = slot.value;
    }
    std::optional<SequencedPosition> best;
    const std::optional<SequencedPosition>* candidates[] = {&preceding, &slot_candidate};
    for (const auto* candidate : candidates) {
        if (!*candidate || (*candidate)->sequence <= last_sent) continue;
        // Later candidates win ties: the slot's copy is the newer write.
        if (!best || (*candidate)->sequence >= best->sequence) best = *candidate;
    }
    return best;
}

namespace {

asio::awaitable<bool> send_position_frame(websocket::Connection& connection, const SequencedPosition& position) {
    const auto text = c2s::encode_client_message(c2s::ClientToServer{position.position});
    auto sent = co_await connection.send_text(text);
    if (!sent) {
        engine::log::warn(LOG_TARGET, "WS position write failed: {}", sent.error());
        co_return false;
    }
    co_return true;
}

}  // namespace

// Each pass handles at most one source and then starts again from the top, so a shutdown is
// noticed between commands and waiting controls go ahead of slot positions. Anything queued before
// the wake is installed is still found, because the loop inspects the shared state before it first
// waits.
asio::awaitable<void> run_writer(std::shared_ptr<websocket::Connection> connection, std::shared_ptr<Shutdown> shutdown,
                                 std::shared_ptr<CommandQueue> queue, std::shared_ptr<PositionSlot> slot,
                                 SteadyNow now) {
    auto wake = std::make_shared<Wake>(co_await asio::this_coro::executor);
    shutdown->wake = wake;
    queue->wake = wake;
    slot->wake = wake;
    std::uint64_t last_sent = 0;
    std::uint64_t seen_version = 0;
    KeepaliveSchedule keepalive(now());
    for (;;) {
        // Sources in fixed priority: shutdown, controls, the position slot, the keepalive.
        if (shutdown->fired || shutdown->senders == 0) break;
        if (!queue->items.empty()) {
            SequencedWorldCommand command = std::move(queue->items.front());
            queue->items.pop_front();
            // The whole command is dropped here, including any preceding position it carries.
            if (std::holds_alternative<c2s::Position>(command.message.payload)) {
                engine::log::error(LOG_TARGET, "Rejected position routed through disabled FIFO control path");
                continue;
            }
            auto before = position_before_control(*slot, seen_version, command.sequence, command.preceding_position,
                                                  last_sent);
            if (before) {
                if (!co_await send_position_frame(*connection, *before)) break;
                // Advanced only after a successful send; it keeps the same or an older position
                // from going out again through the slot or a later control.
                last_sent = before->sequence;
            }
            auto sent = co_await connection->send_text(c2s::encode_client_message(command.message));
            if (!sent) {
                engine::log::warn(LOG_TARGET, "WS write failed: {}", sent.error());
                break;
            }
            continue;
        }
        // Tested only once the queue is empty, so commands accepted before the sender closed are
        // still written.
        if (queue->closed) break;
        if (slot->version != seen_version) {
            // The version is recorded and the value copied before the send suspends. A write that
            // lands during the send then shows a different version and is picked up on the next
            // pass.
            seen_version = slot->version;
            const auto position = slot->value;
            if (position && position->sequence > last_sent) {
                if (!co_await send_position_frame(*connection, *position)) break;
                last_sent = position->sequence;
            }
            continue;
        }
        // Comes after the version check, so the last writer's final position is handled before the
        // loop ends.
        if (slot->writers == 0) break;
        if (const auto taken = now(); keepalive.due(taken)) {
            // The next tick counts from the time taken, not from the missed due time: a tick due
            // at 10 s but taken at 25 s makes the next one due at 35 s.
            keepalive.taken(taken);
            auto pinged = co_await connection->ping();
            if (!pinged) {
                engine::log::warn(LOG_TARGET, "WS keepalive ping failed: {}", pinged.error());
                break;
            }
            continue;
        }
        co_await wake->wait_until(keepalive.next());
    }
    // Both flags are set before close() can suspend, so from here QueueSender::send returns false
    // and SlotWriter::has_reader reports no reader.
    queue->reader_gone = true;
    slot->reader_gone = true;
    co_await connection->close();
}

namespace {

// True for messages after which unsent positions must be discarded. A PlayerPosition counts only
// when it names this session's own character; other players' movements leave the pending position
// alone.
bool resets_position(const s2c::ServerToClient& message, const yeln_types::CharacterId& character) {
    switch (message.kind()) {
        case s2c::ServerKind::Snapshot:
        case s2c::ServerKind::Resurrected:
        case s2c::ServerKind::SceneTransitionAccepted:
        case s2c::ServerKind::SceneTransitionRejected:
            return true;
        case s2c::ServerKind::PlayerPosition: {
            const auto& event = std::get<yeln_protocol::presence::PlayerPositionEvent>(message.payload);
            return event.player.character.id == character.to_string();
        }
        default:
            return false;
    }
}

}  // namespace

// Reads until the stream ends, fails or closes, the world closes, or the generation moves on.
// Every exit from the loop reaches fire(), which stops the writer.
asio::awaitable<void> run_reader(std::shared_ptr<websocket::Connection> connection, Sender<NetEvent> events,
                                 std::shared_ptr<std::atomic<std::uint64_t>> generation,
                                 std::uint64_t session_generation, yeln_types::CharacterId character, SlotWriter slot,
                                 std::shared_ptr<PositionOutbox> outbox, ShutdownSender shutdown) {
    for (;;) {
        auto item = co_await connection->read();
        if (item.kind == websocket::FrameKind::End) break;
        // A changed generation means this session has been superseded, so its frame is discarded
        // without an event.
        if (generation->load() != session_generation) break;
        if (item.kind == websocket::FrameKind::Error) {
            engine::log::warn(LOG_TARGET, "WS read error: {}", item.error);
            break;
        }
        // A refused message ends the session like a read error, and the game
        // is told why: the player's sentence depends on it.
        if (item.kind == websocket::FrameKind::TooLarge) {
            engine::log::warn(LOG_TARGET, "WS read error: {}", item.error);
            (void)events.send(NetworkErrorEvent{std::string(OVERSIZED_PAYLOAD_PREFIX) + "the message is larger than " +
                                                std::to_string(websocket::MAX_MESSAGE_BYTES >> 20) + " MiB"});
            break;
        }
        if (item.kind == websocket::FrameKind::Unreadable) {
            engine::log::warn(LOG_TARGET, "WS parse error: {}", item.error);
            (void)events.send(NetworkErrorEvent{std::string(MALFORMED_PAYLOAD_PREFIX) + item.error});
            break;
        }
        if (item.kind == websocket::FrameKind::Close) {
            engine::log::info(LOG_TARGET, "WS stream closed by server");
            break;
        }
        if (item.kind != websocket::FrameKind::Text) continue;
        auto message = s2c::decode_server_message(item.payload);
        if (!message) {
            engine::log::warn(LOG_TARGET, "WS parse error: {}", message.error().message());
            (void)events.send(NetworkErrorEvent{std::string(MALFORMED_PAYLOAD_PREFIX) + message.error().message()});
            break;
        }
        if (resets_position(*message, character)) {
            // Writing an empty value still advances the version, so the writer sees a change but
            // sends nothing. Slot and outbox are both cleared before the event goes out, so a
            // position the game produces in response to it is not wiped.
            slot.write(std::nullopt);
            std::lock_guard lock(outbox->mutex);
            outbox->state.pending_position.reset();
        }
        if (generation->load() != session_generation) break;
        // Read before the message is moved into the event below.
        const bool closed = message->kind() == s2c::ServerKind::WorldClosed;
        (void)events.send(events::ServerWorld{character, std::move(*message)});
        if (closed) {
            engine::log::info(LOG_TARGET, "Received WorldClosed event from server. Breaking loops.");
            break;
        }
    }
    shutdown.fire();
}

// An error is returned only when opening the connection fails; once connected, any ending gives an
// empty success.
asio::awaitable<std::expected<void, NetError>> run_websocket(SessionInputs in) {
    using Result = std::expected<void, NetError>;
    const std::string url = websocket::session_url(in.world_url, in.character.to_string());
    // The game server's cookie is host-only: it goes to that host alone.
    std::optional<std::string> cookie = in.cookie;
    // Without a known origin the cookie is withheld as well, since there is no host to compare.
    if (cookie && !(in.origin && websocket::cookie_host_matches(*in.origin, in.world_url))) {
        cookie.reset();
        engine::log::warn(LOG_TARGET, "WS world host is not the game server's host: connecting without the session cookie");
    } else if (!cookie) {
        engine::log::warn(LOG_TARGET, "WS connection attempted without session cookie \u2014 will likely be rejected");
    }
    engine::log::info(LOG_TARGET, "WS connecting to {} (cookie present: {})", url, cookie ? "true" : "false");
    websocket::ConnectRequest request{url, std::move(cookie), in.origin};
    auto connection = co_await websocket::Connection::open(request);
    if (!connection) co_return Result(std::unexpected(connection.error()));
    // The generation may have moved on while the connection was opening; in that case the game
    // never gets WorldConnected for it.
    if (in.generation->load() != in.session_generation) {
        (*connection)->drop();
        co_return Result{};
    }
    (void)in.events.send(WorldConnected{});

    auto executor = co_await asio::this_coro::executor;
    auto shutdown = std::make_shared<Shutdown>();
    auto done = std::make_shared<Wake>(executor);
    // Shared ownership is needed because one of the two coroutines can outlive this routine and
    // still call the handler.
    auto finished = std::make_shared<bool>(false);
    // Runs when either coroutine ends, by return or by exception; the exception itself is ignored.
    const auto on_end = [done, finished](std::exception_ptr) {
        *finished = true;
        done->notify();
    };
    {
        ShutdownSender keep(shutdown);  // released when this routine returns
        // The reader gets its own SlotWriter, so the slot's writer count stays above zero while
        // the reader lives.
        asio::co_spawn(executor,
                       run_reader(*connection, in.events, in.generation, in.session_generation, in.character,
                                  SlotWriter(in.slot), in.outbox, ShutdownSender(shutdown)),
                       on_end);
        asio::co_spawn(executor, run_writer(*connection, shutdown, in.queue, in.slot), on_end);
        while (!*finished) co_await done->wait_until(std::chrono::steady_clock::time_point::max());
    }
    co_return Result{};
}

}  // namespace yeln_net_client::task
