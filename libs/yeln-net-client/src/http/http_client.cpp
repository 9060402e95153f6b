/*
 * Builds the client from two HTTP services, one per server, and provides the helpers its calls
 * share for version headers and the session cookie. Both services get the same stop flag, so
 * raising it reaches transfers to either server. The cookie is kept in a slot shared with whoever
 * passed it in.
 */
#include "yeln_net_client/http/http_client.hpp"

namespace yeln_net_client {

HttpClient::HttpClient(std::string auth, std::string game, http::HttpService auth_client,
                       http::HttpService game_client, std::shared_ptr<SessionCookieSlot> slot)
    : auth_base_url_(std::move(auth)),
      game_base_url_(std::move(game)),
      auth_client_(std::move(auth_client)),
      game_client_(std::move(game_client)),
      session_cookie_(std::move(slot)) {}

std::expected<HttpClient, NetError> HttpClient::create(std::string_view auth_base_url,
                                                       std::string_view game_base_url,
                                                       std::shared_ptr<SessionCookieSlot> session_cookie,
                                                       std::shared_ptr<const std::atomic<bool>> stop,
                                                       std::chrono::milliseconds request_timeout) {
    auto auth = http::HttpService::create(stop, request_timeout);
    if (!auth) return std::unexpected(NetError::http("failed to build HTTP client for auth"));
    auto game = http::HttpService::create(stop, request_timeout);
    if (!game) return std::unexpected(NetError::http("failed to build HTTP client for game server"));
    // Trailing slashes are cut because the request paths begin with one.
    return HttpClient(http::trim_trailing_slashes(auth_base_url), http::trim_trailing_slashes(game_base_url),
                      std::move(*auth), std::move(*game), std::move(session_cookie));
}

void HttpClient::with_client_version_headers(http::HttpRequest& request) {
    request.headers.emplace_back("x-yeln-client-version", std::string(CLIENT_VERSION));
    request.headers.emplace_back("x-yeln-protocol-version", std::string(PROTOCOL_VERSION));
}

void HttpClient::extract_cookie(const http::HttpResponse& response) {
    const auto values = response.header_values("set-cookie");
    if (values.empty()) return;
    // Only the first set-cookie header is considered; a response without one leaves the slot
    // unchanged.
    const std::string& value = values.front();
    for (unsigned char c : value) {
        // The unsigned type keeps bytes above 127 from turning negative. Tab and 0x20 to 0x7E
        // pass; a single byte such as 0xC3 rejects the whole value, and the earlier cookie stays.
        if (c != '\t' && (c < 0x20 || c > 0x7E)) return;
    }
    session_cookie_->set(value);
}

}  // namespace yeln_net_client
