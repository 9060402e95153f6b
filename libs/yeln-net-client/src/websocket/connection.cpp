/*
 * Opens a websocket over plain TCP or TLS and turns Beast's results into the Connection interface.
 * open parses the URL, resolves, connects, does the TLS handshake for wss and then the upgrade,
 * returning a NetError at the first step that fails. configure has to run before the upgrade,
 * whose request it shapes; settle_timeouts runs after it, to lift the opening deadline and start
 * the frame tracking. ConnectionImpl is a template over the stream, so both transports share the
 * same read, write and close code.
 */
#include "websocket/connection.hpp"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "engine/log/log.hpp"
#include "websocket/bare_close_stream.hpp"
#include "yeln_net_client/http/http_client.hpp"
#include "yeln_net_client/websocket/ws_url.hpp"

namespace yeln_net_client::websocket {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = beast::websocket;
using asio::ip::tcp;

namespace {

constexpr std::string_view LOG_TARGET = "yeln_net_client::websocket";
constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);

template <class Stream>
class ConnectionImpl final : public Connection {
public:
    explicit ConnectionImpl(Stream stream) : ws_(std::move(stream)) {}

    Stream& stream() { return ws_; }

    asio::awaitable<Incoming> read() override {
        beast::flat_buffer buffer;
        auto [ec, n] = co_await ws_.async_read(buffer, tuple_awaitable);
        (void)n;
        // The order of these checks matters: closed, message_too_big and bad_frame_payload share
        // one error category with the protocol errors, so they must be picked out before the
        // category test below, which would report them all as Unreadable.
        if (ec == ws::error::closed) co_return Incoming{FrameKind::Close, {}, {}};
        // The peer went away without a close frame: the stream has ended.
        if (ec == asio::error::eof || ec == asio::ssl::error::stream_truncated) co_return Incoming{FrameKind::End, {}, {}};
        if (ec == ws::error::message_too_big) co_return Incoming{FrameKind::TooLarge, {}, ec.message()};
        if (ec == ws::error::bad_frame_payload) {
            co_return Incoming{FrameKind::Unreadable, {}, "the text frame is not valid UTF-8"};
        }
        // The websocket's own errors past this point are frames that break its rules.
        if (ec.category() == make_error_code(ws::error::closed).category()) {
            co_return Incoming{FrameKind::Unreadable, {}, "a frame breaks the websocket protocol (" + ec.message() + ")"};
        }
        if (ec) co_return Incoming{FrameKind::Error, {}, ec.message()};
        if (!ws_.got_text()) co_return Incoming{FrameKind::Binary, {}, {}};
        co_return Incoming{FrameKind::Text, beast::buffers_to_string(buffer.data()), {}};
    }

    // The text is taken by value so that the coroutine owns it until the write completes;
    // asio::buffer only points at it.
    asio::awaitable<std::expected<void, std::string>> send_text(std::string text) override {
        ws_.text(true);
        auto [ec, n] = co_await ws_.async_write(asio::buffer(text), tuple_awaitable);
        (void)n;
        if (ec) co_return std::unexpected(ec.message());
        co_return std::expected<void, std::string>{};
    }

    asio::awaitable<std::expected<void, std::string>> ping() override {
        auto [ec] = co_await ws_.async_ping({}, tuple_awaitable);
        if (ec) co_return std::unexpected(ec.message());
        co_return std::expected<void, std::string>{};
    }

    asio::awaitable<void> close() override {
        if (!ws_.is_open()) co_return;
        // No status code and no reason: an empty close frame.
        auto [ec] = co_await ws_.async_close(ws::close_reason{}, tuple_awaitable);
        (void)ec;
    }

    // Closes the TCP socket under all layers, so neither a websocket close frame nor a TLS
    // shutdown is sent. Operations still pending on it complete with an error.
    void drop() override {
        beast::error_code ec;
        beast::get_lowest_layer(ws_).socket().close(ec);
    }

private:
    Stream ws_;
};

using PlainStream = ws::stream<BareCloseStream<beast::tcp_stream>>;
// The plain asio TLS stream: its websocket teardown is the one Beast provides.
using TlsStream = ws::stream<BareCloseStream<asio::ssl::stream<beast::tcp_stream>>>;

void decorate(ws::request_type& req, const ConnectRequest& request) {
    req.set("x-yeln-client-version", std::string(CLIENT_VERSION));
    req.set("x-yeln-protocol-version", std::string(PROTOCOL_VERSION));
    if (request.cookie) req.set(beast::http::field::cookie, *request.cookie);
    // An origin holding a control character, such as a line break, is skipped and the upgrade goes
    // ahead without that header.
    if (request.origin && is_valid_header_value(*request.origin)) req.set(beast::http::field::origin, *request.origin);
}

template <class Stream>
void configure(Stream& stream, const ConnectRequest& request) {
    stream.read_message_max(MAX_MESSAGE_BYTES);
    // The decorator is stored in the stream and runs when the handshake builds its request, so it
    // captures its own copy of the connect request.
    stream.set_option(ws::stream_base::decorator([request](ws::request_type& req) { decorate(req, request); }));
}

// Once open, the session has no read deadline (the server may stay quiet);
// the closing handshake and the teardown keep a bound so a silent peer
// cannot hold them.
template <class Stream>
void settle_timeouts(Stream& stream, std::chrono::milliseconds close_bound) {
    // The deadline set in open still stands on the TCP stream and would cut off later reads if it
    // were not lifted here.
    beast::get_lowest_layer(stream).expires_never();
    stream.next_layer().start_frames(close_bound);
    ws::stream_base::timeout opt{};
    // Beast applies this limit to the closing handshake too, the one handshake still to come.
    opt.handshake_timeout = close_bound;
    opt.idle_timeout = ws::stream_base::none();
    opt.keep_alive_pings = false;
    stream.set_option(opt);
}

// The port is named only when it is not the scheme's default, and an IPv6 host gets its brackets
// back: ::1 on port 8080 gives [::1]:8080, while example.org on 443 over wss stays example.org.
std::string host_header(const WsUrl& url) {
    const bool default_port = url.port == (url.secure ? 443 : 80);
    const std::string host = url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
    return default_port ? host : host + ":" + std::to_string(url.port);
}

NetError handshake_failed(std::string text) { return NetError::ws("WebSocket handshake failed: " + std::move(text)); }

asio::ssl::context& tls_context() {
    // Built once, on the first wss connection, then shared by later ones and kept for the life of
    // the process. If the roots fail to load, the context is still returned with peer verification
    // on, so a server whose chain leads to no loaded root fails its handshake.
    static asio::ssl::context* context = [] {
        auto* ctx = new asio::ssl::context(asio::ssl::context::tls_client);
        ctx->set_verify_mode(asio::ssl::verify_peer);
        boost::system::error_code ec;
        const auto pem = root_certificates();
        ctx->add_certificate_authority(asio::buffer(pem.data(), pem.size()), ec);
        if (ec) engine::log::warn(LOG_TARGET, "built-in root certificates did not load: {}", ec.message());
        return ctx;
    }();
    return *context;
}

}  // namespace

asio::awaitable<std::expected<std::shared_ptr<Connection>, NetError>> Connection::open(ConnectRequest request) {
    using Result = std::expected<std::shared_ptr<Connection>, NetError>;
    auto parsed = parse_ws_url(request.url);
    if (!parsed) co_return Result(std::unexpected(NetError::ws("Invalid WS URL: " + parsed.error())));
    const WsUrl url = *parsed;
    auto executor = co_await asio::this_coro::executor;

    // One deadline covers resolving, connecting and both handshakes: a server
    // that accepts and never answers must not hold the session open.
    const auto deadline = std::chrono::steady_clock::now() + request.handshake_timeout;
    tcp::resolver resolver(executor);
    asio::steady_timer resolve_deadline(executor);
    resolve_deadline.expires_at(deadline);
    resolve_deadline.async_wait([&resolver](boost::system::error_code ec) {
        if (!ec) resolver.cancel();
    });
    auto [rec, results] = co_await resolver.async_resolve(url.host, std::to_string(url.port), tuple_awaitable);
    resolve_deadline.cancel();
    // Within this function only the deadline timer cancels the resolver, so an aborted lookup is
    // reported as a timeout.
    if (rec == asio::error::operation_aborted) co_return Result(std::unexpected(handshake_failed("timed out resolving the host")));
    if (rec) co_return Result(std::unexpected(handshake_failed(rec.message())));
    if (results.empty()) co_return Result(std::unexpected(handshake_failed("could not resolve to any address")));

    beast::tcp_stream tcp_stream(executor);
    // The absolute deadline travels with the stream when it is moved into the websocket layers, so
    // time spent resolving or connecting is taken from what the handshakes have left.
    tcp_stream.expires_at(deadline);
    auto [cec, endpoint] = co_await tcp_stream.async_connect(results, tuple_awaitable);
    (void)endpoint;
    if (cec) co_return Result(std::unexpected(handshake_failed(cec.message())));

    if (!url.secure) {
        auto conn = std::make_shared<ConnectionImpl<PlainStream>>(PlainStream(std::move(tcp_stream)));
        configure(conn->stream(), request);
        auto [hec] = co_await conn->stream().async_handshake(host_header(url), url.target, tuple_awaitable);
        if (hec) co_return Result(std::unexpected(handshake_failed(hec.message())));
        settle_timeouts(conn->stream(), request.close_timeout);
        co_return Result(std::shared_ptr<Connection>(conn));
    }

    auto conn = std::make_shared<ConnectionImpl<TlsStream>>(TlsStream(std::move(tcp_stream), tls_context()));
    // Two steps down: from the websocket to the BareCloseStream, then to the TLS stream. The
    // server name and the verify callback must both be set before the TLS handshake, which uses
    // them.
    auto& tls = conn->stream().next_layer().next_layer();
    if (!SSL_set_tlsext_host_name(tls.native_handle(), url.host.c_str())) {
        co_return Result(std::unexpected(handshake_failed("cannot set the TLS server name")));
    }
    // The context checks the certificate chain; this adds the check that the certificate was
    // issued for the host in the URL.
    tls.set_verify_callback(asio::ssl::host_name_verification(url.host));
    auto [tec] = co_await tls.async_handshake(asio::ssl::stream_base::client, tuple_awaitable);
    if (tec) co_return Result(std::unexpected(handshake_failed(tec.message())));
    configure(conn->stream(), request);
    auto [hec] = co_await conn->stream().async_handshake(host_header(url), url.target, tuple_awaitable);
    if (hec) co_return Result(std::unexpected(handshake_failed(hec.message())));
    settle_timeouts(conn->stream(), request.close_timeout);
    co_return Result(std::shared_ptr<Connection>(conn));
}

}  // namespace yeln_net_client::websocket
