/*
 * Runs loopback servers on Boost.Asio, each with an io_context driven by one background thread.
 * The answering server handles one connection at a time with blocking calls: it parses the
 * request, records it under a mutex, calls the handler and writes the result. The silent one just
 * holds the sockets it accepts, since destroying them would close the connections. Both bind
 * during construction, so the port is known before the thread starts.
 */
#include "yeln_test_http/server.hpp"

#include <boost/asio.hpp>

#include <atomic>
#include <mutex>
#include <thread>

#include "engine/core/text.hpp"

namespace yeln_test_http {

namespace asio = boost::asio;
using asio::ip::tcp;

struct Server::Impl {
    Handler handler;
    asio::io_context io;
    tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
    mutable std::mutex mutex;
    std::vector<Request> requests;
    std::thread thread;
    std::atomic<bool> stopping{false};

    // Serves one connection to the end before arming the next accept; later clients wait in the
    // listen queue. An accept error arms nothing, so run() runs out of work and returns.
    void accept_loop() {
        acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
            if (ec) return;
            serve(std::move(socket));
            accept_loop();
        });
    }

    // One request per connection; the connection closes after the answer.
    void serve(tcp::socket socket) {
        boost::system::error_code ec;
        asio::streambuf buffer;
        // The read may take in more than the header, so after consume() the buffer can already
        // hold the start of the body.
        const auto header_end = asio::read_until(socket, buffer, "\r\n\r\n", ec);
        if (ec) return;
        std::string head(asio::buffers_begin(buffer.data()),
                         asio::buffers_begin(buffer.data()) + static_cast<std::ptrdiff_t>(header_end));
        buffer.consume(header_end);
        Request request;
        std::size_t line_end = head.find("\r\n");
        const std::string first = head.substr(0, line_end);
        const auto sp1 = first.find(' ');
        const auto sp2 = first.find(' ', sp1 + 1);
        request.method = first.substr(0, sp1);
        // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters
        // from 4.
        request.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
        std::size_t pos = line_end + 2;
        while (pos < head.size()) {
            const auto end = head.find("\r\n", pos);
            if (end == std::string::npos || end == pos) break;
            const std::string line = head.substr(pos, end - pos);
            const auto colon = line.find(':');
            if (colon != std::string::npos) {
                // Split at the first colon, so a value may contain others; a repeated name keeps
                // its last value.
                request.headers[engine::text::ascii_lower(line.substr(0, colon))] =
                    std::string(engine::text::trim_ascii(line.substr(colon + 1)));
            }
            pos = end + 2;
        }
        std::size_t length = 0;
        if (auto it = request.headers.find("content-length"); it != request.headers.end()) {
            length = engine::text::parse_int<std::size_t>(it->second).value_or(0);
        }
        // Fetches only what is missing: with a length of 10 and 4 bytes buffered it reads 6.
        if (buffer.size() < length) asio::read(socket, buffer, asio::transfer_exactly(length - buffer.size()), ec);
        request.body.assign(asio::buffers_begin(buffer.data()),
                            asio::buffers_begin(buffer.data()) + static_cast<std::ptrdiff_t>(std::min(length, buffer.size())));
        {
            // Recorded before the handler runs, so a client that has its answer finds its request
            // in requests(). The lock is released first, so a handler may call requests() itself.
            std::lock_guard lock(mutex);
            requests.push_back(request);
        }
        const Response response = handler(request);
        std::string out = "HTTP/1.1 " + std::to_string(response.status) + " X\r\n";
        if (!response.endless) out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
        out += "Connection: close\r\n";
        for (const auto& [k, v] : response.headers) out += k + ": " + v + "\r\n";
        out += "\r\n" + response.body;
        if (response.trickle.count() > 0) {
            // The header trickles too: 100 bytes at 5 ms take about half a second. Testing
            // stopping at each byte lets the destructor cut this short.
            for (std::size_t i = 0; i < out.size() && !ec && !stopping; ++i) {
                asio::write(socket, asio::buffer(out.data() + i, 1), ec);
                std::this_thread::sleep_for(response.trickle);
            }
            socket.shutdown(tcp::socket::shutdown_both, ec);
            return;
        }
        // Sends the header and one body; an endless answer then repeats the body until a write
        // fails. An empty body is left out, as writing nothing would not end the loop.
        asio::write(socket, asio::buffer(out), ec);
        while (response.endless && !ec && !response.body.empty()) asio::write(socket, asio::buffer(response.body), ec);
        socket.shutdown(tcp::socket::shutdown_both, ec);
    }
};

Server::Server(Handler handler) : impl_(std::make_unique<Impl>()) {
    impl_->handler = std::move(handler);
    // The accept must be pending before run() starts, because run() returns at once without work.
    impl_->accept_loop();
    impl_->thread = std::thread([this] { impl_->io.run(); });
}

Server::~Server() {
    impl_->stopping = true;
    asio::post(impl_->io, [this] {
        boost::system::error_code ec;
        impl_->acceptor.close(ec);
    });
    impl_->io.stop();
    impl_->thread.join();
}

std::uint16_t Server::port() const { return impl_->acceptor.local_endpoint().port(); }
std::string Server::base_url() const { return "http://127.0.0.1:" + std::to_string(port()); }
std::vector<Request> Server::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

struct SilentServer::Impl {
    asio::io_context io;
    tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
    std::vector<tcp::socket> held;  // touched only on the server's thread
    std::atomic<int> accepted{0};
    std::thread thread;

    void accept_loop() {
        acceptor.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
            if (ec) return;
            held.push_back(std::move(socket));
            // Counted after the socket is stored, so a connection seen in accepted() is already
            // held.
            ++accepted;
            accept_loop();
        });
    }
};

SilentServer::SilentServer() : impl_(std::make_unique<Impl>()) {
    impl_->accept_loop();
    impl_->thread = std::thread([this] { impl_->io.run(); });
}

SilentServer::~SilentServer() {
    impl_->io.stop();
    impl_->thread.join();
}

std::uint16_t SilentServer::port() const { return impl_->acceptor.local_endpoint().port(); }
std::string SilentServer::base_url() const { return "http://127.0.0.1:" + std::to_string(port()); }
int SilentServer::accepted() const { return impl_->accepted.load(); }

// Binds to port 0 to learn a free port number, then closes the acceptor. The number is not
// reserved after that.
std::uint16_t closed_port() {
    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    const auto port = acceptor.local_endpoint().port();
    acceptor.close();
    return port;
}

}  // namespace yeln_test_http
