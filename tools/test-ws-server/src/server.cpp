/*
 * Runs a websocket server on blocking Boost.Beast calls: one thread accepts, and each connection
 * gets a session thread. A session reads the upgrade as plain HTTP, records it, then either
 * rejects it or completes the handshake and hands the script a peer wrapped around the stream.
 * After the script it goes on reading so that a close frame from the client can still be recorded.
 * The sessions share the handshake and close code lists, guarded by one mutex. The destructor ends
 * the accept thread first and then joins the sessions.
 */
#include "yeln_test_ws/server.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <sys/socket.h>
#include <sys/time.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace yeln_test_ws {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

std::string lower(std::string s) {
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
    // plain char can hold.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

class PeerImpl final : public Peer {
public:
    PeerImpl(ws::stream<tcp::socket>& stream, Handshake handshake, std::function<void(int)> on_close)
        : ws_(stream), handshake_(std::move(handshake)), on_close_(std::move(on_close)) {
        // Beast calls this from inside a read, so pings are counted only while the script or the
        // final loop in serve() is reading. It captures this, so the peer must stay in place while
        // the stream is read.
        ws_.control_callback([this](ws::frame_type kind, beast::string_view) {
            if (kind == ws::frame_type::ping) ++pings_;
            // Recorded as it arrives: the read it ends may still fail on the reply.
            if (kind == ws::frame_type::close) note_close();
        });
    }
    const Handshake& handshake() const override { return handshake_; }
    bool send_text(const std::string& text) override {
        beast::error_code ec;
        // The message type stays set on the stream, so each send sets its own; otherwise a text
        // sent after a binary message would go out as binary.
        ws_.text(true);
        ws_.write(asio::buffer(text), ec);
        return !ec;
    }
    bool send_binary(const std::string& bytes) override {
        beast::error_code ec;
        ws_.binary(true);
        ws_.write(asio::buffer(bytes), ec);
        return !ec;
    }
    bool send_ping() override {
        beast::error_code ec;
        ws_.ping({}, ec);
        return !ec;
    }
    bool send_raw(const std::string& bytes) override {
        beast::error_code ec;
        // Writes to the TCP socket below the websocket layer, so Beast adds no frame header and
        // the bytes must carry their own.
        asio::write(ws_.next_layer(), asio::buffer(bytes), ec);
        return !ec;
    }
    void close() override {
        beast::error_code ec;
        // Beast sends the close frame and then waits for the client's own, so this call can block.
        ws_.close(ws::close_code::normal, ec);
    }
    void drop() override {
        beast::error_code ec;
        ws_.next_layer().shutdown(tcp::socket::shutdown_both, ec);
        ws_.next_layer().close(ec);
    }
    std::optional<std::string> read_text(std::chrono::milliseconds timeout) override {
        // A receive time-out on the socket bounds the blocking read; frames the
        // stream has already buffered are still returned at once.
        set_receive_timeout(timeout);
        // Binary messages are dropped and the loop reads on; each message gets a fresh buffer, so
        // nothing dropped leaks into the returned text.
        for (;;) {
            beast::error_code ec;
            beast::flat_buffer buffer;
            ws_.read(buffer, ec);
            if (ec) {
                note_read_error(ec);
                return std::nullopt;
            }
            if (ws_.got_text()) return beast::buffers_to_string(buffer.data());
        }
    }
    int pings_received() const override { return pings_.load(); }

    // A read that ended on the client's close frame records its status once.
    void note_read_error(const beast::error_code& ec) {
        if (ec == ws::error::closed) note_close();
    }
    // One close can be reported twice, by the control callback and by the read error that follows
    // it. The flag keeps it to one entry.
    void note_close() {
        if (close_seen_) return;
        close_seen_ = true;
        on_close_(static_cast<int>(ws_.reason().code));
    }

private:
    void set_receive_timeout(std::chrono::milliseconds timeout) {
        timeval tv{};
        tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
        // The remainder goes in as microseconds: 1500 ms gives 1 s and 500000 us.
        tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
        ::setsockopt(ws_.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    // Only a reference: the stream is declared before the peer in serve() and so outlives it.
    ws::stream<tcp::socket>& ws_;
    Handshake handshake_;
    std::function<void(int)> on_close_;
    bool close_seen_ = false;
    std::atomic<int> pings_{0};
};

}  // namespace

struct Server::Impl {
    Script script;
    int reject_status = 0;
    asio::io_context io;
    tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
    std::thread accept_thread;
    std::vector<std::thread> sessions;
    mutable std::mutex mutex;
    std::vector<Handshake> handshakes;
    std::vector<int> close_codes;
    std::atomic<bool> stopping{false};

    void serve(tcp::socket socket) {
        beast::error_code ec;
        beast::flat_buffer buffer;
        beast::http::request<beast::http::string_body> req;
        beast::http::read(socket, buffer, req, ec);
        if (ec) return;
        Handshake hs;
        hs.target = std::string(req.target());
        for (const auto& field : req) hs.headers[lower(std::string(field.name_string()))] = std::string(field.value());
        {
            std::lock_guard lock(mutex);
            // Stored before the rejection test, so refused upgrades are listed too. It is a copy
            // because hs is moved into the peer later.
            handshakes.push_back(hs);
        }
        if (reject_status != 0) {
            beast::http::response<beast::http::string_body> res{static_cast<beast::http::status>(reject_status), req.version()};
            res.body() = "no";
            res.prepare_payload();
            beast::http::write(socket, res, ec);
            return;
        }
        ws::stream<tcp::socket> stream(std::move(socket));
        // The request has already been taken off the socket, so it is passed in for Beast to
        // answer instead of reading one itself.
        stream.accept(req, ec);
        if (ec) return;
        PeerImpl peer(stream, std::move(hs), [this](int code) {
            std::lock_guard lock(mutex);
            close_codes.push_back(code);
        });
        script(peer);
        // Read until the client closes (or a second passes), so its close handshake completes.
        timeval tv{1, 0};
        ::setsockopt(stream.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        // Messages read here are discarded. The loop is skipped when the stream is already closed,
        // and ends at the first read error or after 1000 messages.
        for (int i = 0; i < 1000 && stream.is_open(); ++i) {
            beast::error_code rec;
            beast::flat_buffer b;
            stream.read(b, rec);
            if (rec) {
                peer.note_read_error(rec);
                break;
            }
        }
    }
};

Server::Server(Script script, int reject_status) : impl_(std::make_unique<Impl>()) {
    impl_->script = std::move(script);
    impl_->reject_status = reject_status;
    impl_->accept_thread = std::thread([this] {
        while (!impl_->stopping) {
            beast::error_code ec;
            tcp::socket socket(impl_->io);
            impl_->acceptor.accept(socket, ec);
            // Testing stopping again after the accept keeps the destructor's wake-up connection
            // from becoming a session.
            if (ec || impl_->stopping) break;
            std::lock_guard lock(impl_->mutex);
            // Finished threads stay in the list until the destructor joins them. The lambda is
            // mutable so that it can move its socket on to serve().
            impl_->sessions.emplace_back([this, s = std::move(socket)]() mutable { impl_->serve(std::move(s)); });
        }
    });
}

Server::~Server() {
    // Must be set before the wake-up connection is made, or the accept thread could serve that
    // connection and block in accept again.
    impl_->stopping = true;
    beast::error_code ec;
    // Wake the blocking accept with a connection of our own.
    tcp::socket poke(impl_->io);
    poke.connect(impl_->acceptor.local_endpoint(), ec);
    // Once this thread has ended, no new session can be added, so the list taken below is
    // complete.
    impl_->accept_thread.join();
    impl_->acceptor.close(ec);
    std::vector<std::thread> sessions;
    {
        std::lock_guard lock(impl_->mutex);
        // Joined from a local list with the mutex free: a running session needs it to record its
        // handshake or close code, so joining under the lock could deadlock.
        sessions.swap(impl_->sessions);
    }
    for (auto& t : sessions) t.join();
}

std::string Server::base_url() const {
    return "ws://127.0.0.1:" + std::to_string(impl_->acceptor.local_endpoint().port());
}

std::vector<Handshake> Server::handshakes() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->handshakes;
}

std::vector<int> Server::client_close_codes() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->close_codes;
}

}  // namespace yeln_test_ws
