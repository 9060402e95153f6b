/*
 * Runs the client's real network thread against local HTTP, websocket and game servers and checks
 * the events it reports, the frames it sends and how it ends. Commands go in through one channel
 * and events come back through another, and the tests hold the game's end of both. Harness ends
 * the thread by dropping the command sender; OwnedThread ends it through the runtime object, as a
 * quitting game does. Event kinds are compared by their position in the event variant, so the
 * numbers here have to follow its order. Handlers on the server side share data with the tests,
 * which lock it or use atomics.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/log/log.hpp"
#include "yeln_net_client/plugin.hpp"
#include "yeln_net_client/task.hpp"
#include "websocket/connection.hpp"
#include "yeln_test_game/server.hpp"
#include "yeln_test_http/server.hpp"
#include "yeln_test_ws/server.hpp"

using namespace yeln_net_client;
namespace c2s = yeln_protocol::client_to_server;
namespace s2c = yeln_protocol::server_to_client;

namespace {

const yeln_types::CharacterId HERO = *yeln_types::CharacterId::parse("0a1b2c3d-0000-4000-8000-00000000000a");

// A network thread against loopback servers, with the game's end of the channels.
struct Harness {
    // Declared before the thread, so the server is still there while the destructor waits for the
    // thread to end.
    yeln_test_http::Server http;
    NetClientConfig config;
    std::optional<ChannelBridge> bridge;
    std::thread thread;

    // Without a handler, HTTP requests get 404, which is enough for tests that only need the world
    // connection.
    Harness(std::string ws_url, yeln_test_http::Handler handler = nullptr)
        : http(handler ? std::move(handler) : [](const yeln_test_http::Request&) {
              return yeln_test_http::Response{404, "", {}};
          }) {
        config.auth_url = http.base_url();
        config.game_server_url = http.base_url();
        config.version_manifest_url = http.base_url() + "/yeln-native/version.json";
        config.websocket_url = std::move(ws_url);
        // The two channels are split crosswise: the bridge keeps the command sender and the event
        // receiver, and the thread gets the other two ends.
        auto [ctx, crx] = channel<NetCommand>();
        auto [etx, erx] = channel<NetEvent>();
        // The bridge has to exist before the thread starts, because the thread shares the position
        // outbox the bridge holds.
        bridge.emplace(std::move(ctx), std::move(erx), std::make_shared<PositionOutbox>());
        thread = spawn_net_client_task(config, std::move(crx), std::move(etx), bridge->position_outbox);
    }
    ~Harness() {
        // The order matters: joining first would wait for a loop whose command sender is still
        // alive.
        bridge.reset();  // every command sender gone: the loop ends
        thread.join();
    }
    void command(NetCommand c) { bridge->command_sender.send(std::move(c)); }

    // Events until `stop` says so (or five seconds pass).
    std::vector<NetEvent> events_until(const std::function<bool(const NetEvent&)>& stop) {
        // Collects the event that satisfied the stop test too, so it is the last element on
        // success.
        std::vector<NetEvent> out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            NetEvent e;
            // try_recv does not block, which lets the loop keep to its deadline when no event
            // comes.
            if (bridge->event_receiver.try_recv(e) == RecvStatus::Value) {
                out.push_back(e);
                if (stop(out.back())) return out;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        // Running out of time marks the test as failed but does not stop it; the caller gets the
        // events seen so far, which may be none.
        ADD_FAILURE() << "timed out after " << out.size() << " events";
        return out;
    }
    std::vector<NetEvent> events_until_disconnected() {
        return events_until([](const NetEvent& e) { return std::holds_alternative<WorldDisconnected>(e); });
    }
};

// One server for the HTTP calls, and the world's URL.
NetClientConfig config_for(const std::string& base_url, std::string world_url) {
    NetClientConfig config;
    // One base URL stands for both the auth and the game server, so a single test server sees the
    // calls to either.
    config.auth_url = config.game_server_url = base_url;
    config.version_manifest_url = base_url + "/yeln-native/version.json";
    config.websocket_url = std::move(world_url);
    return config;
}

// A network thread owned as the game owns it: the bridge, and the runtime
// whose end is the quit.
struct OwnedThread {
    // Members are destroyed in reverse, so the runtime ends before the bridge. The command sender
    // is still alive at that point: the thread has to stop because the runtime tells it to, not
    // because the channel closed.
    std::optional<ChannelBridge> bridge;
    // Shared between the thread and the runtime. The test keeps it as well, so it can ask whether
    // the thread finished after the runtime is gone.
    std::shared_ptr<NetThreadControl> control = std::make_shared<NetThreadControl>();
    std::optional<NetClientRuntime> runtime;
    explicit OwnedThread(const NetClientConfig& config) {
        auto [ctx, crx] = channel<NetCommand>();
        auto [etx, erx] = channel<NetEvent>();
        bridge.emplace(std::move(ctx), std::move(erx), std::make_shared<PositionOutbox>());
        // Starts the thread and hands it to the runtime in one step, so no joinable thread is left
        // loose in between.
        runtime.emplace(spawn_net_client_task(config, std::move(crx), std::move(etx), bridge->position_outbox, control),
                        control);
    }
    // Drops events until one of this kind comes (or five seconds pass).
    bool wait_for(std::size_t kind) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (NetEvent e; std::chrono::steady_clock::now() < deadline;) {
            // Events of other kinds are lost, so a test can't wait for two kinds in the wrong
            // order. Unlike Harness, a time-out returns false and leaves the failure to the
            // caller.
            if (bridge->event_receiver.try_recv(e) == RecvStatus::Value && e.index() == kind) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
};

// Turns events into their variant positions, so a whole sequence is compared at once and an extra
// or missing event shows as well as a wrong one.
std::vector<std::size_t> kinds(const std::vector<NetEvent>& events) {
    std::vector<std::size_t> out;
    for (const auto& e : events) out.push_back(e.index());
    return out;
}
// These are positions in the NetEvent variant: inserting an alternative ahead of them shifts them.
// The bare 0 and 13 used in the tests below depend on that order in the same way.
constexpr std::size_t CONNECTED = 9, DISCONNECTED = 10, SERVER_WORLD = 11, NETWORK_ERROR = 12;

}  // namespace

TEST(NetThread, WorldSessionDeliversFramesInOrderAndEndsOnWorldClosed) {
    // Filled by the server's handler and read by the test, hence the mutex next to it. Both are
    // declared before the server that refers to them.
    std::vector<std::string> received;
    std::mutex mutex;
    yeln_test_ws::Server ws([&](yeln_test_ws::Peer& peer) {
        // The client's first control message, carrying the position sent before it.
        for (int i = 0; i < 2; ++i) {
            auto text = peer.read_text(std::chrono::seconds(5));
            std::lock_guard lock(mutex);
            received.push_back(text.value_or("<none>"));
        }
        // The expected events hold nothing for this binary frame, so the client has to skip it
        // without ending the session.
        peer.send_binary("ignored");
        // The first worldClosed is delivered and ends the session. The second is sent so that a
        // client that went on reading would report one event too many.
        peer.send_text(R"({"type":"worldClosed","code":1000,"reason":"bye"})");
        peer.send_text(R"({"type":"worldClosed","code":1001,"reason":"never read"})");
    });
    Harness h(ws.base_url() + "/world");
    h.command(commands::WorldConnect{HERO});
    // The messages below belong to an open session, so the test waits for the connection before it
    // sends them.
    auto first = h.events_until([](const NetEvent& e) { return e.index() == CONNECTED; });
    // Position and chat go out in this order, and the server has to read them in the same order: a
    // position must not be overtaken by a message sent after it.
    h.bridge->send_world_message({c2s::Position{{1, 2, 3}, 7, "MAP\\7.SCE", 90}});
    h.bridge->send_world_message({c2s::Chat{}});
    auto rest = h.events_until_disconnected();
    ASSERT_EQ(kinds(rest), (std::vector<std::size_t>{SERVER_WORLD, DISCONNECTED}));
    const auto& world = std::get<events::ServerWorld>(rest[0]);
    EXPECT_EQ(world.character, HERO);
    EXPECT_EQ(world.message.kind(), s2c::ServerKind::WorldClosed);
    std::lock_guard lock(mutex);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_TRUE(received[0].starts_with(R"({"type":"position")")) << received[0];
    EXPECT_TRUE(received[1].starts_with(R"({"type":"chat")")) << received[1];
    const auto hs = ws.handshakes();
    ASSERT_EQ(hs.size(), 1u);
    EXPECT_EQ(hs[0].target, "/world?characterId=0a1b2c3d-0000-4000-8000-00000000000a");
    // The upgrade request names the game server's HTTP address as its origin, not the websocket
    // address.
    EXPECT_EQ(hs[0].headers.at("origin"), h.config.game_server_url);
}

TEST(NetThread, MalformedFrameRefusedUpgradeAndDisconnects) {
    {
        yeln_test_ws::Server ws([](yeln_test_ws::Peer& peer) { peer.send_text("{\"type\":\"noSuchKind\"}"); });
        Harness h(ws.base_url() + "/world");
        h.command(commands::WorldConnect{HERO});
        auto events = h.events_until_disconnected();
        // The connection itself succeeded, so the sequence starts with CONNECTED. The error comes
        // before the disconnect, which lets the game show a reason before it leaves the world.
        ASSERT_EQ(kinds(events), (std::vector<std::size_t>{CONNECTED, NETWORK_ERROR, DISCONNECTED}));
        EXPECT_TRUE(
            std::get<NetworkErrorEvent>(events[1]).message.starts_with("Malformed payload: unknown variant"));
    }
    {
        // The second argument makes the server refuse the upgrade with 401. No session ever opens,
        // so CONNECTED must be missing, but the disconnect is still reported.
        yeln_test_ws::Server refusing([](yeln_test_ws::Peer&) {}, 401);
        Harness h(refusing.base_url() + "/world");
        h.command(commands::WorldConnect{HERO});
        auto events = h.events_until_disconnected();
        ASSERT_EQ(kinds(events), (std::vector<std::size_t>{NETWORK_ERROR, DISCONNECTED}));
        EXPECT_TRUE(std::get<NetworkErrorEvent>(events[0]).message.starts_with(
            "WebSocket error: WebSocket handshake failed: "));
    }
    {
        // Closing the session ourselves reports exactly one disconnect, and so does no session at all.
        yeln_test_ws::Server ws([](yeln_test_ws::Peer& peer) { (void)peer.read_text(std::chrono::seconds(2)); });
        Harness h(ws.base_url() + "/world");
        // Starts collecting log lines before any command is sent, because the suppressed event is
        // visible only in the log.
        engine::log::Capture capture;
        h.command(commands::WorldDisconnect{});
        EXPECT_EQ(kinds(h.events_until_disconnected()), (std::vector<std::size_t>{DISCONNECTED}));
        h.command(commands::WorldConnect{HERO});
        // Waits for the open session; otherwise the disconnect could overtake the connection and
        // test something else.
        h.events_until([](const NetEvent& e) { return e.index() == CONNECTED; });
        h.command(commands::WorldDisconnect{});
        EXPECT_EQ(kinds(h.events_until_disconnected()), (std::vector<std::size_t>{DISCONNECTED}));
        // Gives a second disconnect time to arrive, since its absence can't be waited for.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        NetEvent extra;
        // Empty means the channel is still open with nothing in it, so the thread is running and
        // has reported no extra event.
        EXPECT_EQ(h.bridge->event_receiver.try_recv(extra), RecvStatus::Empty);
        // The ended session reports its own end too, and that report is dropped because its
        // generation is no longer the current one. The numbers fit a counter raised by each of the
        // three commands: disconnect 1, connect 2, disconnect 3.
        EXPECT_EQ(capture.count_containing("Suppressed stale WorldDisconnected (gen 2 vs current 3)."), 1u);
        // The writer's close frame carries no status.
        EXPECT_EQ(ws.client_close_codes(), std::vector<int>{0});
    }
}

// A message the client refuses unread ends the session, and the game is told
// which refusal it was before the disconnect.
TEST(NetThread, ARefusedMessageEndsTheSessionWithItsReason) {
    // The oversized frame is one byte past the limit. The broken frame holds a zero byte, so its
    // string is built with an explicit length of 4; without it the text would end at the zero and
    // a different frame would be sent.
    const struct {
        const char* name;
        std::string frame;
        bool raw;  // bytes of a frame as they go on the wire
        const char* error;
    } cases[] = {
        {"past the limit", std::string(websocket::MAX_MESSAGE_BYTES + 1, ' '), false,
         "Oversized payload: the message is larger than 16 MiB"},
        {"not UTF-8", "{\"type\":\"chat\",\"text\":\"\xFF\"}", false,
         "Malformed payload: the text frame is not valid UTF-8"},
        {"a broken frame", std::string("\x89\x7E\x00\x80", 4), true,  // a ping longer than a control frame may be
         "Malformed payload: a frame breaks the websocket protocol ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // After sending, the handler waits for the client instead of returning, so the server's
        // own close can't be what ends the session.
        yeln_test_ws::Server ws([&](yeln_test_ws::Peer& peer) {
            if (c.raw) peer.send_raw(c.frame);
            else peer.send_text(c.frame);
            (void)peer.read_text(std::chrono::seconds(5));
        });
        Harness h(ws.base_url() + "/world");
        h.command(commands::WorldConnect{HERO});
        auto events = h.events_until_disconnected();
        ASSERT_EQ(kinds(events), (std::vector<std::size_t>{CONNECTED, NETWORK_ERROR, DISCONNECTED}));
        // Compared by its start, because the broken frame's message goes on with details in a
        // bracket.
        EXPECT_TRUE(std::get<NetworkErrorEvent>(events[1]).message.starts_with(c.error))
            << std::get<NetworkErrorEvent>(events[1]).message;
    }
}

TEST(NetThread, LoginStopsWhenAnUpdateIsRequired) {
    // The world address is never used, since the login has to stop long before that. Other HTTP
    // requests get 500, so a login that went ahead would fail with a different code.
    Harness h("ws://127.0.0.1:9/world", [](const yeln_test_http::Request& r) {
        if (r.target == "/yeln-native/version.json") {
            return yeln_test_http::Response{
                200, R"({"latestVersion":"9.0.0","minimumVersion":"9.0.0","downloadUrl":"https://d"})", {}};
        }
        return yeln_test_http::Response{500, "", {}};
    });
    // The start-up check reports the required update once.
    auto start = h.events_until([](const NetEvent& e) { return e.index() == 13; });
    EXPECT_TRUE(std::get<ClientVersionStatusChanged>(start.back()).update_required);
    h.command(commands::Login{"hero", "pw"});
    auto events = h.events_until([](const NetEvent& e) { return std::holds_alternative<LoginFailed>(e); });
    // Exactly one event comes before the failure. The final event alone would not show a report
    // sent twice.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(std::get<LoginFailed>(events[1]).code, "update_required");
    // The error code could also be set after a login attempt, so the request log has to prove that
    // no credentials were sent.
    for (const auto& req : h.http.requests()) EXPECT_NE(req.target, "/api/auth/game-login");
}

TEST(NetThread, QuittingIsQuickAgainstAFrozenServer) {
    // Every server accepts and never answers: the start-up version check,
    // the queued HTTP commands and the world handshake would each wait out
    // their full time-outs.
    yeln_test_http::SilentServer frozen;
    OwnedThread owned(config_for(frozen.base_url(), "ws://127.0.0.1:" + std::to_string(frozen.port()) + "/world"));
    auto& bridge = *owned.bridge;
    // These commands are queued up behind the blocked call. A quit that worked through them first
    // would take many time-outs, not one.
    bridge.command_sender.send(commands::WorldConnect{HERO});
    bridge.command_sender.send(commands::Login{"hero", "pw"});
    for (int i = 0; i < 5; ++i) bridge.command_sender.send(commands::ListCharacters{});
    // Let the thread get stuck in a call against the frozen server.
    const auto wait_until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Waits for two accepted connections, so the quit is timed against a thread known to be inside
    // a call and not one that is still starting.
    while (frozen.accepted() < 2 && std::chrono::steady_clock::now() < wait_until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(frozen.accepted(), 2);
    const auto start = std::chrono::steady_clock::now();
    // Destroying the runtime is the quit itself, and it returns once the thread has ended or the
    // wait for it is given up.
    owned.runtime.reset();
    const auto took = std::chrono::steady_clock::now() - start;
    // A quick return alone would not do, because the runtime could also have given up on the
    // thread; the check with a wait of zero below rules that out.
    EXPECT_LT(took, std::chrono::seconds(2));
    // It wound down within the bound, not left behind.
    EXPECT_TRUE(owned.control->wait_finished(std::chrono::milliseconds(0)));
}

TEST(NetThread, QuittingClosesTheWorldAndLogsOutWithinHalfASecond) {
    const std::string character = "5f0c8a1e-2b4d-4c6e-8f10-0a1b2c3d4e5f";
    yeln_test_game::GameServer server;
    server.add_account({"hero@example.test", "Hero", "pw", {}, {yeln_test_game::make_character(character, "Hero")}});
    yeln_test_http::SilentServer frozen;
    struct Case {
        const char* name;
        std::string base_url, world_url;
        bool answers;
    };
    // The same steps run against a server that answers and one that never does. The frozen row
    // can't reach the login event, so the waits below depend on the answers flag.
    const Case cases[] = {
        {"answering server", server.base_url(), server.websocket_url(), true},
        {"frozen server", frozen.base_url(), "ws://127.0.0.1:" + std::to_string(frozen.port()) + "/world", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedThread owned(config_for(c.base_url, c.world_url));
        auto& bridge = *owned.bridge;
        bridge.command_sender.send(commands::Login{"hero@example.test", "pw"});
        if (c.answers) {
            ASSERT_TRUE(owned.wait_for(0));  // logged in
        }
        // In the frozen row this command stays queued behind the login, which doesn't return.
        bridge.command_sender.send(commands::WorldConnect{*yeln_types::CharacterId::parse(character)});
        if (c.answers) {
            ASSERT_TRUE(owned.wait_for(CONNECTED));
            // The game announces its scene as soon as the session opens.
            bridge.send_world_message({c2s::SceneReady{10300, "MAP\\10300.SCE", false}});
        }
        // Stuck in a call the frozen server never answers.
        for (int i = 0; i < 500 && !c.answers && frozen.accepted() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));

        const auto start = std::chrono::steady_clock::now();
        owned.runtime.reset();
        // The bound covers the whole farewell in the answering row: leaving the world, the close
        // frame and the logout request.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
        // A frozen server records no frames or requests, so only the time is checked for it.
        if (!c.answers) continue;
        // The server's side lags a little behind.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (server.world_close_frames() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Exactly one: the session's end and the quit must not each send a close frame.
        EXPECT_EQ(server.world_close_frames(), 1);
        const auto requests = server.requests();
        // The logout has to carry the session cookie, or the server could not tell which session
        // to end. It also means the cookie must not be cleared before the request is sent.
        EXPECT_TRUE(std::ranges::any_of(requests, [](const yeln_test_game::LoggedRequest& r) {
            return r.method == "POST" && r.target == "/api/game/logout" && r.headers.contains("cookie");
        }));
        const auto frames = server.world_frames();
        // The count of one also rules out a second farewell. It is sent here because the scene was
        // announced above.
        EXPECT_EQ(std::ranges::count(frames, std::string(R"({"type":"leaveWorld"})")), 1)
            << "the server hears that the character leaves before the close frame";
    }
}

TEST(NetThread, TheSessionCookieGoesOnlyToTheGameServersOwnHost) {
    const std::string character = "5f0c8a1e-2b4d-4c6e-8f10-0a1b2c3d4e5f";
    yeln_test_game::GameServer server;
    server.add_account({"hero@example.test", "Hero", "pw", {}, {yeln_test_game::make_character(character, "Hero")}});
    // Keeps the connection open for up to two seconds, long enough for the client to report
    // CONNECTED.
    yeln_test_ws::Server world([](yeln_test_ws::Peer& peer) { (void)peer.read_text(std::chrono::seconds(2)); });
    const std::string port = world.base_url().substr(world.base_url().rfind(':'));
    // The game server is 127.0.0.1; "localhost" reaches the same machine under another host name.
    const struct {
        std::string world_url;
        bool cookie_sent;
    } cases[] = {
        {"ws://127.0.0.1" + port + "/world", true},
        {"ws://LOCALHOST" + port + "/world", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.world_url);
        OwnedThread owned(config_for(server.base_url(), c.world_url));
        auto& bridge = *owned.bridge;
        bridge.command_sender.send(commands::Login{"hero@example.test", "pw"});
        ASSERT_TRUE(owned.wait_for(0));  // logged in: the cookie is in the slot
        // Starts after the login, so only warnings from the world connection are counted.
        engine::log::Capture capture(engine::log::Filter(engine::log::Level::Warn));
        // The world server serves both rows, so its log already holds one handshake when the
        // second row starts.
        const auto before = world.handshakes().size();
        bridge.command_sender.send(commands::WorldConnect{*yeln_types::CharacterId::parse(character)});
        ASSERT_TRUE(owned.wait_for(CONNECTED));
        const auto handshakes = world.handshakes();
        ASSERT_EQ(handshakes.size(), before + 1);
        EXPECT_EQ(handshakes.back().headers.contains("cookie"), c.cookie_sent);
        // Leaving the cookie out is not silent: the client logs one warning that mentions it, and
        // none when the cookie goes along.
        EXPECT_EQ(capture.count_containing("cookie"), c.cookie_sent ? 0u : 1u);
    }
}

// A quit while the character enters the world keeps the session's order: its
// "sceneReady" goes before the "leaveWorld", even when it still waits in the
// command channel behind a call in flight; a character whose scene was never
// announced leaves by the close frame alone.
TEST(NetThread, AQuitDuringWorldEntryKeepsTheSessionsOrder) {
    const c2s::ClientToServer scene_ready{c2s::SceneReady{10300, "MAP\\10300.SCE", false}};
    struct Case {
        const char* name;
        bool announce;  // the game sent "sceneReady" before it quit
        std::vector<std::string> frames;
    };
    // Only text frames are listed, so the close frame doesn't appear. A character without an
    // announced scene therefore leaves an empty list, and leaveWorld must not be sent for it.
    const Case cases[] = {
        {"scene not announced", false, {}},
        {"sceneReady queued behind a call", true,
         {R"({"type":"sceneReady","sceneId":10300,"scenePath":"MAP\\10300.SCE","refreshSnapshot":false})",
          R"({"type":"leaveWorld"})"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::mutex mutex;
        std::vector<std::string> received;
        bool closed = false;
        yeln_test_ws::Server world([&](yeln_test_ws::Peer& peer) {
            // Reads until no further text comes, which happens when the client closes or after
            // five quiet seconds. The close codes checked at the end tell the two apart.
            while (auto text = peer.read_text(std::chrono::seconds(5))) {
                std::lock_guard lock(mutex);
                received.push_back(*text);
            }
            std::lock_guard lock(mutex);
            closed = true;
        });
        // The character list is a call the server holds until the test lets it go.
        std::atomic<bool> held{false}, release{false};
        // Holding the answer here keeps the network thread inside the list call, so a command sent
        // in the meantime has to wait in the channel.
        yeln_test_http::Server http([&](const yeln_test_http::Request& r) {
            if (r.target == "/api/game/characters") {
                held = true;
                while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return yeln_test_http::Response{404, "", {}};
        });
        OwnedThread owned(config_for(http.base_url(), world.base_url() + "/world"));
        owned.bridge->command_sender.send(commands::WorldConnect{HERO});
        ASSERT_TRUE(owned.wait_for(CONNECTED));
        owned.bridge->command_sender.send(commands::ListCharacters{});
        // Waits up to five seconds, 2500 turns of 2 ms, for the request to reach the server.
        // Before that, the thread might still pick up the next command at once.
        for (int i = 0; i < 2500 && !held; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(held);
        // Sent while the thread is blocked, so at the moment of quitting the message is still
        // queued. The quit has to send it before leaveWorld instead of dropping it.
        if (c.announce) owned.bridge->send_world_message(scene_ready);
        // The quit comes before the release on purpose: it has to break off the call in flight,
        // because the server will not answer until the next line.
        owned.runtime.reset();
        release = true;
        // The server's side lags a little behind.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // The lock is held only for the check and not during the sleep, or the server's handler
        // could not get in to set the flag.
        for (;;) {
            {
                std::lock_guard lock(mutex);
                if (closed || std::chrono::steady_clock::now() > deadline) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::lock_guard lock(mutex);
        EXPECT_TRUE(closed);
        // Compares the whole list, so a wrong order, a missing frame and an extra one all fail.
        EXPECT_EQ(received, c.frames);
        EXPECT_EQ(world.client_close_codes(), std::vector<int>{0});
    }
}
