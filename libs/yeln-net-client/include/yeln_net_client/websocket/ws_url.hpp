#pragma once
// Pieces of a world websocket URL: "ws" or "wss", host, port and target.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace yeln_net_client::websocket {

struct WsUrl {
    bool secure = false;  // "wss"
    std::string host;     // without brackets for IPv6 literals
    std::uint16_t port = 0;
    std::string target;   // path and query, at least "/"
    bool operator==(const WsUrl&) const = default;
};

// The error describes why the URL cannot be used ("unsupported scheme", …).
std::expected<WsUrl, std::string> parse_ws_url(std::string_view url);

// Whether a host-only cookie set by `cookie_url` goes with a request to
// `world_url`: the same host, letter case aside (not a subdomain, not another
// name of the same machine); the scheme and the port do not matter.
bool cookie_host_matches(std::string_view cookie_url, std::string_view world_url);

// world URL + "?characterId=" + id, nothing escaped or validated.
std::string session_url(std::string_view world_url, std::string_view character_id);

// A header value may hold no byte below 32 other than tab, and no 127.
bool is_valid_header_value(std::string_view value);

}  // namespace yeln_net_client::websocket
