#pragma once
// One world websocket connection on the network thread's runtime. The reader
// and the writer share it: one read and one write may be outstanding at the
// same time, and the single-threaded runtime keeps them from interleaving.

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "yeln_net_client/error.hpp"

namespace yeln_net_client::websocket {

inline constexpr std::chrono::milliseconds HANDSHAKE_TIMEOUT{10'000};

struct ConnectRequest {
    std::string url;                    // the full session URL
    std::optional<std::string> cookie;  // sent as given
    std::optional<std::string> origin;  // left out when not a valid header value
    // Bounds everything from resolving the host to the upgrade answer.
    std::chrono::milliseconds handshake_timeout = HANDSHAKE_TIMEOUT;
    // Bounds the closing handshake, and the wait for the peer after a close frame.
    std::chrono::milliseconds close_timeout = HANDSHAKE_TIMEOUT;
};

// TooLarge and Unreadable are messages refused unread: past the largest
// message taken, and a text frame that is not UTF-8 or a frame that breaks
// the protocol. The connection has ended then, as after an Error.
enum class FrameKind { Text, Binary, Close, End, Error, TooLarge, Unreadable };

struct Incoming {
    FrameKind kind = FrameKind::End;
    std::string payload;  // text frames
    std::string error;    // read errors: the library's description; refusals: what was wrong
};

// Largest message accepted. The largest world snapshot the client keeps
// (1024 monsters, 512 players with their equipment, 1024 NPCs) is a few MiB
// of JSON; four times that and more is a broken or hostile peer, whose
// message would hold the network thread and the game's frame while it is
// read, copied and decoded.
inline constexpr std::size_t MAX_MESSAGE_BYTES = 16ull * 1024 * 1024;

class Connection {
public:
    virtual ~Connection() = default;

    // "Invalid WS URL: …" when the URL does not parse, "WebSocket handshake
    // failed: …" for every failure from resolving to the upgrade answer.
    static boost::asio::awaitable<std::expected<std::shared_ptr<Connection>, NetError>> open(ConnectRequest request);

    virtual boost::asio::awaitable<Incoming> read() = 0;
    virtual boost::asio::awaitable<std::expected<void, std::string>> send_text(std::string text) = 0;
    virtual boost::asio::awaitable<std::expected<void, std::string>> ping() = 0;
    // A close frame without status or reason, best effort. Every close frame
    // of the connection is such, also those the library sends when it
    // refuses a message.
    virtual boost::asio::awaitable<void> close() = 0;
    // Drops the connection without a close frame.
    virtual void drop() = 0;
};

// PEM text of the built-in root certificate authorities.
std::string_view root_certificates();

}  // namespace yeln_net_client::websocket
