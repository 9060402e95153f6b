/*
 * Checks the websocket client from URL parsing up to whole connections against local test servers.
 * In the connection tests a server script plays one side while a coroutine, driven to its end by
 * run(), opens a Connection and reads or writes; what it saw is returned and compared outside the
 * coroutine. Results the server records, such as handshakes and close codes, are asked for
 * afterwards, with polling where they may arrive late. The last test leaves sockets out and feeds
 * raw bytes to the layer that finds close frames.
 */
#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include <thread>

#include "websocket/bare_close_stream.hpp"
#include "websocket/connection.hpp"
#include "yeln_net_client/websocket/ws_url.hpp"
#include "yeln_test_http/server.hpp"
#include "yeln_test_ws/server.hpp"

using namespace yeln_net_client;
using namespace yeln_net_client::websocket;
namespace asio = boost::asio;

namespace {

// Runs one coroutine to completion on a fresh single-threaded runtime.
template <class T>
T run(asio::awaitable<T> task) {
    // co_spawn only queues the task; io.run() executes it and returns once no work is left.
    // Calling get() first would block forever, since this thread is the only one driving the
    // context. get() also rethrows an exception that left the coroutine, which then fails the
    // test.
    asio::io_context io;
    auto future = asio::co_spawn(io, std::move(task), asio::use_future);
    io.run();
    return future.get();
}

}  // namespace

TEST(WsUrl, ParsesWorldUrls) {
    struct Case { const char* url; bool ok; bool secure; const char* host; int port; const char* target; };
    const Case cases[] = {
        {"ws://127.0.0.1:8080/world?characterId=x", true, false, "127.0.0.1", 8080, "/world?characterId=x"},
        {"wss://game.example/world", true, true, "game.example", 443, "/world"},
        {"ws://h", true, false, "h", 80, "/"},
        {"ws://[::1]:9/w", true, false, "::1", 9, "/w"},
        {"ws://h?q=1", true, false, "h", 80, "/?q=1"},
        {"http://h/world", false, false, "", 0, ""},
        {"/world", false, false, "", 0, ""},
        {"ws://:80/x", false, false, "", 0, ""},
        {"ws://h:99999/x", false, false, "", 0, ""},
        {"ws://h:8x/x", false, false, "", 0, ""},
        {"ws://h/a b", false, false, "", 0, ""},
    };
    for (const auto& c : cases) {
        auto parsed = parse_ws_url(c.url);
        // Fatal on purpose: going on after a mismatch could dereference an empty result below.
        ASSERT_EQ(parsed.has_value(), c.ok) << c.url;
        if (!c.ok) continue;
        EXPECT_EQ(parsed->secure, c.secure) << c.url;
        EXPECT_EQ(parsed->host, c.host) << c.url;
        EXPECT_EQ(parsed->port, c.port) << c.url;
        EXPECT_EQ(parsed->target, c.target) << c.url;
    }
    EXPECT_EQ(session_url("wss://h/world?x=1", "0a1b2c3d-0000-4000-8000-000000000001"),
              "wss://h/world?x=1?characterId=0a1b2c3d-0000-4000-8000-000000000001");
    // A tab is allowed inside a header value, while CR, LF and DEL are refused. A line break would
    // end the header and turn the rest of the value into a header of its own.
    EXPECT_TRUE(is_valid_header_value("https://h.example\tx"));
    EXPECT_FALSE(is_valid_header_value("https://h\r\nInjected: 1"));
    EXPECT_FALSE(is_valid_header_value("a\x7F"));
}

TEST(WsUrl, TheCookieGoesToTheGameServersHostOnly) {
    const struct {
        const char* game;
        const char* world;
        bool goes;
    } cases[] = {
        {"http://127.0.0.1:8787", "ws://127.0.0.1:9/world", true},  // ports do not separate cookies
        {"https://Game.Example/", "wss://game.example/world", true},
        {"http://[::1]:80", "ws://[::1]:81/world", true},
        {"https://game.example", "wss://world.game.example/world", false},  // host-only: no subdomains
        {"https://game.example", "wss://game.example.evil.example/world", false},
        {"https://game.example", "wss://game.example@evil.example/world", false},
        {"https://game.example", "wss://evil.example/world?game.example", false},
        {"http://127.0.0.1:8787", "ws://localhost:8787/world", false},
        {"not a url", "ws://h/world", false},
    };
    for (const auto& c : cases) EXPECT_EQ(cookie_host_matches(c.game, c.world), c.goes) << c.game << " " << c.world;
}

TEST(WsConnection, HandshakeHeadersAndFrames) {
    // The script fixes the order the client must see: text, binary, echoed text, close. The binary
    // frame is the client's cue to send, and the server waits up to five seconds for that text; if
    // none comes, "<nothing>" goes back and the comparison of texts fails.
    yeln_test_ws::Server server([](yeln_test_ws::Peer& peer) {
        peer.send_text("{\"type\":\"hello\"}");
        peer.send_binary("\x01\x02");
        auto echoed = peer.read_text(std::chrono::seconds(5));
        peer.send_text(echoed.value_or("<nothing>"));
        peer.close();
    });
    struct Seen { std::vector<FrameKind> kinds; std::vector<std::string> texts; };
    // The lambda's captures live in the closure object, not in the coroutine frame. The closure is
    // a temporary that lasts until the end of this full expression, and run() finishes the
    // coroutine within it, so the references stay valid. Storing the awaitable and running it in a
    // later statement would leave them dangling.
    auto seen = run([&]() -> asio::awaitable<Seen> {
        ConnectRequest request{server.base_url() + "/world?characterId=abc", "sid=1; Path=/", "http://g.example/"};
        auto conn = co_await Connection::open(request);
        Seen s;
        if (!conn) {
            ADD_FAILURE() << conn.error().message();
            co_return s;
        }
        // Four reads cover the whole script. The bound keeps an unexpected extra frame from
        // prolonging the loop, and the break below avoids reading on after the connection has
        // ended.
        for (int i = 0; i < 4; ++i) {
            auto item = co_await (*conn)->read();
            s.kinds.push_back(item.kind);
            if (item.kind == FrameKind::Text) s.texts.push_back(item.payload);
            if (item.kind == FrameKind::Binary) {
                auto sent = co_await (*conn)->send_text("from client");
                EXPECT_TRUE(sent.has_value());
            }
            if (item.kind == FrameKind::Close || item.kind == FrameKind::End || item.kind == FrameKind::Error) break;
        }
        co_return s;
    }());
    EXPECT_EQ(seen.kinds, (std::vector<FrameKind>{FrameKind::Text, FrameKind::Binary, FrameKind::Text, FrameKind::Close}));
    EXPECT_EQ(seen.texts, (std::vector<std::string>{"{\"type\":\"hello\"}", "from client"}));
    const auto hs = server.handshakes();
    ASSERT_EQ(hs.size(), 1u);
    EXPECT_EQ(hs[0].target, "/world?characterId=abc");
    // Both versions are pinned as literals, so a change to what the client announces has to be
    // made here as well.
    EXPECT_EQ(hs[0].headers.at("x-yeln-client-version"), "0.1.23");
    EXPECT_EQ(hs[0].headers.at("x-yeln-protocol-version"), "3.14.0");
    EXPECT_EQ(hs[0].headers.at("cookie"), "sid=1; Path=/");
    EXPECT_EQ(hs[0].headers.at("origin"), "http://g.example/");
}

TEST(WsConnection, NoCookieInvalidOriginPingAndStreamEnd) {
    yeln_test_ws::Server server([](yeln_test_ws::Peer& peer) {
        // The client pings, then sends a text; reading the text handles the ping on the way.
        auto after = peer.read_text(std::chrono::seconds(5));
        // "pinged" needs both the ping count and the exact text, so one reply proves that the ping
        // went out and that the text sent after it arrived whole.
        peer.send_text(peer.pings_received() > 0 && after == "after ping" ? "pinged" : "no ping");
        // Then go away without a close frame.
        peer.drop();
    });
    auto kinds = run([&]() -> asio::awaitable<std::vector<std::string>> {
        // Named, not a braced temporary: g++ 12 destroys temporaries in a co_await expression twice.
        ConnectRequest request{server.base_url() + "/world", std::nullopt, "http://bad\norigin"};
        auto conn = co_await Connection::open(request);
        std::vector<std::string> out;
        // An empty result makes the size check after the run fail, so a failed open does not go
        // unnoticed.
        if (!conn) co_return out;
        auto pinged = co_await (*conn)->ping();
        EXPECT_TRUE(pinged.has_value());
        auto sent = co_await (*conn)->send_text("after ping");
        EXPECT_TRUE(sent.has_value());
        for (int i = 0; i < 3; ++i) {
            auto item = co_await (*conn)->read();
            out.push_back(item.kind == FrameKind::Text ? item.payload : item.kind == FrameKind::End ? "end" : "other:" + item.error);
            if (item.kind != FrameKind::Text) break;
        }
        co_return out;
    }());
    ASSERT_EQ(kinds.size(), 2u);
    EXPECT_EQ(kinds[0], "pinged");
    // A peer that vanishes without a close frame may show up as a plain end or as an error, so
    // either is accepted as the second item.
    EXPECT_TRUE(kinds[1] == "end" || kinds[1].starts_with("other:")) << kinds[1];
    const auto hs = server.handshakes();
    ASSERT_EQ(hs.size(), 1u);
    EXPECT_EQ(hs[0].headers.count("cookie"), 0u);
    EXPECT_EQ(hs[0].headers.count("origin"), 0u);
}

TEST(WsConnection, OpenFailuresCarryTheirPrefixes) {
    yeln_test_ws::Server refusing([](yeln_test_ws::Peer&) {}, 403);
    struct Case { std::string url; const char* prefix; };
    // The first two rows fail while the URL is read, the others at some stage of connecting:
    // nobody listening, a 403 answer, or TLS spoken to a plain server. The last URL is made by
    // cutting the leading "ws" off the base URL and putting "wss" in its place.
    const Case cases[] = {
        {"not a url", "WebSocket error: Invalid WS URL: "},
        {"http://127.0.0.1/world", "WebSocket error: Invalid WS URL: "},
        {"ws://127.0.0.1:" + std::to_string(yeln_test_http::closed_port()) + "/world", "WebSocket error: WebSocket handshake failed: "},
        {refusing.base_url() + "/world", "WebSocket error: WebSocket handshake failed: "},
        // A TLS client against a plain server fails in the TLS handshake.
        {"wss" + refusing.base_url().substr(2) + "/world", "WebSocket error: WebSocket handshake failed: "},
    };
    for (const auto& c : cases) {
        auto result = run([&]() -> asio::awaitable<std::string> {
            ConnectRequest request{c.url, std::nullopt, std::nullopt};
            auto conn = co_await Connection::open(request);
            co_return conn ? std::string("opened") : conn.error().message();
        }());
        EXPECT_TRUE(result.starts_with(c.prefix)) << c.url << " -> " << result;
        // The message must go on after the prefix, so that the actual reason is not lost.
        EXPECT_GT(result.size(), std::string_view(c.prefix).size()) << c.url;
    }
    EXPECT_FALSE(root_certificates().empty());
}

TEST(WsConnection, FrozenServerTimesOutTheHandshake) {
    // The server accepts the TCP connection but never answers, so only the handshake timeout can
    // end the open.
    yeln_test_http::SilentServer frozen;
    const auto start = std::chrono::steady_clock::now();
    auto result = run([&]() -> asio::awaitable<std::string> {
        ConnectRequest request{"ws://127.0.0.1:" + std::to_string(frozen.port()) + "/world", std::nullopt, std::nullopt,
                               std::chrono::milliseconds(300)};
        auto conn = co_await Connection::open(request);
        co_return conn ? std::string("opened") : conn.error().message();
    }());
    EXPECT_TRUE(result.starts_with("WebSocket error: WebSocket handshake failed: ")) << result;
    // Three seconds lies well above the 300 ms asked for and below the default of ten, so passing
    // shows that the request's own timeout was used. The accepted count then shows that the
    // failure came after the TCP connection was made.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(frozen.accepted(), 1);
    EXPECT_EQ(HANDSHAKE_TIMEOUT, std::chrono::seconds(10));
}

TEST(WsConnection, CloseFrameCarriesNoStatus) {
    yeln_test_ws::Server server([](yeln_test_ws::Peer& peer) {
        (void)peer.read_text(std::chrono::seconds(5));
        (void)peer.read_text(std::chrono::seconds(5));  // ends on the client's close frame
    });
    run([&]() -> asio::awaitable<void> {
        ConnectRequest request{server.base_url() + "/world", std::nullopt, std::nullopt};
        auto conn = co_await Connection::open(request);
        if (!conn) {
            ADD_FAILURE() << conn.error().message();
            co_return;
        }
        (void)co_await (*conn)->send_text("bye");
        co_await (*conn)->close();
    }());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The server notes the close code on its own side, possibly after the client's run has
    // returned, hence the polling. If the wait runs out, the list is still empty and the
    // comparison fails instead of hanging.
    while (server.client_close_codes().empty() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The server reports 0 for a close frame without a status code.
    EXPECT_EQ(server.client_close_codes(), std::vector<int>{0});
}

TEST(WsConnection, AMessagePastTheLimitEndsTheReadAsTooLarge) {
    // A 63 MiB chat line, as a hostile server sent one, comes after a message
    // of the largest size taken.
    yeln_test_ws::Server server([](yeln_test_ws::Peer& peer) {
        // Exactly MAX_MESSAGE_BYTES must still be delivered as ordinary text, so the limit is
        // inclusive. The second message, 63 * 1048576 = 66060288 bytes, must be refused.
        peer.send_text(std::string(MAX_MESSAGE_BYTES, 'a'));
        peer.send_text(std::string(63u << 20, 'b'));
        (void)peer.read_text(std::chrono::seconds(5));
    });
    struct Seen {
        std::vector<FrameKind> kinds;
        std::size_t first_size = 0;
    };
    auto seen = run([&]() -> asio::awaitable<Seen> {
        ConnectRequest request{server.base_url() + "/world", std::nullopt, std::nullopt};
        auto conn = co_await Connection::open(request);
        Seen s;
        if (!conn) {
            ADD_FAILURE() << conn.error().message();
            co_return s;
        }
        for (int i = 0; i < 2; ++i) {
            auto item = co_await (*conn)->read();
            s.kinds.push_back(item.kind);
            // Only the size is kept, which is enough to show that the largest message arrived
            // whole.
            if (i == 0) s.first_size = item.payload.size();
            if (item.kind != FrameKind::Text) break;
        }
        (*conn)->drop();
        co_return s;
    }());
    EXPECT_EQ(seen.kinds, (std::vector<FrameKind>{FrameKind::Text, FrameKind::TooLarge}));
    EXPECT_EQ(seen.first_size, MAX_MESSAGE_BYTES);
}

namespace {

// Waits until the server has recorded `n` close frames of the client (or five seconds pass).
std::vector<int> close_codes(const yeln_test_ws::Server& server, std::size_t n) {
    // On a timeout this returns whatever has been recorded, so the caller's comparison reports the
    // shortfall. It may also return more than n codes, which lets an exact comparison catch a
    // surplus close frame.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (server.client_close_codes().size() < n && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return server.client_close_codes();
}

}  // namespace

// Whatever the client refuses, its close frame carries no status code, and a
// server that then neither sends nor closes does not hold the client.
TEST(WsConnection, ARefusedMessageEndsTheReadWithABareCloseFrame) {
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is a plain "(" and not a continuation byte.
    // The two raw frames below are built with explicit lengths, because the first holds zero bytes
    // that would otherwise end the string early; its length field 0x04100000 is 68157440, which is
    // 65 MiB.
    const std::string not_utf8 = "{\"type\":\"chat\",\"text\":\"\xC3\x28\"}";
    // A text frame announcing 65 MiB, and nothing after its header.
    const std::string huge_header{"\x81\x7F\x00\x00\x00\x00\x04\x10\x00\x00", 10};
    // A reserved bit no extension was agreed for.
    const std::string reserved_bit{"\xC1\x01\x61", 3};
    const struct {
        const char* name;
        std::function<void(yeln_test_ws::Peer&)> send;
        FrameKind kind;
    } cases[] = {
        {"text that is not UTF-8", [&](yeln_test_ws::Peer& p) { p.send_text(not_utf8); }, FrameKind::Unreadable},
        {"a header past the limit, then silence", [&](yeln_test_ws::Peer& p) { p.send_raw(huge_header); },
         FrameKind::TooLarge},
        {"a broken frame", [&](yeln_test_ws::Peer& p) { p.send_raw(reserved_bit); }, FrameKind::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both flags are shared with the server's script by reference. They are declared before
        // the server so that they are destroyed after it.
        std::atomic<bool> client_done{false};
        std::atomic<bool> server_let_go{false};
        yeln_test_ws::Server server([&](yeln_test_ws::Peer& peer) {
            c.send(peer);
            // Silent and open until the client has finished (or twenty seconds pass).
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!client_done && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            server_let_go = true;
        });
        const FrameKind kind = run([&]() -> asio::awaitable<FrameKind> {
            ConnectRequest request{server.base_url() + "/world", std::nullopt, std::nullopt};
            // Far shorter than the twenty seconds the server stays silent, so a client that gives
            // up by its own timeout finishes long before the server lets go.
            request.close_timeout = std::chrono::milliseconds(300);
            auto conn = co_await Connection::open(request);
            if (!conn) {
                ADD_FAILURE() << conn.error().message();
                co_return FrameKind::End;
            }
            const auto item = co_await (*conn)->read();
            co_return item.kind;
        }());
        // Must be checked before client_done is set, since setting it makes the script leave its
        // loop and raise server_let_go too. The check does not abort the test, so the server is
        // released even when it fails.
        EXPECT_FALSE(server_let_go) << "the client waited for the server to let go";
        client_done = true;
        EXPECT_EQ(kind, c.kind);
        // One code of 0 means that exactly one close frame was seen and that it had no status, for
        // each kind of refusal.
        EXPECT_EQ(close_codes(server, 1), std::vector<int>{0});
    }
}

// The layer under the websocket finds close frames only where a frame begins:
// a payload that holds a close frame's bytes passes untouched.
TEST(BareCloseStream, FindsCloseFramesOnlyAtFrameStarts) {
    // A masked close frame: two header bytes, the mask key 1, 2, 3, 4, then the status 0x03F1 =
    // 1009 with each byte XORed with its key byte. That makes 2 + 4 + 2 = 8 bytes. The bare form
    // keeps the key and the mask bit but sets the length to zero, leaving six bytes.
    const std::vector<std::uint8_t> close_1009{0x88, 0x82, 1, 2, 3, 4, 0x03 ^ 1, 0xF1 ^ 2};
    const auto bare = bare_close_frame(close_1009);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->frame_size, 8u);
    EXPECT_EQ(bare->bare, (std::array<std::uint8_t, 6>{0x88, 0x80, 1, 2, 3, 4}));
    EXPECT_FALSE(bare_close_frame(std::vector<std::uint8_t>{0x88, 0x80, 1, 2, 3, 4})) << "already bare";
    EXPECT_FALSE(bare_close_frame(std::vector<std::uint8_t>{0x88, 0x82, 1, 2, 3, 4, 5})) << "not whole";
    EXPECT_FALSE(bare_close_frame(std::vector<std::uint8_t>{0x81, 0x82, 1, 2, 3, 4, 5, 6})) << "a text frame";

    // A masked text frame of 300 bytes (16-bit length), written in odd pieces.
    std::vector<std::uint8_t> frame{0x81, 0x80 | 126, 0x01, 0x2C, 9, 9, 9, 9};
    // The payload repeats the bytes of the close frame above, so a search that ignored frame
    // boundaries would find one here.
    for (int i = 0; i < 300; ++i) frame.push_back(close_1009[static_cast<std::size_t>(i) % close_1009.size()]);
    OutgoingFrames frames;
    EXPECT_TRUE(frames.at_frame_start());
    std::size_t at = 0;
    // The header takes 2 + 2 + 4 = 8 bytes, so the whole frame has 308. The first pieces end after
    // bytes 1, 3 and 8: inside the first two bytes, inside the length field, and just after the
    // mask key. The next two end at 108 and 300, leaving 8 bytes, and until those are consumed no
    // new frame may begin.
    for (const std::size_t piece : {1u, 2u, 5u, 100u, 192u}) {
        frames.consume(std::span(frame).subspan(at, piece));
        at += piece;
        EXPECT_FALSE(frames.at_frame_start()) << at;
    }
    frames.consume(std::span(frame).subspan(at));
    EXPECT_TRUE(frames.at_frame_start());
    // A 64-bit length counts as one too.
    const std::vector<std::uint8_t> big{0x82, 0x80 | 127, 0, 0, 0, 0, 0, 1, 0, 0, 7, 7, 7, 7};
    // The eight length bytes give 0x10000 = 65536, one more than 16 bits can hold. Feeding 65535
    // payload bytes must leave the frame open, and one more byte must close it. The same
    // OutgoingFrames object is used on, so this also shows that its state starts afresh after the
    // previous frame.
    frames.consume(big);
    frames.consume(std::vector<std::uint8_t>(65535, 0));
    EXPECT_FALSE(frames.at_frame_start());
    frames.consume(std::vector<std::uint8_t>(1, 0));
    EXPECT_TRUE(frames.at_frame_start());
}
