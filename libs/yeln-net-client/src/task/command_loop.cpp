// g++ 12 misreads the runtime's coroutine frame allocator as a mismatched
// new/delete pair; the frames are allocated and freed by the same class.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <boost/asio.hpp>

#include <atomic>

#include "engine/log/log.hpp"
#include "task/world_session.hpp"
#include "yeln_net_client/http/http_client.hpp"
#include "yeln_net_client/task.hpp"

namespace yeln_net_client {

namespace asio = boost::asio;
using namespace task;

namespace {

constexpr std::string_view LOG_TARGET = "yeln_net_client::task";
// How long the farewell waits for the world session to end after its close
// frame; the rest of FAREWELL_BOUND is the logout's.
constexpr std::chrono::milliseconds CLOSE_BOUND{120};

struct ActiveWorldConnection {
    QueueSender commands;
    SlotWriter position;

    bool send_control(SequencedWorldCommand command) {
        if (is_position_resetting(command.message)) position.write(std::nullopt);
        return commands.send(std::move(command));
    }
    bool send_position(SequencedPosition p) {
        if (!position.has_reader()) return false;
        position.write(std::move(p));
        return true;
    }
};

class CommandLoop {
public:
    CommandLoop(NetClientConfig config, Receiver<NetCommand> commands, Sender<NetEvent> events,
                std::shared_ptr<PositionOutbox> outbox, std::shared_ptr<NetThreadControl> control)
        : control_(control ? std::move(control) : std::make_shared<NetThreadControl>()),
          config_(std::move(config)),
          commands_(std::move(commands)),
          events_(std::move(events)),
          outbox_(std::move(outbox)),
          cookie_(std::make_shared<SessionCookieSlot>()) {}

    asio::awaitable<void> run() {
        auto client = HttpClient::create(config_.auth_url, config_.game_server_url, cookie_, control_->stop_flag());
        if (!client) {
            engine::log::error(LOG_TARGET, "network thread stopped: {}", client.error().message());
            co_return;
        }
        http_.emplace(std::move(*client));
        auto status = co_await blocking([&] { return http_->check_client_version(config_.version_manifest_url); });
        if (!status) {
            engine::log::warn(LOG_TARGET, "Skipping client version check: {}", status.error().message());
        } else if (status->update_available || status->update_required) {
            send(*status);
        }
        auto executor = co_await asio::this_coro::executor;
        asio::steady_timer idle(executor);
        for (;;) {
            co_await asio::post(executor, asio::use_awaitable);  // let the session tasks run
            // Quitting drops the commands still queued: each could wait out a full time-out.
            if (control_->quit_requested() || control_->stop_requested()) break;
            NetCommand command;
            const auto got = commands_.try_recv(command);
            if (got == RecvStatus::Value) {
                co_await handle(std::move(command));
                continue;
            }
            if (got == RecvStatus::Disconnected) break;
            flush_position();
            idle.expires_after(std::chrono::milliseconds(1));
            co_await idle.async_wait(asio::as_tuple(asio::use_awaitable));
        }
        if (!control_->stop_requested()) {
            forward_controls_left();
            co_await farewell();
        }
        active_.reset();
        http_.reset();
    }

    // The world messages the game sent before it quit still go, in order
    // (the "sceneReady" of a world being entered among them): the world
    // session's order holds to the end. Requests that would wait on the
    // server are dropped, and no new session is opened only to be closed.
    void forward_controls_left() {
        NetCommand command;
        while (commands_.try_recv(command) == RecvStatus::Value) {
            if (auto* control = std::get_if<commands::SendWorld>(&command)) {
                forward_control(std::move(*control));
            } else if (std::holds_alternative<commands::WorldConnect>(command) ||
                       std::holds_alternative<commands::WorldDisconnect>(command)) {
                disconnect_world();
            }
        }
    }

    // The client goes, and says so: "leaveWorld" and the world session's close
    // frame, then the account's logout, all within FAREWELL_BOUND whatever the
    // server does. A character that has not yet told the server its scene
    // ("sceneReady") has not entered, so it leaves by the close alone: a
    // "leaveWorld" before "sceneReady" breaks the session's order.
    asio::awaitable<void> farewell() {
        const auto start = std::chrono::steady_clock::now();
        const auto deadline = start + FAREWELL_BOUND;
        auto executor = co_await asio::this_coro::executor;
        if (active_) {
            // The server hears that the character leaves, then the queue is
            // closed, which makes the writer send the close frame; the
            // session ends once the server answers it.
            if (scene_announced_) {
                active_->send_control(SequencedWorldCommand{
                    std::nullopt,
                    yeln_protocol::client_to_server::ClientToServer{yeln_protocol::client_to_server::LeaveWorld{}},
                    highest_forwarded_ + 1});
            } else {
                engine::log::info(LOG_TARGET, "Quit before the scene was announced: closing the world session without leaveWorld");
            }
            disconnect_world();
            asio::steady_timer tick(executor);
            const auto close_deadline = start + CLOSE_BOUND;
            while (*live_sessions_ > 0 && std::chrono::steady_clock::now() < close_deadline) {
                tick.expires_after(std::chrono::milliseconds(2));
                co_await tick.async_wait(asio::as_tuple(asio::use_awaitable));
            }
        }
        if (!http_ || !cookie_->get() || !control_->begin_farewell()) co_return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) co_return;
        auto r = co_await blocking([&] { return http_->logout(left); });
        if (!r) engine::log::warn(LOG_TARGET, "Logout on quit failed: {}", r.error().message());
    }

    // HTTP calls block, so they run on a helper thread while the session
    // tasks keep running here.
    template <class F>
    asio::awaitable<std::invoke_result_t<F>> blocking(F f) {
        co_return co_await asio::co_spawn(
            http_pool_.get_executor(), [&f]() -> asio::awaitable<std::invoke_result_t<F>> { co_return f(); },
            asio::use_awaitable);
    }

    void finish_blocking_calls() { http_pool_.join(); }
    NetThreadControl& control() { return *control_; }

private:
    void send(NetEvent event) { (void)events_.send(std::move(event)); }
    void drop_pending_position() {
        std::lock_guard lock(outbox_->mutex);
        outbox_->state.pending_position.reset();
    }

    void flush_position() {
        std::optional<SequencedPosition> position;
        {
            std::lock_guard lock(outbox_->mutex);
            // A control sent before this position may still be in the channel: let it go first.
            if (outbox_->state.last_control_sequence <= highest_forwarded_) {
                position = std::move(outbox_->state.pending_position);
                outbox_->state.pending_position.reset();
            }
        }
        if (position && active_ && !active_->send_position(std::move(*position))) forget_session();
    }

    asio::awaitable<void> handle(NetCommand command) {
        co_await std::visit([this](auto& c) { return on(std::move(c)); }, command);
    }

    asio::awaitable<void> on(commands::Login c) {
        auto status = co_await blocking([&] { return http_->check_client_version(config_.version_manifest_url); });
        if (!status) {
            engine::log::warn(LOG_TARGET, "Skipping client version check before login: {}", status.error().message());
        } else {
            if (status->update_available || status->update_required) send(*status);
            if (status->update_required) {
                send(LoginFailed{"update_required"});
                co_return;
            }
        }
        auto token = co_await blocking([&] { return http_->exchange_website_jwt(c.identifier, c.password); });
        if (!token) {
            send(LoginFailed{token.error().message()});
            co_return;
        }
        auto login = co_await blocking([&] { return http_->login_with_ticket(*token); });
        if (!login) {
            send(LoginFailed{login.error().message()});
            co_return;
        }
        send(LoginSucceeded{login->account_id, login->display_name});
    }
    asio::awaitable<void> on(commands::Logout) {
        const bool had_session = active_.has_value();
        disconnect_world();
        if (had_session) send(WorldDisconnected{});
        auto r = co_await blocking([&] { return http_->logout(); });
        if (r) {
            send(events::LoggedOut{});
        } else {
            send(NetworkErrorEvent{r.error().message()});
        }
    }
    asio::awaitable<void> on(commands::LoadSession) {
        auto r = co_await blocking([&] { return http_->load_session(); });
        if (r) send(SessionLoaded{r->account_id, r->display_name});
    }
    asio::awaitable<void> on(commands::ListCharacters) {
        auto r = co_await blocking([&] { return http_->list_characters(); });
        if (r) {
            send(CharacterListLoaded{std::move(*r)});
        } else {
            send(NetworkErrorEvent{r.error().message()});
        }
    }
    asio::awaitable<void> on(commands::CreateCharacter c) {
        auto r = co_await blocking([&] { return http_->create_character(c.request); });
        if (r) {
            send(CharacterCreated{std::move(*r)});
        } else {
            send(NetworkErrorEvent{r.error().message()});
        }
    }
    asio::awaitable<void> on(commands::DeleteCharacter c) {
        auto r = co_await blocking([&] { return http_->delete_character(c.id); });
        if (r) {
            send(events::CharacterDeleted{c.id});
        } else {
            send(NetworkErrorEvent{r.error().message()});
        }
    }
    asio::awaitable<void> on(commands::SpendAttribute c) {
        auto r = co_await blocking([&] { return http_->spend_attribute(c.id, c.attribute); });
        if (r) {
            send(AttributeSpent{std::move(*r)});
        } else {
            send(NetworkErrorEvent{r.error().message()});
        }
    }
    asio::awaitable<void> load_social(const yeln_types::CharacterId& id, bool report_failure) {
        auto r = co_await blocking([&] { return http_->load_social(id); });
        if (r) {
            send(SocialSnapshotLoaded{std::move(r->first), std::move(r->second)});
        } else if (report_failure) {
            send(NetworkErrorEvent{r.error().message()});
        }
    }
    asio::awaitable<void> on(commands::LoadSocial c) { co_await load_social(c.id, true); }
    asio::awaitable<void> after_relation(const std::expected<void, NetError>& r, const yeln_types::CharacterId& own) {
        if (!r) {
            send(NetworkErrorEvent{r.error().message()});
            co_return;
        }
        co_await load_social(own, false);  // a failed reload keeps the previous snapshot
    }
    asio::awaitable<void> on(commands::AddSocialRelation c) {
        auto r = co_await blocking([&] { return http_->add_social_relation(c.own, c.target, c.relation); });
        co_await after_relation(r, c.own);
    }
    asio::awaitable<void> on(commands::AddSocialRelationByName c) {
        auto r = co_await blocking([&] { return http_->add_social_relation_by_name(c.own, c.target_name, c.relation); });
        co_await after_relation(r, c.own);
    }
    asio::awaitable<void> on(commands::RemoveSocialRelation c) {
        auto r = co_await blocking([&] { return http_->remove_social_relation(c.own, c.target, c.relation); });
        co_await after_relation(r, c.own);
    }
    asio::awaitable<void> on(commands::LoadRankings) {
        auto r = co_await blocking([&] { return http_->load_level_rankings(); });
        // The rows reach the game only as a status text.
        send(NetworkErrorEvent{r ? "RankingsLoaded: " + std::to_string(r->size()) + " rows"
                                 : r.error().message()});
    }

    asio::awaitable<void> on(commands::WorldConnect c) {
        engine::log::info(LOG_TARGET, "NetCommand::WorldConnect received for {}", c.id.to_string());
        drop_pending_position();
        const std::uint64_t generation = ++*generation_;
        auto queue = std::make_shared<CommandQueue>();
        auto slot = std::make_shared<PositionSlot>();
        forget_session();  // closes the previous session's queue
        active_.emplace(ActiveWorldConnection{QueueSender(queue), SlotWriter(slot)});
        const auto cookie = cookie_->get();
        engine::log::info(LOG_TARGET, "WorldConnect: cookie present = {}", cookie ? "true" : "false");
        SessionInputs inputs{events_, cookie, config_.websocket_url, queue, slot, outbox_, generation_, c.id,
                             config_.game_server_url, generation};
        auto executor = co_await asio::this_coro::executor;
        asio::co_spawn(executor, world_session_task(std::move(inputs), SlotWriter(slot), LiveSession(live_sessions_)),
                       asio::detached);
    }

    // Counts a running session task for as long as it holds this.
    class LiveSession {
    public:
        explicit LiveSession(std::shared_ptr<int> count) : count_(std::move(count)) { ++*count_; }
        LiveSession(LiveSession&& other) noexcept : count_(std::move(other.count_)) {}
        LiveSession(const LiveSession&) = delete;
        LiveSession& operator=(const LiveSession&) = delete;
        LiveSession& operator=(LiveSession&&) = delete;
        ~LiveSession() {
            if (count_) --*count_;
        }

    private:
        std::shared_ptr<int> count_;
    };

    static asio::awaitable<void> world_session_task(SessionInputs inputs, SlotWriter keep_slot, LiveSession live) {
        auto events = inputs.events;
        auto generation = inputs.generation;
        const auto own = inputs.session_generation;
        auto result = co_await run_websocket(std::move(inputs));
        if (!result) {
            engine::log::error(LOG_TARGET, "WebSocket task failed: {}", result.error().debug());
            (void)events.send(NetworkErrorEvent{result.error().message()});
        }
        const auto current = generation->load();
        if (current == own) {
            (void)events.send(WorldDisconnected{});
        } else {
            engine::log::info(LOG_TARGET, "Suppressed stale WorldDisconnected (gen {} vs current {}).", own, current);
        }
        (void)keep_slot;
        (void)live;
    }

    asio::awaitable<void> on(commands::SendWorld c) {
        forward_control(std::move(c));
        co_return;
    }
    void forward_control(commands::SendWorld c) {
        if (is_position_message(c.command.message)) {
            engine::log::error(LOG_TARGET, "Rejected position routed through disabled NetCommand FIFO path");
            return;
        }
        if (is_position_resetting(c.command.message)) drop_pending_position();
        const auto sequence = c.command.sequence;
        const bool announces_scene =
            std::holds_alternative<yeln_protocol::client_to_server::SceneReady>(c.command.message.payload);
        if (active_) {
            if (active_->send_control(std::move(c.command))) {
                scene_announced_ = scene_announced_ || announces_scene;
            } else {
                engine::log::warn(LOG_TARGET, "Failed to forward SendWorldMessage: channel closed");
                forget_session();
            }
        }
        highest_forwarded_ = std::max(highest_forwarded_, sequence);
    }

    void forget_session() {
        active_.reset();
        scene_announced_ = false;
    }
    void disconnect_world() {
        drop_pending_position();
        forget_session();
        ++*generation_;
    }
    asio::awaitable<void> on(commands::WorldDisconnect) {
        disconnect_world();
        send(WorldDisconnected{});
        co_return;
    }

    std::shared_ptr<NetThreadControl> control_;
    NetClientConfig config_;
    Receiver<NetCommand> commands_;
    Sender<NetEvent> events_;
    std::shared_ptr<PositionOutbox> outbox_;
    std::shared_ptr<SessionCookieSlot> cookie_;
    std::optional<HttpClient> http_;
    std::optional<ActiveWorldConnection> active_;
    // Whether the active session has been sent its "sceneReady".
    bool scene_announced_ = false;
    std::shared_ptr<std::atomic<std::uint64_t>> generation_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::shared_ptr<int> live_sessions_ = std::make_shared<int>(0);
    std::uint64_t highest_forwarded_ = 0;
    asio::thread_pool http_pool_{1};
};

}  // namespace

std::thread spawn_net_client_task(NetClientConfig config, Receiver<NetCommand> commands, Sender<NetEvent> events,
                                  std::shared_ptr<PositionOutbox> outbox, std::shared_ptr<NetThreadControl> control) {
    auto loop = std::make_shared<CommandLoop>(std::move(config), std::move(commands), std::move(events),
                                              std::move(outbox), std::move(control));
    return std::thread([loop] {
        asio::io_context io(1);
        // Work that runs elsewhere (the HTTP helper thread) does not count as
        // work of this runtime; without the guard run() would return while
        // the loop waits for an HTTP answer.
        auto guard = asio::make_work_guard(io);
        asio::co_spawn(io, loop->run(), [&](std::exception_ptr e) {
            if (e) engine::log::error(LOG_TARGET, "the network thread's command loop failed");
            guard.reset();
            io.stop();  // dropping the runtime cancels the world sessions still running
        });
        io.run();
        // A blocking call still running hands its answer to this runtime: wait for it first.
        loop->finish_blocking_calls();
        loop->control().mark_finished();
    });
}

}  // namespace yeln_net_client
