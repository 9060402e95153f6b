#pragma once
// The layer between the websocket and the socket (or TLS). The websocket
// library answers a message it refuses (larger than the limit, text that is
// not UTF-8, a broken frame) with a close frame carrying a status code and
// then waits for the peer; this client's close frames carry no status code
// and no reason, and that wait has a bound. Every other byte passes through.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_prefix.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/websocket/teardown.hpp>

namespace yeln_net_client::websocket {

// Follows the frames this client writes, so a close frame is only ever
// recognised where a frame begins, never inside another frame's payload.
class OutgoingFrames {
public:
    bool at_frame_start() const { return have_ == 0 && payload_left_ == 0; }
    void consume(std::span<const std::uint8_t> bytes);

private:
    std::array<std::uint8_t, 14> header_{};
    std::size_t have_ = 0;
    std::uint64_t payload_left_ = 0;
};

// A client close frame is at most 2 header bytes, 4 mask bytes and 125 of payload.
inline constexpr std::size_t MAX_CLOSE_FRAME_BYTES = 131;

struct BareClose {
    std::size_t frame_size = 0;         // the whole frame found, header and payload
    std::array<std::uint8_t, 6> bare{};  // the same frame with no payload
};

// When `bytes` begin with a whole masked close frame that carries a payload,
// its size and its bare replacement.
std::optional<BareClose> bare_close_frame(std::span<const std::uint8_t> bytes);

template <class Next>
class BareCloseStream {
public:
    using next_layer_type = Next;
    using executor_type = typename Next::executor_type;

    template <class... Args>
    explicit BareCloseStream(Args&&... args) : next_(std::forward<Args>(args)...) {}
    BareCloseStream(BareCloseStream&& other)
        : next_(std::move(other.next_)),
          frames_(other.frames_),
          framing_(other.framing_),
          teardown_bound_(other.teardown_bound_) {}
    BareCloseStream& operator=(BareCloseStream&&) = delete;
    ~BareCloseStream() { *alive_ = false; }

    // False once this stream is gone: a wait that outlives it must not touch it.
    std::shared_ptr<const bool> alive() const { return alive_; }

    Next& next_layer() { return next_; }
    const Next& next_layer() const { return next_; }
    executor_type get_executor() noexcept { return next_.get_executor(); }

    // From here on every byte written is a websocket frame (the upgrade
    // request before it is not); `teardown_bound` limits the wait for the
    // peer once the connection is being closed.
    void start_frames(std::chrono::milliseconds teardown_bound) {
        framing_ = true;
        teardown_bound_ = teardown_bound;
    }
    std::chrono::milliseconds teardown_bound() const { return teardown_bound_; }

    template <class MutableBuffers, class ReadToken>
    auto async_read_some(const MutableBuffers& buffers, ReadToken&& token) {
        return next_.async_read_some(buffers, std::forward<ReadToken>(token));
    }

    template <class ConstBuffers, class WriteToken>
    auto async_write_some(const ConstBuffers& buffers, WriteToken&& token) {
        return boost::asio::async_initiate<WriteToken, void(boost::system::error_code, std::size_t)>(
            [this](auto handler, const ConstBuffers& buffers) { write_some(std::move(handler), buffers); }, token,
            buffers);
    }

private:
    template <class Handler, class ConstBuffers>
    void write_some(Handler handler, const ConstBuffers& buffers) {
        namespace asio = boost::asio;
        auto executor = asio::get_associated_executor(handler, next_.get_executor());
        if (framing_ && frames_.at_frame_start()) {
            std::array<std::uint8_t, MAX_CLOSE_FRAME_BYTES> head{};
            const std::size_t n = asio::buffer_copy(asio::buffer(head), buffers);
            if (const auto close = bare_close_frame(std::span<const std::uint8_t>(head.data(), n))) {
                // Written whole, then reported as the frame the library handed over.
                auto bytes = std::make_shared<std::array<std::uint8_t, 6>>(close->bare);
                asio::async_write(next_, asio::buffer(*bytes),
                                  asio::bind_executor(executor, [handler = std::move(handler), bytes,
                                                                 size = close->frame_size](
                                                                    boost::system::error_code ec, std::size_t) mutable {
                                      std::move(handler)(ec, ec ? std::size_t{0} : size);
                                  }));
                return;
            }
        }
        next_.async_write_some(
            buffers, asio::bind_executor(executor, [this, alive = alive(), buffers, handler = std::move(handler)](
                                                       boost::system::error_code ec, std::size_t n) mutable {
                // A write cut short by the stream's end completes after it.
                if (*alive && framing_) {
                    for (const auto piece : boost::beast::buffers_prefix(n, buffers)) {
                        const asio::const_buffer b(piece);
                        frames_.consume({static_cast<const std::uint8_t*>(b.data()), b.size()});
                    }
                }
                std::move(handler)(ec, n);
            }));
    }

    Next next_;
    OutgoingFrames frames_;
    bool framing_ = false;
    std::chrono::milliseconds teardown_bound_{10'000};
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Found by the websocket library for this layer: the next layer's teardown,
// cut short when the peer keeps the socket open past the bound.
template <class Next>
void teardown(boost::beast::role_type role, BareCloseStream<Next>& stream, boost::system::error_code& ec) {
    using boost::beast::websocket::teardown;
    teardown(role, stream.next_layer(), ec);
}

template <class Next, class TeardownHandler>
void async_teardown(boost::beast::role_type role, BareCloseStream<Next>& stream, TeardownHandler&& handler) {
    namespace asio = boost::asio;
    auto timer = std::make_shared<asio::steady_timer>(stream.get_executor(), stream.teardown_bound());
    auto cut = std::make_shared<bool>(false);
    auto done = std::make_shared<bool>(false);
    timer->async_wait([&stream, alive = stream.alive(), cut, done](boost::system::error_code ec) {
        // A wait that expired just as the teardown ended still completes
        // without an error, and the stream may be gone by then.
        if (ec || *done || !*alive) return;
        *cut = true;
        boost::system::error_code ignored;
        boost::beast::get_lowest_layer(stream).socket().close(ignored);
    });
    auto executor = asio::get_associated_executor(handler, stream.get_executor());
    using boost::beast::websocket::async_teardown;
    async_teardown(role, stream.next_layer(),
                   asio::bind_executor(executor, [timer, cut, done, handler = std::forward<TeardownHandler>(handler)](
                                                     boost::system::error_code ec) mutable {
                       *done = true;
                       timer->cancel();
                       // A socket closed at the bound is torn down: the read that
                       // refused a message still reports the refusal.
                       std::move(handler)(*cut ? boost::system::error_code{} : ec);
                   }));
}

}  // namespace yeln_net_client::websocket
