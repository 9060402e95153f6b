#pragma once
// The network thread's handle on the auth server and the game server: one
// service connection (and cookie store) each, their base URLs, and the slot
// through which the game server's session cookie reaches the world websocket.

#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "yeln_net_client/error.hpp"
#include "yeln_net_client/http/transport.hpp"

namespace yeln_net_client {

inline constexpr std::string_view CLIENT_VERSION = "0.1.23";
inline constexpr std::string_view PROTOCOL_VERSION = "3.14.0";

// The session cookie is a credential: it is never logged, only whether one is present.
class SessionCookieSlot {
public:
    std::optional<std::string> get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void set(std::string value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    void clear() {
        std::lock_guard lock(mutex_);
        value_.reset();
    }

private:
    mutable std::mutex mutex_;
    std::optional<std::string> value_;
};

class HttpClient {
public:
    // Fails (fatally for the network thread) when a service client cannot be
    // built; the message ends "for auth" or "for game server".
    static std::expected<HttpClient, NetError> create(std::string_view auth_base_url,
                                                      std::string_view game_base_url,
                                                      std::shared_ptr<SessionCookieSlot> session_cookie);

    // Adds x-yeln-client-version and x-yeln-protocol-version.
    static void with_client_version_headers(http::HttpRequest& request);

    // Copies the first Set-Cookie header verbatim into the slot when every
    // byte is a tab or printable ASCII; otherwise the slot stays as it was.
    void extract_cookie(const http::HttpResponse& response);

    const std::string& auth_base_url() const { return auth_base_url_; }
    const std::string& game_base_url() const { return game_base_url_; }
    http::HttpService& auth_client() { return auth_client_; }
    http::HttpService& game_client() { return game_client_; }
    const std::shared_ptr<SessionCookieSlot>& session_cookie() const { return session_cookie_; }

    std::string auth_url(std::string_view path) const { return auth_base_url_ + std::string(path); }
    std::string game_url(std::string_view path) const { return game_base_url_ + std::string(path); }

private:
    HttpClient(std::string auth, std::string game, http::HttpService auth_client, http::HttpService game_client,
               std::shared_ptr<SessionCookieSlot> slot);
    std::string auth_base_url_;
    std::string game_base_url_;
    http::HttpService auth_client_;
    http::HttpService game_client_;
    std::shared_ptr<SessionCookieSlot> session_cookie_;
};

}  // namespace yeln_net_client
